// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Block-file import against files written by an independent writer
// (test/py/blockfile_writer.py): an outside file with garbage, records of
// impossible size, a record that does not parse, a child before its parent
// and a truncated tail; and a reindex of block files laid out with children
// before their parents, within one file and across files, which must end on
// the tip and the coin set (hash of every record) the chain had.

#include <common/chainparams.h>
#include <consensus/validationstate.h>
#include <node/blockstorage.h>
#include <node/chain.h>
#include <node/coins.h>
#include <node/validation.h>
#include <test/helpers/chainbuilder.h>
#include <test/helpers/ecc.h>
#include <test/helpers/logcapture.h>
#include <test/helpers/python.h>
#include <util/args.h>
#include <util/clientversion.h>
#include <util/hash.h>
#include <util/logging.h>
#include <util/streams.h>
#include <util/strencodings.h>
#include <util/strformat.h>
#include <util/version.h>

#include <boost/filesystem.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

const CAmount FEE = 100000;

std::string BlockHex(const CBlock& block)
{
    CDataStream ss(SERTYPE_DISK, CLIENT_VERSION);
    ss << block;
    return HexStr(ss.begin(), ss.end());
}

std::string Magic()
{
    const unsigned char* m = Params().MessageStart();
    return HexStr(m, m + 4);
}

uint256 CoinsHash(const std::map<uint256, CCoins>& coins)
{
    CHashWriter ss(SERTYPE_HASH, PROTOCOL_VERSION);
    for (const auto& entry : coins) ss << entry.first << entry.second;
    return ss.GetHash();
}

CBlockIndex* Lookup(const uint256& hash)
{
    LOCK(cs_main);
    const BlockMap::iterator it = mapBlockIndex.find(hash);
    return it == mapBlockIndex.end() ? nullptr : it->second;
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) n++;
    return n;
}

boost::filesystem::path BlocksDir(const ChainBuilder& chain) { return boost::filesystem::path(chain.DataDir()) / "regtest" / "blocks"; }

// Import with the "reindex" log category on (read once per thread, so it
// is set before any category is looked at and stays on).
class BlockImportTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        {
            LOCK(cs_args);
            mapMultiArgsStore["-debug"] = {"reindex"};
        }
        fDebug = true;
    }
    static void TearDownTestSuite() { fDebug = false; }
};

bool Load(const boost::filesystem::path& path, CDiskBlockPos* dbp, std::string& log)
{
    bool fLoaded = false;
    log = CaptureLog([&] { fLoaded = LoadExternalBlockFile(Params(), fopen(path.string().c_str(), "rb"), dbp); });
    return fLoaded;
}

TEST_F(BlockImportTest, OutsideFileWithDamage)
{
    std::vector<CBlock> b;
    {
        ChainBuilder maker;
        maker.MineEmpty(5);
        b = maker.ActiveBlocks();
    }
    ChainBuilder node;
    const boost::filesystem::path file = boost::filesystem::path(node.DataDir()) / "outside.dat";
    const std::string script = "file " + file.string() + "\nmagic " + Magic() +
                               "\n"
                               "garbage 100\n"
                               "record " + BlockHex(b[0]) + "\n"
                               "garbage 50\n"
                               "fake 79 79\n"
                               "record " + BlockHex(b[1]) + " 4000001\n"
                               "record " + BlockHex(b[1]) + " 4000000\n"
                               "fake 80 80\n"
                               "record " + BlockHex(b[3]) + "\n"
                               "record " + BlockHex(b[2]) + "\n"
                               "garbage 10\n"
                               "truncated " + BlockHex(b[4]) + " 100\n";
    ASSERT_EQ(SplitLines(RunPython("blockfile_writer.py", script)).size(), 8u);

    std::string log;
    EXPECT_TRUE(Load(file, nullptr, log));
    EXPECT_EQ(Count(log, "Loaded 3 blocks from external file in "), 1u) << log;
    // The record of size 80 that does not parse, and the truncated tail.
    EXPECT_EQ(Count(log, "LoadExternalBlockFile: Deserialize or I/O error - "), 2u) << log;
    EXPECT_EQ(Count(log, "LoadExternalBlockFile: Out of order block " + b[3].GetHash().ToString()), 1u) << log;
    for (int i = 0; i < 3; i++) {
        const CBlockIndex* p = Lookup(b[i].GetHash());
        ASSERT_NE(p, nullptr) << i;
        EXPECT_TRUE(p->nStatus & BLOCK_HAVE_DATA) << i;
        CBlock stored;
        EXPECT_TRUE(ReadBlockFromDisk(stored, p, Params().GetConsensus())) << i; // written anew
    }
    // An outside file's orphans are dropped, not remembered.
    EXPECT_EQ(Lookup(b[3].GetHash()), nullptr);
    EXPECT_TRUE(mapBlocksUnknownParent.empty());

    CValidationState state;
    ASSERT_TRUE(ActivateBestChain(state, Params()));
    EXPECT_EQ(node.Tip()->GetBlockHash(), b[2].GetHash());

    // Again: blocks stored already are neither accepted nor counted, and
    // the orphan of the first pass now has its parent.
    EXPECT_TRUE(Load(file, nullptr, log));
    EXPECT_EQ(Count(log, "Loaded 1 blocks from external file in "), 1u) << log;
    ASSERT_NE(Lookup(b[3].GetHash()), nullptr);
    EXPECT_TRUE(Lookup(b[3].GetHash())->nStatus & BLOCK_HAVE_DATA);
    EXPECT_FALSE(Load(file, nullptr, log));
    EXPECT_EQ(Count(log, "Loaded "), 0u) << log;

    // An empty file loads nothing and says nothing about it.
    const boost::filesystem::path empty = boost::filesystem::path(node.DataDir()) / "empty.dat";
    ASSERT_EQ(RunPython("blockfile_writer.py", "file " + empty.string() + "\n"), "");
    EXPECT_FALSE(Load(empty, nullptr, log));
    EXPECT_EQ(log, "");
}

TEST_F(BlockImportTest, ReindexEndsOnTheSameTipAndCoins)
{
    std::vector<CBlock> b;
    uint256 tipBefore;
    uint256 coinsBefore;
    {
        ChainBuilder chain;
        chain.MineEmpty(COINBASE_MATURITY + 1);
        const CAmount value = chain.OutputFor(chain.CoinbaseOutpoint(1)).nValue;
        const CMutableTransaction t1 = chain.Spend({chain.CoinbaseOutpoint(1)},
                                                   {CTxOut(value / 2, chain.Script()), CTxOut(value / 2 - FEE, CScript() << OP_TRUE)});
        chain.Mine({t1});
        const CMutableTransaction t2 =
            chain.Spend({COutPoint(CTransaction(t1).GetHash(), 0)}, {CTxOut(value / 2 - FEE, chain.Script())});
        chain.Mine({t2});
        chain.MineEmpty(2);
        b = chain.ActiveBlocks();
        tipBefore = chain.Tip()->GetBlockHash();
        coinsBefore = CoinsHash(chain.CoinsSnapshot());
    }
    ASSERT_EQ(b.size(), 15u);

    // The node's own files, rewritten: genesis, 1-5, then 7 and 8 before
    // their parent 6, which lies in the next file; there 12 comes before 11.
    ChainBuilder node;
    const boost::filesystem::path blocks = BlocksDir(node);
    std::string script = "magic " + Magic() + "\nfile " + (blocks / "blk00000.dat").string() + "\n";
    script += "record " + BlockHex(Params().GenesisBlock()) + "\n";
    for (int h : {1, 2, 3, 4, 5, 7, 8}) script += "record " + BlockHex(b[h - 1]) + "\n";
    script += "file " + (blocks / "blk00001.dat").string() + "\n";
    for (int h : {6, 9, 10, 12, 11, 13, 14, 15}) script += "record " + BlockHex(b[h - 1]) + "\n";
    ASSERT_EQ(SplitLines(RunPython("blockfile_writer.py", script)).size(), 16u);
    const uintmax_t nSize0 = boost::filesystem::file_size(blocks / "blk00000.dat");
    const uintmax_t nSize1 = boost::filesystem::file_size(blocks / "blk00001.dat");

    fReindex = true;
    std::string logs[2];
    for (int nFile = 0; nFile < 2; nFile++) {
        CDiskBlockPos pos(nFile, 0);
        EXPECT_TRUE(Load(blocks / strprintf("blk%05u.dat", nFile), &pos, logs[nFile]));
    }
    fReindex = false;
    EXPECT_EQ(Count(logs[0], "Loaded 5 blocks from external file in "), 1u) << logs[0];
    EXPECT_EQ(Count(logs[0], "Out of order block"), 2u) << logs[0];
    EXPECT_EQ(Count(logs[1], "Loaded 10 blocks from external file in "), 1u) << logs[1];
    EXPECT_EQ(Count(logs[1], "Out of order block " + b[11].GetHash().ToString()), 1u) << logs[1];
    for (int h : {7, 8, 12}) {
        const std::string line = strprintf("LoadExternalBlockFile: Processing out of order child %s of %s\n",
                                           b[h - 1].GetHash().ToString(), b[h - 2].GetHash().ToString());
        EXPECT_EQ(Count(logs[1], line), 1u) << h << logs[1];
    }
    EXPECT_TRUE(mapBlocksUnknownParent.empty());

    // Accepted where they lie: nothing was written again.
    EXPECT_EQ(Lookup(b[6].GetHash())->nFile, 0);
    EXPECT_EQ(Lookup(b[5].GetHash())->nFile, 1);
    EXPECT_EQ(boost::filesystem::file_size(blocks / "blk00000.dat"), nSize0);
    EXPECT_EQ(boost::filesystem::file_size(blocks / "blk00001.dat"), nSize1);
    EXPECT_FALSE(boost::filesystem::exists(blocks / "blk00002.dat"));

    CValidationState state;
    ASSERT_TRUE(ActivateBestChain(state, Params())) << FormatStateMessage(state);
    EXPECT_EQ(node.Tip()->GetBlockHash(), tipBefore);
    EXPECT_EQ(node.Tip()->nHeight, 15);
    EXPECT_EQ(CoinsHash(node.CoinsSnapshot()), coinsBefore);
}

} // namespace
