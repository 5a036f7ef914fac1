// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// mempool.dat: the documented bytes, a dump read by an independent Python
// parser (parents before children, deltas in records and in the map), a
// reload after the pool and its deltas were dropped as at a restart, expiry
// at its boundary, damaged and foreign files, and failed dumps.

#include <consensus/validationstate.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <test/helpers/chainbuilder.h>
#include <test/helpers/ecc.h>
#include <test/helpers/logcapture.h>
#include <test/helpers/python.h>
#include <util/config.h>
#include <util/strencodings.h>
#include <util/strformat.h>
#include <util/time.h>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <limits>

namespace {

const CAmount FEE = 100000;

class MempoolDatTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        now = GetSystemTimeInSeconds();
        SetMockTime(now);
        ResetPool();
        chain.reset(new ChainBuilder());
        chain->MineEmpty(COINBASE_MATURITY + 10);
    }
    void TearDown() override
    {
        ResetPool();
        SetMockTime(0);
        chain.reset();
    }
    // What a restart leaves: an empty pool without deltas.
    void ResetPool()
    {
        LOCK2(cs_main, mempool.cs);
        for (const auto& d : mempool.GetFeeDeltas()) mempool.ClearPrioritisation(d.first);
        mempool.clear();
    }
    CMutableTransaction Pay(const COutPoint& op, int nOutputs = 1)
    {
        const CAmount value = chain->OutputFor(op).nValue;
        std::vector<CTxOut> outs(nOutputs, CTxOut((value - FEE) / nOutputs, chain->Script()));
        return chain->Spend({op}, outs);
    }
    void Accept(const CMutableTransaction& tx)
    {
        LOCK(cs_main);
        CValidationState state;
        ASSERT_TRUE(AcceptToMemoryPool(mempool, state, MakeSharedTransaction(CMutableTransaction(tx)), false,
                                       nullptr))
            << FormatStateMessage(state);
    }
    boost::filesystem::path File() const { return GetDataDir() / "mempool.dat"; }
    std::string Bytes() const
    {
        std::ifstream in(File().string(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void Write(const std::string& bytes) const
    {
        std::ofstream(File().string(), std::ios::binary | std::ios::trunc) << bytes;
    }
    std::vector<std::string> Parse() const { return SplitLines(RunPython("mempool_dat.py", "", {File().string()})); }

    int64_t now = 0;
    std::unique_ptr<ChainBuilder> chain;
};

TEST_F(MempoolDatTest, EmptyPoolAndTheDocumentedExample)
{
    ASSERT_TRUE(DumpMempool());
    EXPECT_EQ(HexStr(Bytes()), "0100000000000000" "0000000000000000" "00");
    EXPECT_EQ(Parse(), (std::vector<std::string>{"version 1", "count 0", "deltas 0", "end 17 17"}));

    // The example of doc/mempool-dat.md: one fee delta of 1,000 dorniels on a
    // transaction that is not in the pool.
    const uint256 txid = uint256S("00000000000000000000000000000000000000000000000000000000000000ab");
    mempool.PrioritiseTransaction(txid, txid.ToString(), 0, 1000);
    ASSERT_TRUE(DumpMempool());
    EXPECT_EQ(HexStr(Bytes()), "0100000000000000" "0000000000000000" "01"
                               "ab00000000000000000000000000000000000000000000000000000000000000"
                               "e803000000000000");
    EXPECT_FALSE(boost::filesystem::exists(GetDataDir() / "mempool.dat.new"));
}

TEST_F(MempoolDatTest, RoundTripThroughARestart)
{
    const CMutableTransaction parent = Pay(chain->CoinbaseOutpoint(2), 2);
    const CMutableTransaction child = Pay(COutPoint(parent.GetHash(), 1));
    const CMutableTransaction grandchild = Pay(COutPoint(child.GetHash(), 0));
    const CMutableTransaction other = Pay(chain->CoinbaseOutpoint(3));
    // The child's delta is given before it arrives, the other's after.
    mempool.PrioritiseTransaction(child.GetHash(), child.GetHash().ToString(), 0, 5000);
    Accept(parent);
    SetMockTime(now + 10);
    Accept(child);
    Accept(grandchild);
    Accept(other);
    mempool.PrioritiseTransaction(other.GetHash(), other.GetHash().ToString(), 0, -7);
    const uint256 absent = uint256S("0101");
    mempool.PrioritiseTransaction(absent, absent.ToString(), 0, 42);

    ASSERT_TRUE(DumpMempool());
    const std::vector<std::string> lines = Parse();
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0], "version 1");
    EXPECT_EQ(lines[1], "count 4");
    std::map<std::string, size_t> at;
    for (size_t i = 2; i < 6; i++) at[lines[i].substr(3, 64)] = i;
    const std::string p = parent.GetHash().ToString(), c = child.GetHash().ToString(),
                      g = grandchild.GetHash().ToString(), o = other.GetHash().ToString();
    ASSERT_EQ(at.size(), 4u);
    EXPECT_LT(at[p], at[c]);
    EXPECT_LT(at[c], at[g]);
    EXPECT_EQ(lines[at[p]], strprintf("tx %s %d 0 %s", p, now, chain->CoinbaseOutpoint(2).hash.ToString()));
    EXPECT_EQ(lines[at[c]], strprintf("tx %s %d 5000 %s", c, now + 10, p));
    EXPECT_EQ(lines[at[o]], strprintf("tx %s %d -7 %s", o, now + 10, chain->CoinbaseOutpoint(3).hash.ToString()));
    // A delta of a pool transaction is written once, in its record.
    EXPECT_EQ(lines[6], "deltas 1");
    EXPECT_EQ(lines[7], "delta " + absent.ToString() + " 42");

    ResetPool();
    std::string log;
    log = CaptureLog([&] { EXPECT_TRUE(LoadMempool()); });
    EXPECT_NE(log.find("Imported mempool transactions from disk: 4 successes, 0 failed, 0 expired\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(mempool.size(), 4u);
    EXPECT_EQ(mempool.info(parent.GetHash()).nEntryTime, now);
    EXPECT_EQ(mempool.info(child.GetHash()).nEntryTime, now + 10);
    EXPECT_EQ(mempool.info(child.GetHash()).nFeeDelta, 5000);
    EXPECT_EQ(mempool.info(other.GetHash()).nFeeDelta, -7);
    const std::map<uint256, CAmount> deltas = mempool.GetFeeDeltas();
    EXPECT_EQ(deltas.at(absent), 42);
    // The load leaves the file as it was; a second dump writes the same.
    const std::string before = Bytes();
    ASSERT_TRUE(DumpMempool());
    EXPECT_EQ(Bytes(), before);
}

TEST_F(MempoolDatTest, ExpiryAtItsBoundaryAndTimesFromTheFuture)
{
    const CMutableTransaction a = Pay(chain->CoinbaseOutpoint(2));
    Accept(a);
    ASSERT_TRUE(DumpMempool());
    const std::string saved = Bytes();
    const int64_t expiry = int64_t(DEFAULT_MEMPOOL_EXPIRY) * 3600;

    // Exactly the expiry age: expired, not offered.
    ResetPool();
    SetMockTime(now + expiry);
    std::string log = CaptureLog([&] { EXPECT_TRUE(LoadMempool()); });
    EXPECT_NE(log.find("0 successes, 0 failed, 1 expired"), std::string::npos) << log;
    EXPECT_EQ(mempool.size(), 0u);

    // One second younger: back in the pool.
    SetMockTime(now + expiry - 1);
    log = CaptureLog([&] { EXPECT_TRUE(LoadMempool()); });
    EXPECT_NE(log.find("1 successes, 0 failed, 0 expired"), std::string::npos) << log;
    EXPECT_EQ(mempool.size(), 1u);

    // An entry time from the far future counts as now: no overflow, and the
    // entry still expires in time.
    ResetPool();
    SetMockTime(now + 100);
    std::string future = saved;
    const size_t timeAt = 16 + GetSerializeSize(CTransaction(a), SERTYPE_DISK, 3000000);
    const int64_t maxTime = std::numeric_limits<int64_t>::max();
    for (int i = 0; i < 8; i++) future[timeAt + i] = char((maxTime >> (8 * i)) & 0xff);
    Write(future);
    EXPECT_TRUE(LoadMempool());
    ASSERT_EQ(mempool.size(), 1u);
    EXPECT_EQ(mempool.info(a.GetHash()).nEntryTime, now + 100);
}

TEST_F(MempoolDatTest, DamagedForeignAndMissingFiles)
{
    const CMutableTransaction a = Pay(chain->CoinbaseOutpoint(2));
    const CMutableTransaction b = Pay(chain->CoinbaseOutpoint(3));
    Accept(a);
    Accept(b);
    ASSERT_TRUE(DumpMempool());
    const std::string saved = Bytes();
    const std::vector<std::string> lines = Parse();
    ASSERT_EQ(lines.size(), 6u);
    const std::string first = lines[2].substr(3, 64);

    // Cut inside the second record: the first stays loaded.
    ResetPool();
    Write(saved.substr(0, saved.size() - 20));
    std::string log = CaptureLog([&] { EXPECT_FALSE(LoadMempool()); });
    EXPECT_NE(log.find("Failed to deserialize mempool data on disk: "), std::string::npos) << log;
    EXPECT_NE(log.find(". Continuing anyway.\n"), std::string::npos) << log;
    EXPECT_EQ(mempool.size(), 1u);
    EXPECT_TRUE(mempool.exists(uint256S(first)));

    // Version 2: nothing loaded, nothing said.
    ResetPool();
    std::string v2 = saved;
    v2[0] = 2;
    Write(v2);
    log = CaptureLog([&] { EXPECT_FALSE(LoadMempool()); });
    EXPECT_EQ(log, "");
    EXPECT_EQ(mempool.size(), 0u);

    boost::filesystem::remove(File());
    log = CaptureLog([&] { EXPECT_FALSE(LoadMempool()); });
    EXPECT_EQ(log, "Failed to open mempool file from disk. Continuing anyway.\n");
}

TEST_F(MempoolDatTest, FailedDumpsLeaveTheOldFile)
{
    Accept(Pay(chain->CoinbaseOutpoint(2)));
    ASSERT_TRUE(DumpMempool());
    const std::string saved = Bytes();
    Accept(Pay(chain->CoinbaseOutpoint(3)));

    // The new file cannot be opened.
    const boost::filesystem::path pathNew = GetDataDir() / "mempool.dat.new";
    boost::filesystem::create_directories(pathNew / "x");
    std::string log = CaptureLog([&] { EXPECT_FALSE(DumpMempool()); });
    EXPECT_NE(log.find("Failed to dump mempool: cannot open "), std::string::npos) << log;
    EXPECT_EQ(Bytes(), saved);
    boost::filesystem::remove_all(pathNew);

    // The rename fails: the target is a directory that is not empty.
    boost::filesystem::remove(File());
    boost::filesystem::create_directories(File() / "x");
    log = CaptureLog([&] { EXPECT_FALSE(DumpMempool()); });
    EXPECT_NE(log.find("Failed to dump mempool: cannot rename "), std::string::npos) << log;
    EXPECT_EQ(log.find("Dumped mempool"), std::string::npos) << log;
    boost::filesystem::remove_all(File());
}

} // namespace
