// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <wallet/unlocktime.h>

std::atomic<int64_t> nWalletUnlockTime{0};
