// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <init/init.h>
#include <init/init_stages.h>

#include <common/chainparams.h>
#include <net/net.h>
#include <node/chain.h>
#include <node/policy/fees.h>
#include <node/txdb.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <test/helpers/logcapture.h>
#include <test/helpers/tempdir.h>
#include <util/args.h>
#include <util/clientversion.h>
#include <util/config.h>
#include <util/shutdown.h>
#include <util/streams.h>
#include <util/strformat.h>
#include <util/sync.h>
#include <util/ui_interface.h>
#include <wallet/wallet.h>

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <chrono>
#include <thread>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

namespace {

namespace fs = boost::filesystem;

// Points the network data directory at dir for one test.
class DataDirScope
{
public:
    explicit DataDirScope(const std::string& dir)
    {
        SelectParams(CBaseChainParams::REGTEST);
        ForceSetArg("-datadir", dir);
        ClearDatadirCache();
        fs::create_directories(GetDataDir());
    }
    ~DataDirScope()
    {
        ForceSetArg("-datadir", "");
        ClearDatadirCache();
    }
};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The node's state files, none of which a node that never got past its
// early stages may write.
const char* const kStateFiles[] = {"peers.dat", "banlist.dat", "mempool.dat", FEE_ESTIMATES_FILENAME, "chainstate", "blocks"};

void ExpectNoStateFiles(const fs::path& dir)
{
    for (const char* name : kStateFiles) EXPECT_FALSE(fs::exists(dir / name)) << name;
}

// Runs a shell command line; returns its combined output and exit code.
std::string RunShell(const std::string& cmd, int& code)
{
    std::string out;
    FILE* pipe = popen((cmd + " 2>&1").c_str(), "r");
    if (!pipe) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), pipe)) > 0) out.append(buf, n);
    const int status = pclose(pipe);
    code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream f(path.string(), std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

} // namespace

// A node that never started: Shutdown logs its two lines, frees nothing that
// is not there and writes no file.
TEST(init_main_tests, shutdown_after_no_start_writes_nothing)
{
    TempDir dir;
    DataDirScope scope(dir.Path());
    const std::string log = CaptureLog([] { Shutdown(); });
    EXPECT_TRUE(Contains(log, "Shutdown: In progress...\n")) << log;
    EXPECT_TRUE(Contains(log, "Shutdown: done\n")) << log;
    EXPECT_LT(log.find("In progress"), log.find("done"));
    ExpectNoStateFiles(GetDataDir());
    EXPECT_EQ(pcoinsTip, nullptr);
    EXPECT_EQ(pblocktree, nullptr);
    EXPECT_EQ(pwalletMain, nullptr);
    EXPECT_EQ(pcoinsdbview, nullptr);
    EXPECT_FALSE(peerLogic);
    EXPECT_FALSE(fFeeEstimatesInitialized);
}

// The fee estimates file: written when start-up passed the estimates step
// (and readable again), logged and skipped when it cannot be created.
TEST(init_main_tests, shutdown_fee_estimates_file)
{
    struct Case {
        bool blockWithDirectory; // a directory named fee_estimates.dat
    };
    for (const Case c : {Case{false}, Case{true}}) {
        TempDir dir;
        DataDirScope scope(dir.Path());
        const fs::path path = GetDataDir() / FEE_ESTIMATES_FILENAME;
        if (c.blockWithDirectory) fs::create_directory(path);
        fFeeEstimatesInitialized = true;
        const std::string log = CaptureLog([] { Shutdown(); });
        EXPECT_FALSE(fFeeEstimatesInitialized);
        EXPECT_TRUE(Contains(log, "Shutdown: done\n")) << log;
        const std::string failed = "Shutdown: Failed to write fee estimates to " + path.string() + "\n";
        if (c.blockWithDirectory) {
            EXPECT_TRUE(Contains(log, failed)) << log;
            EXPECT_TRUE(fs::is_directory(path));
        } else {
            EXPECT_FALSE(Contains(log, failed)) << log;
            ASSERT_TRUE(fs::is_regular_file(path));
            CAutoFile filein(std::fopen(path.string().c_str(), "rb"), SERTYPE_DISK, CLIENT_VERSION);
            ASSERT_FALSE(filein.IsNull());
            EXPECT_TRUE(mempool.ReadFeeEstimates(filein));
        }
    }
}

// The harness stops the node the core worker's way: SIGTERM, then
// Interrupt, join, Shutdown, all in debug.log after the request; the
// harness also shuts down after it failed to take a held lock.
TEST(init_main_tests, harness_stops_through_shutdown)
{
    TempDir dir;
    const std::string harness = VESTRALON_INITTEST;
    const std::string datadir = dir.Path();
    int code = -1;
    // The harness prints "READY <pid>"; the reader answers with SIGTERM.
    const std::string cmd = "ulimit -n 1100; ( exec '" + harness + "' -regtest -listen=0 '-datadir=" + datadir +
                            "' ) | while read l; do echo \"$l\"; case \"$l\" in READY*) kill -TERM ${l#READY };; esac; done";
    const std::string out = RunShell(cmd, code);
    EXPECT_TRUE(Contains(out, "STOPPED")) << out;
    const std::string log = ReadFile(fs::path(datadir) / "regtest" / "debug.log");
    const size_t requested = log.find("inittest: shutdown requested");
    ASSERT_NE(requested, std::string::npos) << log;
    EXPECT_LT(requested, log.find("Shutdown: In progress..."));
    EXPECT_LT(log.find("Shutdown: In progress..."), log.find("Shutdown: done"));
    EXPECT_NE(log.find("Shutdown: done"), std::string::npos) << log;
    // A full node ran: every state file is there afterwards.
    for (const char* name : kStateFiles) EXPECT_TRUE(fs::exists(fs::path(datadir) / "regtest" / name)) << name;

    // A second harness finds the lock held by a running first one (its
    // sanity checks probe the lock) and still shuts down.
    const std::string both = "ulimit -n 1100; ( exec '" + harness + "' -regtest -listen=0 '-datadir=" + datadir +
                             "' ) | while read l; do case \"$l\" in READY*) '" + harness + "' -regtest -listen=0 -printtoconsole -logtimestamps=0 '-datadir=" + datadir +
                             "'; kill -TERM ${l#READY };; esac; done";
    const std::string second = RunShell(both, code);
    EXPECT_TRUE(Contains(second, "FAILED AppInitSanityChecks")) << second;
    EXPECT_TRUE(Contains(second, "Shutdown: In progress...")) << second;
    EXPECT_TRUE(Contains(second, "Shutdown: done")) << second;
}

// The -dbcache split, in bytes.
TEST(init_main_tests, cache_split)
{
    struct Case {
        int64_t dbcache;
        bool txindex;
        int64_t blockTree, coinsDB, coinsTip;
    };
    const Case cases[] = {
        {450, false, 2097152, 8388608, 461373440},
        {450, true, 58982400, 8388608, 404488192},
        {1, false, 524288, 1835008, 1835008},
        {0, false, 524288, 1835008, 1835008},
        {-5, true, 524288, 1835008, 1835008},
        {16384, false, 2097152, 8388608, 17169383424},
        {1000000, false, 2097152, 8388608, 17169383424},
        {16384, true, 1073741824, 8388608, 16097738752},
    };
    for (const Case& c : cases) {
        const CacheSizes sizes = ComputeCacheSizes(c.dbcache, c.txindex);
        EXPECT_EQ(sizes.blockTree, c.blockTree) << c.dbcache << " " << c.txindex;
        EXPECT_EQ(sizes.coinsDB, c.coinsDB) << c.dbcache << " " << c.txindex;
        EXPECT_EQ(sizes.coinsTip, c.coinsTip) << c.dbcache << " " << c.txindex;
    }
    const std::string log = CaptureLog([] { LogCacheSizes(ComputeCacheSizes(450, false), 5 * 1000000); });
    EXPECT_EQ(log, "Cache configuration:\n"
                   "* Using 2.0MiB for block index database\n"
                   "* Using 8.0MiB for chain state database\n"
                   "* Using 440.0MiB for in-memory UTXO set (plus up to 4.8MiB of unused mempool space)\n");
}

// Old top-level block files become hard links in a new blocks folder; an
// existing blocks folder is left alone.
TEST(init_main_tests, old_block_files_are_linked)
{
    TempDir dir;
    DataDirScope scope(dir.Path());
    const fs::path net = GetDataDir();
    for (const char* name : {"blk0001.dat", "blk0002.dat", "blk0004.dat"}) std::ofstream((net / name).string()) << name;
    std::string log;
    bool linked = false;
    log = CaptureLog([&] { linked = LinkOldBlockFiles(); });
    EXPECT_TRUE(linked);
    struct stat a, b;
    for (int i = 1; i <= 2; ++i) {
        const fs::path src = net / strprintf("blk%04u.dat", i), dst = net / "blocks" / strprintf("blk%05u.dat", i - 1);
        ASSERT_EQ(stat(src.string().c_str(), &a), 0);
        ASSERT_EQ(stat(dst.string().c_str(), &b), 0);
        EXPECT_EQ(a.st_ino, b.st_ino);
        EXPECT_TRUE(Contains(log, "Hardlinked " + src.string() + " -> " + dst.string() + "\n")) << log;
    }
    // The numbering stops at the first gap.
    EXPECT_FALSE(fs::exists(net / "blocks" / "blk00002.dat"));
    EXPECT_FALSE(fs::exists(net / "blocks" / "blk00003.dat"));
    fs::remove(net / "blocks" / "blk00001.dat");
    EXPECT_FALSE(LinkOldBlockFiles());
    EXPECT_FALSE(fs::exists(net / "blocks" / "blk00001.dat"));
}

namespace {

struct Question {
    std::string message, noninteractive;
    unsigned int style;
};

// Records every question and answers from the list (true once used up).
class QuestionRecorder
{
public:
    explicit QuestionRecorder(std::vector<bool> answers) : m_answers(std::move(answers))
    {
        m_conn = uiInterface.ThreadSafeQuestionBox.connect(
            [this](const std::string& msg, const std::string& nonint, const std::string&, unsigned int style) {
                questions.push_back({msg, nonint, style});
                return questions.size() <= m_answers.size() ? m_answers[questions.size() - 1] : true;
            });
        m_msgConn = uiInterface.ThreadSafeMessageBox.connect(
            [this](const std::string& msg, const std::string&, unsigned int) {
                errors.push_back(msg);
                return false;
            });
    }
    ~QuestionRecorder()
    {
        m_conn.disconnect();
        m_msgConn.disconnect();
    }
    std::vector<Question> questions;
    std::vector<std::string> errors;

private:
    std::vector<bool> m_answers;
    boost::signals2::connection m_conn, m_msgConn;
};

// Loads the block database of the current data directory once and tears
// the chain state down again; returns the loader's result.
bool LoadOnce(std::string& log)
{
    bool ok = false;
    log = CaptureLog([&] { ok = LoadBlockDatabase(Params(), ComputeCacheSizes(4, false), false); });
    CaptureLog([] {
        LOCK(cs_main);
        UnloadBlockIndex();
    });
    CaptureLog([] { Shutdown(); });
    fReindex = false;
    return ok;
}

} // namespace

// An empty directory loads (genesis written); garbage over the index's
// manifest asks the rebuild question: Abort ends start-up, OK reindexes.
TEST(init_main_tests, load_block_database_and_rebuild_question)
{
    TempDir dir;
    DataDirScope scope(dir.Path());
    std::string log;
    {
        QuestionRecorder rec({});
        EXPECT_TRUE(LoadOnce(log)) << log;
        EXPECT_TRUE(Contains(log, " block index ")) << log;
        EXPECT_TRUE(rec.questions.empty());
    }
    const fs::path index = GetDataDir() / "blocks" / "index";
    auto spoilManifest = [&] {
        for (fs::directory_iterator it(index), end; it != end; ++it)
            if (it->path().filename().string().compare(0, 9, "MANIFEST-") == 0)
                std::ofstream(it->path().string(), std::ios::trunc) << "garbage garbage garbage";
    };
    const std::string error = "Error opening block database";
    spoilManifest();
    {
        QuestionRecorder rec({false});
        EXPECT_FALSE(LoadOnce(log));
        ASSERT_EQ(rec.questions.size(), 1u);
        EXPECT_EQ(rec.questions[0].message, error + ".\n\nDo you want to rebuild the block database now?");
        EXPECT_EQ(rec.questions[0].noninteractive, error + ".\nPlease restart with -reindex to recover.");
        EXPECT_EQ(rec.questions[0].style, 0x10040402u);
        EXPECT_TRUE(Contains(log, "Aborted block database rebuild. Exiting.\n")) << log;
        EXPECT_TRUE(rec.errors.empty());
    }
    {
        QuestionRecorder rec({true});
        EXPECT_TRUE(LoadOnce(log)) << log;
        EXPECT_EQ(rec.questions.size(), 1u);
        EXPECT_TRUE(rec.errors.empty());
    }
}

// Another network's block index fails with the genesis message, unasked.
TEST(init_main_tests, other_networks_block_index)
{
    TempDir dir;
    std::string log;
    fs::path regtestBlocks;
    {
        DataDirScope scope(dir.Path());
        ASSERT_TRUE(LoadOnce(log)) << log;
        regtestBlocks = GetDataDir() / "blocks";
    }
    ForceSetArg("-datadir", dir.Path());
    SelectParams(CBaseChainParams::TESTNET);
    ClearDatadirCache();
    const fs::path testBlocks = GetDataDir() / "blocks";
    for (const char* sub : {"", "index"}) {
        fs::create_directories(testBlocks / sub);
        for (fs::directory_iterator it(regtestBlocks / sub), end; it != end; ++it)
            if (fs::is_regular_file(it->path())) fs::copy_file(it->path(), testBlocks / sub / it->path().filename());
    }
    {
        QuestionRecorder rec({false});
        EXPECT_FALSE(LoadOnce(log));
        EXPECT_TRUE(rec.questions.empty()) << rec.questions[0].message;
        ASSERT_EQ(rec.errors.size(), 1u);
        EXPECT_EQ(rec.errors[0], "Incorrect or no genesis block found. Wrong datadir for network?");
    }
    ForceSetArg("-datadir", "");
    ClearDatadirCache();
    SelectParams(CBaseChainParams::REGTEST);
}

// The genesis wait ends on a new tip, and on a shutdown request instead of
// hanging; either way the wait's handler is disconnected afterwards.
TEST(init_main_tests, genesis_wait)
{
    CBlockIndex tip;
    for (const bool byShutdown : {false, true}) {
        fHaveGenesis = false;
        uiInterface.BlockTipUpdated.connect(BlockNotifyGenesisWait);
        std::thread other([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            if (byShutdown)
                StartShutdown();
            else
                uiInterface.BlockTipUpdated(false, &tip);
        });
        EXPECT_EQ(WaitForGenesisBlock(), !byShutdown);
        other.join();
        fRequestShutdown = false;
        fHaveGenesis = false;
        uiInterface.BlockTipUpdated(false, &tip);
        EXPECT_FALSE(fHaveGenesis) << "handler still connected";
    }
}

// The user agent: 256 bytes pass, 257 fail; a comment outside the allowed
// characters fails with its own message.
TEST(init_main_tests, user_agent_limits)
{
    QuestionRecorder rec({});
    auto withComment = [](const std::string& comment) {
        const std::string arg = "-uacomment=" + comment;
        const char* argv[] = {"test", arg.c_str()};
        ParseParameters(2, argv);
        const bool ok = InitUserAgent();
        ParseParameters(1, argv);
        return ok;
    };
    ASSERT_TRUE(withComment("x"));
    const size_t base = strSubVersion.size() - 1; // without the one-byte comment
    EXPECT_TRUE(withComment(std::string(256 - base, 'a')));
    EXPECT_EQ(strSubVersion.size(), 256u);
    EXPECT_FALSE(withComment(std::string(257 - base, 'a')));
    ASSERT_EQ(rec.errors.size(), 1u);
    EXPECT_EQ(rec.errors[0], "Total length of network version string (257) exceeds maximum length (256). Reduce the number or size of uacomments.");
    EXPECT_FALSE(withComment("bad/comment"));
    ASSERT_EQ(rec.errors.size(), 2u);
    EXPECT_EQ(rec.errors[1], "User Agent comment (bad/comment) contains unsafe characters.");
}
