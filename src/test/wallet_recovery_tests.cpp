// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The start-up check of a wallet file whose writer was killed (SIGKILL)
// with the cache's pages in the file, and whose environment's log then was
// damaged from outside: log files removed, the log folder removed, the
// last log file cut to half, the log files of another run in their place.
// db5.3_dump reads every record of such a file; after the check, and after
// a second and a third, the file holds every one of them, and the copy
// kept before its log sequence numbers were reset is byte-equal to it
// until the file has loaded, then gone.

#include <compat/process.h>
#include <test/helpers/logcapture.h>
#include <test/helpers/tempdir.h>
#include <test/helpers/testfiles.h>
#include <test/helpers/walletdbfixture.h>
#include <util/args.h>
#include <util/config.h>
#include <util/strformat.h>
#include <util/ui_interface.h>
#include <wallet/wallet.h>
#include <wallet/walletdb.h>

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <set>

namespace fs = boost::filesystem;

// LeakSanitizer: Berkeley DB keeps a block of 296 bytes when an open with
// recovery removes the region files a killed process left (allocated in
// __env_attach below __env_remove_env, and never freed by the library).
// Debian's library has no frame pointers, so the full stack that names it
// needs the slow unwinder; leaks of handles our code leaves open still show.
extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:__env_remove_env\n";
}

namespace {

class WalletRecovery : public WalletDBTest
{
protected:
    // Files of the data directory whose name contains `part`.
    std::vector<fs::path> Files(const std::string& part)
    {
        std::vector<fs::path> found;
        for (fs::directory_iterator it(DataDir()), end; it != end; ++it) {
            if (it->path().filename().string().find(part) != std::string::npos) found.push_back(it->path());
        }
        return found;
    }
    // Every record as db5.3_dump reads it from a copy of the file.
    std::set<std::pair<std::string, std::string>> Reference(const fs::path& file)
    {
        TempDir scratch;
        const fs::path copy = fs::path(scratch.Path()) / "w.dat";
        const fs::path dump = fs::path(scratch.Path()) / "dump.txt";
        fs::copy_file(file, copy);
        EXPECT_EQ(std::system(("db5.3_dump -f " + dump.string() + " " + copy.string() + " 2>/dev/null").c_str()), 0);
        std::vector<CDBEnv::SalvagedRecord> records;
        EXPECT_TRUE(CDBEnv::ParseSalvageDump(ReadFile(dump), records));
        std::set<std::pair<std::string, std::string>> out;
        for (const auto& r : records) {
            out.emplace(std::string(r.first.begin(), r.first.end()), std::string(r.second.begin(), r.second.end()));
        }
        return out;
    }
};

// Commits records in nTxns transactions on one handle (closing one would
// checkpoint), has the cache write its pages into the file and is killed.
int KilledWriter(int nTxns)
{
    TestDB db("wallet.dat", "cr+", false);
    for (int t = 0; t < nTxns; t++) {
        if (!db.BeginTxn()) return 2;
        for (int i = 0; i < 100; i++) {
            if (!db.Write(std::make_pair(std::string("name"), strprintf("a%03d-%03d", t, i)), std::string(200, 'x'))) return 3;
        }
        if (!db.CommitTxn()) return 4;
    }
    if (bitdb.Env()->log_flush(nullptr) != 0 || bitdb.Env()->memp_sync(nullptr) != 0) return 5;
    std::raise(SIGKILL);
    return 6;
}

void RunKilledWriter(int nTxns)
{
    int fd = -1;
    const int pid = ForkWithPipe([nTxns](int) { return KilledWriter(nTxns); }, fd);
    ASSERT_GT(pid, 0);
    PipeClose(fd);
    ASSERT_EQ(WaitForProcess(pid), 128 + 9);
}

} // namespace

TEST_F(WalletRecovery, KilledWritersFileWithDamagedLogLosesNothingTheLibraryReads)
{
    // Another run's log files, from a shorter run of a writer of its own.
    TempDir other;
    {
        ForceSetArg("-datadir", other.Path());
        ClearDatadirCache();
        RunKilledWriter(5);
        ForceSetArg("-datadir", tmp.Path());
        ClearDatadirCache();
    }
    const fs::path otherLogs = fs::path(other.Path()) / "regtest" / "database";

    // OTHER_RUN_META_UNTOUCHED: as OTHER_RUN, with the metadata page not
    // changed since the last checkpoint (its sequence number zero): only
    // the leaf pages are newer than the log.
    enum Damage { LOGS_REMOVED, FOLDER_REMOVED, LAST_LOG_CUT, OTHER_RUN, OTHER_RUN_META_UNTOUCHED };
    const struct {
        const char* name;
        Damage damage;
    } cases[] = {{"log files removed", LOGS_REMOVED},
                 {"log folder removed", FOLDER_REMOVED},
                 {"last log file cut to half", LAST_LOG_CUT},
                 {"log files of another run", OTHER_RUN},
                 {"log files of another run, metadata page untouched", OTHER_RUN_META_UNTOUCHED}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (fs::directory_iterator it(DataDir()), end; it != end; ++it) fs::remove_all(it->path());
        RunKilledWriter(30);
        const fs::path file = DataDir() / "wallet.dat";
        if (c.damage == OTHER_RUN_META_UNTOUCHED) {
            std::string data = ReadFile(file);
            data.replace(0, 8, std::string(8, '\0'));
            WriteFile(file, data);
        }
        const std::string original = ReadFile(file);
        const auto reference = Reference(file);
        ASSERT_GT(reference.size(), 3000u);

        const fs::path logs = DataDir() / "database";
        std::vector<fs::path> vLogs;
        for (fs::directory_iterator it(logs), end; it != end; ++it) vLogs.push_back(it->path());
        std::sort(vLogs.begin(), vLogs.end());
        ASSERT_FALSE(vLogs.empty());
        if (c.damage == FOLDER_REMOVED) fs::remove_all(logs);
        if (c.damage == LAST_LOG_CUT) {
            // Half of the records: the file's end is zeros up to its size.
            const std::string log = ReadFile(vLogs.back());
            fs::resize_file(vLogs.back(), (log.find_last_not_of('\0') + 1) / 2);
        }
        const bool fOtherRun = c.damage == OTHER_RUN || c.damage == OTHER_RUN_META_UNTOUCHED;
        if (c.damage == LOGS_REMOVED || fOtherRun) {
            for (const fs::path& p : vLogs) fs::remove(p);
        }
        if (fOtherRun) {
            for (fs::directory_iterator it(otherLogs), end; it != end; ++it) {
                fs::copy_file(it->path(), logs / it->path().filename());
            }
        }

        for (int start = 1; start <= 3; start++) {
            SCOPED_TRACE(start);
            std::vector<std::string> boxes;
            auto conn = uiInterface.ThreadSafeMessageBox.connect(
                [&boxes](const std::string& message, const std::string&, unsigned int) {
                    boxes.push_back(message);
                    return false;
                });
            std::string log = CaptureLog([] { EXPECT_TRUE(CWallet::Verify()); });
            conn.disconnect();
            EXPECT_TRUE(boxes.empty()) << boxes.front();
            for (const fs::path& p : Files(".bak")) {
                EXPECT_NE(p.filename().string().compare(0, 7, "wallet."), 0) << "salvaged: " << log;
            }
            const auto copies = Files(".unlogged");
            if (c.damage != LAST_LOG_CUT) {
                // The file's pages are newer than any log the environment
                // has: one copy of the file as found, kept for good, and
                // the note for the load to show.
                ASSERT_EQ(copies.size(), 1u) << log;
                EXPECT_EQ(ReadFile(copies[0]), original);
                EXPECT_EQ(FileMode(copies[0]), 0600u);
                if (start == 1) {
                    EXPECT_EQ(ReadFile(DataDir() / UnloggedNoteName("wallet.dat")),
                              copies[0].filename().string() + "\n");
                }
            }
            fs::remove(DataDir() / UnloggedNoteName("wallet.dat"));
            {
                TestDB db("wallet.dat", "r");
                const auto all = db.All();
                const std::set<std::pair<std::string, std::string>> got(all.begin(), all.end());
                size_t nMissing = 0;
                for (const auto& r : reference) nMissing += !got.count(r);
                EXPECT_EQ(nMissing, 0u) << "of " << reference.size();
            }
            // The first writes of the last pages, one of them undone (which
            // gives the page back the number it had before): the numbers
            // must be within the log, or the checkpoint stops the
            // environment.
            {
                TestDB db("wallet.dat", "r+");
                ASSERT_TRUE(db.BeginTxn());
                EXPECT_TRUE(db.Write(std::make_pair(std::string("name"), strprintf("a%03d-000", 29)), std::string("u")));
                EXPECT_TRUE(db.AbortTxn());
                EXPECT_TRUE(db.Write(std::make_pair(std::string("name"), strprintf("z%d", start)), std::string("y")));
            }
            EXPECT_EQ(bitdb.Env()->txn_checkpoint(0, 0, 0), 0);
            // Loaded: a copy of a reset stays, as changes may be missing.
            EXPECT_TRUE(bitdb.RemoveRecoveryCopies("wallet.dat"));
            EXPECT_EQ(Files(".unlogged"), copies);
            ShutdownEnv();
            EXPECT_EQ(std::system(("db5.3_verify -q " + file.string() + " >/dev/null 2>&1").c_str()), 0);
        }
    }
}

TEST_F(WalletRecovery, OnlyCopiesOfRecoveriesThatDidTheirPartGoAfterTheLoad)
{
    {
        TestDB db("wallet.dat", "cr+");
        ASSERT_TRUE(db.Write(std::string("name"), std::string("x")));
    }
    const struct {
        const char* name;
        bool removed;
    } files[] = {{"wallet.dat.1700000000.torn", true},    {"wallet.dat.1700000001.unlogged", false},
                 {"wallet.1700000000.bak", false},        {"wallet.dat.salvage", false},
                 {"wallet.dat.torn", false},              {"wallet.dat.17x0.torn", false},
                 {"other.dat.1700000000.torn", false},    {"wallet.dat.1700000000.torn.tmp", false}};
    for (const auto& f : files) WriteFile(DataDir() / f.name, "copy");
    // Not while a handle is open on the file.
    {
        TestDB db("wallet.dat", "r");
        EXPECT_FALSE(bitdb.RemoveRecoveryCopies("wallet.dat"));
    }
    EXPECT_TRUE(fs::exists(DataDir() / files[0].name));
    EXPECT_TRUE(bitdb.RemoveRecoveryCopies("wallet.dat"));
    for (const auto& f : files) EXPECT_EQ(fs::exists(DataDir() / f.name), !f.removed) << f.name;
    EXPECT_TRUE(bitdb.RemoveRecoveryCopies("wallet.dat"));
}

TEST_F(WalletRecovery, StartRemovesOnlyTheUnfinishedCopiesOfTheWalletFile)
{
    const struct {
        const char* name;
        bool removed;
    } files[] = {{"wallet.dat.1700000000.torn.tmp", true},
                 {"wallet.dat.1700000000.unlogged.tmp", true},
                 {"wallet.1700000000.bak.tmp", true},
                 {"wallet.1700000000-2.bak.tmp", true},
                 {"wallet.dat.reset-note.tmp", true},
                 {"wallet.dat.rescan-pending.tmp", true},
                 // Finished copies and notes, and what is not the wallet's.
                 {"wallet.dat.1700000000.unlogged", false},
                 {"wallet.1700000000.bak", false},
                 {"wallet.dat.reset-note", false},
                 {"wallet.dat.tmp", false},
                 {"wallet.x.bak.tmp", false},
                 {"wallet.17-x.bak.tmp", false},
                 {"other.dat.1700000000.torn.tmp", false},
                 {"backup.tmp", false}};
    for (const auto& f : files) WriteFile(DataDir() / f.name, "copy");
    RemoveInterruptedCopies(DataDir(), "wallet.dat");
    for (const auto& f : files) EXPECT_EQ(fs::exists(DataDir() / f.name), !f.removed) << f.name;
}
