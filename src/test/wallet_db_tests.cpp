// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The wallet's Berkeley DB environment and handles on disk: creation and
// sharing of database handles, use counts, transactions, detaching and the
// shutdown flush (checked with db5.3_verify), rewriting with its skip prefix,
// a rewritten file whose pages hold only its live records (db5.3_dump the
// reference), a rewrite cut off at each step of its swap, owner-only files under an open
// umask, refused environments and files, verification and salvage dumps.

#include <common/chainparams.h>
#include <compat/fileops.h>
#include <test/helpers/logcapture.h>
#include <test/helpers/testfiles.h>
#include <test/helpers/walletdbfixture.h>
#include <util/args.h>
#include <util/config.h>
#include <util/logging.h>
#include <util/strencodings.h>

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = boost::filesystem;

namespace {

class WalletDB : public WalletDBTest
{
};

int RunTool(const std::string& cmd)
{
    return std::system((cmd + " >/dev/null 2>&1").c_str());
}

int FileUseCount(const std::string& f)
{
    LOCK(bitdb.cs_env);
    auto it = bitdb.mapFileUseCount.find(f);
    return it == bitdb.mapFileUseCount.end() ? -1 : it->second;
}

std::string Str(int n) { return "k" + std::to_string(n); }

TEST_F(WalletDB, NullHandleDoesNothing)
{
    TestDB db("");
    int v = 0;
    EXPECT_FALSE(db.Read(std::string("version"), v));
    EXPECT_FALSE(db.Write(std::string("a"), 1));
    EXPECT_FALSE(db.Erase(std::string("a")));
    EXPECT_FALSE(db.KeyExists(std::string("a")));
    EXPECT_FALSE(db.BeginTxn());
    EXPECT_EQ(db.OpenCursor(), nullptr);
    db.Close();
    EXPECT_FALSE(bitdb.IsOpen());
    EXPECT_TRUE(bitdb.mapFileUseCount.empty());
}

TEST_F(WalletDB, CreateShareCountAndDetach)
{
    {
        TestDB a("wallet.dat", "cr+");
        int v = 0;
        ASSERT_TRUE(a.Read(std::string("version"), v));
        EXPECT_EQ(v, 3000000);
        EXPECT_EQ(a.All().size(), 1u);
        EXPECT_EQ(FileUseCount("wallet.dat"), 1);
        Db* shared = bitdb.mapOpenDb["wallet.dat"];
        ASSERT_NE(shared, nullptr);
        {
            TestDB b("wallet.dat", "cr+");
            EXPECT_EQ(FileUseCount("wallet.dat"), 2);
            EXPECT_EQ(bitdb.mapOpenDb["wallet.dat"], shared);
            EXPECT_EQ(b.All().size(), 1u); // no second "version" record
        }
        EXPECT_EQ(FileUseCount("wallet.dat"), 1);
    }
    EXPECT_EQ(FileUseCount("wallet.dat"), 0);
    EXPECT_NE(bitdb.mapOpenDb["wallet.dat"], nullptr);

    bitdb.Flush(false); // detaches, keeps the environment
    EXPECT_EQ(FileUseCount("wallet.dat"), -1);
    EXPECT_EQ(bitdb.mapOpenDb["wallet.dat"], nullptr);
    EXPECT_TRUE(bitdb.IsOpen());
    EXPECT_EQ(RunTool("cd " + DataDir().string() + " && db5.3_verify wallet.dat"), 0);

    // A second Open, with any directory, changes nothing.
    EXPECT_TRUE(bitdb.Open(fs::path(tmp.Path()) / "elsewhere"));
    EXPECT_EQ(bitdb.Home(), DataDir().string());
    EXPECT_THROW(bitdb.MakeMock(), std::runtime_error);

    // Closing a file never opened leaves a null entry; removing one deletes it.
    bitdb.CloseDb("never.dat");
    EXPECT_EQ(bitdb.mapOpenDb.count("never.dat"), 1u);
    EXPECT_TRUE(bitdb.RemoveDb("wallet.dat"));
    EXPECT_FALSE(fs::exists(DataDir() / "wallet.dat"));
    EXPECT_FALSE(bitdb.RemoveDb("wallet.dat"));
}

TEST_F(WalletDB, MissingFileForUpdateIsRefusedAndNotCreated)
{
    try {
        TestDB db("missing.dat", "r+");
        FAIL() << "opened a missing file";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "CDB: Error 2, can't open database missing.dat");
    }
    EXPECT_FALSE(fs::exists(DataDir() / "missing.dat"));
    EXPECT_EQ(FileUseCount("missing.dat"), 0);
    EXPECT_EQ(bitdb.mapOpenDb["missing.dat"], nullptr);
}

TEST_F(WalletDB, WriteEraseAndTransactions)
{
    TestDB db("wallet.dat", "cr+");
    const std::string k("a");
    ASSERT_TRUE(db.Write(k, std::string("first")));
    EXPECT_FALSE(db.Write(k, std::string("second"), false));
    std::string v;
    ASSERT_TRUE(db.Read(k, v));
    EXPECT_EQ(v, "first");
    EXPECT_TRUE(db.Erase(std::string("never written")));

    // A value that does not decode as the asked type reads as missing.
    int n = 0;
    ASSERT_TRUE(db.Write(std::string("short"), uint8_t(7)));
    EXPECT_FALSE(db.Read(std::string("short"), n));

    ASSERT_TRUE(db.BeginTxn());
    EXPECT_FALSE(db.BeginTxn());
    ASSERT_TRUE(db.Write(std::string("in-aborted"), 1));
    ASSERT_TRUE(db.AbortTxn());
    ASSERT_TRUE(db.BeginTxn());
    ASSERT_TRUE(db.Write(std::string("in-committed"), 2));
    ASSERT_TRUE(db.CommitTxn());
    EXPECT_FALSE(db.CommitTxn());
    ASSERT_TRUE(db.BeginTxn());
    ASSERT_TRUE(db.Write(std::string("open-at-close"), 3));
    db.Close();

    TestDB again("wallet.dat", "r+");
    EXPECT_FALSE(again.KeyExists(std::string("in-aborted")));
    EXPECT_TRUE(again.KeyExists(std::string("in-committed")));
    EXPECT_FALSE(again.KeyExists(std::string("open-at-close")));
}

TEST_F(WalletDB, ShutdownFlushWaitsForFilesInUse)
{
    auto inUse = std::make_unique<TestDB>("a.dat", "cr+");
    { TestDB b("b.dat", "cr+"); }
    bitdb.Flush(true);
    EXPECT_TRUE(bitdb.IsOpen());
    EXPECT_TRUE(fs::exists(DataDir() / "database"));
    EXPECT_EQ(FileUseCount("a.dat"), 1);
    EXPECT_EQ(FileUseCount("b.dat"), -1);
    inUse.reset();

    bitdb.Flush(true);
    EXPECT_FALSE(bitdb.IsOpen());
    EXPECT_FALSE(fs::exists(DataDir() / "database"));
    // Both files stand on their own now.
    for (const char* f : {"a.dat", "b.dat"}) {
        EXPECT_EQ(RunTool("cd " + DataDir().string() + " && db5.3_verify " + f), 0) << f;
    }
    // Flushing a closed environment only says so.
    fDebug = true;
    const std::string datadir = "-datadir=" + tmp.Path();
    const char* argv[] = {"test", "-debug=db", datadir.c_str()};
    ParseParameters(3, argv);
    // A fresh thread reads the debug categories anew.
    const std::string log = CaptureLog([] { std::thread([] { bitdb.Flush(false); }).join(); });
    EXPECT_NE(log.find("CDBEnv::Flush: Flush(false) database not started\n"), std::string::npos) << log;
    fDebug = false;
}

TEST_F(WalletDB, SharedRegionsAreRemovedAtShutdown)
{
    ForceSetArg("-privdb", "0");
    {
        TestDB db("wallet.dat", "cr+");
        EXPECT_TRUE(fs::exists(DataDir() / "__db.001"));
    }
    ShutdownEnv();
    ForceSetArg("-privdb", "1");
    EXPECT_FALSE(fs::exists(DataDir() / "__db.001"));
    EXPECT_FALSE(fs::exists(DataDir() / "database"));
    EXPECT_EQ(RunTool("cd " + DataDir().string() + " && db5.3_verify wallet.dat"), 0);
}

TEST_F(WalletDB, ShutdownSurvivesALogFolderThatWillNotGo)
{
    { TestDB db("wallet.dat", "cr+"); }
    const fs::path stuck = DataDir() / "database" / "stuck";
    WriteFile(stuck, "x");
    // An immutable file: not even root may delete it.
    if (geteuid() != 0) GTEST_SKIP() << "only root may make a file immutable (chattr +i)";
    if (RunTool("chattr +i '" + stuck.string() + "'") != 0) GTEST_SKIP() << "no immutable files on this file system";
    std::string log;
    bool threw = false;
    try {
        log = CaptureLog([] { bitdb.Flush(true); });
    } catch (...) {
        threw = true;
    }
    RunTool("chattr -i '" + stuck.string() + "'");
    EXPECT_FALSE(threw);
    EXPECT_NE(log.find("CDBEnv::Flush: Error removing"), std::string::npos) << log;
    EXPECT_FALSE(bitdb.IsOpen());
    EXPECT_EQ(RunTool("cd " + DataDir().string() + " && db5.3_verify wallet.dat"), 0);
}

// Writes records, including key-pool ones and an old "version", and detaches.
void FillForRewrite()
{
    TestDB db("wallet.dat", "cr+");
    ASSERT_TRUE(db.Write(std::string("version"), 10300));
    for (int64_t i = 0; i < 5; i++) ASSERT_TRUE(db.Write(std::make_pair(std::string("pool"), i), i * 10));
    ASSERT_TRUE(db.Write(std::string("poolish"), 1)); // "\x07poolish" is no pool record
    ASSERT_TRUE(db.Write(std::make_pair(std::string("name"), std::string("addr")), std::string("label")));
}

TEST_F(WalletDB, RewriteSkipsPrefixAndSetsVersion)
{
    FillForRewrite();
    ASSERT_TRUE(CDB::Rewrite("wallet.dat", "\x04pool"));
    EXPECT_FALSE(fs::exists(DataDir() / RewriteCopyName("wallet.dat")));
    EXPECT_FALSE(fs::exists(DataDir() / RewriteBackupName("wallet.dat")));

    TestDB db("wallet.dat", "r+");
    int v = 0;
    ASSERT_TRUE(db.Read(std::string("version"), v));
    EXPECT_EQ(v, 3000000);
    int64_t p = 0;
    EXPECT_FALSE(db.Read(std::make_pair(std::string("pool"), int64_t(1)), p));
    EXPECT_TRUE(db.KeyExists(std::string("poolish")));
    std::string label;
    ASSERT_TRUE(db.Read(std::make_pair(std::string("name"), std::string("addr")), label));
    EXPECT_EQ(label, "label");
    EXPECT_EQ(db.All().size(), 3u);
}

TEST_F(WalletDB, RewriteWaitsForOpenHandle)
{
    FillForRewrite();
    auto handle = std::make_unique<TestDB>("wallet.dat", "r+");
    std::atomic<bool> done(false);
    bool result = false;
    std::thread t([&] {
        result = CDB::Rewrite("wallet.dat");
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(350));
    EXPECT_FALSE(done);
    handle.reset();
    t.join();
    EXPECT_TRUE(result);
    TestDB db("wallet.dat", "r+");
    EXPECT_EQ(db.All().size(), 8u);
}

TEST_F(WalletDB, RewriteDropsStaleCopy)
{
    FillForRewrite();
    {
        // An earlier failed rewrite left a copy holding a record the
        // wallet no longer has.
        TestDB stale(RewriteCopyName("wallet.dat"), "cr+");
        ASSERT_TRUE(stale.Write(std::string("plainkey"), std::string("secret")));
    }
    bitdb.Flush(false);
    ASSERT_TRUE(CDB::Rewrite("wallet.dat"));
    TestDB db("wallet.dat", "r+");
    EXPECT_FALSE(db.KeyExists(std::string("plainkey")));
    EXPECT_EQ(db.All().size(), 8u);
}

// What db5.3_dump shows of a file: its records, one line each.
std::string DumpRecords(const fs::path& file)
{
    const std::string out = (file.parent_path() / "dump.txt").string();
    EXPECT_EQ(RunTool("db5.3_dump -s main -f " + out + " " + file.string()), 0);
    std::ifstream in(out);
    std::string line, records;
    bool fData = false;
    while (std::getline(in, line)) {
        if (line == "HEADER=END") fData = true;
        else if (line == "DATA=END") fData = false;
        else if (fData) records += line + "\n";
    }
    fs::remove(out);
    return records;
}

TEST_F(WalletDB, RewrittenFileHoldsOnlyItsLiveRecords)
{
    const std::string gone = "GONE-RECORD-BYTES";
    {
        TestDB db("wallet.dat", "cr+");
        ASSERT_TRUE(db.BeginTxn());
        for (int i = 0; i < 3000; i++) {
            ASSERT_TRUE(db.Write(std::make_pair(std::string("r"), i), (i % 2 ? gone : std::string("kept")) + Str(i)));
        }
        // Values larger than a page live on overflow pages.
        ASSERT_TRUE(db.Write(std::string("big"), std::string(20000, 'b') + "end"));
        ASSERT_TRUE(db.Write(std::string("biggone"), gone + std::string(9000, 'g')));
        ASSERT_TRUE(db.CommitTxn());
        for (int i = 1; i < 3000; i += 2) ASSERT_TRUE(db.Erase(std::make_pair(std::string("r"), i)));
        ASSERT_TRUE(db.Erase(std::string("biggone")));
    }
    bitdb.Flush(false);
    const fs::path file = DataDir() / "wallet.dat";
    const std::string before = DumpRecords(file);
    ASSERT_NE(ReadFile(file).find(gone), std::string::npos); // erased, yet still in the file

    ASSERT_TRUE(CDB::Rewrite("wallet.dat"));
    bitdb.Flush(false);
    EXPECT_EQ(RunTool("db5.3_verify " + file.string()), 0);
    EXPECT_EQ(DumpRecords(file), before);
    EXPECT_EQ(ReadFile(file).find(gone), std::string::npos);
    TestDB db("wallet.dat", "r+");
    std::string big;
    ASSERT_TRUE(db.Read(std::string("big"), big));
    EXPECT_EQ(big, std::string(20000, 'b') + "end");
    EXPECT_EQ(db.All().size(), 1 + 1500 + 1u);
}

// A page new to the file gets a buffer of the library's cache, of which the
// library clears only the header: what the heap held there before (the
// pages of a file before its encryption, say) must not reach the disk.
TEST_F(WalletDB, NewPagesHoldNothingTheHeapHeldBefore)
{
    const std::string marker = "HEAP-BYTES-OF-BEFORE";
    {
        std::vector<std::unique_ptr<char[]>> blocks;
        for (int i = 0; i < 2000; i++) {
            blocks.emplace_back(new char[4200]);
            for (size_t j = 0; j + marker.size() <= 4200; j += marker.size()) {
                std::memcpy(blocks.back().get() + j, marker.data(), marker.size());
            }
            // Kept from being optimised away.
            __asm__ __volatile__("" : : "g"(blocks.back().get()) : "memory");
        }
    }
    {
        TestDB db("wallet.dat", "cr+");
        for (int i = 0; i < 3000; i++) ASSERT_TRUE(db.Write(std::make_pair(std::string("r"), i), Str(i)));
    }
    bitdb.Flush(false);
    EXPECT_EQ(ReadFile(DataDir() / "wallet.dat").find(marker), std::string::npos);
}

// A rewrite cut off between the steps of its swap: wallet.dat, its copy and
// the moved-aside old file in every combination the swap can leave.
TEST_F(WalletDB, InterruptedRewriteIsFinishedOrUndoneAtOpen)
{
    struct Case {
        bool file, copy, backup;
        const char* expected; // the value of "which" seen after the open
    };
    const Case cases[] = {
        {false, true, true, "copy"},   // old file moved aside, copy not yet in place
        {true, false, true, "copy"},   // copy in place, old file not yet deleted
        {false, false, true, "old"},   // only the moved-aside file is left
        {true, true, false, "old"},    // a copy never finished, no swap begun
    };
    const std::string f = "wallet.dat";
    for (const Case& c : cases) {
        // Make the files: "old" content as the backup, "copy" content as
        // the copy (or already as wallet.dat).
        for (const char* which : {"old", "copy"}) {
            const std::string name = std::string(which) == "old" ? "old.tmp" : "copy.tmp";
            TestDB db(name, "cr+");
            ASSERT_TRUE(db.Write(std::string("which"), std::string(which)));
        }
        // As after a crash: the environment starts afresh.
        ShutdownEnv();
        const fs::path d = DataDir();
        fs::rename(d / "old.tmp", d / (c.backup ? RewriteBackupName(f) : f));
        if (c.file || c.copy) {
            fs::rename(d / "copy.tmp", d / (c.file && c.backup ? f : RewriteCopyName(f)));
        } else {
            fs::remove(d / "copy.tmp");
        }
        ASSERT_EQ(fs::exists(d / RewriteCopyName(f)), c.copy);
        // A start-up check finds the file whole.
        ASSERT_TRUE(bitdb.Open(d));
        EXPECT_EQ(bitdb.Verify(f, nullptr), CDBEnv::DBVERIFY_OK);
        {
            TestDB db(f, "r+");
            std::string which;
            ASSERT_TRUE(db.Read(std::string("which"), which));
            EXPECT_EQ(which, c.expected) << c.file << c.copy << c.backup;
        }
        EXPECT_FALSE(fs::exists(d / RewriteBackupName(f)));
        EXPECT_FALSE(fs::exists(d / RewriteCopyName(f)));
        ShutdownEnv();
        fs::remove(d / f);
    }
}

TEST_F(WalletDB, FilesAreOwnerOnlyWhateverTheUmask)
{
    const unsigned int old = SetFileCreationMask(0);
    FillForRewrite();
    {
        TestDB db("wallet.dat", "r+");
        for (int i = 0; i < 200; i++) ASSERT_TRUE(db.Write(Str(i), std::string(10000, 'x'))); // a second log file
    }
    ASSERT_TRUE(CDB::Rewrite("wallet.dat"));
    SetFileCreationMask(old);
    const fs::path d = DataDir();
    EXPECT_EQ(FileMode(d / "wallet.dat"), 0600u);
    EXPECT_EQ(FileMode(d / "db.log"), 0600u);
    int logs = 0;
    for (fs::directory_iterator it(d / "database"); it != fs::directory_iterator(); ++it) {
        EXPECT_EQ(FileMode(it->path()), 0600u) << it->path();
        logs++;
    }
    EXPECT_GE(logs, 1);
}

TEST_F(WalletDB, UnusableDataDirectoryIsRefused)
{
    // A file where the log folder must go: the environment cannot open.
    WriteFile(DataDir() / "database", "not a folder");
    try {
        TestDB db("wallet.dat", "cr+");
        FAIL() << "opened";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "CDB: Failed to open database environment.");
    }
    EXPECT_FALSE(fs::exists(DataDir() / "wallet.dat"));
    EXPECT_EQ(FileUseCount("wallet.dat"), -1);

    // A directory that refuses writes (unless this runs as root).
    const fs::path ro = fs::path(tmp.Path()) / "ro";
    fs::create_directory(ro);
    fs::permissions(ro, fs::owner_read | fs::owner_exe);
    const bool refused = !std::ofstream((ro / "probe").string()).is_open();
    if (refused) {
        EXPECT_FALSE(bitdb.Open(ro));
        EXPECT_TRUE(fs::is_empty(ro));
    }
    fs::permissions(ro, fs::owner_all);

    // After a refused open the environment can still be opened elsewhere.
    fs::remove(DataDir() / "database");
    TestDB db("wallet.dat", "cr+");
    EXPECT_TRUE(db.KeyExists(std::string("version")));
}

TEST_F(WalletDB, VerifyAndSalvage)
{
    {
        TestDB db("wallet.dat", "cr+");
        for (int i = 0; i < 300; i++) ASSERT_TRUE(db.Write(Str(i), std::string(100, char('a' + i % 26))));
    }
    bitdb.Flush(false);
    EXPECT_EQ(bitdb.Verify("wallet.dat", nullptr), CDBEnv::DBVERIFY_OK);
    std::vector<CDBEnv::SalvagedRecord> salvaged;
    EXPECT_TRUE(bitdb.Salvage("wallet.dat", false, salvaged));
    EXPECT_EQ(salvaged.size(), 301u);

    // Garble a page in the middle, with no cached copy left in memory.
    ShutdownEnv();
    const fs::path p = DataDir() / "wallet.dat";
    std::string bytes = ReadFile(p);
    ASSERT_GT(bytes.size(), 12000u);
    const size_t page = (bytes.size() / 2) & ~size_t(4095); // a leaf in the middle
    for (size_t i = page + 26; i < page + 60; i++) bytes[i] = char(0xA5);
    WriteFile(p, bytes);
    ASSERT_TRUE(bitdb.Open(DataDir()));
    EXPECT_EQ(bitdb.Verify("wallet.dat", nullptr), CDBEnv::DBVERIFY_RECOVER_FAILED);
    EXPECT_EQ(bitdb.Verify("wallet.dat", [](CDBEnv&, const std::string&) { return true; }), CDBEnv::DBVERIFY_RECOVERED);
    salvaged.clear();
    // Berkeley DB 5.3 reports no error from a salvage pass over this damage;
    // what counts is that an aggressive one recovers the intact pages.
    bitdb.Salvage("wallet.dat", true, salvaged);
    EXPECT_GT(salvaged.size(), 100u);
}

TEST(WalletDBSalvageDump, ParsesDumpText)
{
    struct Case {
        const char* dump;
        bool ok;
        size_t pairs;
        const char* warning; // a log text expected, or ""
    };
    const Case cases[] = {
        {"VERSION=3\nformat=bytevalue\nHEADER=END\n 0161\n 0162\n 0163\n 0164\nDATA=END\n", true, 2, ""},
        {"HEADER=END\nDATA=END\n", true, 0, ""},
        {"HEADER=END\n 0161\n 0162\n 0163\n", false, 1, "Unexpected end of file"},
        {"HEADER=END\n 0161\n 0162\n 0163\nDATA=END\n", false, 1, "Number of keys in data does not match"},
        {"no header at all", false, 0, "Unexpected end of file"},
        {"", false, 0, "Unexpected end of file"},
    };
    for (const Case& c : cases) {
        std::vector<CDBEnv::SalvagedRecord> out;
        bool ok = false;
        const std::string log = CaptureLog([&] { ok = CDBEnv::ParseSalvageDump(c.dump, out); });
        EXPECT_EQ(ok, c.ok) << c.dump;
        EXPECT_EQ(out.size(), c.pairs) << c.dump;
        EXPECT_NE(log.find(c.warning), std::string::npos) << c.dump << log;
    }
    std::vector<CDBEnv::SalvagedRecord> out;
    ASSERT_TRUE(CDBEnv::ParseSalvageDump("HEADER=END\n 07766572\n ff00\nDATA=END\n", out));
    EXPECT_EQ(HexStr(out[0].first), "07766572");
    EXPECT_EQ(HexStr(out[0].second), "ff00");
}

TEST(WalletDBMock, InMemoryEnvironmentWritesNoFile)
{
    TempDir dir;
    ForceSetArg("-datadir", dir.Path());
    ClearDatadirCache();
    SelectParams("regtest");
    bitdb.MakeMock();
    EXPECT_TRUE(bitdb.IsMockEnv());
    EXPECT_THROW(bitdb.MakeMock(), std::runtime_error);
    {
        TestDB db("wallet.dat", "cr+");
        ASSERT_TRUE(db.Write(std::string("a"), 1));
        int v = 0;
        EXPECT_TRUE(db.Read(std::string("a"), v));
        EXPECT_EQ(v, 1);
    }
    bitdb.Flush(true);
    EXPECT_FALSE(bitdb.IsOpen());
    bitdb.mapOpenDb.clear();
    bitdb.Reset();
    for (fs::recursive_directory_iterator it(dir.Path()); it != fs::recursive_directory_iterator(); ++it) {
        EXPECT_TRUE(fs::is_directory(it->path())) << it->path();
    }
    ClearDatadirCache();
}

} // namespace
