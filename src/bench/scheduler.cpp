// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <util/scheduler.h>

#include <benchmark/benchmark.h>

#include <boost/thread/condition_variable.hpp>
#include <boost/thread/locks.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/thread/thread.hpp>

#include <atomic>
#include <chrono>

// Gives the service thread time to go back to its wait, so each iteration
// measures a wake-up from idle rather than a race with the previous task.
static void SettleIdle()
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
    while (std::chrono::steady_clock::now() < until) {
    }
}

// Wake-up latency of an idle service thread: the time from schedule() of a
// task that is already due to the moment the task starts running. The caller
// spins, so only the service thread's wake-up is measured.
static void BM_Scheduler_WakeLatency(benchmark::State& state)
{
    CScheduler s;
    boost::thread service(std::bind(&CScheduler::serviceQueue, &s));
    std::atomic<int64_t> ran{0};
    for (auto _ : state) {
        ran = 0;
        SettleIdle();
        const auto start = std::chrono::steady_clock::now();
        s.schedule([&] { ran = std::chrono::steady_clock::now().time_since_epoch().count(); },
                   boost::chrono::system_clock::now());
        int64_t end;
        while ((end = ran.load()) == 0) {
        }
        state.SetIterationTime(std::chrono::duration<double>(
            std::chrono::steady_clock::duration(end) - start.time_since_epoch()).count());
    }
    s.stop(false);
    service.join();
}
BENCHMARK(BM_Scheduler_WakeLatency)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Reference: the same hand-off through a bare Boost condition variable on a
// Boost thread (interruptible waits, as the scheduler's service thread uses).
static void BM_Scheduler_WakeLatency_BoostCondVar(benchmark::State& state)
{
    boost::mutex m;
    boost::condition_variable cv;
    bool pending = false, quit = false;
    std::atomic<int64_t> ran{0};
    boost::thread waiter([&] {
        boost::unique_lock<boost::mutex> lock(m);
        while (true) {
            while (!pending && !quit) cv.wait(lock);
            if (quit) return;
            pending = false;
            ran = std::chrono::steady_clock::now().time_since_epoch().count();
        }
    });
    for (auto _ : state) {
        ran = 0;
        SettleIdle();
        const auto start = std::chrono::steady_clock::now();
        {
            boost::lock_guard<boost::mutex> lock(m);
            pending = true;
        }
        cv.notify_one();
        int64_t end;
        while ((end = ran.load()) == 0) {
        }
        state.SetIterationTime(std::chrono::duration<double>(
            std::chrono::steady_clock::duration(end) - start.time_since_epoch()).count());
    }
    {
        boost::lock_guard<boost::mutex> lock(m);
        quit = true;
    }
    cv.notify_one();
    waiter.join();
}
BENCHMARK(BM_Scheduler_WakeLatency_BoostCondVar)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Lateness of a timed task: how long after its due time (1 ms ahead) a task
// scheduled on an idle service thread starts.
static void BM_Scheduler_TimedLateness(benchmark::State& state)
{
    CScheduler s;
    boost::thread service(std::bind(&CScheduler::serviceQueue, &s));
    std::atomic<int64_t> ran{0};
    for (auto _ : state) {
        ran = 0;
        const auto due = boost::chrono::system_clock::now() + boost::chrono::milliseconds(1);
        s.schedule([&] { ran = boost::chrono::system_clock::now().time_since_epoch().count(); }, due);
        int64_t end;
        while ((end = ran.load()) == 0) {
        }
        state.SetIterationTime(boost::chrono::duration<double>(
            boost::chrono::system_clock::duration(end) - due.time_since_epoch()).count());
    }
    s.stop(false);
    service.join();
}
BENCHMARK(BM_Scheduler_TimedLateness)->UseManualTime()->Unit(benchmark::kMicrosecond);
