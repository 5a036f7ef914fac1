// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <util/threadinterrupt.h>

#include <algorithm>
#include <limits>

namespace {

typedef std::chrono::milliseconds::rep MillisRep;

// Converts to milliseconds, saturating instead of overflowing for absurdly
// long sleeps (which then simply last "forever").
template <typename Duration>
std::chrono::milliseconds SaturatingMillis(Duration d)
{
    constexpr MillisRep factor = std::chrono::duration_cast<std::chrono::milliseconds>(Duration(1)).count();
    const auto count = d.count();
    if (count > std::numeric_limits<MillisRep>::max() / factor) return std::chrono::milliseconds::max();
    if (count < std::numeric_limits<MillisRep>::min() / factor) return std::chrono::milliseconds::min();
    return std::chrono::milliseconds(count * factor);
}

} // namespace

CThreadInterrupt::operator bool() const
{
    return flag.load(std::memory_order_acquire);
}

void CThreadInterrupt::reset()
{
    flag.store(false, std::memory_order_release);
}

void CThreadInterrupt::operator()()
{
    {
        std::unique_lock<std::mutex> lock(mut);
        flag.store(true, std::memory_order_release);
    }
    cond.notify_all();
}

bool CThreadInterrupt::sleep_for(std::chrono::milliseconds rel_time)
{
    typedef std::chrono::steady_clock Clock;
    std::unique_lock<std::mutex> lock(mut);
    const Clock::time_point now = Clock::now();
    // Keep the deadline representable: a sleep of many centuries is cut to
    // one that still outlasts any process.
    const auto room = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::time_point::max() - now) -
                      std::chrono::hours(24);
    if (rel_time > room) rel_time = room;
    const Clock::time_point deadline = now + std::max(rel_time, std::chrono::milliseconds(0));
    while (!flag.load(std::memory_order_acquire)) {
        if (cond.wait_until(lock, deadline) == std::cv_status::timeout) break;
    }
    return !flag.load(std::memory_order_acquire);
}

bool CThreadInterrupt::sleep_for(std::chrono::seconds rel_time)
{
    return sleep_for(SaturatingMillis(rel_time));
}

bool CThreadInterrupt::sleep_for(std::chrono::minutes rel_time)
{
    return sleep_for(SaturatingMillis(rel_time));
}
