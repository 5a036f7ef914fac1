// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Start-up end to end in a temporary regtest data directory: a fresh
// directory gets its genesis block, blocks are assembled from templates,
// solved and submitted, the state flushes at shutdown, and a restart loads
// the index and verifies the last blocks at every check level. The files
// left behind are read back by python3-plyvel and the independent
// block-file reader; damage done to them from outside is found with its
// exact verification line.

#include <common/chainparams.h>
#include <consensus/validationstate.h>
#include <node/blockstorage.h>
#include <node/chain.h>
#include <node/miner.h>
#include <node/pow.h>
#include <node/txdb.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <test/helpers/logcapture.h>
#include <test/helpers/python.h>
#include <test/helpers/tempdir.h>
#include <util/args.h>
#include <util/chainparamsbase.h>
#include <util/clientversion.h>
#include <util/config.h>
#include <util/strencodings.h>
#include <util/strformat.h>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = boost::filesystem;

namespace {

const int CHAIN_HEIGHT = 20;
const int CHECK_DEPTH = 6;
const CAmount SPEND_FEE = 10000;

// Anyone can spend it: spends need no signature, so the test stays about
// the chain state.
CScript TrueScript() { return CScript() << OP_TRUE; }

std::string StoredHex(const uint256& hash) { return HexStr(hash.begin(), hash.end()); }

// The node's chain-state side as start-up and shutdown see it: the two
// databases over the current -datadir and the in-memory index.
class Node
{
public:
    ~Node() { Close(); }

    // Start-up's sequence: UnloadBlockIndex, LoadBlockIndex, InitBlockIndex,
    // RewindBlockIndex. False at the first step that fails.
    bool Start()
    {
        UnloadBlockIndex();
        {
            LOCK(cs_main);
            pindexHeaderOld = nullptr;
            m_blocktree.reset(new CBlockTreeDB(1 << 20, false, false));
            m_coinsdb.reset(new CCoinsViewDB(1 << 22, false, false));
            m_coinstip.reset(new CCoinsViewCache(m_coinsdb.get()));
            pblocktree = m_blocktree.get();
            pcoinsTip = m_coinstip.get();
        }
        if (!LoadBlockIndex(Params())) return false;
        if (!InitBlockIndex(Params())) return false;
        return fReindex || RewindBlockIndex(Params());
    }

    // A clean shutdown: everything flushed, both databases closed.
    void Shutdown()
    {
        if (!m_coinsdb) return;
        FlushStateToDisk();
        Close();
        UnloadBlockIndex();
    }

    // A kill: the databases keep what the last flush wrote, the block
    // files everything written since.
    void Crash()
    {
        Close();
        UnloadBlockIndex();
    }

    CCoinsView* CoinsDB() const { return m_coinsdb.get(); }

    size_t CoinCount() const
    {
        size_t n = 0;
        std::unique_ptr<CCoinsViewCursor> cursor(m_coinsdb->Cursor());
        for (; cursor->Valid(); cursor->Next()) ++n;
        return n;
    }

private:
    void Close()
    {
        LOCK(cs_main);
        pcoinsTip = nullptr;
        pblocktree = nullptr;
        m_coinstip.reset();
        m_coinsdb.reset();
        m_blocktree.reset();
    }

    std::unique_ptr<CBlockTreeDB> m_blocktree;
    std::unique_ptr<CCoinsViewDB> m_coinsdb;
    std::unique_ptr<CCoinsViewCache> m_coinstip;
};

// A template on the tip, given an extra nonce, solved and submitted as a
// block from outside arrives.
CBlock MineOne()
{
    std::unique_ptr<CBlockTemplate> tmpl = BlockAssembler(Params()).CreateNewBlock(TrueScript());
    CBlock block = tmpl->block;
    unsigned int nExtraNonce = 0;
    {
        LOCK(cs_main);
        IncrementExtraNonce(&block, chainActive.Tip(), nExtraNonce);
    }
    while (!CheckProofOfWork(block.GetPoWHash(), block.nBits, Params().GetConsensus())) ++block.nNonce;
    bool fNewBlock = false;
    EXPECT_TRUE(ProcessNewBlock(Params(), std::make_shared<const CBlock>(block), true, &fNewBlock));
    EXPECT_TRUE(fNewBlock);
    return block;
}

// Puts a spend of the coinbase of the active block at nHeight into the pool.
void PoolSpendOfCoinbase(int nHeight)
{
    LOCK2(cs_main, mempool.cs);
    CBlock block;
    EXPECT_TRUE(ReadBlockFromDisk(block, chainActive[nHeight], Params().GetConsensus()));
    const CTransaction& cb = *block.vtx[0];
    CMutableTransaction tx;
    tx.vin.emplace_back(COutPoint(cb.GetHash(), 0));
    tx.vout.emplace_back(cb.vout[0].nValue - SPEND_FEE, TrueScript());
    const SharedTransaction ref = MakeSharedTransaction(std::move(tx));
    CTxMemPoolEntry entry(ref, SPEND_FEE, 0, 0.0, uint32_t(chainActive.Height()), cb.vout[0].nValue, true,
                          0, LockPoints());
    mempool.addUnchecked(ref->GetHash(), entry);
}

struct VerifyRun {
    bool ok;
    std::string log;
};

VerifyRun RunVerify(Node& node, int level, int depth)
{
    VerifyRun run{false, ""};
    run.log = CaptureLog([&] {
        CVerifyDB verify;
        run.ok = verify.VerifyDB(Params(), node.CoinsDB(), level, depth);
    });
    return run;
}

// Whether some log line is `line`, possibly after the progress marks
// ("[0%]...") that verification writes without a line break.
bool HasLine(const std::string& log, const std::string& line)
{
    for (const std::string& l : SplitLines(log)) {
        if (l.size() < line.size() || l.compare(l.size() - line.size(), line.size(), line) != 0) continue;
        const std::string prefix = l.substr(0, l.size() - line.size());
        if (prefix.empty() || (prefix.size() >= 4 && prefix.compare(prefix.size() - 4, 4, "]...") == 0)) return true;
    }
    return false;
}

void CopyDir(const fs::path& from, const fs::path& to)
{
    fs::create_directories(to);
    for (fs::directory_iterator it(from); it != fs::directory_iterator(); ++it) {
        const fs::path target = to / it->path().filename();
        if (fs::is_directory(it->path()))
            CopyDir(it->path(), target);
        else
            fs::copy_file(it->path(), target);
    }
}

void FlipByte(const fs::path& file, long offset)
{
    std::FILE* f = std::fopen(file.string().c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fseek(f, offset, SEEK_SET), 0);
    const int c = std::fgetc(f);
    ASSERT_NE(c, EOF);
    ASSERT_EQ(std::fseek(f, offset, SEEK_SET), 0);
    std::fputc(c ^ 0x01, f);
    std::fclose(f);
}

// What the node reported before its clean shutdown.
struct Reported {
    uint256 tip;
    int height = 0;
    size_t coins = 0;
    size_t entries = 0;
    CBlockFileInfo file0;
    std::vector<unsigned int> blockPos; // by height
    std::vector<unsigned int> txCounts; // by height
    uint256 tipCoinbase;
    unsigned int tipDataPos = 0, tipSize = 0, tipUndoPos = 0;
};

// One chain built once for every case: built in a fresh directory, shut
// down cleanly; each case works on a copy of it.
class StartupTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        SelectParams(CBaseChainParams::REGTEST);
        s_dir.reset(new TempDir());
        UseDataDir(s_dir->Path());

        Node node;
        s_freshLog = CaptureLog([&] { s_freshStart = node.Start(); });
        {
            LOCK(cs_main);
            s_genesisStored = mapBlockIndex.size() == 1 && mapBlockIndex.count(Params().GenesisBlock().GetHash()) &&
                              (mapBlockIndex.begin()->second->nStatus & BLOCK_HAVE_DATA) &&
                              chainActive.Tip() == nullptr;
        }
        CValidationState state;
        s_genesisConnected = ActivateBestChain(state, Params()) && chainActive.Height() == 0;

        for (int h = 1; h <= CHAIN_HEIGHT; ++h) {
            // The last blocks each carry a spend of a mature coinbase.
            if (h > CHAIN_HEIGHT - CHECK_DEPTH - 2) PoolSpendOfCoinbase(h - COINBASE_MATURITY);
            MineOne();
        }

        LOCK(cs_main);
        s_reported.tip = chainActive.Tip()->GetBlockHash();
        s_reported.height = chainActive.Height();
        s_reported.entries = mapBlockIndex.size();
        {
            LOCK(cs_LastBlockFile);
            s_reported.file0 = vinfoBlockFile[0];
        }
        for (int h = 0; h <= chainActive.Height(); ++h) {
            s_reported.blockPos.push_back(chainActive[h]->nBlockDataPos);
            s_reported.txCounts.push_back(chainActive[h]->nTx);
        }
        CBlock tipBlock;
        ReadBlockFromDisk(tipBlock, chainActive.Tip(), Params().GetConsensus());
        s_reported.tipCoinbase = tipBlock.vtx[0]->GetHash();
        s_reported.tipDataPos = chainActive.Tip()->nBlockDataPos;
        s_reported.tipSize = static_cast<unsigned int>(GetSerializeSize(tipBlock, SERTYPE_DISK, CLIENT_VERSION));
        s_reported.tipUndoPos = chainActive.Tip()->nUndoDataPos;
        FlushStateToDisk();
        s_reported.coins = node.CoinCount();
        node.Shutdown();
    }

    static void TearDownTestSuite()
    {
        UnloadBlockIndex();
        s_dir.reset();
    }

    // A copy of the chain's data directory, in use as -datadir.
    void SetUp() override
    {
        m_copy.reset(new TempDir());
        CopyDir(s_dir->Path(), m_copy->Path());
        UseDataDir(m_copy->Path());
    }

    void TearDown() override
    {
        m_node.Shutdown();
        m_copy.reset();
    }

    fs::path BlocksDir() const { return GetDataDir() / "blocks"; }

    // The transactions of the blocks from the tip down to the given height.
    static int TxsDownTo(int nHeight)
    {
        int n = 0;
        for (int h = s_reported.height; h >= nHeight; --h) n += int(s_reported.txCounts[h]);
        return n;
    }

    static std::unique_ptr<TempDir> s_dir;
    static std::string s_freshLog;
    static bool s_freshStart, s_genesisStored, s_genesisConnected;
    static Reported s_reported;

    std::unique_ptr<TempDir> m_copy;
    Node m_node;
};

std::unique_ptr<TempDir> StartupTest::s_dir;
std::string StartupTest::s_freshLog;
bool StartupTest::s_freshStart = false;
bool StartupTest::s_genesisStored = false;
bool StartupTest::s_genesisConnected = false;
Reported StartupTest::s_reported;

TEST_F(StartupTest, FreshDirectoryGetsGenesisAndTemplatesExtendIt)
{
    EXPECT_TRUE(s_freshStart);
    EXPECT_TRUE(HasLine(s_freshLog, "Initializing databases...")) << s_freshLog;
    EXPECT_TRUE(s_genesisStored);
    EXPECT_TRUE(s_genesisConnected);
    EXPECT_EQ(s_reported.height, CHAIN_HEIGHT);
    EXPECT_EQ(s_reported.blockPos[0], 8u); // the genesis record opens blk00000.dat
    EXPECT_EQ(s_reported.txCounts[CHAIN_HEIGHT], 2u);
    EXPECT_EQ(s_reported.txCounts[1], 1u);
}

TEST_F(StartupTest, RestartLoadsTheSameIndexAndVerifiesAtEveryLevel)
{
    std::string log;
    bool ok = false;
    log = CaptureLog([&] { ok = m_node.Start(); });
    ASSERT_TRUE(ok) << log;
    EXPECT_TRUE(HasLine(log, "LoadBlockIndexDB: last block file = 0")) << log;
    EXPECT_TRUE(HasLine(log, "Checking all blk files are present...")) << log;
    EXPECT_TRUE(HasLine(log, "LoadBlockIndexDB: transaction index disabled")) << log;
    EXPECT_FALSE(HasLine(log, "Initializing databases...")) << "the genesis block was written again";
    {
        LOCK(cs_main);
        ASSERT_NE(chainActive.Tip(), nullptr);
        EXPECT_EQ(chainActive.Tip()->GetBlockHash(), s_reported.tip);
        EXPECT_EQ(mapBlockIndex.size(), s_reported.entries);
        EXPECT_EQ(pindexBestHeader, chainActive.Tip());
        EXPECT_EQ(pindexBestInvalid, nullptr);
        EXPECT_EQ(setBlockIndexCandidates.size(), 1u);
        for (const auto& item : mapBlockIndex) {
            const CBlockIndex* p = item.second;
            EXPECT_EQ(p->nSequenceId, 0);
            EXPECT_EQ(p->nChainWork, (p->pprev ? p->pprev->nChainWork : arith_uint256()) + GetBlockProof(*p));
            EXPECT_EQ(p->nChainTx, (p->pprev ? p->pprev->nChainTx : 0) + p->nTx);
        }
        EXPECT_EQ(vinfoBlockFile.size(), 1u);
        EXPECT_EQ(vinfoBlockFile[0].nBlocks, s_reported.file0.nBlocks);
        EXPECT_EQ(vinfoBlockFile[0].nSize, s_reported.file0.nSize);
        EXPECT_EQ(vinfoBlockFile[0].nUndoSize, s_reported.file0.nUndoSize);
        const std::string hashLine = "LoadBlockIndexDB: hashBestChain=" + s_reported.tip.ToString() +
                                     " height=" + std::to_string(CHAIN_HEIGHT) + " date=";
        EXPECT_NE(log.find(hashLine), std::string::npos) << log;
    }

    // Levels 0 to 2 only read; 3 and 4 take the last CHECK_DEPTH + 1
    // blocks off a scratch view (4 puts them back on).
    const int disconnected = CHECK_DEPTH + 1;
    const std::string noDisconnect = "No coin database inconsistencies in last 0 blocks (0 transactions)";
    const std::string withDisconnect = "No coin database inconsistencies in last " + std::to_string(disconnected) +
                                       " blocks (" + std::to_string(TxsDownTo(CHAIN_HEIGHT - CHECK_DEPTH)) +
                                       " transactions)";
    const struct {
        int level;
        std::string last;
    } levels[] = {{-1, noDisconnect}, {0, noDisconnect}, {1, noDisconnect}, {2, noDisconnect},
                  {3, withDisconnect}, {4, withDisconnect}, {7, withDisconnect}};
    for (const auto& c : levels) {
        const VerifyRun run = RunVerify(m_node, c.level, CHECK_DEPTH);
        EXPECT_TRUE(run.ok) << "level " << c.level << "\n" << run.log;
        const int clamped = c.level < 0 ? 0 : (c.level > 4 ? 4 : c.level);
        EXPECT_TRUE(HasLine(run.log, "Verifying last " + std::to_string(CHECK_DEPTH) + " blocks at level " +
                                         std::to_string(clamped)))
            << run.log;
        EXPECT_NE(run.log.find(c.last), std::string::npos) << "level " << c.level << "\n" << run.log;
    }

    // Depth 0 is the whole chain down to height 1.
    const VerifyRun all = RunVerify(m_node, 3, 0);
    EXPECT_TRUE(all.ok);
    EXPECT_NE(all.log.find("Verifying last " + std::to_string(CHAIN_HEIGHT) + " blocks at level 3"),
              std::string::npos);
    EXPECT_NE(all.log.find("No coin database inconsistencies in last " + std::to_string(CHAIN_HEIGHT) + " blocks (" +
                           std::to_string(TxsDownTo(1)) + " transactions)"),
              std::string::npos)
        << all.log;

    // Verification wrote nothing: the coins database is where it was.
    EXPECT_EQ(m_node.CoinsDB()->GetBestBlock(), s_reported.tip);
    EXPECT_EQ(m_node.CoinCount(), s_reported.coins);

    // Unloading and loading again gives the same index.
    m_node.Shutdown();
    ASSERT_TRUE(m_node.Start());
    LOCK(cs_main);
    EXPECT_EQ(chainActive.Tip()->GetBlockHash(), s_reported.tip);
    EXPECT_EQ(mapBlockIndex.size(), s_reported.entries);
}

TEST_F(StartupTest, IndependentReadersAgreeWithTheNode)
{
    const std::string chainstate =
        RunPython("leveldb_ref.py", "", {"chainstate", (GetDataDir() / "chainstate").string()});
    size_t coins = 0;
    std::string best;
    for (const std::string& line : SplitLines(chainstate)) {
        if (line.compare(0, 5, "coin ") == 0) ++coins;
        if (line.compare(0, 5, "best ") == 0) best = line.substr(5);
        EXPECT_EQ(line.find("error"), std::string::npos) << line;
    }
    EXPECT_EQ(best, StoredHex(s_reported.tip));
    EXPECT_EQ(coins, s_reported.coins);

    const std::string blocktree =
        RunPython("leveldb_ref.py", "", {"blocktree", (BlocksDir() / "index").string()});
    size_t blocks = 0;
    bool sawLast = false, sawFile = false, sawTxIndexFlag = false;
    for (const std::string& line : SplitLines(blocktree)) {
        if (line.compare(0, 8, "block 1 ") == 0) ++blocks;
        EXPECT_NE(line.compare(0, 8, "block 0 "), 0) << "a record whose key is not its header hash: " << line;
        if (line == "last 0") sawLast = true;
        if (line == "flag txindex 30") sawTxIndexFlag = true;
        std::istringstream in(line);
        std::string tag;
        int n = -1;
        unsigned int nBlocks = 0, nSize = 0, nUndoSize = 0;
        if ((in >> tag >> n >> nBlocks >> nSize >> nUndoSize) && tag == "file" && n == 0) {
            sawFile = true;
            EXPECT_EQ(nBlocks, s_reported.file0.nBlocks);
            EXPECT_EQ(nSize, s_reported.file0.nSize);
            EXPECT_EQ(nUndoSize, s_reported.file0.nUndoSize);
        }
    }
    EXPECT_EQ(blocks, s_reported.entries);
    EXPECT_TRUE(sawLast) << blocktree;
    EXPECT_TRUE(sawFile) << blocktree;
    EXPECT_TRUE(sawTxIndexFlag) << blocktree;

    const std::string magic = HexStr(Params().MessageStart(), Params().MessageStart() + 4);
    const std::string files = RunPython("blockfile_reader.py", "",
                                        {magic, (BlocksDir() / "blk00000.dat").string(),
                                         (BlocksDir() / "rev00000.dat").string()});
    std::vector<std::string> blk;
    size_t revs = 0;
    for (const std::string& line : SplitLines(files)) {
        if (line.compare(0, 4, "blk ") == 0) blk.push_back(line);
        if (line.compare(0, 4, "rev ") == 0) {
            ++revs;
            EXPECT_EQ(line.find("mismatch"), std::string::npos) << line;
        }
    }
    ASSERT_EQ(blk.size(), size_t(CHAIN_HEIGHT + 1)) << files;
    EXPECT_EQ(revs, size_t(CHAIN_HEIGHT));
    for (int h = 0; h <= CHAIN_HEIGHT; ++h) {
        std::istringstream in(blk[h]);
        std::string tag, id, parent;
        unsigned int offset = 0, size = 0, ntx = 0;
        in >> tag >> offset >> size >> id >> parent >> ntx;
        EXPECT_EQ(offset, s_reported.blockPos[h]) << blk[h];
        EXPECT_EQ(ntx, s_reported.txCounts[h]) << blk[h];
        if (h == CHAIN_HEIGHT) {
            EXPECT_EQ(id, s_reported.tip.GetHex());
        }
    }
}

// Damage done from outside to a cleanly shut-down directory, with the
// lowest level that finds it and its exact line.
TEST_F(StartupTest, OutsideDamageIsFoundWithItsLine)
{
    const std::string tipAt = " at " + std::to_string(CHAIN_HEIGHT) + ", hash=" + s_reported.tip.ToString();
    const std::string goodBelow = std::to_string(TxsDownTo(CHAIN_HEIGHT - CHECK_DEPTH) -
                                                 int(s_reported.txCounts[CHAIN_HEIGHT]));
    const struct {
        const char* name;
        int level; // the lowest level that finds the damage
        std::function<void(const fs::path& datadir)> damage;
        std::string line;
    } cases[] = {
        {"a coin of the tip block deleted", 3,
         [](const fs::path& datadir) {
             const std::string key = "63" + StoredHex(s_reported.tipCoinbase);
             EXPECT_EQ(RunPython("leveldb_delete.py", "", {(datadir / "chainstate").string(), key}),
                       "deleted " + key + "\n");
         },
         "ERROR: VerifyDB(): *** coin database inconsistencies found (last 1 blocks, " + goodBelow +
             " good transactions before that)"},
        // The block read no longer matches its merkle root: the read itself
        // refuses it.
        {"a byte of the tip block flipped", 0,
         [](const fs::path& datadir) {
             // The last byte of the last transaction's lock time.
             FlipByte(datadir / "blocks" / "blk00000.dat", long(s_reported.tipDataPos + s_reported.tipSize - 1));
         },
         "ERROR: VerifyDB(): *** ReadBlockFromDisk failed" + tipAt},
        {"a byte of the tip's undo record flipped", 2,
         [](const fs::path& datadir) {
             FlipByte(datadir / "blocks" / "rev00000.dat", long(s_reported.tipUndoPos + 1));
         },
         "ERROR: VerifyDB(): *** found bad undo data" + tipAt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir copy;
        CopyDir(s_dir->Path(), copy.Path());
        c.damage(fs::path(copy.Path()) / "regtest");
        UseDataDir(copy.Path());
        ASSERT_TRUE(m_node.Start());
        for (int level = 0; level <= 4; ++level) {
            const VerifyRun run = RunVerify(m_node, level, CHECK_DEPTH);
            if (level < c.level) {
                EXPECT_TRUE(run.ok) << "level " << level << "\n" << run.log;
            } else {
                EXPECT_FALSE(run.ok) << "level " << level;
                EXPECT_TRUE(HasLine(run.log, c.line)) << "level " << level << "\n" << run.log;
            }
        }
        m_node.Shutdown();
    }
}

TEST_F(StartupTest, MissingBlockFileFailsAndEmptyChainStateIsNoError)
{
    // The index holds entries with data in blk00000.dat, which is gone.
    fs::remove(BlocksDir() / "blk00000.dat");
    std::string log = CaptureLog([&] { EXPECT_FALSE(m_node.Start()); });
    EXPECT_TRUE(HasLine(log, "Checking all blk files are present...")) << log;
    m_node.Shutdown();

    // A chain state that knows no block of the index: the active chain
    // stays empty, which is not an error; genesis is not written again.
    SetUp();
    fs::remove_all(GetDataDir() / "chainstate");
    log = CaptureLog([&] { EXPECT_TRUE(m_node.Start()); });
    LOCK(cs_main);
    EXPECT_EQ(chainActive.Tip(), nullptr);
    EXPECT_EQ(mapBlockIndex.size(), s_reported.entries);
    EXPECT_EQ(pindexBestHeader->GetBlockHash(), s_reported.tip);
    EXPECT_EQ(log.find("hashBestChain="), std::string::npos) << log;
}

// Blocks stored after the last flush lie past the recorded end of the
// block file when the node is killed: the next start takes back every good
// one where it lies and appends new blocks after the last of them (after
// the recorded end when the tail holds none), so no good block is ever
// overwritten; their undo data written anew reads back.
TEST_F(StartupTest, BlocksStoredAfterTheLastFlushAreTakenBack)
{
    const unsigned int nRecordedEnd = s_reported.file0.nSize;
    const int UNFLUSHED = 3;
    struct Case {
        const char* name;
        int kept; // blocks of the tail taken back
        void (*damage)(const fs::path& file, unsigned int nRecordedEnd, const std::vector<unsigned int>& ends);
    };
    const Case cases[] = {
        {"whole tail", UNFLUSHED, [](const fs::path&, unsigned int, const std::vector<unsigned int>&) {}},
        // The last record cut in its middle, as by a loss of power.
        {"torn last record", UNFLUSHED - 1,
         [](const fs::path& file, unsigned int, const std::vector<unsigned int>& ends) {
             fs::resize_file(file, ends[UNFLUSHED - 2] + (ends[UNFLUSHED - 1] - ends[UNFLUSHED - 2]) / 2);
         }},
        // Garbage over the whole tail.
        {"garbage", 0,
         [](const fs::path& file, unsigned int nEnd, const std::vector<unsigned int>& ends) {
             std::FILE* f = std::fopen(file.string().c_str(), "r+b");
             ASSERT_NE(f, nullptr);
             ASSERT_EQ(std::fseek(f, nEnd, SEEK_SET), 0);
             for (unsigned int i = nEnd; i < ends.back(); ++i) std::fputc(int((i * 37) & 0xff), f);
             std::fclose(f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_copy.reset(new TempDir());
        CopyDir(s_dir->Path(), m_copy->Path());
        UseDataDir(m_copy->Path());
        const fs::path blk = BlocksDir() / "blk00000.dat";
        ASSERT_TRUE(m_node.Start());
        std::vector<uint256> hashes;
        std::vector<unsigned int> ends; // end of each unflushed record
        for (int i = 0; i < UNFLUSHED; ++i) {
            hashes.push_back(MineOne().GetHash());
            LOCK(cs_main);
            CBlock block;
            ASSERT_TRUE(ReadBlockFromDisk(block, chainActive.Tip(), Params().GetConsensus()));
            ends.push_back(chainActive.Tip()->nBlockDataPos +
                           static_cast<unsigned int>(::GetSerializeSize(block, SERTYPE_DISK, CLIENT_VERSION)));
        }
        m_node.Crash();
        c.damage(blk, nRecordedEnd, ends);

        std::string log;
        bool ok = false;
        log = CaptureLog([&] { ok = m_node.Start(); });
        ASSERT_TRUE(ok) << log;
        // A tail without a record start is not even read.
        EXPECT_EQ(HasLine(log, "Looking for blocks stored after the last flush in blk00000.dat from position " +
                                   std::to_string(nRecordedEnd)),
                  c.kept > 0)
            << log;
        CValidationState state;
        ASSERT_TRUE(ActivateBestChain(state, Params()));
        {
            LOCK(cs_main);
            EXPECT_EQ(chainActive.Height(), CHAIN_HEIGHT + c.kept);
            for (int i = 0; i < c.kept; ++i) {
                ASSERT_TRUE(mapBlockIndex.count(hashes[i]));
                EXPECT_TRUE(chainActive.Contains(mapBlockIndex[hashes[i]]));
            }
            // Accounted for as a reindex does, the record of a block taken
            // back ends 8 bytes past its payload's end.
            const unsigned int nLastGood = c.kept > 0 ? ends[c.kept - 1] + 8 : nRecordedEnd;
            LOCK(cs_LastBlockFile);
            EXPECT_EQ(vinfoBlockFile[0].nSize, nLastGood);
        }
        // The next block goes after the last good record, never over it.
        const unsigned int nExpectedPos = (c.kept > 0 ? ends[c.kept - 1] + 8 : nRecordedEnd) + 8;
        const uint256 next = MineOne().GetHash();
        {
            LOCK(cs_main);
            ASSERT_EQ(chainActive.Tip()->GetBlockHash(), next);
            EXPECT_EQ(chainActive.Tip()->nBlockDataPos, nExpectedPos);
        }
        // After a clean restart the undo data of the blocks connected anew
        // takes every block back off a scratch view and on again.
        m_node.Shutdown();
        ASSERT_TRUE(m_node.Start());
        const VerifyRun run = RunVerify(m_node, 4, CHECK_DEPTH);
        EXPECT_TRUE(run.ok) << run.log;
        m_node.Shutdown();
    }
}

// The records of blk00000.dat as the independent reader lists them: the
// number of records, and of distinct blocks among them; with precords, the
// "<block id> <payload offset>" of each.
std::pair<size_t, size_t> CountBlockRecords(const fs::path& file, std::set<std::string>* precords = nullptr)
{
    const std::string magic = HexStr(Params().MessageStart(), Params().MessageStart() + 4);
    const std::string out = RunPython("blockfile_reader.py", "", {magic, file.string()});
    size_t records = 0;
    std::set<std::string> ids;
    for (const std::string& line : SplitLines(out)) {
        std::istringstream fields(line);
        std::string kind, offset, size, id;
        fields >> kind >> offset >> size >> id;
        if (kind != "blk") continue;
        ++records;
        ids.insert(id);
        if (precords) precords->insert(id + " " + offset);
    }
    return std::make_pair(records, ids.size());
}

// Blocks stored before their parent (whose header alone is known) and left
// past the last flush by a kill are found again by the next start, and a
// resend of them is accounted for where they lie: 20 kills, each after the
// headers and the same 48 blocks were sent again, leave at most one record
// per block in the files; the parent, sent at last, connects them all, and
// a clean restart loads that chain.
TEST_F(StartupTest, BlocksStoredBeforeTheirParentAreNotStoredAgainAfterKills)
{
    const int CHILDREN = 48;
    const int KILLS = 20;
    // The parent and its descendants, mined on a scratch copy.
    std::vector<CBlock> blocks;
    ASSERT_TRUE(m_node.Start());
    for (int i = 0; i <= CHILDREN; ++i) blocks.push_back(MineOne());
    m_node.Crash();
    m_copy.reset(new TempDir());
    CopyDir(s_dir->Path(), m_copy->Path());
    UseDataDir(m_copy->Path());
    const fs::path blk = BlocksDir() / "blk00000.dat";
    std::vector<CBlockHeader> headers;
    for (const CBlock& block : blocks) headers.push_back(block.GetBlockHeader());

    const std::pair<size_t, size_t> before = CountBlockRecords(blk);
    ASSERT_EQ(before.first, size_t(CHAIN_HEIGHT + 1));
    for (int k = 0; k < KILLS; ++k) {
        SCOPED_TRACE(strprintf("kill %d", k));
        std::string log;
        bool ok = false;
        log = CaptureLog([&] { ok = m_node.Start(); });
        ASSERT_TRUE(ok) << log;
        CValidationState state;
        ASSERT_TRUE(ProcessNewBlockHeaders(headers, state, Params(), nullptr)) << FormatStateMessage(state);
        for (size_t i = 1; i < blocks.size(); ++i) {
            bool fNewBlock = false;
            ASSERT_TRUE(ProcessNewBlock(Params(), std::make_shared<const CBlock>(blocks[i]), true, &fNewBlock));
            LOCK(cs_main);
            ASSERT_TRUE(mapBlockIndex.at(blocks[i].GetHash())->nStatus & BLOCK_HAVE_DATA);
        }
        {
            LOCK(cs_main);
            EXPECT_EQ(chainActive.Height(), CHAIN_HEIGHT);
        }
        m_node.Crash();
    }
    std::set<std::string> records;
    const std::pair<size_t, size_t> after = CountBlockRecords(blk, &records);
    EXPECT_EQ(after.second, before.second + CHILDREN);
    EXPECT_LE(after.first, before.first + CHILDREN) << after.first << " records for " << after.second << " blocks";
    // What the index database remembers of them, read independently, names
    // those records: every child but none of the chain's blocks.
    size_t remembered = 0;
    for (const std::string& line :
         SplitLines(RunPython("leveldb_ref.py", "", {"blocktree", (BlocksDir() / "index").string()}))) {
        std::istringstream fields(line);
        std::string kind, id, file, offset;
        fields >> kind >> id >> file >> offset;
        if (kind != "unindexed") continue;
        ++remembered;
        EXPECT_EQ(file, "0") << line;
        EXPECT_TRUE(records.count(id + " " + offset)) << line;
    }
    EXPECT_EQ(remembered, size_t(CHILDREN));

    // The parent comes at last: every child connects where it lies.
    ASSERT_TRUE(m_node.Start());
    {
        CValidationState state;
        ASSERT_TRUE(ProcessNewBlockHeaders(headers, state, Params(), nullptr));
        for (size_t i = 1; i < blocks.size(); ++i)
            ASSERT_TRUE(ProcessNewBlock(Params(), std::make_shared<const CBlock>(blocks[i]), true, nullptr));
        ASSERT_TRUE(ProcessNewBlock(Params(), std::make_shared<const CBlock>(blocks[0]), true, nullptr));
        LOCK(cs_main);
        EXPECT_EQ(chainActive.Tip()->GetBlockHash(), blocks.back().GetHash());
    }
    m_node.Shutdown();
    EXPECT_LE(CountBlockRecords(blk).first, before.first + CHILDREN + 1);
    ASSERT_TRUE(m_node.Start());
    {
        LOCK(cs_main);
        EXPECT_EQ(chainActive.Tip()->GetBlockHash(), blocks.back().GetHash());
    }
    const VerifyRun run = RunVerify(m_node, 4, CHILDREN + 1);
    EXPECT_TRUE(run.ok) << run.log;
    m_node.Shutdown();
}

TEST_F(StartupTest, ReindexLoadsNothingAndWritesNoGenesis)
{
    fReindex = true;
    bool ok = false;
    const std::string log = CaptureLog([&] { ok = m_node.Start(); });
    fReindex = false;
    EXPECT_TRUE(ok);
    LOCK(cs_main);
    EXPECT_TRUE(mapBlockIndex.empty());
    EXPECT_EQ(vinfoBlockFile.size(), 0u);
    EXPECT_TRUE(HasLine(log, "Initializing databases...")) << log;
}

TEST(LoadIndex, InsertOfTheZeroHashCreatesNothing)
{
    LOCK(cs_main);
    const size_t before = mapBlockIndex.size();
    EXPECT_EQ(InsertBlockIndex(uint256()), nullptr);
    EXPECT_EQ(mapBlockIndex.size(), before);
}

} // namespace

namespace {

// Stored records with gaps: what loading derives from them.
TEST(LoadIndex, DerivedFieldsFromStoredRecords)
{
    SelectParams(CBaseChainParams::REGTEST);
    TempDir dir;
    UseDataDir(dir.Path());
    fs::create_directories(GetDataDir() / "blocks");
    std::ofstream(GetDataDir() / "blocks" / "blk00000.dat").put('\0');
    UnloadBlockIndex();
    CBlockTreeDB blocktree(1 << 20, true, true);
    CCoinsViewDB coinsdb(1 << 20, true, true);
    CCoinsViewCache coinstip(&coinsdb);
    {
        LOCK(cs_main);
        pblocktree = &blocktree;
        pcoinsTip = &coinstip;
    }

    // a0 <- a1 (header only) <- a2 (data); a0 <- b1 (data, failed).
    const unsigned int DATA = BLOCK_VALID_TRANSACTIONS | BLOCK_HAVE_DATA;
    const struct {
        int parent;
        unsigned int status;
        unsigned int nTx;
    } shape[] = {{-1, DATA, 1}, {0, BLOCK_VALID_TREE, 0}, {1, DATA, 1}, {0, DATA | BLOCK_FAILED_VALID, 1}};
    std::vector<uint256> hashes(4);
    std::vector<CBlockIndex> entries(4);
    std::vector<const CBlockIndex*> list;
    for (size_t i = 0; i < 4; ++i) {
        // a0 is this network's genesis block: an index without it is
        // another network's and left to start-up to refuse.
        CBlockHeader header = Params().GenesisBlock().GetBlockHeader();
        if (i > 0) {
            header.nVersion = 0x20000000;
            header.hashPrevBlock = hashes[shape[i].parent];
            header.nTime = uint32_t(Params().GenesisBlock().nTime + i);
            header.nBits = 0x207fffff;
            header.nNonce = uint32_t(i);
        }
        hashes[i] = header.GetHash();
        entries[i] = CBlockIndex(header);
        entries[i].pprev = shape[i].parent < 0 ? nullptr : &entries[shape[i].parent];
        entries[i].nHeight = entries[i].pprev ? entries[i].pprev->nHeight + 1 : 0;
        entries[i].pBlockHash = &hashes[i];
        entries[i].nStatus = shape[i].status;
        entries[i].nTx = shape[i].nTx;
        entries[i].nChainTx = 12345; // not stored: must be derived
        entries[i].nBlockDataPos = (shape[i].status & BLOCK_HAVE_DATA) ? 8 : 0;
        list.push_back(&entries[i]);
    }
    // The file's record covers the three entries with data.
    CBlockFileInfo info;
    for (int h : {0, 2, 1}) info.AddBlock(h, Params().GenesisBlock().nTime);
    info.nSize = 1000;
    ASSERT_TRUE(blocktree.WriteBatchSync({{0, &info}}, 0, list));

    ASSERT_TRUE(LoadBlockIndex(Params()));
    {
        LOCK(cs_main);
        ASSERT_EQ(mapBlockIndex.size(), 4u);
        CBlockIndex* a0 = mapBlockIndex.at(hashes[0]);
        CBlockIndex* a1 = mapBlockIndex.at(hashes[1]);
        CBlockIndex* a2 = mapBlockIndex.at(hashes[2]);
        CBlockIndex* b1 = mapBlockIndex.at(hashes[3]);
        EXPECT_EQ(a2->pprev, a1);
        EXPECT_EQ(a2->nChainWork, GetBlockProof(*a0) * 3);
        EXPECT_EQ(a2->nChainTimeMax, a2->nTime);
        EXPECT_EQ(a0->nChainTx, 1u);
        EXPECT_EQ(a1->nChainTx, 0u);
        EXPECT_EQ(a2->nChainTx, 0u); // its parent has no data
        ASSERT_EQ(mapBlocksUnlinked.size(), 1u);
        EXPECT_EQ(mapBlocksUnlinked.begin()->first, a1);
        EXPECT_EQ(mapBlocksUnlinked.begin()->second, a2);
        EXPECT_EQ(pindexBestHeader, a2);
        EXPECT_EQ(pindexBestInvalid, b1);
        EXPECT_EQ(setBlockIndexCandidates.size(), 1u);
        EXPECT_EQ(*setBlockIndexCandidates.begin(), a0);
        // The coins database knows no block: the chain stays empty.
        EXPECT_EQ(chainActive.Tip(), nullptr);
    }

    UnloadBlockIndex();
    {
        LOCK(cs_main);
        EXPECT_TRUE(mapBlockIndex.empty());
        EXPECT_TRUE(mapBlocksUnlinked.empty());
        EXPECT_TRUE(setBlockIndexCandidates.empty());
        EXPECT_EQ(pindexBestHeader, nullptr);
        EXPECT_EQ(nBlockSequenceId, 1);
        pblocktree = nullptr;
        pcoinsTip = nullptr;
    }
}

} // namespace
