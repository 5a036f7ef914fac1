// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The peer clock samples behind nTimeOffset. Lives in the peer-connection
// library because it keys its samples by peer address.

#include <util/timedata.h>

#include <common/netaddress.h>
#include <util/args.h>
#include <util/logging.h>
#include <util/strformat.h>
#include <util/ui_interface.h>
#include <util/warnings.h>

#include <set>
#include <string>

// At most this many peer addresses give a sample; the filter has room for
// all of them, so the node's own 0 stays in it until the 200th sample.
static const unsigned int MAX_TIME_SAMPLES = 200;
// No warning while some peer's clock is non-zero and closer than this.
static const int64_t CLOCK_WARNING_PEER_RANGE = 5 * 60;

// |v| without the overflow of std::abs at INT64_MIN.
static unsigned __int128 Magnitude(int64_t v)
{
    return v < 0 ? static_cast<unsigned __int128>(-static_cast<__int128>(v)) : static_cast<unsigned __int128>(v);
}

void AddTimeData(const CNetAddr& ip, int64_t nOffsetSample)
{
    // Read before the lock, which then holds no other lock but the log's.
    const int64_t nCap = std::max<int64_t>(0, GetArg("-maxtimeadjustment", DEFAULT_MAX_TIME_ADJUSTMENT));
    bool fWarn = false;
    {
        LOCK(cs_nTimeOffset);
        static std::set<CNetAddr> setKnown;
        static CMedianFilter<int64_t> vTimeOffsets(MAX_TIME_SAMPLES, 0);
        static bool fDone = false;

        if (setKnown.size() == MAX_TIME_SAMPLES) return;
        if (!setKnown.insert(ip).second) return;

        vTimeOffsets.input(nOffsetSample);
        LogPrint("net", "added time data, samples %d, offset %+d (%+d minutes)\n",
                 vTimeOffsets.size(), nOffsetSample, nOffsetSample / 60);

        if (vTimeOffsets.size() < 5 || (vTimeOffsets.size() % 2) != 1) return;

        const int64_t nMedian = vTimeOffsets.median();
        const std::vector<int64_t> vSorted = vTimeOffsets.sorted();
        if (Magnitude(nMedian) <= static_cast<unsigned __int128>(nCap)) {
            nTimeOffset = nMedian;
        } else {
            nTimeOffset = 0;
            if (!fDone) {
                bool fMatch = false;
                for (const int64_t nOffset : vSorted) {
                    if (nOffset != 0 && Magnitude(nOffset) < static_cast<unsigned __int128>(CLOCK_WARNING_PEER_RANGE)) {
                        fMatch = true;
                    }
                }
                if (!fMatch) {
                    fDone = true;
                    fWarn = true;
                }
            }
        }

        if (LogAcceptCategory("net")) {
            std::string line;
            for (const int64_t n : vSorted) line += strprintf("%+d  ", n);
            line += "|  ";
            line += strprintf("nTimeOffset = %+d  (%+d minutes)\n", nTimeOffset, nTimeOffset / 60);
            LogPrintStr(line);
        }
    }

    if (fWarn) {
        const std::string strMessage = strprintf(
            _("Please check that your computer's date and time are correct! If your clock is wrong, %s will not work properly."),
            _("Vestralon Core"));
        SetMiscWarning(strMessage);
        // The box is modal and waits for the user; without a front end
        // there is no one to ask, and the warning text above still shows
        // in the status and RPC warnings. The signal throws when nothing
        // is connected, which must not end the message-handler thread.
        if (!uiInterface.ThreadSafeMessageBox.empty()) {
            try {
                uiInterface.ThreadSafeMessageBox(strMessage, "", STYLE_MSG_WARNING);
            } catch (const boost::signals2::no_slots_error&) {
            }
        }
    }
}
