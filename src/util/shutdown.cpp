// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <util/shutdown.h>

std::atomic<bool> fRequestShutdown(false);

void StartShutdown()
{
    fRequestShutdown.store(true, std::memory_order_seq_cst);
}

bool ShutdownRequested()
{
    return fRequestShutdown.load();
}
