// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <init/init_stages.h>

#include <common/chainparams.h>
#include <http/httprpc.h>
#include <http/httpserver.h>
#include <node/chain.h>
#include <node/validation.h>
#include <rpc/blockchange.h>
#include <rpc/jsonrpc.h>
#include <rpc/server.h>
#include <test/helpers/chainbuilder.h>
#include <test/helpers/ecc.h>
#include <test/helpers/logcapture.h>
#include <test/helpers/netutil.h>
#include <test/helpers/python.h>
#include <test/helpers/tempdir.h>
#include <util/args.h>
#include <util/chainparamsbase.h>
#include <util/clientversion.h>
#include <util/logging.h>
#include <util/shutdown.h>
#include <util/streams.h>
#include <util/strformat.h>
#include <util/ui_interface.h>
#include <util/warnings.h>

#include <boost/filesystem.hpp>
#include <boost/thread/thread.hpp>

#include <gtest/gtest.h>
#include <univalue.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

namespace fs = boost::filesystem;

namespace {

// Creates the file or cuts an existing one to nothing before writing. Binary mode matters for the
// framed block records below, whose bytes must reach the disk unchanged.
void Touch(const fs::path& p, const std::string& content = "x")
{
    std::ofstream(p.string(), std::ios::binary) << content;
}

// A missing file reads as an empty string, not as an error. The polling loop in the BlockNotify
// test relies on this, as the output file may not exist yet.
std::string ReadFile(const fs::path& p)
{
    std::ifstream f(p.string(), std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The blocks of the active chain above genesis, each as a framed record of
// a block file: magic, size (4 bytes little-endian), block.
std::vector<std::string> FramedBlocks(const ChainBuilder& chain)
{
    std::vector<const CBlockIndex*> entries;
    // The walk goes from the tip down, and inserting at the front turns it into ascending height,
    // so parents come before children. It stops at the entry without a parent, which leaves
    // genesis out; a null tip gives an empty list.
    for (const CBlockIndex* p = chain.Tip(); p && p->pprev; p = p->pprev) entries.insert(entries.begin(), p);
    std::vector<std::string> out;
    for (const CBlockIndex* p : entries) {
        CDataStream ss(SERTYPE_DISK, CLIENT_VERSION);
        ss << chain.Block(p->GetBlockHash());
        // The length is given because the magic is raw bytes, not a terminated string.
        std::string rec(reinterpret_cast<const char*>(Params().MessageStart()), 4);
        // Taken from the serialized block alone, so the size field does not count the 8 bytes of
        // magic and size in front of it.
        const uint32_t n = ss.size();
        // Lowest byte first: a block of 291 bytes (0x0123) gives 23 01 00 00.
        for (int i = 0; i < 4; ++i) rec.push_back(char((n >> (8 * i)) & 0xff));
        rec.append(ss.begin(), ss.end());
        out.push_back(rec);
    }
    return out;
}

} // namespace

TEST(CleanupBlockRevFiles, KeepsTheRunFromZeroAndNothingElse)
{
    ChainBuilder chain; // regtest data directory with a blocks folder
    const fs::path blocks = fs::path(chain.DataDir()) / "regtest" / "blocks";
    // blk00001 continues the run from blk00000, while blk00003 comes after the gap at 2 and must
    // go. All the rev files go, whatever their number. The last three must stay because they miss
    // the name pattern: six digits, another extension, another prefix.
    for (const char* n : {"blk00001.dat", "blk00003.dat", "rev00000.dat", "rev00001.dat", "rev00002.dat",
                          "rev00003.dat", "blk000004.dat", "blk00005.txt", "xyz00006.dat"})
        Touch(blocks / n);
    fs::create_directory(blocks / "rev00009.dat"); // not a regular file
    CleanupBlockRevFiles();
    std::set<std::string> left;
    for (fs::directory_iterator it(blocks); it != fs::directory_iterator(); ++it) left.insert(it->path().filename().string());
    left.erase("index"); // the block-tree database, when kept on disk
    EXPECT_EQ(left, (std::set<std::string>{"blk00000.dat", "blk00001.dat", "blk000004.dat", "blk00005.txt",
                                           "xyz00006.dat", "rev00009.dat"}));

    // Without 00000 every block file goes.
    fs::remove(blocks / "blk00000.dat");
    CleanupBlockRevFiles();
    EXPECT_FALSE(fs::exists(blocks / "blk00001.dat"));
    EXPECT_TRUE(fs::exists(blocks / "blk000004.dat"));
}

TEST(BlockNotify, ReplacesEveryPlaceholderOutsideInitialDownload)
{
    TempDir dir;
    const fs::path out = fs::path(dir.Path()) / "out";
    CBlockIndex entry;
    const uint256 hash = uint256S("00ff0000000000000000000000000000000000000000000000000000000000ab");
    // The entry only points at the hash, so the hash has to live as long as the entry is used.
    entry.pBlockHash = &hash;

    struct Case {
        std::string cmd;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"echo %s-%s > " + out.string(), hash.GetHex() + "-" + hash.GetHex() + "\n"},
        {"echo fixed > " + out.string(), "fixed\n"},
    };
    for (const Case& c : cases) {
        // Output left by the previous case would make the check that nothing ran fail.
        fs::remove(out);
        ForceSetArg("-blocknotify", c.cmd);
        BlockNotifyCallback(true, &entry);   // initial download: nothing runs
        BlockNotifyCallback(false, nullptr); // no tip: nothing runs
        // Commands run on a detached thread, so a wrongly started one needs time to show itself
        // before its absence means anything.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_FALSE(fs::exists(out)) << c.cmd;
        BlockNotifyCallback(false, &entry);
        // Polls for up to 500 x 10 ms, about 5 seconds. It compares the content, not mere
        // existence, because the shell creates the file before echo has written to it.
        for (int i = 0; i < 500 && ReadFile(out) != c.expected; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(ReadFile(out), c.expected) << c.cmd;
    }
    // A failing command is only logged, by the detached thread.
    ForceSetArg("-blocknotify", "exit 3");
    BlockNotifyCallback(false, &entry);
    ForceSetArg("-blocknotify", "");
}

TEST(RPCHooks, SafeModeRefusesUnsafeCommands)
{
    // The two rows differ in the fourth field, which decides whether a command may run in safe
    // mode. The null handlers are harmless here, since the hook is called directly and the
    // commands themselves are not executed.
    CRPCCommand safe{"test", "safe", nullptr, true, {}};
    CRPCCommand unsafe{"test", "unsafe", nullptr, false, {}};
    EXPECT_NO_THROW(OnRPCPreCommand(unsafe)); // no warning

    SetfLargeWorkInvalidChainFound(true);
    const std::string warning = GetWarnings("rpc");
    // Fatal on purpose: without a warning there is no safe mode, and the checks below would say
    // nothing.
    ASSERT_FALSE(warning.empty());
    EXPECT_NO_THROW(OnRPCPreCommand(safe));
    try {
        OnRPCPreCommand(unsafe);
        ADD_FAILURE() << "unsafe command ran in safe mode";
    } catch (const UniValue& e) {
        EXPECT_EQ(e["code"].get_int(), -2);
        EXPECT_EQ(e["message"].get_str(), "Safe mode: " + warning);
    }
    // The warning is still set at this point, so it is the option alone that lets the unsafe
    // command through.
    ForceSetArg("-disablesafemode", "1");
    EXPECT_NO_THROW(OnRPCPreCommand(unsafe));
    ForceSetArg("-disablesafemode", "0");
    // The flag is global. Left set, it would make the unsafe command in the AppInitServers test
    // fail on its first run.
    SetfLargeWorkInvalidChainFound(false);
}

TEST(RPCHooks, StartedTracksTipsStoppedWakesWaiters)
{
    CBlockIndex a, b;
    const uint256 ha = uint256S("aa"), hb = uint256S("bb");
    a.pBlockHash = &ha;
    a.nHeight = 7;
    b.pBlockHash = &hb;
    b.nHeight = 8;

    // Ties the hook to BlockTipUpdated; from here on a signalled tip is copied to latestblock,
    // under cs_blockchange.
    OnRPCStarted();
    uiInterface.BlockTipUpdated(true, &a); // also during initial download
    {
        std::lock_guard<std::mutex> lock(cs_blockchange);
        EXPECT_EQ(latestblock.hash, ha);
        EXPECT_EQ(latestblock.height, 7);
    }

    std::atomic<bool> waiting(false), woken(false);
    std::thread waiter([&] {
        std::unique_lock<std::mutex> lock(cs_blockchange);
        // Set while the mutex is held. The main thread can then take the mutex only after wait_for
        // has released it, so the notification cannot arrive before the wait has begun.
        waiting = true;
        // The time limit keeps join from hanging if no notification comes; in that case woken
        // stays false.
        woken = cond_blockchange.wait_for(lock, std::chrono::seconds(20)) == std::cv_status::no_timeout;
    });
    while (!waiting) std::this_thread::yield();
    { std::lock_guard<std::mutex> lock(cs_blockchange); } // the waiter is inside wait_for now
    OnRPCStopped();
    waiter.join();
    EXPECT_TRUE(woken);

    // A hook that was still tied would replace hash aa with bb here.
    uiInterface.BlockTipUpdated(false, &b); // no longer connected
    std::lock_guard<std::mutex> lock(cs_blockchange);
    EXPECT_EQ(latestblock.hash, ha);
}

TEST(ThreadImport, ReindexBootstrapAndImportFiles)
{
    std::vector<std::string> records;
    std::string framed;
    uint256 tipHash;
    {
        ChainBuilder maker;
        maker.MineEmpty(4);
        tipHash = maker.Tip()->GetBlockHash();
        records = FramedBlocks(maker);
        // One file holding blocks 1 to 4 back to back, for the bootstrap case; the reindex case
        // uses the same records one per file.
        for (const std::string& r : records) framed += r;
    }
    {
        // Reindex: our own blk00000.dat (genesis) and blocks 1 to 4 of
        // another node in blk00001.dat to blk00004.dat.
        ChainBuilder node(false);
        FlushStateToDisk();
        const fs::path blocks = fs::path(node.DataDir()) / "regtest" / "blocks";
        // Index 0 holds block 1 and goes to blk00001.dat, index 3 goes to blk00004.dat. The
        // numbers follow on from blk00000.dat without a gap, and the expected log ends after file
        // 4.
        for (size_t i = 0; i < records.size(); ++i) Touch(blocks / strprintf("blk%05u.dat", i + 1), records[i]);
        fReindex = true;
        // Called directly, not on a thread of its own, so the import is over when the flags and
        // the tip are checked.
        const std::string log = CaptureLog([] { ThreadImport({}); });
        std::string expected;
        for (int i = 0; i <= 4; ++i) expected += strprintf("Reindexing block file blk%05u.dat...\n", i);
        expected += "Reindexing finished\n";
        std::string seen;
        // Keeps only the reindex lines, so other log output does not matter, but a missing,
        // repeated or misordered file does.
        for (const std::string& line : SplitLines(log))
            if (line.find("Reindexing") == 0) seen += line + "\n";
        EXPECT_EQ(seen, expected) << log;
        EXPECT_FALSE(fReindex);
        EXPECT_FALSE(fImporting);
        EXPECT_EQ(node.Tip()->GetBlockHash(), tipHash);
        EXPECT_TRUE(fDumpMempoolLater);
    }
    {
        ChainBuilder node;
        const fs::path datadir = fs::path(node.DataDir()) / "regtest";
        Touch(datadir / "bootstrap.dat", framed);
        const fs::path missing = datadir / "missing.dat";
        // The unopenable file comes first to show that it costs only a warning and the next one is
        // still imported. /dev/null opens but holds no blocks, so the new tip can come only from
        // bootstrap.dat.
        const std::string log = CaptureLog([&] { ThreadImport({missing, "/dev/null"}); });
        EXPECT_NE(log.find("Importing bootstrap.dat...\n"), std::string::npos) << log;
        EXPECT_NE(log.find("Warning: Could not open blocks file " + missing.string() + "\n"), std::string::npos) << log;
        EXPECT_NE(log.find("Importing blocks file /dev/null...\n"), std::string::npos) << log;
        EXPECT_EQ(node.Tip()->GetBlockHash(), tipHash);
        EXPECT_FALSE(fs::exists(datadir / "bootstrap.dat"));
        // The file is renamed with its content intact, which is why the second run below finds no
        // bootstrap.dat.
        EXPECT_EQ(ReadFile(datadir / "bootstrap.dat.old"), framed);

        // -stopafterblockimport: shutdown requested, the pool not saved later.
        ForceSetArg("-stopafterblockimport", "1");
        const std::string log2 = CaptureLog([] { ThreadImport({}); });
        ForceSetArg("-stopafterblockimport", "0");
        EXPECT_NE(log2.find("Stopping after block import\n"), std::string::npos) << log2;
        EXPECT_EQ(log2.find("bootstrap"), std::string::npos) << log2; // imported once only
        EXPECT_TRUE(fRequestShutdown);
        EXPECT_FALSE(fDumpMempoolLater);
        // The request is global and would otherwise outlast this test.
        fRequestShutdown = false;
    }
}

namespace {
// Stands in for a failing database: each coin lookup throws, so the catcher's error path can be
// reached without a damaged disk.
class ThrowingView : public CCoinsView
{
public:
    bool GetCoins(const uint256&, CCoins&) const override { throw std::runtime_error("disk gone"); }
};
} // namespace

TEST(CoinsViewErrorCatcherDeathTest, ReadErrorEndsTheProcess)
{
    ThrowingView bad;
    CCoinsViewErrorCatcher catcher(&bad);
    CCoins coins;
    // The statement runs in a child process, so the console flag and the message box handler set
    // inside it do not reach this one. The pattern is matched against standard error, which is why
    // the handler prints there.
    EXPECT_DEATH(
        {
            fPrintToConsole = true; // the log line, on standard output
            uiInterface.ThreadSafeMessageBox.connect([](const std::string& msg, const std::string&, unsigned int style) {
                std::cerr << "box: " << msg << " style " << style << std::endl;
                return false;
            });
            catcher.GetCoins(uint256(), coins);
        },
        "box: Error reading from database, shutting down. style 268436482");

    // Other views' answers pass through.
    CCoinsView empty;
    CCoinsViewErrorCatcher ok(&empty);
    EXPECT_FALSE(ok.GetCoins(uint256(), coins));
}

namespace {
UniValue Ran(const JSONRPCRequest&) { return UniValue("ran"); }
// The table is handed the address of this row, so it lives at namespace scope and not inside the
// test.
const CRPCCommand unsafeRow{"test", "initstages_unsafe", &Ran, false, {}};
} // namespace

// The servers start on loopback with the hooks in place: safe mode reaches
// commands run through the table, the started hook follows new tips, and
// stopping RPC unties it again.
TEST(AppInitServers, StartsServersWithTheHooks)
{
    SelectBaseParams("regtest");
    {
        // mapArgs is written directly here, so its lock must be held.
        LOCK(cs_args);
        mapArgs["-rpcport"] = std::to_string(FreeLoopbackPort());
        mapArgs["-rpcpassword"] = "pw";
    }
    ASSERT_TRUE(tableRPC.appendCommand(unsafeRow.name, &unsafeRow));
    boost::thread_group group;
    ASSERT_TRUE(AppInitServers(group));
    EXPECT_TRUE(IsRPCRunning());
    SetRPCWarmupFinished();

    JSONRPCRequest req;
    req.strMethod = unsafeRow.name;
    req.params = UniValue(UniValue::VARR);
    // Going through the table, not calling the hook, makes the refusal below proof that the hook
    // is attached to command execution.
    EXPECT_EQ(tableRPC.execute(req).get_str(), "ran");
    SetfLargeWorkInvalidChainFound(true);
    try {
        tableRPC.execute(req);
        ADD_FAILURE() << "ran in safe mode";
    } catch (const UniValue& e) {
        EXPECT_EQ(e["code"].get_int(), -2);
    }
    SetfLargeWorkInvalidChainFound(false);

    CBlockIndex a;
    const uint256 ha = uint256S("cc");
    a.pBlockHash = &ha;
    uiInterface.BlockTipUpdated(false, &a);
    {
        std::lock_guard<std::mutex> lock(cs_blockchange);
        EXPECT_EQ(latestblock.hash, ha);
    }

    // All three are interrupted before any is stopped, and the HTTP server that carries the RPC
    // requests is stopped last.
    InterruptHTTPServer();
    InterruptHTTPRPC();
    InterruptRPC();
    StopHTTPRPC();
    StopRPC();
    StopHTTPServer();
    // Holds only if nothing else in the process is still connected, so the earlier hook test has
    // to end with OnRPCStopped too.
    EXPECT_TRUE(uiInterface.BlockTipUpdated.empty());
}
