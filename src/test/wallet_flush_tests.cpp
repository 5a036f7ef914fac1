// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The wallet flush thread: its pass under a mock clock (flushes 2 seconds
// after the pass that saw the last change, never while a handle is open,
// once per change), then the real thread detaching the file and ending when
// interrupted, a second start doing nothing, and -flushwallet=0.

#include <compat/process.h>
#include <test/helpers/walletdbfixture.h>
#include <util/args.h>
#include <util/time.h>
#include <wallet/walletdb.h>

#include <gtest/gtest.h>

#include <boost/thread.hpp>

namespace {

class WalletFlush : public WalletDBTest
{
protected:
    void TearDown() override
    {
        SetMockTime(0);
        WalletDBTest::TearDown();
    }
    static bool Attached() { return bitdb.mapFileUseCount.count("wallet.dat") != 0; }
    static void Change(int n)
    {
        CWalletDB db("wallet.dat", "cr+");
        ASSERT_TRUE(db.WriteOrderPosNext(n));
    }
};

TEST_F(WalletFlush, PassFlushesAfterTwoQuietSeconds)
{
    SetMockTime(1000);
    CWalletDBFlushState state;
    EXPECT_FALSE(state.Pass("wallet.dat")); // nothing changed yet

    // A change every second keeps postponing the flush.
    for (int t = 1000; t < 1004; t++) {
        SetMockTime(t);
        Change(t);
        EXPECT_FALSE(state.Pass("wallet.dat")) << t;
    }
    SetMockTime(1004);
    EXPECT_FALSE(state.Pass("wallet.dat")); // 1 s after the pass that saw 1003
    SetMockTime(1005);
    EXPECT_TRUE(state.Pass("wallet.dat"));
    EXPECT_FALSE(Attached());
    SetMockTime(1010);
    EXPECT_FALSE(state.Pass("wallet.dat")); // once per change

    // While any handle of the environment is open, no flush.
    Change(1);
    EXPECT_FALSE(state.Pass("wallet.dat"));
    {
        CWalletDB other("other.dat", "cr+");
        SetMockTime(1020);
        EXPECT_FALSE(state.Pass("wallet.dat"));
        EXPECT_TRUE(Attached());
    }
    EXPECT_TRUE(state.Pass("wallet.dat"));
    EXPECT_FALSE(Attached());
    EXPECT_EQ(std::system(("db5.3_verify -q " + (DataDir() / "wallet.dat").string() + " >/dev/null 2>&1").c_str()), 0);
}

TEST_F(WalletFlush, ThreadDetachesTheFileAndStopsWhenInterrupted)
{
    boost::thread thread(ThreadFlushWalletDB, std::string("wallet.dat"));
    MilliSleep(100); // a change made before the thread started is not its to flush
    Change(5);
    ASSERT_TRUE(Attached());
    const int64_t start = GetTimeMillis();
    bool detached = false;
    while (GetTimeMillis() - start < 6000) {
        {
            LOCK(bitdb.cs_env);
            detached = !Attached();
        }
        if (detached) break;
        MilliSleep(50);
    }
    EXPECT_TRUE(detached);
    EXPECT_GE(GetTimeMillis() - start, 1000);
    thread.interrupt();
    EXPECT_TRUE(thread.try_join_for(boost::chrono::seconds(2)));

    // Only the first start of a process runs the loop.
    boost::thread again(ThreadFlushWalletDB, std::string("wallet.dat"));
    EXPECT_TRUE(again.try_join_for(boost::chrono::seconds(1)));
}

TEST(WalletFlushOption, OffReturnsAtOnce)
{
    int fd = -1;
    const int pid = ForkWithPipe([](int) {
        ForceSetArg("-flushwallet", "0");
        const int64_t start = GetTimeMillis();
        ThreadFlushWalletDB("wallet.dat");
        return GetTimeMillis() - start < 400 ? 0 : 1;
    }, fd);
    ASSERT_GT(pid, 0);
    PipeClose(fd);
    EXPECT_EQ(WaitForProcess(pid), 0);
}

} // namespace
