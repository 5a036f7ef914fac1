// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <compat/eventthreads.h>

#include <event2/thread.h>

bool UseEventThreads()
{
    return evthread_use_pthreads() == 0;
}
