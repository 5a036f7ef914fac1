// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_CHECKQUEUE_H
#define VESTRALON_CHECKQUEUE_H

// A queue of independent checks worked off in batches by a set of worker
// threads and by one master thread, which hands in checks and then joins in
// until every one of them has finished, learning whether all succeeded.
//
// T is any check type with bool operator()() and swap(T&), default
// constructible. Checks are never copied: Add swaps them out of the caller's
// vector (leaving default checks behind) and threads swap them out of the
// queue into their local batch.
//
// Locks: queueMutex guards every member; only the slots' own mutexes (see
// Slot) are taken while it is held, and checks run outside it. Only one master may use the
// queue at a time; CCheckQueueGuard makes that the shape of every use.
//
// Workers enter Loop once and never return from it: they end when their
// thread is interrupted, because the condition-variable waits are Boost
// thread interruption points (boost::thread_group::interrupt_all at
// shutdown). The waits are the only interruption points in Loop, so an
// interrupted worker holds no batch: its leaving loses no check.
//
// A thread that finds nothing to take while the master may still add
// checks spins for a short while (see SPIN_MICROS) before it waits: while a
// block's checks arrive a few at a time, a sleeping worker costs the thread
// that adds them a wake-up system call per check and the worker the
// latency of being woken (tens of microseconds on a virtual machine), and
// the master's time spent waking is time it does not hand out checks. Once
// the master has joined nothing more comes, and a worker with nothing to
// take waits at once, unless the master just had many checks: blocks
// full of signatures come one after the other while a node syncs, and
// their workers stay awake from one to the next, while between small blocks
// the processors are free for the rest of the node. The master spins too
// before it waits for the last checks.

#include <boost/thread/condition_variable.hpp>
#include <boost/thread/locks.hpp>
#include <boost/thread/mutex.hpp>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

template <typename T>
class CCheckQueue
{
private:
    /** The checks one thread has taken and not yet started: checks[next,
     * end). The owner starts them front to back; a thread that runs out of
     * work takes the back half of the largest such rest (stealing), so a
     * thread that is slow or not scheduled holds back at most the check it
     * is running. The vector is never resized while checks are taken from
     * it, so the owner's running check stays where it is while others are
     * swapped out behind it. */
    struct Slot {
        boost::mutex mutex; // after queueMutex; two in address order (StealLocked)
        std::vector<T> checks;
        size_t next = 0;
        size_t end = 0;
    };

    boost::mutex queueMutex;
    /** Workers wait here when there is nothing to take. */
    boost::condition_variable cvWorker;
    /** The master waits here for the last outstanding checks. */
    boost::condition_variable cvMaster;
    /** Checks not yet taken; a stack, taken from the back. */
    std::vector<T> vQueue;
    /** The slots of the threads now inside Loop. */
    std::vector<Slot*> vSlots;
    /** Threads now waiting on one of the condition variables. */
    int nIdle;
    /** Threads now inside Loop, workers and master. */
    int nThreads;
    /** AND of every check result since the master last returned. */
    bool fAllOk;
    /** Checks added and not yet finished (queued, or taken and running). */
    unsigned int nTodo;
    /** The largest batch one thread takes at once. */
    const unsigned int nBatchSize;
    /** Checks have been added since the master last returned, and the
     * master has not yet joined: more may come. */
    bool fAdding;
    /** Checks added since the master last returned. */
    size_t nAdded;
    /** vQueue.size(), nTodo and fAdding, written under queueMutex and read
     * without it by spinning threads, which look again under the mutex
     * before they act on them. On a cache line of their own: the spinners'
     * reads do not pull the mutex's line away from the threads that hold
     * it. */
    struct alignas(64) Watched {
        std::atomic<size_t> nQueued{0};
        std::atomic<unsigned int> nTodo{0};
        std::atomic<bool> fAdding{false};
        /** The master's last round had many checks (see BUSY_CHECKS_PER_THREAD). */
        std::atomic<bool> fBusy{false};
    } watched;

    /** A round of at least this many checks per thread in the queue keeps
     * the workers spinning after it, for the next one. */
    static constexpr size_t BUSY_CHECKS_PER_THREAD = 16;

    /** How long a thread with nothing to take watches for work before it
     * waits: long enough to cover the gaps while a block's transactions are
     * gone through and, mostly, the step from one block to the next (a few
     * tenths of a millisecond when blocks come from disk); short enough to
     * give the processor up soon when the master is held up (preempted, or
     * reading coins from disk) and that an idle node's workers are soon
     * asleep. */
    static constexpr int64_t SPIN_MICROS = 1000;

    void PublishLocked()
    {
        watched.nQueued.store(vQueue.size(), std::memory_order_relaxed);
        watched.nTodo.store(nTodo, std::memory_order_relaxed);
        watched.fAdding.store(fAdding, std::memory_order_relaxed);
    }

    /** Without queueMutex: spins until there may be something to take (or,
     * for the master, nothing outstanding; for a worker, nothing more to
     * come) or SPIN_MICROS pass. */
    void SpinForWork(bool fMaster) const
    {
        const auto start = std::chrono::steady_clock::now();
        while (true) {
            for (int i = 0; i < 64; i++) {
                if (watched.nQueued.load(std::memory_order_relaxed) > 0) return;
                if (fMaster && watched.nTodo.load(std::memory_order_relaxed) == 0) return;
                if (!fMaster && !watched.fAdding.load(std::memory_order_relaxed) &&
                    !watched.fBusy.load(std::memory_order_relaxed)) {
                    return;
                }
#if defined(__x86_64__) || defined(__i386__)
                __builtin_ia32_pause();
#endif
            }
            if (std::chrono::steady_clock::now() - start > std::chrono::microseconds(SPIN_MICROS)) return;
            // A thread preempted on this core (the master, say) gets it.
            std::this_thread::yield();
        }
    }

    /** Under queueMutex: fills slot (empty) with the back half of the
     * largest rest another thread has not started, if any. */
    bool StealLocked(Slot& slot)
    {
        Slot* pvictim = nullptr;
        size_t nBest = 0;
        for (Slot* other : vSlots) {
            if (other == &slot) continue;
            boost::lock_guard<boost::mutex> lock(other->mutex);
            if (other->end - other->next > nBest) {
                nBest = other->end - other->next;
                pvictim = other;
            }
        }
        if (pvictim == nullptr) return false;
        // Two slot mutexes are taken in the order of their addresses. Under
        // queueMutex either order would be safe, but a thread stealing from
        // A into B beside another stealing from B into A, each in "victim,
        // then own" order, looks like a lock-order inversion to lock
        // checkers, and that hides the reports that matter.
        const bool fVictimFirst = std::less<const Slot*>()(pvictim, &slot);
        boost::lock_guard<boost::mutex> lockFirst(fVictimFirst ? pvictim->mutex : slot.mutex);
        boost::lock_guard<boost::mutex> lockSecond(fVictimFirst ? slot.mutex : pvictim->mutex);
        const size_t nRest = pvictim->end - pvictim->next;
        if (nRest == 0) return false; // started meanwhile
        const size_t nTake = (nRest + 1) / 2;
        slot.checks.resize(nTake);
        for (size_t i = 0; i < nTake; i++) slot.checks[i].swap(pvictim->checks[pvictim->end - nTake + i]);
        pvictim->end -= nTake;
        slot.next = 0;
        slot.end = nTake;
        return true;
    }

    /** Under queueMutex: fills slot (empty) from the back of vQueue with a
     * batch that shrinks as the queue drains (waiting threads count in the
     * divisor, so that the work spreads over everyone). */
    void TakeBatchLocked(Slot& slot)
    {
        const unsigned int nNow = std::max(
            1u, std::min(nBatchSize, (unsigned int)vQueue.size() / (unsigned int)(nThreads + nIdle + 1)));
        boost::lock_guard<boost::mutex> lockOwn(slot.mutex);
        slot.checks.resize(nNow);
        for (unsigned int i = 0; i < nNow; i++) {
            // Swapped, not copied: the queue's slot is popped empty.
            vQueue.back().swap(slot.checks[i]);
            vQueue.pop_back();
        }
        slot.next = 0;
        slot.end = nNow;
        PublishLocked();
    }

    void LeaveLocked(Slot& slot)
    {
        --nThreads;
        vSlots.erase(std::find(vSlots.begin(), vSlots.end(), &slot));
    }

public:
    explicit CCheckQueue(unsigned int nBatchSizeIn)
        : nIdle(0), nThreads(0), fAllOk(true), nTodo(0), nBatchSize(nBatchSizeIn), fAdding(false), nAdded(0)
    {
    }

    CCheckQueue(const CCheckQueue&) = delete;
    CCheckQueue& operator=(const CCheckQueue&) = delete;

    /** With fMaster false, the body of a worker thread: never returns
     * normally; ends by thread interruption (boost::thread_interrupted
     * propagates). With fMaster true, the master's part: works off the
     * queue with the workers and returns, once nothing added is
     * outstanding, whether every check since the last return succeeded,
     * resetting that result for the next master. */
    bool Loop(bool fMaster)
    {
        boost::condition_variable& cond = fMaster ? cvMaster : cvWorker;
        Slot slot;
        slot.checks.reserve(nBatchSize);
        unsigned int nDone = 0; // checks finished since the last accounting
        bool fOk = true;
        bool fEntered = false;
        while (true) {
            {
                boost::unique_lock<boost::mutex> lock(queueMutex);
                if (fEntered) {
                    // The checks run have finished: account for them. A
                    // thread whose checks were all taken over by others ran
                    // none and has nothing to account (by now the master
                    // may have returned, and another block's checks be in
                    // the queue).
                    if (nDone > 0) {
                        fAllOk &= fOk;
                        nTodo -= nDone;
                        nDone = 0;
                        PublishLocked();
                        if (nTodo == 0 && !fMaster) cvMaster.notify_one();
                    }
                } else {
                    fEntered = true;
                    ++nThreads;
                    vSlots.push_back(&slot);
                    if (fMaster) {
                        // Everything is added: idle workers need not wait
                        // for more.
                        fAdding = false;
                        PublishLocked();
                    }
                }
                bool fSpun = false;
                while (true) {
                    if (!vQueue.empty()) {
                        TakeBatchLocked(slot);
                        break;
                    }
                    if (StealLocked(slot)) break;
                    if (fMaster && nTodo == 0) {
                        watched.fBusy.store(nAdded >= BUSY_CHECKS_PER_THREAD * size_t(nThreads),
                                            std::memory_order_relaxed);
                        nAdded = 0;
                        LeaveLocked(slot);
                        const bool fRet = fAllOk;
                        fAllOk = true; // the next master starts afresh
                        return fRet;
                    }
                    if (!fSpun && (fMaster || fAdding || watched.fBusy.load(std::memory_order_relaxed))) {
                        // Once before each wait; the mutex is free
                        // meanwhile. Whatever the spin saw is looked at
                        // again above.
                        fSpun = true;
                        lock.unlock();
                        SpinForWork(fMaster);
                        lock.lock();
                        continue;
                    }
                    ++nIdle;
                    try {
                        cond.wait(lock); // an interruption point
                    } catch (...) {
                        // Interrupted (holding nothing): leave the counts as
                        // a thread that has left, then let the interruption
                        // end the thread.
                        --nIdle;
                        LeaveLocked(slot);
                        throw;
                    }
                    --nIdle;
                    fSpun = false; // woken: what was added may be gone already
                }
                // Once a check has failed, later checks are counted down
                // without being run.
                fOk = fAllOk;
            }
            // Start the taken checks front to back while others may take the
            // back ones away.
            while (true) {
                T* pcheck;
                {
                    boost::lock_guard<boost::mutex> lockOwn(slot.mutex);
                    if (slot.next == slot.end) break;
                    pcheck = &slot.checks[slot.next++];
                }
                if (fOk) fOk = (*pcheck)();
                ++nDone;
            }
            boost::lock_guard<boost::mutex> lockOwn(slot.mutex);
            slot.checks.clear();
            slot.next = slot.end = 0;
        }
    }

    /** Moves the checks of vChecks into the queue (each slot is left as a
     * default check) and wakes one waiting worker per check added, as far
     * as there are waiting ones: a block adds its checks a few at a time,
     * and waking every worker for each few would have most of them find
     * nothing left to take. Threads that are not waiting come back for more
     * before they wait. */
    void Add(std::vector<T>& vChecks)
    {
        boost::unique_lock<boost::mutex> lock(queueMutex);
        for (T& check : vChecks) {
            vQueue.push_back(T());
            check.swap(vQueue.back());
        }
        nTodo += vChecks.size();
        if (!vChecks.empty()) fAdding = true;
        nAdded += vChecks.size();
        PublishLocked();
        const size_t nWake = std::min(vChecks.size(), size_t(std::max(nIdle, 1)));
        for (size_t i = 0; i < nWake; i++) cvWorker.notify_one();
    }

    /** Nothing is queued, taken or running and no failure is pending: the
     * state between two masters. Every thread inside Loop is then waiting,
     * or on its way back to the queue holding nothing (all it had taken was
     * run by others). */
    bool IsIdle()
    {
        boost::unique_lock<boost::mutex> lock(queueMutex);
        return vQueue.empty() && nTodo == 0 && fAllOk;
    }

};

/** Scoped sole use of a queue by one master. With a null queue every
 * operation does nothing and Wait returns true, so a caller can choose
 * inline checking without a second code path. The destructor waits for
 * every check added (discarding the result) unless Wait was called: no
 * added check still runs once the guard is gone, so the checks may point
 * into data the guard's owner frees afterwards. */
template <typename T>
class CCheckQueueGuard
{
private:
    CCheckQueue<T>* pqueue;
    bool fDone;

public:
    explicit CCheckQueueGuard(CCheckQueue<T>* pqueueIn) : pqueue(pqueueIn), fDone(false)
    {
        if (pqueue != nullptr) {
            const bool isIdle = pqueue->IsIdle();
            assert(isIdle);
        }
    }

    CCheckQueueGuard(const CCheckQueueGuard&) = delete;
    CCheckQueueGuard& operator=(const CCheckQueueGuard&) = delete;

    /** Joins the queue as master until every added check has finished;
     * true when all succeeded (always true without a queue). */
    bool Wait()
    {
        if (pqueue == nullptr) return true;
        const bool fRet = pqueue->Loop(true);
        fDone = true;
        return fRet;
    }

    void Add(std::vector<T>& vChecks)
    {
        if (pqueue != nullptr) pqueue->Add(vChecks);
    }

    ~CCheckQueueGuard()
    {
        if (!fDone) Wait();
    }
};

#endif // VESTRALON_CHECKQUEUE_H
