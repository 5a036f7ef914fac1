// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <util/shutdown.h>
#include <util/sync.h>
#include <util/threadinterrupt.h>

#include <gtest/gtest.h>

#include <boost/thread/thread.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

namespace {

// A try from another thread: whether `cs` is free for anyone but its holder.
bool FreeForOtherThread(CCriticalSection& cs)
{
    bool got = false;
    std::thread t([&] {
        TRY_LOCK(cs, lockOther);
        got = static_cast<bool>(lockOther);
    });
    t.join();
    return got;
}

// Generous bound for "returned promptly": far below the sleeps interrupted
// below (minutes), far above any scheduling delay on a loaded machine.
constexpr auto PROMPT = std::chrono::seconds(30);

} // namespace

TEST(Sync, SectionIsRecursiveAndHeldUntilOutermostRelease)
{
    CCriticalSection cs;
    {
        LOCK(cs);
        {
            LOCK(cs);
            TRY_LOCK(cs, lockAgain);
            EXPECT_TRUE(lockAgain);
            EXPECT_FALSE(FreeForOtherThread(cs));
        }
        // The inner holds are gone; the outer one still keeps others out.
        EXPECT_FALSE(FreeForOtherThread(cs));
    }
    EXPECT_TRUE(FreeForOtherThread(cs));

    // Taken and released directly, without a scoped lock.
    cs.lock();
    cs.lock();
    cs.unlock();
    EXPECT_FALSE(FreeForOtherThread(cs));
    cs.unlock();
    EXPECT_TRUE(FreeForOtherThread(cs));
}

TEST(Sync, FailedTryReleasesNothing)
{
    CCriticalSection cs;
    LOCK(cs);
    for (int i = 0; i < 3; i++) {
        std::thread t([&] {
            TRY_LOCK(cs, lockOther);
            EXPECT_FALSE(lockOther);
        });
        t.join();
    }
    // Each failed try was destroyed; the section is still held exactly once.
    EXPECT_FALSE(FreeForOtherThread(cs));
}

TEST(Sync, NullPointerLockHoldsNothing)
{
    CCriticalSection cs;
    CCriticalSection* absent = nullptr;
    {
        LOCK2(cs, absent);
        CCriticalBlock nullBlock(absent, "absent", __FILE__, __LINE__);
        CCriticalBlock nullTry(absent, "absent", __FILE__, __LINE__, true);
        EXPECT_FALSE(nullBlock);
        EXPECT_FALSE(nullTry);
        EXPECT_FALSE(FreeForOtherThread(cs));
        // A second pair in the same scope gets names of its own.
        LOCK2(absent, cs);
    }
    EXPECT_TRUE(FreeForOtherThread(cs));
    CCriticalBlock viaPointer(&cs, "cs", __FILE__, __LINE__);
    EXPECT_TRUE(viaPointer);
    EXPECT_FALSE(FreeForOtherThread(cs));
}

TEST(Sync, WaitingLockBlocksUntilReleased)
{
    CCriticalSection cs;
    std::atomic<bool> acquired{false};
    std::unique_ptr<CCriticalBlock> holder(new CCriticalBlock(cs, "cs", __FILE__, __LINE__));
    std::thread t([&] {
        LOCK(cs);
        acquired = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(acquired);
    holder.reset();
    t.join();
    EXPECT_TRUE(acquired);
}

TEST(Sync, ContendedCounterStaysExact)
{
    CCriticalSection cs;
    int64_t counter = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; i++) {
        threads.emplace_back([&] {
            for (int j = 0; j < 20000; j++) {
                LOCK(cs);
                LOCK(cs);
                counter++;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter, 80000);
}

TEST(Sync, SemaphoreCounts)
{
    CSemaphore sem(0);
    EXPECT_FALSE(sem.try_wait());
    // A post with no waiter raises the count; the next wait passes at once.
    sem.post();
    sem.post();
    sem.wait();
    EXPECT_TRUE(sem.try_wait());
    EXPECT_FALSE(sem.try_wait());

    // A waiting grant blocks until another thread posts.
    std::atomic<bool> granted{false};
    std::thread t([&] {
        CSemaphoreGrant grant(sem);
        EXPECT_TRUE(grant);
        granted = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(granted);
    sem.post();
    t.join();
    EXPECT_TRUE(granted);
    // The grant's destruction returned the slot.
    EXPECT_TRUE(sem.try_wait());
    EXPECT_FALSE(sem.try_wait());
}

TEST(Sync, SemaphoreGrants)
{
    CSemaphore sem(2);
    {
        CSemaphoreGrant a(sem, true);
        CSemaphoreGrant b(sem, true);
        CSemaphoreGrant c(sem, true);
        EXPECT_TRUE(a);
        EXPECT_TRUE(b);
        EXPECT_FALSE(c);
        EXPECT_FALSE(c.TryAcquire());

        // Moving onto a grant that holds a slot returns that slot first.
        a.MoveTo(b);
        EXPECT_FALSE(a);
        EXPECT_TRUE(b);
        EXPECT_TRUE(c.TryAcquire());
        EXPECT_TRUE(c.TryAcquire()); // already held: still one slot
        // Moving from a grant that holds nothing leaves the target empty.
        CSemaphoreGrant empty;
        empty.MoveTo(c);
        EXPECT_FALSE(c);
        EXPECT_FALSE(empty);
        // Releasing twice posts once.
        b.Release();
        b.Release();
        a.Acquire(); // a kept the semaphore after handing its slot on
        EXPECT_TRUE(a);
        EXPECT_TRUE(sem.try_wait());
        EXPECT_FALSE(sem.try_wait());
        sem.post();
    }
    // All grants gone: both slots are back.
    EXPECT_TRUE(sem.try_wait());
    EXPECT_TRUE(sem.try_wait());
    EXPECT_FALSE(sem.try_wait());

    // A default-constructed grant does nothing, also when asked to acquire.
    CSemaphoreGrant none;
    none.Acquire();
    EXPECT_FALSE(none.TryAcquire());
    none.Release();
    EXPECT_FALSE(none);
}

TEST(Sync, SemaphoreWaitIsAnInterruptionPoint)
{
    CSemaphore sem(0);
    std::atomic<bool> interrupted{false};
    boost::thread t([&] {
        try {
            CSemaphoreGrant grant(sem);
        } catch (const boost::thread_interrupted&) {
            interrupted = true;
        }
    });
    t.interrupt();
    t.join();
    EXPECT_TRUE(interrupted);
    EXPECT_FALSE(sem.try_wait()); // the interrupted wait took no slot
}

TEST(ThreadInterrupt, SleepDurations)
{
    using namespace std::chrono;
    CThreadInterrupt interrupt;
    EXPECT_FALSE(interrupt);
    // Zero and negative times end at once with the flag clear.
    EXPECT_TRUE(interrupt.sleep_for(milliseconds(0)));
    EXPECT_TRUE(interrupt.sleep_for(milliseconds(-5)));
    EXPECT_TRUE(interrupt.sleep_for(seconds(-1)));
    EXPECT_TRUE(interrupt.sleep_for(minutes(std::numeric_limits<minutes::rep>::min())));
    EXPECT_TRUE(interrupt.sleep_for(milliseconds(std::numeric_limits<milliseconds::rep>::min())));

    // With the flag set every sleep ends at once, whatever its length.
    interrupt();
    EXPECT_TRUE(interrupt);
    const auto start = steady_clock::now();
    EXPECT_FALSE(interrupt.sleep_for(milliseconds(0)));
    EXPECT_FALSE(interrupt.sleep_for(milliseconds(-5)));
    EXPECT_FALSE(interrupt.sleep_for(minutes(10)));
    EXPECT_FALSE(interrupt.sleep_for(seconds(std::numeric_limits<seconds::rep>::max())));
    EXPECT_FALSE(interrupt.sleep_for(minutes(std::numeric_limits<minutes::rep>::max())));
    EXPECT_LT(steady_clock::now() - start, PROMPT);

    // After reset, sleeps last their whole time again.
    interrupt.reset();
    EXPECT_FALSE(interrupt);
    const auto before = steady_clock::now();
    EXPECT_TRUE(interrupt.sleep_for(milliseconds(50)));
    EXPECT_GE(steady_clock::now() - before, milliseconds(50));
}

TEST(ThreadInterrupt, InterruptWakesEverySleeper)
{
    using namespace std::chrono;
    CThreadInterrupt interrupt;
    std::atomic<int> started{0};
    std::atomic<int> woken{0};
    std::vector<std::thread> sleepers;
    for (int i = 0; i < 3; i++) {
        sleepers.emplace_back([&, i] {
            started++;
            bool full = true;
            if (i == 0) full = interrupt.sleep_for(minutes(10));
            if (i == 1) full = interrupt.sleep_for(seconds(600));
            if (i == 2) full = interrupt.sleep_for(minutes(std::numeric_limits<minutes::rep>::max()));
            if (!full) woken++;
        });
    }
    while (started < 3) std::this_thread::yield();
    const auto start = steady_clock::now();
    interrupt();
    for (auto& t : sleepers) t.join();
    EXPECT_EQ(woken, 3);
    EXPECT_LT(steady_clock::now() - start, PROMPT);
}

TEST(Shutdown, RequestFromManyThreads)
{
    ASSERT_FALSE(ShutdownRequested());
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; i++) threads.emplace_back([] { StartShutdown(); StartShutdown(); });
    for (auto& t : threads) t.join();
    EXPECT_TRUE(ShutdownRequested());
    EXPECT_TRUE(ShutdownRequested());
    // Start-up clears it only for a rebuild; this process does the same.
    fRequestShutdown = false;
    EXPECT_FALSE(ShutdownRequested());
}
