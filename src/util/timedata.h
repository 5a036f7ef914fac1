// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_TIMEDATA_H
#define VESTRALON_TIMEDATA_H

// The network-adjusted time: the node's own time corrected by the median of
// the clock differences its peers report.
//
// The offset store (nTimeOffset, GetTimeOffset, GetAdjustedTime) is read by
// every layer and lives in the utility library. The sampling (AddTimeData)
// needs peer addresses and lives with the peer-connection code
// (timedata_samples.cpp, in vestralon_net); only that code calls it.

#include <util/sync.h>

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <type_traits>
#include <vector>

class CNetAddr;

// The largest peer median, in seconds either way, that is taken as the
// offset; a larger one drops the offset to 0. "-maxtimeadjustment".
static const int64_t DEFAULT_MAX_TIME_ADJUSTMENT = 35 * 60;

// Guards nTimeOffset and AddTimeData's sample store. Only the log's lock is
// taken while it is held.
extern CCriticalSection cs_nTimeOffset;
// Seconds to add to GetTime() for the network-adjusted time; 0 at start.
// Written only by AddTimeData, always under cs_nTimeOffset.
extern int64_t nTimeOffset;

// nTimeOffset, read under cs_nTimeOffset.
int64_t GetTimeOffset();
// GetTime() plus GetTimeOffset(). The two are read one after the other, not
// under one lock.
int64_t GetAdjustedTime();

// Records one peer's clock difference (its clock minus ours, in seconds;
// positive when the peer is ahead) and recomputes nTimeOffset.
//
// Each address (the port plays no part) gives one sample for the life of the
// process, and at most 200 addresses are heard. The samples, together with
// the node's own initial 0, go into a median filter of 200 values; the offset
// is recomputed only when the filter holds 5 or more values and an odd count.
// A median whose size is at most -maxtimeadjustment (default 2100 s; a
// negative setting counts as 0) becomes the offset; a larger one sets the
// offset to 0, and when no sample is non-zero and within 5 minutes of our
// clock, the user is warned once per run (the miscellaneous warning and a
// modal warning box; the box is skipped when no front end listens).
//
// Samples anywhere in the 64-bit range are handled exactly: the median of
// two values and the size tests are computed without overflow.
//
// Takes cs_nTimeOffset; raises the warning box after releasing it.
void AddTimeData(const CNetAddr& ip, int64_t nOffsetSample);

// Keeps the last nWindow values of a stream and reports their median. Never
// empty: the constructor's initial value is the first value held.
template <typename T>
class CMedianFilter
{
private:
    std::vector<T> vRecent;       // in order of arrival, oldest first
    std::vector<T> vRecentSorted; // the same values, ascending
    unsigned int nWindow;

    // The mean of the two middle values, truncated toward zero, computed in a
    // wider type so that values near the limits of T do not overflow.
    static T MiddleMean(const T& a, const T& b)
    {
        if constexpr (std::is_integral<T>::value && sizeof(T) <= 8) {
            using Wide = typename std::conditional<std::is_signed<T>::value, __int128, unsigned __int128>::type;
            return static_cast<T>((static_cast<Wide>(a) + static_cast<Wide>(b)) / 2);
        } else {
            return (a + b) / 2;
        }
    }

public:
    CMedianFilter(unsigned int size, T initial_value) : nWindow(size)
    {
        vRecent.reserve(size);
        vRecent.push_back(initial_value);
        vRecentSorted = vRecent;
    }

    // Adds a value, dropping the oldest when the window is full.
    void input(T value)
    {
        if (vRecent.size() == nWindow) {
            vRecent.erase(vRecent.begin());
        }
        vRecent.push_back(value);

        vRecentSorted.resize(vRecent.size());
        std::copy(vRecent.begin(), vRecent.end(), vRecentSorted.begin());
        std::sort(vRecentSorted.begin(), vRecentSorted.end());
    }

    // The middle value of an odd count; for an even count the mean of the
    // two middle values, truncated toward zero.
    T median() const
    {
        const size_t size = vRecentSorted.size();
        assert(size > 0);
        if (size & 1) {
            return vRecentSorted[size / 2];
        }
        return MiddleMean(vRecentSorted[size / 2 - 1], vRecentSorted[size / 2]);
    }

    int size() const { return static_cast<int>(vRecent.size()); }

    std::vector<T> sorted() const { return vRecentSorted; }
};

#endif // VESTRALON_TIMEDATA_H
