// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <util/scheduler.h>

#include <gtest/gtest.h>

#include <boost/thread/thread.hpp>

#include <atomic>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Exercises CScheduler's time-ordered queue: the order tasks run in, how a draining or immediate
// stop ends servicing, when repeats re-arm, and what a throwing task or an interrupted thread
// leaves behind. Some tests service the queue on their own thread, so a stop or an exception has
// to end that call; others use boost threads and join them before reading the results. Tasks
// record into a Journal or into captured locals, which must outlive the servicing.
typedef boost::chrono::system_clock Clock;
typedef CScheduler::time_point TimePoint;

boost::chrono::milliseconds ms(int64_t n) { return boost::chrono::milliseconds(n); }

// Collects the names of tasks in the order they ran.
struct Journal {
    std::mutex m;
    std::vector<std::string> names;
    // The returned function holds a copy of the name but only a pointer to this Journal, so the
    // Journal must still exist when the task runs. The tests read names without the lock, which
    // relies on servicing having ended first.
    CScheduler::Function Task(const std::string& name)
    {
        return [this, name] {
            std::lock_guard<std::mutex> lock(m);
            names.push_back(name);
        };
    }
};

} // namespace

TEST(SchedulerTests, RunsByTimeThenInsertionOrder)
{
    CScheduler s;
    Journal j;
    const TimePoint now = Clock::now();
    s.schedule(j.Task("late"), now + ms(150));
    s.schedule(j.Task("t+50 first"), now + ms(50));
    s.schedule(j.Task("t+50 second"), now + ms(50));
    s.schedule(j.Task("past"), now - boost::chrono::hours(1));
    s.schedule(j.Task("t+50 third"), now + ms(50));
    // Asked for before servicing, the draining stop lets serviceQueue return on this thread once
    // the queue is empty. It still waits for each due time, here up to 150 ms.
    s.stop(true);
    s.serviceQueue();
    EXPECT_EQ(j.names, (std::vector<std::string>{"past", "t+50 first", "t+50 second", "t+50 third", "late"}));
    EXPECT_GE(Clock::now(), now + ms(150)); // nothing ran before its time
}

TEST(SchedulerTests, EarlierTaskAddedWhileWaiting)
{
    CScheduler s;
    Journal j;
    boost::thread service(std::bind(&CScheduler::serviceQueue, &s));
    const TimePoint far = Clock::now() + boost::chrono::hours(1);
    s.schedule(j.Task("far"), far);
    std::promise<void> ran;
    // The thread is now waiting for `far`; the new earlier task wakes it.
    const TimePoint soon = Clock::now() + ms(20);
    s.schedule([&] { ran.set_value(); }, soon);
    ran.get_future().wait();
    EXPECT_GE(Clock::now(), soon);
    // Without draining, the thread can be joined at once instead of after an hour, and the far
    // task stays queued to be counted below.
    s.stop(false);
    service.join();
    EXPECT_TRUE(j.names.empty());
    TimePoint first, last;
    EXPECT_EQ(s.getQueueInfo(first, last), 1u);
    EXPECT_EQ(first, far);
}

TEST(SchedulerTests, StopDrainingRunsTasksAddedByTasks)
{
    CScheduler s;
    Journal j;
    s.scheduleFromNow(j.Task("a"), 0);
    // Records "b" directly, then queues one more task while this one is still running, so the
    // drain must look at the queue again after each task.
    s.scheduleFromNow([&] {
        j.Task("b")();
        s.scheduleFromNow(j.Task("added by b"), 0);
    }, 0);
    boost::thread service(std::bind(&CScheduler::serviceQueue, &s));
    // May come before or after the thread begins servicing; the outcome is the same.
    s.stop(true);
    service.join();
    EXPECT_EQ(j.names, (std::vector<std::string>{"a", "b", "added by b"}));
    TimePoint first, last;
    EXPECT_EQ(s.getQueueInfo(first, last), 0u);
}

TEST(SchedulerTests, StopWithoutDrainLeavesTheRest)
{
    CScheduler s;
    Journal j;
    const TimePoint now = Clock::now();
    // Earliest of the three, so it runs first. The other two are already due as well, which shows
    // that the stop, not their times, keeps them from running.
    s.schedule([&] {
        j.Task("stopper")();
        s.stop(false);
    }, now - ms(2));
    s.schedule(j.Task("left 1"), now - ms(1));
    s.schedule(j.Task("left 2"), now);
    s.serviceQueue();
    EXPECT_EQ(j.names, (std::vector<std::string>{"stopper"}));
    TimePoint first, last;
    EXPECT_EQ(s.getQueueInfo(first, last), 2u);
    EXPECT_EQ(first, now - ms(1));
    EXPECT_EQ(last, now);
    // A stop is never undone: servicing again returns at once.
    s.serviceQueue();
    EXPECT_EQ(j.names.size(), 1u);
}

TEST(SchedulerTests, QueueInfo)
{
    CScheduler s;
    const TimePoint sentinel = TimePoint(boost::chrono::seconds(12345));
    TimePoint first = sentinel, last = sentinel;
    EXPECT_EQ(s.getQueueInfo(first, last), 0u);
    EXPECT_EQ(first, sentinel);
    EXPECT_EQ(last, sentinel);

    const TimePoint t1 = Clock::now() + boost::chrono::hours(1);
    const TimePoint t2 = t1 + ms(1), t3 = t1 + ms(2);
    // Inserted as t2, t3, t1, so that first and last must follow the times and not the order of
    // insertion.
    s.schedule([] {}, t2);
    s.schedule([] {}, t3);
    s.schedule([] {}, t1);
    EXPECT_EQ(s.getQueueInfo(first, last), 3u);
    EXPECT_EQ(first, t1);
    EXPECT_EQ(last, t3);
}

TEST(SchedulerTests, RepeatRearmsAfterEachRunUntilItThrows)
{
    CScheduler s;
    std::vector<TimePoint> starts, ends;
    // No stop is requested: the exception from the third run ends serviceQueue, and it also skips
    // the re-arming, which leaves the queue empty.
    s.scheduleEvery([&] {
        starts.push_back(Clock::now());
        if (starts.size() == 1) boost::this_thread::sleep_for(ms(200));
        ends.push_back(Clock::now());
        if (starts.size() == 3) throw std::runtime_error("task failed");
    }, 0);
    // The 0-second repeats run back to back; after the throw nothing is left.
    EXPECT_THROW(s.serviceQueue(), std::runtime_error);
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_GE(starts[1], ends[0]); // re-armed only after the run finished
    TimePoint first, last;
    EXPECT_EQ(s.getQueueInfo(first, last), 0u);

    // With a 1-second interval the next start is a second after the end.
    CScheduler s2;
    std::vector<TimePoint> runs;
    const TimePoint armed = Clock::now();
    // The second run asks for the stop, yet its repeat is still re-armed once the function
    // returns.
    s2.scheduleEvery([&] {
        runs.push_back(Clock::now());
        if (runs.size() == 2) s2.stop(false);
    }, 1);
    s2.serviceQueue();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_GE(runs[0], armed + boost::chrono::seconds(1));
    EXPECT_GE(runs[1], runs[0] + boost::chrono::seconds(1));
    EXPECT_EQ(s2.getQueueInfo(first, last), 1u); // the next repeat stays queued
}

TEST(SchedulerTests, ErrorsLeaveServiceQueue)
{
    CScheduler s;
    Journal j;
    s.scheduleFromNow(CScheduler::Function(), 0); // an empty function
    s.scheduleFromNow(j.Task("after"), 0);
    EXPECT_THROW(s.serviceQueue(), std::bad_function_call);
    TimePoint first, last;
    EXPECT_EQ(s.getQueueInfo(first, last), 1u); // the failed task is gone
    s.stop(true);
    s.serviceQueue(); // the count went back to 0: servicing again works
    EXPECT_EQ(j.names, (std::vector<std::string>{"after"}));
}

TEST(SchedulerTests, InterruptedWhileWaiting)
{
    std::atomic<int> outcome{0};
    {
        CScheduler s;
        s.scheduleFromNow([] {}, 3600);
        boost::thread service([&] {
            try {
                s.serviceQueue();
                outcome = 1;
            } catch (const boost::thread_interrupted&) {
                outcome = 2;
            }
        });
        // Gives the thread time to start waiting. An interrupt sent sooner would stay pending
        // until its next interruption point.
        boost::this_thread::sleep_for(ms(20));
        service.interrupt();
        service.join();
        // Destroying `s` here asserts unless the servicing count is back at 0.
    }
    EXPECT_EQ(outcome, 2);
}

TEST(SchedulerTests, SeveralServiceThreadsRunEachTaskOnce)
{
    CScheduler s;
    std::atomic<int> runs[200];
    for (auto& r : runs) r = 0;
    const TimePoint now = Clock::now();
    for (int i = 0; i < 200; ++i) {
        // Ten tasks share each of the 20 due times, for example i = 3, 23, ... 183 at 3 ms, so the
        // threads compete for equal times. The index is captured by value because the loop moves
        // on before the task runs.
        s.schedule([&runs, i] { ++runs[i]; }, now + ms(i % 20));
    }
    boost::thread_group threads;
    for (int t = 0; t < 4; ++t) threads.create_thread(std::bind(&CScheduler::serviceQueue, &s));
    s.stop(true);
    threads.join_all();
    for (int i = 0; i < 200; ++i) EXPECT_EQ(runs[i], 1) << i;
}

TEST(SchedulerDeathTest, DestroyedWhileServiced)
{
    // This style runs the death statement in a freshly executed process, which suits a statement
    // that starts threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Waiting for the task proves that the thread is inside serviceQueue before the delete;
    // otherwise the destructor could see a count of 0 and not abort.
    EXPECT_DEATH(
        {
            auto* s = new CScheduler;
            std::promise<void> running;
            s->scheduleFromNow([&] { running.set_value(); }, 0);
            boost::thread service(std::bind(&CScheduler::serviceQueue, s));
            running.get_future().wait();
            delete s;
        },
        "nThreadsServicingQueue == 0");
}
