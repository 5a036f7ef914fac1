// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <util/timedata.h>

#include <util/time.h>

CCriticalSection cs_nTimeOffset;
int64_t nTimeOffset = 0;

int64_t GetTimeOffset()
{
    LOCK(cs_nTimeOffset);
    return nTimeOffset;
}

int64_t GetAdjustedTime()
{
    return GetTime() + GetTimeOffset();
}
