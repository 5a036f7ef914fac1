// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_WALLET_UNLOCKTIME_H
#define VESTRALON_WALLET_UNLOCKTIME_H

// The end of the current unlock period of the encrypted wallet, in seconds
// since the epoch (GetTime); 0 while no period runs. Written only by the
// wallet's encryption commands and their relock timer, which order the write
// with the lock or unlock under their own critical section; readers
// (getwalletinfo, getinfo) read the atomic value and take no lock. It sits
// in the wallet layer so that the node's getinfo can read it without
// linking the wallet commands.

#include <atomic>
#include <cstdint>

extern std::atomic<int64_t> nWalletUnlockTime;

#endif // VESTRALON_WALLET_UNLOCKTIME_H
