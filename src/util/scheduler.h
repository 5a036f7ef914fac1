// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_UTIL_SCHEDULER_H
#define VESTRALON_UTIL_SCHEDULER_H

#include <boost/chrono/chrono.hpp>
#include <boost/thread/condition_variable.hpp>
#include <boost/thread/mutex.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>

// Releases a held lock for its own lifetime and takes it again when it ends,
// also when an exception leaves its scope.
template <typename Lock>
class reverse_lock
{
public:
    explicit reverse_lock(Lock& lock_in) : lock(lock_in) { lock.unlock(); }
    ~reverse_lock() { lock.lock(); }

    reverse_lock(const reverse_lock&) = delete;
    reverse_lock& operator=(const reverse_lock&) = delete;

private:
    Lock& lock;
};

// Runs small tasks at given wall-clock times on one or more service threads.
//
// Tasks are run in the order of their times, tasks with equal times in the
// order they were added, never before their time by the system clock. A task
// runs with the scheduler's lock released, so it may schedule further tasks.
// Tasks cannot be cancelled. Typical use:
//
//   CScheduler s;
//   s.scheduleEvery(FlushFiles, 900);
//   boost::thread t(std::bind(&CScheduler::serviceQueue, &s));
//   ...
//   t.interrupt(); t.join();
//
// The scheduler must outlive every thread servicing it: destroying it while a
// thread is inside serviceQueue stops the program (assertion
// "nThreadsServicingQueue == 0"). Tasks still queued are destroyed unrun.
class CScheduler
{
public:
    typedef std::function<void()> Function;
    // Wall clock (UTC); Linux gives it nanosecond ticks.
    typedef boost::chrono::system_clock::time_point time_point;

    CScheduler();
    ~CScheduler();

    CScheduler(const CScheduler&) = delete;
    CScheduler& operator=(const CScheduler&) = delete;

    // Queues `f` to run at `t`, after any task already queued for `t`. A time
    // in the past makes the task due at once.
    void schedule(Function f, time_point t);

    // Queues `f` to run `deltaSeconds` whole seconds from now.
    void scheduleFromNow(Function f, int64_t deltaSeconds);

    // Runs `f` `deltaSeconds` from now and again `deltaSeconds` after each run
    // has finished (so the times drift by the run time). If `f` throws, it is
    // not rescheduled and the exception leaves serviceQueue.
    void scheduleEvery(Function f, int64_t deltaSeconds);

    // Runs the queue on the calling thread until a stop applies; meant to be
    // the whole body of a thread. A boost::thread interruption while waiting,
    // or an exception from a task, is thrown on to the caller (the task that
    // threw is already off the queue).
    void serviceQueue();

    // drain false: service threads return after the task they are running,
    // leaving the rest queued. drain true: they return once the queue is
    // empty, running tasks added meanwhile too. Neither can be undone.
    void stop(bool drain = false);

    // Returns the number of queued tasks; when there is at least one, sets
    // `first` and `last` to the earliest and latest task times (otherwise
    // leaves them untouched).
    size_t getQueueInfo(time_point& first, time_point& last) const;

private:
    // All guarded by newTaskMutex, which is taken alone and never held while
    // a task runs.
    std::multimap<time_point, Function> taskQueue;
    boost::condition_variable newTaskScheduled;
    mutable boost::mutex newTaskMutex;
    int nThreadsServicingQueue;
    bool stopRequested;
    bool stopWhenEmpty;

    bool shouldStop() const { return stopRequested || (stopWhenEmpty && taskQueue.empty()); }
};

#endif // VESTRALON_UTIL_SCHEDULER_H
