// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <util/scheduler.h>

#include <boost/thread/locks.hpp>

#include <cassert>
#include <utility>

CScheduler::CScheduler() : nThreadsServicingQueue(0), stopRequested(false), stopWhenEmpty(false)
{
}

CScheduler::~CScheduler()
{
    boost::unique_lock<boost::mutex> lock(newTaskMutex);
    assert(nThreadsServicingQueue == 0);
}

void CScheduler::serviceQueue()
{
    boost::unique_lock<boost::mutex> lock(newTaskMutex);
    ++nThreadsServicingQueue;

    // Waits are boost::thread interruption points; an interruption, like an
    // exception from a task, leaves through the catch below with the lock
    // held again.
    try {
        while (!shouldStop()) {
            while (!shouldStop() && taskQueue.empty()) {
                newTaskScheduled.wait(lock);
            }
            while (!shouldStop() && !taskQueue.empty()) {
                time_point due = taskQueue.begin()->first;
                if (boost::chrono::system_clock::now() >= due) break;
                // Woken by a new task, a stop or the timeout: re-read the
                // earliest task, which may have changed meanwhile.
                newTaskScheduled.wait_until(lock, due);
            }
            // Another service thread may have taken the task, or a stop came.
            if (shouldStop() || taskQueue.empty()) continue;

            Function f = taskQueue.begin()->second;
            taskQueue.erase(taskQueue.begin());
            {
                reverse_lock<boost::unique_lock<boost::mutex> > unlock(lock);
                f();
            }
        }
    } catch (...) {
        --nThreadsServicingQueue;
        throw;
    }
    --nThreadsServicingQueue;
    newTaskScheduled.notify_one();
}

void CScheduler::stop(bool drain)
{
    {
        boost::unique_lock<boost::mutex> lock(newTaskMutex);
        if (drain) {
            stopWhenEmpty = true;
        } else {
            stopRequested = true;
        }
    }
    newTaskScheduled.notify_all();
}

void CScheduler::schedule(Function f, time_point t)
{
    {
        boost::unique_lock<boost::mutex> lock(newTaskMutex);
        // multimap inserts after existing equal keys: equal times keep order.
        taskQueue.insert(std::make_pair(t, std::move(f)));
    }
    newTaskScheduled.notify_one();
}

void CScheduler::scheduleFromNow(Function f, int64_t deltaSeconds)
{
    schedule(std::move(f), boost::chrono::system_clock::now() + boost::chrono::seconds(deltaSeconds));
}

static void Repeat(CScheduler* s, CScheduler::Function f, int64_t deltaSeconds)
{
    f();
    s->scheduleFromNow(std::bind(&Repeat, s, f, deltaSeconds), deltaSeconds);
}

void CScheduler::scheduleEvery(Function f, int64_t deltaSeconds)
{
    scheduleFromNow(std::bind(&Repeat, this, std::move(f), deltaSeconds), deltaSeconds);
}

size_t CScheduler::getQueueInfo(time_point& first, time_point& last) const
{
    boost::unique_lock<boost::mutex> lock(newTaskMutex);
    size_t result = taskQueue.size();
    if (!taskQueue.empty()) {
        first = taskQueue.begin()->first;
        last = taskQueue.rbegin()->first;
    }
    return result;
}
