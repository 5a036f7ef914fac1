// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <util/sync.h>

// A mutex-guarded count and a condition variable hand out slots, and a grant records whether it
// owes one back, so each slot it takes is posted once.
void CSemaphore::wait()
{
    boost::unique_lock<boost::mutex> lock(mutex);
    // Tested again after each wake-up, which may be spurious or come after another thread took the
    // slot.
    while (value < 1) {
        condition.wait(lock);
    }
    value--;
}

bool CSemaphore::try_wait()
{
    boost::unique_lock<boost::mutex> lock(mutex);
    if (value < 1) return false;
    value--;
    return true;
}

void CSemaphore::post()
{
    {
        boost::unique_lock<boost::mutex> lock(mutex);
        value++;
    }
    condition.notify_one();
}

CSemaphoreGrant::CSemaphoreGrant(CSemaphore& sema, bool fTry) : sem(&sema), fHaveGrant(false)
{
    if (fTry) {
        TryAcquire();
    } else {
        Acquire();
    }
}

void CSemaphoreGrant::Acquire()
{
    if (fHaveGrant || sem == nullptr) return;
    sem->wait();
    fHaveGrant = true;
}

bool CSemaphoreGrant::TryAcquire()
{
    if (!fHaveGrant && sem != nullptr && sem->try_wait()) fHaveGrant = true;
    return fHaveGrant;
}

void CSemaphoreGrant::Release()
{
    if (!fHaveGrant) return;
    sem->post();
    fHaveGrant = false;
}

void CSemaphoreGrant::MoveTo(CSemaphoreGrant& grant)
{
    // Without this check, a self-move would post the slot and lose it.
    if (&grant == this) return;
    grant.Release();
    grant.sem = sem;
    grant.fHaveGrant = fHaveGrant;
    // Cleared without posting, because the target now owes the slot.
    fHaveGrant = false;
}
