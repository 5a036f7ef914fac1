// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The check queue: every check runs exactly once whatever the batch and
// thread counts, a failure is reported once and cleared for the next
// master, the guard waits on every exit, and workers end promptly when
// their threads are interrupted. Also the -par rule of the script-check
// threads.

#include <node/checkqueue.h>

#include <node/validation.h>
#include <test/helpers/logcapture.h>
#include <util/args.h>
#include <util/files.h>
#include <util/strformat.h>

#include <boost/thread/thread.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

// A check that counts its runs. Copying is deleted: the queue must only
// ever swap checks.
struct CountingCheck {
    std::atomic<int>* pRuns = nullptr;
    bool fResult = true;

    CountingCheck() = default;
    CountingCheck(std::atomic<int>* p, bool f) : pRuns(p), fResult(f) {}
    CountingCheck(const CountingCheck&) = delete;
    CountingCheck& operator=(const CountingCheck&) = delete;
    CountingCheck(CountingCheck&&) = default;
    CountingCheck& operator=(CountingCheck&&) = default;

    bool operator()()
    {
        if (pRuns) ++*pRuns;
        return fResult;
    }
    void swap(CountingCheck& other)
    {
        std::swap(pRuns, other.pRuns);
        std::swap(fResult, other.fResult);
    }
};

typedef CCheckQueue<CountingCheck> CountingQueue;

// nWorkers threads in the queue's worker loop, interrupted and joined at the
// end of the scope.
class Workers
{
public:
    Workers(CountingQueue& queue, int nWorkers)
    {
        for (int i = 0; i < nWorkers; i++) group.create_thread([&queue] { queue.Loop(false); });
    }
    ~Workers()
    {
        group.interrupt_all();
        group.join_all();
    }
    boost::thread_group group;
};

// Adds nChecks checks (the one at nFailAt fails; -1: none) in chunks of
// nChunk, then waits as master.
bool RunChecks(CountingQueue& queue, std::atomic<int>& runs, int nChecks, int nChunk, int nFailAt)
{
    CCheckQueueGuard<CountingCheck> guard(&queue);
    for (int done = 0; done < nChecks;) {
        std::vector<CountingCheck> v;
        for (int i = 0; i < nChunk && done < nChecks; i++, done++) v.emplace_back(&runs, done != nFailAt);
        guard.Add(v);
        for (const CountingCheck& left : v) EXPECT_EQ(left.pRuns, nullptr); // swapped out, not copied
    }
    return guard.Wait();
}

} // namespace

TEST(CheckQueue, EveryCheckRunsOnceAtAnyThreadCount)
{
    struct Case {
        int nChecks, nChunk;
    };
    const Case cases[] = {{0, 1}, {1, 1}, {3, 3}, {127, 127}, {128, 128}, {129, 7}, {1000, 1000}, {10007, 333}};
    for (int nWorkers : {0, 1, 3, 15}) {
        CountingQueue queue(128);
        Workers workers(queue, nWorkers);
        for (const Case& c : cases) {
            std::atomic<int> runs(0);
            EXPECT_TRUE(RunChecks(queue, runs, c.nChecks, c.nChunk, -1)) << nWorkers << " " << c.nChecks;
            EXPECT_EQ(runs.load(), c.nChecks) << nWorkers << " workers, " << c.nChecks << " checks";
            EXPECT_TRUE(queue.IsIdle());
        }
    }
}

// One failure among 1000 (at the start, middle or end) gives false; the
// next master starts with a clean result. Checks after a failure may be
// skipped, never run twice.
TEST(CheckQueue, OneFailureIsReportedOnceAndCleared)
{
    for (int nWorkers : {0, 2, 7}) {
        CountingQueue queue(128);
        Workers workers(queue, nWorkers);
        for (int nFailAt : {0, 500, 999}) {
            std::atomic<int> runs(0);
            EXPECT_FALSE(RunChecks(queue, runs, 1000, 100, nFailAt)) << nWorkers << " " << nFailAt;
            EXPECT_LE(runs.load(), 1000);
            EXPECT_TRUE(queue.IsIdle());
            std::atomic<int> runs2(0);
            EXPECT_TRUE(RunChecks(queue, runs2, 1000, 100, -1));
            EXPECT_EQ(runs2.load(), 1000);
        }
    }
}

// A check with an identity: it counts its own runs, may take a while, may
// fail, and may hold on until a number of checks have finished (a worker
// that is slow or not scheduled while it holds taken checks).
struct TimedCheck {
    std::atomic<int>* pRuns = nullptr; // this check's own counter
    std::atomic<int>* pFinished = nullptr;
    int nSleepMicros = 0;
    bool fResult = true;
    int nHoldUntil = -1; // wait until *pFinished reaches it (-1: no wait)
    std::atomic<bool>* pHoldTimedOut = nullptr;

    bool operator()()
    {
        ++*pRuns;
        if (nSleepMicros) std::this_thread::sleep_for(std::chrono::microseconds(nSleepMicros));
        if (nHoldUntil >= 0) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (pFinished->load() < nHoldUntil) {
                if (std::chrono::steady_clock::now() > deadline) {
                    *pHoldTimedOut = true;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        ++*pFinished;
        return fResult;
    }
    void swap(TimedCheck& other)
    {
        std::swap(pRuns, other.pRuns);
        std::swap(pFinished, other.pFinished);
        std::swap(nSleepMicros, other.nSleepMicros);
        std::swap(fResult, other.fResult);
        std::swap(nHoldUntil, other.nHoldUntil);
        std::swap(pHoldTimedOut, other.pHoldTimedOut);
    }
};

// Checks of uneven length (so that threads run out of work at different
// times and take work from each other): each one runs exactly once, or,
// after a failure, at most once, whichever thread takes it; a failure on
// any thread fails the master's result and the next master starts clean.
TEST(CheckQueue, EachCheckRunsExactlyOnceWithUnevenWork)
{
    struct Case {
        int nWorkers, nChecks, nChunk, nFailAt;
    };
    const Case cases[] = {{0, 300, 300, -1}, {1, 300, 17, -1}, {3, 1000, 1000, -1}, {7, 2000, 5, -1},
                          {7, 2000, 2000, -1}, {3, 1000, 1000, 999}, {7, 2000, 5, 0}, {7, 2000, 2000, 1000}};
    for (const Case& c : cases) {
        CCheckQueue<TimedCheck> queue(128);
        boost::thread_group group;
        for (int i = 0; i < c.nWorkers; i++) group.create_thread([&queue] { queue.Loop(false); });
        for (int round = 0; round < 2; round++) {
            const int nFailAt = round == 0 ? c.nFailAt : -1;
            std::unique_ptr<std::atomic<int>[]> runs(new std::atomic<int>[c.nChecks]);
            for (int i = 0; i < c.nChecks; i++) runs[i] = 0;
            std::atomic<int> finished(0);
            bool fResult;
            {
                CCheckQueueGuard<TimedCheck> guard(&queue);
                for (int done = 0; done < c.nChecks;) {
                    std::vector<TimedCheck> v;
                    for (int i = 0; i < c.nChunk && done < c.nChecks; i++, done++) {
                        v.emplace_back();
                        v.back().pRuns = &runs[done];
                        v.back().pFinished = &finished;
                        v.back().nSleepMicros = done % 7 == 0 ? 200 : 0;
                        v.back().fResult = done != nFailAt;
                    }
                    guard.Add(v);
                }
                fResult = guard.Wait();
            }
            EXPECT_EQ(fResult, nFailAt < 0) << c.nWorkers << " " << c.nChecks << " " << nFailAt;
            for (int i = 0; i < c.nChecks; i++) {
                if (nFailAt < 0) {
                    ASSERT_EQ(runs[i].load(), 1) << "check " << i << ", " << c.nWorkers << " workers";
                } else {
                    ASSERT_LE(runs[i].load(), 1) << "check " << i << ", " << c.nWorkers << " workers";
                }
            }
            EXPECT_TRUE(queue.IsIdle());
        }
        group.interrupt_all();
        group.join_all();
    }
}

// The thread that takes the first batch is held up at its first check until
// every other check has finished: the rest of its batch must be taken over
// by the others, or the block would wait for it (here the hold gives up
// after 30 seconds and the test fails).
TEST(CheckQueue, HeldUpThreadsChecksAreTakenOver)
{
    for (int nWorkers : {1, 3}) {
        CCheckQueue<TimedCheck> queue(128);
        boost::thread_group group;
        for (int i = 0; i < nWorkers; i++) group.create_thread([&queue] { queue.Loop(false); });
        const int nChecks = 1000;
        std::unique_ptr<std::atomic<int>[]> runs(new std::atomic<int>[nChecks]);
        for (int i = 0; i < nChecks; i++) runs[i] = 0;
        std::atomic<int> finished(0);
        std::atomic<bool> fTimedOut(false);
        std::vector<TimedCheck> v(nChecks);
        for (int i = 0; i < nChecks; i++) {
            v[i].pRuns = &runs[i];
            v[i].pFinished = &finished;
        }
        // Taken from the back: the last one added is the first one run.
        v.back().nHoldUntil = nChecks - 1;
        v.back().pHoldTimedOut = &fTimedOut;
        CCheckQueueGuard<TimedCheck> guard(&queue);
        guard.Add(v);
        EXPECT_TRUE(guard.Wait());
        EXPECT_FALSE(fTimedOut.load()) << nWorkers << " workers";
        for (int i = 0; i < nChecks; i++) ASSERT_EQ(runs[i].load(), 1) << "check " << i;
        EXPECT_TRUE(queue.IsIdle());
        group.interrupt_all();
        group.join_all();
    }
}

TEST(CheckQueue, MasterWithoutChecksReturnsTrueAtOnce)
{
    CountingQueue queue(128);
    Workers workers(queue, 3);
    CCheckQueueGuard<CountingCheck> guard(&queue);
    std::vector<CountingCheck> none;
    guard.Add(none);
    EXPECT_TRUE(guard.Wait());
    EXPECT_TRUE(queue.IsIdle());
}

TEST(CheckQueue, NullGuardDoesNothing)
{
    std::atomic<int> runs(0);
    CCheckQueueGuard<CountingCheck> guard(nullptr);
    std::vector<CountingCheck> v;
    v.emplace_back(&runs, false);
    guard.Add(v);
    EXPECT_TRUE(guard.Wait());
    EXPECT_EQ(runs.load(), 0);
}

// A guard left without Wait (an early return) still waits for every check
// added, so none outlives the data it points into.
TEST(CheckQueue, GuardDestructorWaitsForAddedChecks)
{
    struct SlowCheck {
        std::atomic<int>* pDone = nullptr;
        bool operator()()
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ++*pDone;
            return true;
        }
        void swap(SlowCheck& other) { std::swap(pDone, other.pDone); }
    };
    CCheckQueue<SlowCheck> queue(4);
    boost::thread_group group;
    for (int i = 0; i < 2; i++) group.create_thread([&queue] { queue.Loop(false); });
    std::atomic<int> done(0);
    {
        CCheckQueueGuard<SlowCheck> guard(&queue);
        std::vector<SlowCheck> v(50);
        for (SlowCheck& c : v) c.pDone = &done;
        guard.Add(v);
    }
    EXPECT_EQ(done.load(), 50);
    EXPECT_TRUE(queue.IsIdle());
    group.interrupt_all();
    group.join_all();
}

// Idle workers wait on an interruption point: interrupting them ends their
// threads at once, and the queue counts them out.
TEST(CheckQueue, WorkersEndPromptlyWhenInterrupted)
{
    CountingQueue queue(128);
    boost::thread_group group;
    for (int i = 0; i < 8; i++) group.create_thread([&queue] { queue.Loop(false); });
    std::atomic<int> runs(0);
    EXPECT_TRUE(RunChecks(queue, runs, 5000, 500, -1));
    group.interrupt_all();
    const auto start = std::chrono::steady_clock::now();
    group.join_all();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(queue.IsIdle());
    // With every worker gone the master still works the queue alone.
    std::atomic<int> runs2(0);
    EXPECT_TRUE(RunChecks(queue, runs2, 300, 300, -1));
    EXPECT_EQ(runs2.load(), 300);
}

// -par: the validating thread counts as one; one thread or fewer means
// inline checks; at most 16.
TEST(ScriptCheckThreads, ParOption)
{
    const int nCores = GetNumCores();
    struct Case {
        const char* par;
        int expected;
    };
    const int nDefault = nCores <= 1 ? 0 : std::min(nCores, MAX_SCRIPTCHECK_THREADS);
    const Case cases[] = {
        {"1", 0}, {"2", 2}, {"5", 5}, {"16", 16}, {"100", 16}, {"0", nDefault},
        {"-1", nCores - 1 <= 1 ? 0 : std::min(nCores - 1, MAX_SCRIPTCHECK_THREADS)},
        {"-1000", 0},
    };
    for (const Case& c : cases) {
        ForceSetArg("-par", c.par);
        boost::thread_group group;
        int nThreads = -1;
        const std::string log = CaptureLog([&] { nThreads = StartScriptCheckThreads(group); });
        EXPECT_EQ(nThreads, c.expected) << c.par;
        EXPECT_EQ(nScriptCheckThreads, c.expected);
        EXPECT_EQ(int(group.size()), std::max(0, c.expected - 1)) << c.par;
        EXPECT_NE(log.find(strprintf("Using %u threads for script verification\n", c.expected)), std::string::npos)
            << log;
        group.interrupt_all();
        group.join_all();
    }
    nScriptCheckThreads = 0;
    EXPECT_TRUE(scriptcheckqueue.IsIdle());
}
