// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// A wallet file that a loss of power during a checkpoint left longer than
// at the last checkpoint: its new pages reached the disk as written, as
// zeros or as stale bytes (blocks allocated, never written), or not at all.
// Each time the start-up check passes without a salvage and every record
// committed into the log is there; stale pages are cut off first and the
// file as it was is kept.

#include <test/helpers/testfiles.h>
#include <test/helpers/walletdbfixture.h>
#include <util/strformat.h>
#include <util/ui_interface.h>
#include <wallet/wallet.h>

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

namespace fs = boost::filesystem;

namespace {

class WalletTornTail : public WalletDBTest
{
protected:
    // Files in the data directory whose name contains `part`.
    int Count(const std::string& part)
    {
        int n = 0;
        for (fs::directory_iterator it(DataDir()), end; it != end; ++it) {
            n += it->path().filename().string().find(part) != std::string::npos;
        }
        return n;
    }
};

} // namespace

TEST_F(WalletTornTail, PagesACutLeftUnwrittenAreRebuiltFromTheLog)
{
    enum Tail { AS_WRITTEN, ZEROS, STALE, NONE };
    const struct {
        const char* name;
        Tail tail;
        bool trimmed;
    } cases[] = {{"as written", AS_WRITTEN, false}, {"zeros", ZEROS, false}, {"stale bytes", STALE, true}, {"cut short", NONE, false}};
    const int nBefore = 20, nAfter = 300;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (fs::directory_iterator it(DataDir()), end; it != end; ++it) fs::remove_all(it->path());
        {
            TestDB db("wallet.dat", "cr+");
            for (int i = 0; i < nBefore; i++) {
                ASSERT_TRUE(db.Write(std::make_pair(std::string("name"), strprintf("a%03d", i)), std::string(100, 'a')));
            }
        } // closed with a checkpoint: the file holds all of it
        const std::string durable = ReadFile(DataDir() / "wallet.dat");
        {
            // Committed into the log only; then the cache writes the new
            // pages into the file, as it does when it needs room.
            TestDB db("wallet.dat", "r+", false);
            ASSERT_TRUE(db.BeginTxn());
            for (int i = 0; i < nAfter; i++) {
                ASSERT_TRUE(db.Write(std::make_pair(std::string("name"), strprintf("b%03d", i)), std::string(100, 'b')));
            }
            ASSERT_TRUE(db.CommitTxn());
        }
        ASSERT_EQ(bitdb.Env()->log_flush(nullptr), 0);
        ASSERT_EQ(bitdb.Env()->memp_sync(nullptr), 0);
        const std::string written = ReadFile(DataDir() / "wallet.dat");
        ASSERT_GT(written.size(), durable.size());
        TempDir saved;
        const fs::path logs(saved.Path());
        for (fs::directory_iterator it(DataDir() / "database"), end; it != end; ++it) {
            fs::copy_file(it->path(), logs / it->path().filename());
        }
        ShutdownEnv();

        // The disk as the cut left it: the log as it was, the file's
        // extension as the case has it.
        const size_t nTail = written.size() - durable.size();
        const std::string tails[] = {written.substr(durable.size()), std::string(nTail, '\0'), std::string(nTail, '\xa5'), ""};
        WriteFile(DataDir() / "wallet.dat", durable + tails[c.tail]);
        fs::create_directory(DataDir() / "database");
        for (fs::directory_iterator it(logs), end; it != end; ++it) {
            fs::copy_file(it->path(), DataDir() / "database" / it->path().filename());
        }

        std::vector<std::string> boxes;
        auto conn = uiInterface.ThreadSafeMessageBox.connect(
            [&boxes](const std::string& message, const std::string&, unsigned int) {
                boxes.push_back(message);
                return false;
            });
        EXPECT_TRUE(CWallet::Verify());
        conn.disconnect();
        EXPECT_TRUE(boxes.empty()) << boxes.front();
        EXPECT_EQ(Count(".bak"), 0) << "salvaged";
        EXPECT_EQ(Count(".torn"), c.trimmed ? 1 : 0);
        {
            TestDB db("wallet.dat", "r");
            // Every record and the "version" record.
            EXPECT_EQ(db.All().size(), static_cast<size_t>(nBefore + nAfter + 1));
        }
        ShutdownEnv();
    }
}
