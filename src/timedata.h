// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_TIMEDATA_H
#define VESTRALON_TIMEDATA_H

// The network-adjusted time: the node's own time corrected by the offset that
// the peer-connection code derives from the clocks of its peers (the median
// of their samples). This module also becomes home to that sampling.

#include "util/sync.h"

#include <cstdint>

// Guards nTimeOffset; taken alone, never together with another lock.
extern CCriticalSection cs_nTimeOffset;
// Seconds to add to GetTime() for the network-adjusted time; 0 at start.
// Written only by the peer time samples, always under cs_nTimeOffset.
extern int64_t nTimeOffset;

// nTimeOffset, read under cs_nTimeOffset.
int64_t GetTimeOffset();
// GetTime() plus GetTimeOffset(). The two are read one after the other, not
// under one lock.
int64_t GetAdjustedTime();

#endif // VESTRALON_TIMEDATA_H
