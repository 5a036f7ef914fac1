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
// Locks: queueMutex guards every member; it is a leaf (nothing else is taken
// while it is held) and checks run outside it. Only one master may use the
// queue at a time; CCheckQueueGuard makes that the shape of every use.
//
// Workers enter Loop once and never return from it: they end when their
// thread is interrupted, because the condition-variable waits are Boost
// thread interruption points (boost::thread_group::interrupt_all at
// shutdown). The waits are the only interruption points in Loop, so an
// interrupted worker holds no batch: its leaving loses no check.

#include <boost/thread/condition_variable.hpp>
#include <boost/thread/locks.hpp>
#include <boost/thread/mutex.hpp>

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <vector>

template <typename T>
class CCheckQueue
{
private:
    boost::mutex queueMutex;
    /** Workers wait here when there is nothing to take. */
    boost::condition_variable cvWorker;
    /** The master waits here for the last outstanding checks. */
    boost::condition_variable cvMaster;
    /** Checks not yet taken; a stack, taken from the back. */
    std::vector<T> vQueue;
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

public:
    explicit CCheckQueue(unsigned int nBatchSizeIn)
        : nIdle(0), nThreads(0), fAllOk(true), nTodo(0), nBatchSize(nBatchSizeIn)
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
        std::vector<T> vChecks;
        vChecks.reserve(nBatchSize);
        unsigned int nNow = 0;
        bool fOk = true;
        while (true) {
            {
                boost::unique_lock<boost::mutex> lock(queueMutex);
                if (nNow) {
                    // The previous batch has finished: account for it.
                    fAllOk &= fOk;
                    nTodo -= nNow;
                    if (nTodo == 0 && !fMaster) cvMaster.notify_one();
                } else {
                    ++nThreads;
                }
                while (vQueue.empty()) {
                    if (fMaster && nTodo == 0) {
                        --nThreads;
                        const bool fRet = fAllOk;
                        fAllOk = true; // the next master starts afresh
                        return fRet;
                    }
                    ++nIdle;
                    try {
                        cond.wait(lock); // an interruption point
                    } catch (...) {
                        // Interrupted: leave the counts as a thread that has
                        // left, then let the interruption end the thread.
                        --nIdle;
                        --nThreads;
                        throw;
                    }
                    --nIdle;
                }
                // Batches shrink as the queue drains; waiting threads count
                // in the divisor so that the work spreads over everyone.
                nNow = std::max(1u, std::min(nBatchSize, (unsigned int)vQueue.size() /
                                                             (unsigned int)(nThreads + nIdle + 1)));
                vChecks.resize(nNow);
                for (unsigned int i = 0; i < nNow; i++) {
                    // Swapped, not copied: the queue's slot is popped empty.
                    vQueue.back().swap(vChecks[i]);
                    vQueue.pop_back();
                }
                // Once a check has failed, later batches are counted down
                // without being run.
                fOk = fAllOk;
            }
            for (T& check : vChecks) {
                if (fOk) fOk = check();
            }
            vChecks.clear();
        }
    }

    /** Moves the checks of vChecks into the queue (each slot is left as a
     * default check) and wakes one worker for one check, all for more. */
    void Add(std::vector<T>& vChecks)
    {
        boost::unique_lock<boost::mutex> lock(queueMutex);
        for (T& check : vChecks) {
            vQueue.push_back(T());
            check.swap(vQueue.back());
        }
        nTodo += vChecks.size();
        if (vChecks.size() == 1) {
            cvWorker.notify_one();
        } else if (vChecks.size() > 1) {
            cvWorker.notify_all();
        }
    }

    /** Every thread inside Loop is waiting, nothing is outstanding and no
     * failure is pending: the state between two masters. */
    bool IsIdle()
    {
        boost::unique_lock<boost::mutex> lock(queueMutex);
        return nThreads == nIdle && nTodo == 0 && fAllOk;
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
