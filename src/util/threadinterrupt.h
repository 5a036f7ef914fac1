// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_UTIL_THREADINTERRUPT_H
#define VESTRALON_UTIL_THREADINTERRUPT_H

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

// A stop request for a group of threads that sleep between steps. The owner
// clears it before starting its threads and raises it to stop them; the
// threads test it between steps and sleep through sleep_for, leaving their
// loops when a sleep returns false. Once raised, every sleep returns false at
// once until the owner clears it again.
//
// All members may be used from any thread.
class CThreadInterrupt
{
public:
    CThreadInterrupt() : flag(false) {}
    CThreadInterrupt(const CThreadInterrupt&) = delete;
    CThreadInterrupt& operator=(const CThreadInterrupt&) = delete;

    // Whether the stop has been requested.
    explicit operator bool() const;
    // Clears the request. Only the owner calls this, while none of its
    // threads runs.
    void reset();
    // Requests the stop and wakes every thread sleeping in sleep_for.
    void operator()();

    // Sleeps until `rel_time` has passed on a monotonic clock or the stop is
    // requested. Returns true when the whole time passed without a request,
    // false when interrupted (at once, for any time, when the request was
    // already raised). A zero or negative time returns at once.
    bool sleep_for(std::chrono::milliseconds rel_time);
    bool sleep_for(std::chrono::seconds rel_time);
    bool sleep_for(std::chrono::minutes rel_time);

private:
    std::condition_variable cond;
    std::mutex mut;
    // Set under `mut`, so a sleeper that has tested it and is about to wait
    // cannot miss the wake-up; read and cleared without it.
    std::atomic<bool> flag;
};

#endif // VESTRALON_UTIL_THREADINTERRUPT_H
