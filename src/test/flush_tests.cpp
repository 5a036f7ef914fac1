// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The flush decision table (with the clock given), flushing by mode, and
// pruning over synthetic file records: the target arithmetic, the guard of
// recent blocks, the last file, manual pruning, the files really deleted and
// the pruned flag as python3-plyvel reads the block-tree database.

#include <common/chainparams.h>
#include <consensus/validationstate.h>
#include <node/blockstorage.h>
#include <node/chain.h>
#include <node/txdb.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <node/validationinterface.h>
#include <test/helpers/blockindex.h>
#include <test/helpers/chainbuilder.h>
#include <test/helpers/ecc.h>
#include <test/helpers/logcapture.h>
#include <test/helpers/python.h>
#include <util/args.h>
#include <util/config.h>
#include <util/logging.h>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

const int64_t MIB = 1048576;
const int64_t HOUR_US = 3600LL * 1000000;

struct DecisionCase {
    const char* name;
    FlushStateMode mode;
    int64_t now, lastWrite, lastFlush, lastSetChain;
    size_t cacheUsage, budget;
    int64_t poolLimit, poolUsage;
    bool prune;
    // expected: cache large, cache critical, periodic write, periodic flush, full, index, notify
    bool large, critical, write, flush, full, index, notify;
};

TEST(FlushDecision, Table)
{
    const int64_t T = 1000 * HOUR_US;
    const DecisionCase cases[] = {
        // The worked example: budget 1,500,000 + the unused 5,000,000 of an
        // empty pool = 6,500,000; "large" above min(max(3,250,000,
        // -98,357,600), max(5,850,000, -412,930,400)) = 3,250,000 doubled use.
        {"example at the limit", FlushStateMode::Periodic, T, T, T, T, 1625000, 1500000, 5000000, 0, false,
         false, false, false, false, false, false, false},
        {"example one over", FlushStateMode::Periodic, T, T, T, T, 1625001, 1500000, 5000000, 0, false,
         true, false, false, false, true, true, true},
        {"pool use shrinks the budget", FlushStateMode::Periodic, T, T, T, T, 1625000, 1500000, 5000000, 2, false,
         true, false, false, false, true, true, true},
        {"pool over its limit lends nothing", FlushStateMode::IfNeeded, T, T, T, T, 750001, 1500000, 5000000,
         9000000, false, false, true, false, false, true, true, true},
        {"if-needed at the budget", FlushStateMode::IfNeeded, T, T, T, T, 3250000, 1500000, 5000000, 0, false,
         false, false, false, false, false, false, false},
        {"if-needed one over", FlushStateMode::IfNeeded, T, T, T, T, 3250001, 1500000, 5000000, 0, false,
         false, true, false, false, true, true, true},
        {"if-needed ignores the clock", FlushStateMode::IfNeeded, T + 48 * HOUR_US, T, T, T, 1, 1500000, 5000000,
         0, false, false, false, false, false, false, false, false},
        {"write interval exactly", FlushStateMode::Periodic, T + HOUR_US, T, T, T, 1, 1500000, 5000000, 0, false,
         false, false, false, false, false, false, false},
        {"write interval passed", FlushStateMode::Periodic, T + HOUR_US + 1, T, T, T + HOUR_US, 1, 1500000,
         5000000, 0, false, false, false, true, false, false, true, false},
        {"write and notify", FlushStateMode::Periodic, T + HOUR_US + 1, T, T, T, 1, 1500000, 5000000, 0, false,
         false, false, true, false, false, true, true},
        {"flush interval passed", FlushStateMode::Periodic, T + 24 * HOUR_US + 1, T + 24 * HOUR_US, T,
         T + 24 * HOUR_US, 1, 1500000, 5000000, 0, false, false, false, false, true, true, true, true},
        {"none writes nothing", FlushStateMode::None, T + 48 * HOUR_US, T, T, T, 1 << 30, 1500000, 5000000, 0,
         false, false, false, false, false, false, false, false},
        {"none with files to prune", FlushStateMode::None, T, T, T, T, 1, 1500000, 5000000, 0, true, false, false,
         false, false, true, true, true},
        {"always", FlushStateMode::Always, T, T, T, T, 1, 1500000, 5000000, 0, false, false, false, false, false,
         true, true, true},
        {"large margins apply to a big budget", FlushStateMode::Periodic, T, T, T, T,
         size_t((1000 * MIB - 100 * MIB) / 2 + 1), size_t(1000 * MIB), 0, 0, false, true, false, false, false,
         true, true, true},
    };
    for (const DecisionCase& c : cases) {
        SCOPED_TRACE(c.name);
        const FlushDecision d = DecideFlush(c.mode, c.now, c.lastWrite, c.lastFlush, c.lastSetChain, c.cacheUsage,
                                            c.budget, c.poolLimit, c.poolUsage, c.prune);
        EXPECT_EQ(d.fCacheLarge, c.large);
        EXPECT_EQ(d.fCacheCritical, c.critical);
        EXPECT_EQ(d.fPeriodicWrite, c.write);
        EXPECT_EQ(d.fPeriodicFlush, c.flush);
        EXPECT_EQ(d.fDoFullFlush, c.full);
        EXPECT_EQ(d.fWriteIndex, c.index);
        EXPECT_EQ(d.fNotify, c.notify);
    }
}

class BestChainCounter : public CValidationInterface
{
public:
    int count = 0;
    void SetBestChain(const CBlockLocator&) override { count++; }
};

TEST(FlushState, ByMode)
{
    ChainBuilder chain;
    BestChainCounter counter;
    RegisterValidationInterface(&counter);
    {
        LOCK(cs_main);
        ASSERT_FALSE(setDirtyBlockIndex.empty());
    }
    CValidationState state;
    // Right after start-up neither none nor periodic writes anything.
    EXPECT_TRUE(FlushStateToDisk(state, FlushStateMode::None));
    EXPECT_TRUE(FlushStateToDisk(state, FlushStateMode::Periodic));
    {
        LOCK(cs_main);
        EXPECT_FALSE(setDirtyBlockIndex.empty());
    }
    EXPECT_EQ(counter.count, 0);

    EXPECT_TRUE(FlushStateToDisk(state, FlushStateMode::Always));
    EXPECT_TRUE(state.IsValid());
    EXPECT_EQ(counter.count, 1);
    {
        LOCK(cs_main);
        EXPECT_TRUE(setDirtyBlockIndex.empty());
        EXPECT_TRUE(setDirtyFileInfo.empty());
        EXPECT_EQ(pcoinsTip->GetCacheSize(), 0u);
        CBlockFileInfo info;
        EXPECT_TRUE(pblocktree->ReadBlockFileInfo(0, info));
        EXPECT_EQ(info.nBlocks, 1u);
    }
    UnregisterValidationInterface(&counter);
}

// Run by ctest under a file-size limit (extra_tests.cmake, SIGXFSZ ignored),
// so that a block-tree batch past the limit fails as on a full disk. The
// failed write keeps the dirty entries for a later flush, and the coins are
// not flushed over an index that did not reach the disk.
TEST(FlushState, FailedIndexWriteKeepsTheDirtySetsAndTheCoins)
{
    if (!std::getenv("VESTRALON_EXPECT_FSIZE_LIMIT")) GTEST_SKIP() << "needs the file-size limit of its ctest entry";
    ChainBuilder chain(false);
    chain.MineEmpty(3);
    TestBlockTree tree;
    size_t nDirty, nCoins;
    {
        LOCK(cs_main);
        for (CBlockIndex* p = tree.Extend(nullptr, 20000, 60); p; p = p->pprev) setDirtyBlockIndex.insert(p);
        nDirty = setDirtyBlockIndex.size();
        nCoins = pcoinsTip->GetCacheSize();
        ASSERT_GT(nCoins, 0u);
    }
    BestChainCounter counter;
    RegisterValidationInterface(&counter);
    CValidationState state;
    EXPECT_FALSE(FlushStateToDisk(state, FlushStateMode::Always));
    EXPECT_TRUE(state.IsError());
    EXPECT_EQ(state.GetRejectReason(), "Failed to write to block index database");
    EXPECT_EQ(counter.count, 0);
    UnregisterValidationInterface(&counter);
    LOCK(cs_main);
    EXPECT_EQ(setDirtyBlockIndex.size(), nDirty);
    EXPECT_EQ(pcoinsTip->GetCacheSize(), nCoins);
    EXPECT_FALSE(ChainstateWriteFailed());
    setDirtyBlockIndex.clear();
}

// A synthetic chain of 1,501 entries in six file pairs of 10 + 1 MiB each,
// heights 250 per file, the last file number 5.
class PruneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        chain.reset(new ChainBuilder(false));
        LOCK2(cs_main, cs_LastBlockFile);
        genesis = chainActive.Tip();
        tip = tree.Extend(nullptr, 1501, 60);
        for (CBlockIndex* p = tip; p; p = p->pprev) {
            mapBlockIndex[p->GetBlockHash()] = p;
            p->nFile = p->nHeight / 250;
            p->nStatus |= BLOCK_HAVE_DATA | BLOCK_HAVE_UNDO;
            p->nBlockDataPos = 8 + p->nHeight;
            p->nUndoDataPos = 8 + p->nHeight;
            setDirtyBlockIndex.insert(p);
        }
        chainActive.SetTip(tip);
        vinfoBlockFile.assign(6, CBlockFileInfo());
        for (int f = 0; f < 6; f++) {
            vinfoBlockFile[f].nSize = 10 * MIB;
            vinfoBlockFile[f].nUndoSize = 1 * MIB;
            vinfoBlockFile[f].nBlocks = 250;
            vinfoBlockFile[f].nHeightFirst = f * 250;
            vinfoBlockFile[f].nHeightLast = std::min(f * 250 + 249, 1500);
            for (const char* prefix : {"blk", "rev"}) {
                std::ofstream(GetBlockPosFilename(CDiskBlockPos(f, 0), prefix).string()) << "data";
            }
        }
        nLastBlockFile = 5;
    }
    void TearDown() override
    {
        {
            LOCK2(cs_main, cs_LastBlockFile);
            for (CBlockIndex* p = tip; p; p = p->pprev) mapBlockIndex.erase(p->GetBlockHash());
            setDirtyBlockIndex.clear();
            mapBlocksUnlinked.clear();
            chainActive.SetTip(genesis);
            vinfoBlockFile.clear();
            setDirtyFileInfo.clear();
            nLastBlockFile = 0;
        }
        fPruneMode = false;
        nPruneTarget = 0;
        fHavePruned = false;
        fCheckForPruning = false;
        chain.reset();
    }
    std::set<int> Prune(uint64_t target, uint64_t pruneAfter = 1000)
    {
        nPruneTarget = target;
        std::set<int> files;
        LOCK2(cs_main, cs_LastBlockFile);
        FindFilesToPrune(files, pruneAfter);
        return files;
    }
    bool FileExists(int f, const char* prefix)
    {
        return boost::filesystem::exists(GetBlockPosFilename(CDiskBlockPos(f, 0), prefix));
    }

    std::unique_ptr<ChainBuilder> chain;
    TestBlockTree tree;
    CBlockIndex* genesis = nullptr;
    CBlockIndex* tip = nullptr;
};

TEST_F(PruneTest, TargetArithmetic)
{
    // 66 MiB in use. With a 62 MiB target, two pairs go: 44 + 17 < 62.
    EXPECT_EQ(Prune(62 * MIB), (std::set<int>{0, 1}));
    {
        LOCK(cs_main);
        EXPECT_EQ(CalculateCurrentUsage(), uint64_t(44 * MIB));
        // The pruned entries lost data, undo and positions, and are dirty.
        const CBlockIndex* p = chainActive[300];
        EXPECT_EQ(p->nStatus & (BLOCK_HAVE_DATA | BLOCK_HAVE_UNDO), 0u);
        EXPECT_EQ(p->nFile, 0);
        EXPECT_EQ(p->nBlockDataPos, 0u);
        EXPECT_TRUE(setDirtyBlockIndex.count(chainActive[300]));
        EXPECT_TRUE(setDirtyFileInfo.count(1));
        EXPECT_NE(chainActive[500]->nStatus & BLOCK_HAVE_DATA, 0u);
    }
    // Already within the target with the buffer to spare: nothing more.
    EXPECT_EQ(Prune(62 * MIB), (std::set<int>{}));
}

TEST_F(PruneTest, RecentBlocksAndTheLastFile)
{
    {
        LOCK(cs_LastBlockFile);
        vinfoBlockFile[2].nHeightLast = 1300; // within 288 of the tip at 1,500
    }
    // A target far below use prunes everything eligible: 2 is skipped but 3
    // is still examined; 4 holds heights up to 1,249 > 1,212; 5 is the last.
    EXPECT_EQ(Prune(1), (std::set<int>{0, 1, 3}));
}

TEST_F(PruneTest, NothingAtOrBelowThePruneAfterHeight)
{
    fDebug = true;
    {
        LOCK(cs_args);
        mapMultiArgsStore["-debug"] = {"prune"};
    }
    std::set<int> files;
    const std::string quiet = CaptureLog([&] { files = Prune(1, 1500); });
    EXPECT_TRUE(files.empty());
    EXPECT_EQ(quiet, "");
    const std::string log = CaptureLog([&] { files = Prune(62 * MIB, 1499); });
    EXPECT_EQ(log, "Prune: target=62MiB actual=44MiB diff=18MiB max_prune_height=1212 removed 2 blk/rev pairs\n");
    fDebug = false;
}

TEST_F(PruneTest, Manual)
{
    fPruneMode = true;
    std::set<int> files;
    const std::string log = CaptureLog([&] { FindFilesToPruneManual(files, 600); });
    EXPECT_EQ(files, (std::set<int>{0, 1}));
    EXPECT_EQ(log, "Prune (Manual): prune_height=600 removed 2 blk/rev pairs\n");
    // The height is capped 288 below the tip, and no target applies.
    files.clear();
    FindFilesToPruneManual(files, 1000000);
    EXPECT_EQ(files, (std::set<int>{2, 3}));
}

// The whole path: the flush deletes the chosen pairs after the index no
// longer points at them, and the block-tree database holds the pruned flag
// and the zeroed file records, as an independent LevelDB reader sees them.
TEST_F(PruneTest, FlushDeletesFilesAndSetsTheFlag)
{
    fPruneMode = true;
    nPruneTarget = 62 * MIB;
    PruneAndFlush();
    EXPECT_TRUE(fHavePruned);
    for (int f = 0; f < 6; f++) {
        SCOPED_TRACE(f);
        EXPECT_EQ(FileExists(f, "blk"), f >= 2);
        EXPECT_EQ(FileExists(f, "rev"), f >= 2);
    }
    {
        LOCK(cs_main);
        EXPECT_TRUE(setDirtyBlockIndex.empty());
        EXPECT_TRUE(setDirtyFileInfo.empty());
        bool fValue = false;
        EXPECT_TRUE(pblocktree->ReadFlag("prunedblockfiles", fValue));
        EXPECT_TRUE(fValue);
    }

    // The database is open (and locked); the reader gets a copy.
    const boost::filesystem::path index = GetDataDir() / "blocks" / "index";
    const boost::filesystem::path copy = GetDataDir() / "index-copy";
    boost::filesystem::create_directory(copy);
    for (const auto& entry : boost::filesystem::directory_iterator(index)) {
        if (entry.path().filename() == "LOCK") continue;
        boost::filesystem::copy_file(entry.path(), copy / entry.path().filename());
    }
    const std::vector<std::string> lines =
        SplitLines(RunPython("leveldb_ref.py", "", {"blocktree", copy.string()}));
    auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    EXPECT_TRUE(has("flag prunedblockfiles 31"));
    EXPECT_TRUE(has("file 0 0 0 0 0 0 0 0"));
    EXPECT_TRUE(has("file 1 0 0 0 0 0 0 0"));
    EXPECT_TRUE(has("last 5"));
    // The block record of height 300 has no data flags any more.
    const std::string hash300 = chainActive[300]->GetBlockHash().ToString();
    int found = 0;
    for (const std::string& l : lines) {
        if (l.rfind("block ", 0) != 0) continue;
        std::istringstream in(l);
        std::string word, ok;
        int height, status;
        in >> word >> ok >> height >> status;
        if (height == 300) {
            EXPECT_EQ(status & (BLOCK_HAVE_DATA | BLOCK_HAVE_UNDO), 0) << l;
            found++;
        } else if (height == 700) {
            EXPECT_NE(status & BLOCK_HAVE_DATA, 0) << l;
            found++;
        }
    }
    EXPECT_EQ(found, 2);
}

} // namespace
