// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_UTIL_SYNC_H
#define VESTRALON_UTIL_SYNC_H

// The node's locks: the recursive critical section that guards nearly all
// shared state, the scoped lock through which code takes it (waiting or as a
// single try), and the counting semaphore with its scoped grant that bounds
// the connection manager's outbound and added-node connections.
//
// None of these keep any bookkeeping: lock names passed to the scoped lock are
// accepted and ignored, there is no lock-order checking, no deadlock detection
// and nothing is logged. Locks and semaphores have no time limits. Which lock
// guards what, and the order in which locks are taken, is stated where each
// lock is declared.

#include <boost/thread/condition_variable.hpp>
#include <boost/thread/mutex.hpp>

#include <mutex>

// A recursive mutex: the thread that holds it may take it again any number of
// times, and it becomes free once that thread has released it as often as it
// took it. It can be tried without waiting, and taken and released directly
// with lock(), try_lock() and unlock() where no scope fits.
//
// A process-wide section is constant-initialised (no constructor runs at
// start-up), so it may be taken from any static initialiser, whatever the
// order in which translation units are initialised. An uncontended take and
// release touches no operating-system wait object.
class CCriticalSection : public std::recursive_mutex
{
public:
    CCriticalSection() = default;
    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;
};

// Holds a lockable for the rest of the enclosing block and releases it on
// every exit path. Constructed without the try flag it returns holding the
// lock, after waiting as long as needed; with the try flag it makes a single
// attempt and never waits, and the caller tests the result through the truth
// value. A holder built from a null pointer holds nothing, tests false and
// releases nothing.
//
// The name, file and line are the lock expression's text and the caller's
// place (the LOCK macros below fill them in); they are accepted and ignored.
//
// Being a std::unique_lock, a held CMutexLock can also be passed to a
// condition variable's wait.
template <typename Mutex>
class CMutexLock : public std::unique_lock<Mutex>
{
public:
    CMutexLock(Mutex& mutexIn, const char* pszName, const char* pszFile, int nLine, bool fTry = false)
        : std::unique_lock<Mutex>(mutexIn, std::defer_lock)
    {
        Enter(fTry);
    }

    CMutexLock(Mutex* pmutexIn, const char* pszName, const char* pszFile, int nLine, bool fTry = false)
    {
        if (pmutexIn == nullptr) return;
        std::unique_lock<Mutex>::operator=(std::unique_lock<Mutex>(*pmutexIn, std::defer_lock));
        Enter(fTry);
    }

    CMutexLock(const CMutexLock&) = delete;
    CMutexLock& operator=(const CMutexLock&) = delete;
    CMutexLock(CMutexLock&&) = delete;
    CMutexLock& operator=(CMutexLock&&) = delete;

    // True while this object holds the lock.
    explicit operator bool() const { return this->owns_lock(); }

private:
    void Enter(bool fTry)
    {
        if (fTry) {
            this->try_lock();
        } else {
            this->lock();
        }
    }
};

typedef CMutexLock<CCriticalSection> CCriticalBlock;

#define VESTRALON_SYNC_PASTE(x, y) x##y
#define VESTRALON_SYNC_PASTE2(x, y) VESTRALON_SYNC_PASTE(x, y)

// Takes `cs` (a section or a pointer to one, which may be null) for the rest
// of the block.
#define LOCK(cs) CCriticalBlock VESTRALON_SYNC_PASTE2(criticalblock, __COUNTER__)(cs, #cs, __FILE__, __LINE__)
// Takes cs1, then cs2, for the rest of the block; cs2 is released first. Either
// may be a pointer, null when that section does not exist.
#define LOCK2(cs1, cs2)                                                                    \
    CCriticalBlock VESTRALON_SYNC_PASTE2(criticalblock, __COUNTER__)(cs1, #cs1, __FILE__, __LINE__), \
        VESTRALON_SYNC_PASTE2(criticalblock, __COUNTER__)(cs2, #cs2, __FILE__, __LINE__)
// Tries `cs` once without waiting; `name` is the scoped lock, true if taken.
#define TRY_LOCK(cs, name) CCriticalBlock name(cs, #cs, __FILE__, __LINE__, true)

// A counting semaphore. The count is set at construction and has no upper
// bound: posting more often than waiting raises it above its initial value.
// There is no way to wake every waiter at once: an owner that stops threads
// which may be waiting posts once for every slot such a waiter could want.
//
// wait() is an interruption point of the Boost thread library: a Boost
// thread interrupted while waiting leaves by boost::thread_interrupted and
// takes no slot.
class CSemaphore
{
public:
    explicit CSemaphore(int init) : value(init) {}
    CSemaphore(const CSemaphore&) = delete;
    CSemaphore& operator=(const CSemaphore&) = delete;

    // Waits until the count is at least 1, then lowers it by one.
    void wait();
    // Lowers the count by one if it is at least 1 and returns true; otherwise
    // returns false at once.
    bool try_wait();
    // Raises the count by one, then wakes one waiting thread (after the
    // semaphore's mutex has been released, so the woken thread need not block
    // on it).
    void post();

private:
    boost::condition_variable condition;
    boost::mutex mutex;
    int value; // guarded by mutex
};

// A scoped hold of at most one slot of a CSemaphore; destroying the grant
// returns the slot. A connecting thread hands its grant to the new peer with
// MoveTo, so the slot stays taken for the life of the connection.
class CSemaphoreGrant
{
public:
    // No semaphore and no slot.
    CSemaphoreGrant() : sem(nullptr), fHaveGrant(false) {}
    // Takes a slot of `sema`: waiting for one, or with fTry only if one is free
    // at once (test the result through the truth value). The semaphore must
    // outlive the grant.
    explicit CSemaphoreGrant(CSemaphore& sema, bool fTry = false);
    ~CSemaphoreGrant() { Release(); }

    CSemaphoreGrant(const CSemaphoreGrant&) = delete;
    CSemaphoreGrant& operator=(const CSemaphoreGrant&) = delete;

    // Waits for a slot when none is held; does nothing when one already is
    // or when the grant has no semaphore.
    void Acquire();
    // Takes a slot without waiting when none is held and one is free; returns
    // whether the grant now holds a slot.
    bool TryAcquire();
    // Posts the held slot back to its semaphore; does nothing without a slot.
    void Release();
    // Releases the target's slot if it holds one, hands it this grant's
    // semaphore and slot, and leaves this grant holding nothing.
    void MoveTo(CSemaphoreGrant& grant);

    // Whether the grant holds a slot.
    explicit operator bool() const { return fHaveGrant; }

private:
    CSemaphore* sem;
    bool fHaveGrant;
};

#endif // VESTRALON_UTIL_SYNC_H
