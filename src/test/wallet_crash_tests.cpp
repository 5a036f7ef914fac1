// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Crash safety of the wallet environment: a child process commits 10,000
// small two-record transactions, reporting each commit over a pipe, and is
// killed with SIGKILL at a random point. Reopened with recovery, every
// reported transaction is there, no transaction is there by half, nothing
// past the last possible commit exists, and db5.3_verify accepts the file
// after a clean close. And a process killed at a random step of a rewrite
// leaves the whole file behind.

#include <compat/process.h>
#include <test/helpers/walletdbfixture.h>
#include <util/random.h>
#include <util/time.h>

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <cstdlib>
#include <cstring>

namespace {

class WalletCrash : public WalletDBTest
{
};

const uint32_t TOTAL = 10000;

int Writer(int fd)
{
    TestDB db("wallet.dat", "cr+", false);
    for (uint32_t i = 0; i < TOTAL; i++) {
        if (!db.BeginTxn()) return 2;
        if (!db.Write(std::make_pair(std::string("a"), i), i)) return 3;
        if (!db.Write(std::make_pair(std::string("b"), i), ~i)) return 4;
        if (!db.CommitTxn()) return 5;
        if (!PipeWriteAll(fd, &i, sizeof(i))) return 6;
    }
    MilliSleep(10000); // wait to be killed
    return 7;
}

TEST_F(WalletCrash, KilledWriterLosesNoCommittedTransaction)
{
    for (int round = 0; round < 2; round++) {
        const uint32_t killAt = 100 + static_cast<uint32_t>(GetRand(TOTAL - 200));
        int fd = -1;
        const int pid = ForkWithPipe(Writer, fd);
        ASSERT_GT(pid, 0);
        // Read the reports; kill as soon as the chosen one arrives.
        std::string received;
        bool killed = false;
        char buf[4096];
        while (true) {
            const long n = PipeRead(fd, buf, sizeof(buf));
            if (n <= 0) break;
            received.append(buf, static_cast<size_t>(n));
            if (!killed && received.size() / 4 > killAt) {
                ASSERT_TRUE(KillProcessHard(pid));
                killed = true;
            }
        }
        PipeClose(fd);
        EXPECT_EQ(WaitForProcess(pid), 128 + 9) << "the writer ended on its own";
        ASSERT_GE(received.size() / 4, 1u);
        uint32_t lastReported = 0;
        std::memcpy(&lastReported, received.data() + (received.size() / 4 - 1) * 4, 4);

        {
            TestDB db("wallet.dat", "r+");
            uint32_t present = 0;
            for (uint32_t i = 0; i < TOTAL; i++) {
                uint32_t a = 0, b = 0;
                const bool fa = db.Read(std::make_pair(std::string("a"), i), a);
                const bool fb = db.Read(std::make_pair(std::string("b"), i), b);
                ASSERT_EQ(fa, fb) << "half a transaction at " << i;
                if (!fa) break;
                ASSERT_EQ(a, i);
                ASSERT_EQ(b, ~i);
                present = i + 1;
            }
            // Every reported commit survived; at most the one in flight
            // after the last report may have made it too.
            EXPECT_GE(present, lastReported + 1);
            EXPECT_LE(present, lastReported + 2);
            EXPECT_EQ(db.All().size(), 1 + 2 * size_t(present));
        }
        ShutdownEnv();
        const std::string file = (DataDir() / "wallet.dat").string();
        EXPECT_EQ(std::system(("db5.3_verify -q " + file + " >/dev/null 2>&1").c_str()), 0);
        boost::filesystem::remove(DataDir() / "wallet.dat");
    }
}

// A process killed while it rewrites the file over and over: reopened, the
// file is there with every record, whichever step of the copy or the swap
// the kill hit.
int Rewriter(int fd)
{
    for (uint32_t i = 0;; i++) {
        if (!CDB::Rewrite("wallet.dat")) return 2;
        if (!PipeWriteAll(fd, &i, sizeof(i))) return 3;
    }
}

TEST_F(WalletCrash, KilledRewriteLeavesAWholeFile)
{
    const uint32_t RECORDS = 2000;
    {
        TestDB db("wallet.dat", "cr+");
        ASSERT_TRUE(db.BeginTxn());
        for (uint32_t i = 0; i < RECORDS; i++) ASSERT_TRUE(db.Write(std::make_pair(std::string("r"), i), std::string(100, 'r')));
        ASSERT_TRUE(db.CommitTxn());
    }
    ShutdownEnv();
    for (int round = 0; round < 6; round++) {
        int fd = -1;
        const int pid = ForkWithPipe(Rewriter, fd);
        ASSERT_GT(pid, 0);
        // Let it finish a random number of rewrites, then kill it in the
        // middle of one after a random delay.
        const uint32_t after = static_cast<uint32_t>(GetRand(3));
        uint32_t done = 0;
        while (done < after) {
            uint32_t n;
            if (PipeRead(fd, &n, sizeof(n)) != long(sizeof(n))) break;
            done++;
        }
        MilliSleep(static_cast<int64_t>(GetRand(40)));
        ASSERT_TRUE(KillProcessHard(pid));
        PipeClose(fd);
        EXPECT_EQ(WaitForProcess(pid), 128 + 9);

        {
            TestDB db("wallet.dat", "r+");
            EXPECT_EQ(db.All().size(), 1 + size_t(RECORDS)) << "round " << round;
        }
        EXPECT_FALSE(boost::filesystem::exists(DataDir() / RewriteBackupName("wallet.dat")));
        ShutdownEnv();
        EXPECT_EQ(std::system(("db5.3_verify -q " + (DataDir() / "wallet.dat").string() + " >/dev/null 2>&1").c_str()), 0);
    }
}

} // namespace
