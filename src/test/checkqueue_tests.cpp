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
