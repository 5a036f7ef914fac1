// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The record of checked proofs of work against the direct check: the same
// answer for valid, invalid and damaged headers, cold and warm, under two
// proof-of-work limits and from several threads at once; and block files
// whose header was damaged on disk, read through both ReadBlockFromDisk
// forms with the record cold and warm.

#include <node/powrecord.h>

#include <common/chainparams.h>
#include <consensus/merkle.h>
#include <consensus/validationstate.h>
#include <node/blockstorage.h>
#include <node/chain.h>
#include <node/pow.h>
#include <node/validation.h>
#include <primitives/block.h>
#include <script/script.h>
#include <test/helpers/logcapture.h>
#include <test/helpers/tempdir.h>
#include <util/args.h>
#include <util/chainparamsbase.h>
#include <util/clientversion.h>
#include <util/config.h>
#include <util/streams.h>
#include <util/strformat.h>
#include <util/version.h>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace fs = boost::filesystem;

namespace {

bool DirectCheck(const CBlockHeader& header, const Consensus::Params& params)
{
    return CheckProofOfWork(header.GetPoWHash(), header.nBits, params);
}

CBlockHeader Ground(uint32_t nTime, uint32_t nBits)
{
    CBlockHeader h;
    h.nVersion = 4;
    h.hashPrevBlock = Params().GenesisBlock().GetHash();
    h.hashMerkleRoot = uint256S("5a5a");
    h.nTime = nTime;
    h.nBits = nBits;
    while (!DirectCheck(h, Params().GetConsensus())) ++h.nNonce;
    return h;
}

// Valid headers, headers whose scrypt hash misses the target, headers with
// targets no hash can meet, and valid headers with one field changed.
std::vector<CBlockHeader> SampleHeaders()
{
    std::vector<CBlockHeader> v;
    for (uint32_t t = 0; t < 4; t++) v.push_back(Ground(1700000000 + t, 0x207fffff));
    const CBlockHeader good = v[0];
    for (uint32_t nBits : {0x1d00ffffu, 0u, 0x20800001u /* negative */, 0xff7fffffu /* overflow */,
                           0x2100ffffu /* easier than the limit */, 0x1e0fffffu}) {
        CBlockHeader h = good;
        h.nBits = nBits;
        v.push_back(h);
    }
    // One bit flipped in each of the 80 header bytes in turn.
    for (size_t i = 0; i < 80; i++) {
        CDataStream ss(SERTYPE_NETWORK, PROTOCOL_VERSION);
        ss << good;
        ss[i] ^= static_cast<char>(1 << (i % 8));
        CBlockHeader h;
        ss >> h;
        v.push_back(h);
    }
    return v;
}

class PowRecordTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SelectParams(CBaseChainParams::REGTEST);
        ClearProofOfWorkRecord();
    }
    void TearDown() override
    {
        SelectParams(CBaseChainParams::REGTEST);
        ClearProofOfWorkRecord();
    }
};

TEST_F(PowRecordTest, SameAnswersAsTheDirectCheck)
{
    const std::vector<CBlockHeader> headers = SampleHeaders();
    const Consensus::Params& regtest = Params(CBaseChainParams::REGTEST).GetConsensus();
    const Consensus::Params& main = Params(CBaseChainParams::MAIN).GetConsensus();

    std::vector<bool> expected;
    size_t nPass = 0;
    for (const CBlockHeader& h : headers) {
        expected.push_back(DirectCheck(h, regtest));
        nPass += expected.back();
    }
    // The samples must hold both answers, or the comparison proves little.
    ASSERT_GE(nPass, 4u);
    ASSERT_GE(headers.size() - nPass, 6u);

    // Cold, then warm: the second pass answers from the record.
    for (int pass = 0; pass < 2; pass++) {
        for (size_t i = 0; i < headers.size(); i++) {
            EXPECT_EQ(CheckHeaderProofOfWork(headers[i], regtest), expected[i]) << "pass " << pass << " header " << i;
        }
        EXPECT_EQ(ProofOfWorkRecordSize(), nPass);
    }

    // Under the main network's limit no regtest target is acceptable, even
    // for headers the record holds from the regtest check; and back again.
    for (const CBlockHeader& h : headers) {
        EXPECT_FALSE(DirectCheck(h, main));
        EXPECT_FALSE(CheckHeaderProofOfWork(h, main));
    }
    for (size_t i = 0; i < headers.size(); i++) EXPECT_EQ(CheckHeaderProofOfWork(headers[i], regtest), expected[i]);

    // The block header check uses the record: same results as before.
    for (size_t i = 0; i < headers.size(); i++) {
        CValidationState state;
        EXPECT_EQ(CheckBlockHeader(headers[i], state, regtest), expected[i]);
        if (!expected[i]) {
            EXPECT_EQ(state.GetRejectReason(), "high-hash");
            EXPECT_EQ(FormatStateMessage(state), "high-hash, proof of work failed (code 16)");
        }
    }

    // Several threads at once, record cold at the start.
    ClearProofOfWorkRecord();
    std::atomic<int> nWrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++) {
        threads.emplace_back([&, t] {
            for (size_t k = 0; k < headers.size(); k++) {
                const size_t i = (k + t * 5) % headers.size();
                if (CheckHeaderProofOfWork(headers[i], regtest) != expected[i]) nWrong++;
            }
        });
    }
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(nWrong.load(), 0);
    EXPECT_EQ(ProofOfWorkRecordSize(), nPass);

    ClearProofOfWorkRecord();
    EXPECT_EQ(ProofOfWorkRecordSize(), 0u);
    EXPECT_GE(ProofOfWorkRecordCapacity(), 100000u);
}

// Headers checked ahead on several threads: the record then holds passing
// headers only, and every later check answers as the direct one.
TEST_F(PowRecordTest, CheckedAheadSameAnswers)
{
    const std::vector<CBlockHeader> headers = SampleHeaders();
    const Consensus::Params& regtest = Params().GetConsensus();
    std::vector<const CBlockHeader*> all, good;
    for (const CBlockHeader& h : headers) {
        all.push_back(&h);
        if (DirectCheck(h, regtest)) good.push_back(&h);
    }
    ASSERT_GE(good.size(), 4u);

    // One thread is the caller's own loop: nothing ahead.
    CheckHeadersProofOfWorkAhead(good, regtest, 1);
    EXPECT_EQ(ProofOfWorkRecordSize(), 0u);

    // All passing: all in the record.
    CheckHeadersProofOfWorkAhead(good, regtest, 3);
    EXPECT_EQ(ProofOfWorkRecordSize(), good.size());

    // Mixed, cold: whatever was taken in passes, and the answers stay.
    for (int nThreads : {2, 4, 8}) {
        ClearProofOfWorkRecord();
        CheckHeadersProofOfWorkAhead(all, regtest, nThreads);
        EXPECT_LE(ProofOfWorkRecordSize(), good.size());
        size_t nPass = 0;
        for (const CBlockHeader& h : headers) {
            const bool fExpected = DirectCheck(h, regtest);
            EXPECT_EQ(CheckHeaderProofOfWork(h, regtest), fExpected) << nThreads;
            nPass += fExpected;
        }
        EXPECT_EQ(ProofOfWorkRecordSize(), nPass);
    }
}

// The background warmer: passing headers of a batch land in the record, a
// batch ends at its first failing header, and nothing is taken without
// helpers, beyond the bound or after Stop; the answers stay the direct ones.
TEST_F(PowRecordTest, WarmerFillsRecordAhead)
{
    const std::vector<CBlockHeader> headers = SampleHeaders();
    const Consensus::Params& regtest = Params().GetConsensus();
    std::vector<CBlockHeader> good, bad;
    for (const CBlockHeader& h : headers) (DirectCheck(h, regtest) ? good : bad).push_back(h);
    ASSERT_GE(good.size(), 4u);
    ASSERT_FALSE(bad.empty());

    CProofOfWorkWarmer warmer;
    EXPECT_FALSE(warmer.Add(good, regtest)); // no helpers yet
    for (int nThreads : {1, 3}) {
        ClearProofOfWorkRecord();
        warmer.Start(nThreads);
        EXPECT_FALSE(warmer.Add({}, regtest));
        // Two passing, a failing one, then passing ones that are never taken.
        std::vector<CBlockHeader> mixed(good.begin(), good.begin() + 2);
        mixed.push_back(bad[0]);
        mixed.insert(mixed.end(), good.begin() + 2, good.end());
        ASSERT_TRUE(warmer.Add(mixed, regtest));
        warmer.WaitIdle();
        // One helper stops right there; several may have gone on past the
        // failing header while it was being checked.
        if (nThreads == 1) {
            EXPECT_EQ(ProofOfWorkRecordSize(), 2u);
        } else {
            EXPECT_GE(ProofOfWorkRecordSize(), 2u);
            EXPECT_LE(ProofOfWorkRecordSize(), good.size());
        }
        ASSERT_TRUE(warmer.Add(good, regtest));
        warmer.WaitIdle();
        EXPECT_EQ(ProofOfWorkRecordSize(), good.size()) << nThreads;
        for (const CBlockHeader& h : headers) EXPECT_EQ(CheckHeaderProofOfWork(h, regtest), DirectCheck(h, regtest));
    }
    // The bound: a batch that would pass it is refused whole.
    EXPECT_FALSE(warmer.Add(std::vector<CBlockHeader>(CProofOfWorkWarmer::MAX_QUEUED + 1, good[0]), regtest));
    warmer.Stop();
    EXPECT_FALSE(warmer.Add(good, regtest));
    warmer.WaitIdle(); // returns at once when stopped
}

// One stored block, its header damaged on disk in ways that keep and that
// break its proof of work; both read forms, with the record cold and warm,
// give the results and log lines of a reader without it.
TEST_F(PowRecordTest, DamagedBlockFileThroughBothReadForms)
{
    TempDir dir;
    ForceSetArg("-datadir", dir.Path());
    ClearDatadirCache();
    {
        LOCK(cs_LastBlockFile);
        vinfoBlockFile.clear();
        nLastBlockFile = 0;
        setDirtyFileInfo.clear();
    }
    const Consensus::Params& consensus = Params().GetConsensus();

    CBlock block;
    static_cast<CBlockHeader&>(block) = Ground(1700000000, 0x207fffff);
    CMutableTransaction coinbase;
    coinbase.vin.resize(1);
    coinbase.vin[0].scriptSig = CScript() << 1 << OP_0;
    coinbase.vout.emplace_back(1, CScript() << OP_TRUE);
    block.vtx.push_back(MakeSharedTransaction(std::move(coinbase)));
    block.hashMerkleRoot = BlockMerkleRoot(block);
    while (!DirectCheck(block, consensus)) ++block.nNonce;

    CDiskBlockPos pos;
    {
        CValidationState state;
        LOCK(cs_main);
        const unsigned int nSize = static_cast<unsigned int>(GetSerializeSize(block, SERTYPE_DISK, CLIENT_VERSION));
        ASSERT_TRUE(FindBlockPos(state, pos, nSize + 8, 1, block.GetBlockTime()));
        ASSERT_TRUE(WriteBlockToDisk(block, pos, Params().MessageStart()));
    }
    const uint256 id = block.GetHash();
    CBlockIndex entry;
    entry.pBlockHash = &id;
    entry.nStatus = BLOCK_HAVE_DATA;
    entry.nFile = pos.nFile;
    entry.nBlockDataPos = pos.nPos;
    const fs::path blk = fs::path(dir.Path()) / "regtest" / "blocks" / "blk00000.dat";

    auto writeNonce = [&](uint32_t nNonce) {
        FILE* f = fopen(blk.string().c_str(), "rb+");
        ASSERT_NE(f, nullptr);
        unsigned char b[4] = {uint8_t(nNonce), uint8_t(nNonce >> 8), uint8_t(nNonce >> 16), uint8_t(nNonce >> 24)};
        ASSERT_EQ(fseek(f, pos.nPos + 76, SEEK_SET), 0);
        ASSERT_EQ(fwrite(b, 1, 4, f), 4u);
        fclose(f);
    };

    // Damaged nonces whose header still meets, and no longer meets, the target.
    uint32_t nKeeps = 0, nBreaks = 0;
    bool fKeeps = false, fBreaks = false;
    for (uint32_t k = 1; !(fKeeps && fBreaks); k++) {
        CBlockHeader h = block;
        h.nNonce = block.nNonce ^ k;
        if (DirectCheck(h, consensus)) {
            if (!fKeeps) nKeeps = h.nNonce, fKeeps = true;
        } else if (!fBreaks) {
            nBreaks = h.nNonce, fBreaks = true;
        }
    }

    const std::string headerError = strprintf("ERROR: ReadBlockFromDisk: Errors in block header at %s\n", pos.ToString());
    const std::string idError =
        strprintf("ERROR: ReadBlockFromDisk(CBlock&, CBlockIndex*): GetHash() doesn't match index for %s at %s\n",
                  entry.ToString(), pos.ToString());
    struct Case {
        uint32_t nNonce;
        bool fPosOk;
        std::string posLog;
        bool fIndexOk;
        std::string indexLog;
    };
    const std::vector<Case> cases = {
        {block.nNonce, true, "", true, ""},
        {nKeeps, true, "", false, idError},
        {nBreaks, false, headerError, false, headerError},
        {block.nNonce, true, "", true, ""},
    };
    for (int warm = 0; warm < 2; warm++) {
        if (!warm) ClearProofOfWorkRecord();
        for (size_t i = 0; i < cases.size(); i++) {
            const Case& c = cases[i];
            writeNonce(c.nNonce);
            for (int form = 0; form < 2; form++) {
                if (!warm) ClearProofOfWorkRecord();
                CBlock read;
                bool ok = false;
                const std::string log = CaptureLog(
                    [&] { ok = form ? ReadBlockFromDisk(read, &entry, consensus) : ReadBlockFromDisk(read, pos, consensus); });
                SCOPED_TRACE(strprintf("case %u form %d warm %d", i, form, warm));
                EXPECT_EQ(ok, form ? c.fIndexOk : c.fPosOk);
                EXPECT_EQ(log, form ? c.indexLog : c.posLog);
                if (ok) {
                    EXPECT_EQ(read.nNonce, c.nNonce);
                    EXPECT_EQ(read.vtx.size(), 1u);
                }
            }
        }
    }
    {
        LOCK(cs_LastBlockFile);
        vinfoBlockFile.clear();
        nLastBlockFile = 0;
        setDirtyFileInfo.clear();
    }
}

} // namespace
