// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_TEST_HELPERS_LOCKHOLDER_H
#define VESTRALON_TEST_HELPERS_LOCKHOLDER_H

// A lock held by another thread, for tests of code that must not wait for
// it (try-locks): from construction, once the other thread holds it, until
// destruction. Header only, so the GUI's test programs use it too.

#include <util/sync.h>

#include <condition_variable>
#include <mutex>
#include <thread>

class LockHeldElsewhere
{
public:
    explicit LockHeldElsewhere(CCriticalSection& cs)
        : thread([this, &cs] {
              LOCK(cs);
              std::unique_lock<std::mutex> l(m);
              held = true;
              cv.notify_all();
              cv.wait(l, [this] { return release; });
          })
    {
        std::unique_lock<std::mutex> l(m);
        cv.wait(l, [this] { return held; });
    }
    ~LockHeldElsewhere()
    {
        {
            std::lock_guard<std::mutex> l(m);
            release = true;
        }
        cv.notify_all();
        thread.join();
    }
    LockHeldElsewhere(const LockHeldElsewhere&) = delete;
    LockHeldElsewhere& operator=(const LockHeldElsewhere&) = delete;

private:
    std::mutex m;
    std::condition_variable cv;
    bool held{false};
    bool release{false};
    std::thread thread;
};

#endif // VESTRALON_TEST_HELPERS_LOCKHOLDER_H
