// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <util/warnings.h>

#include <util/args.h>
#include <util/sync.h>
#include <util/ui_interface.h>

#include <cassert>
#include <cstdlib>

static CCriticalSection cs_warnings;
static std::string strMiscWarning;             // guarded by cs_warnings
static bool fLargeWorkForkFound = false;         // guarded by cs_warnings
static bool fLargeWorkInvalidChainFound = false; // guarded by cs_warnings

static const char* const FORK_WARNING =
    "Warning: The network does not appear to fully agree! Some miners appear to be experiencing issues.";
static const char* const INVALID_CHAIN_WARNING =
    "Warning: We do not appear to fully agree with our peers! You may need to upgrade, or other nodes may need to upgrade.";

void SetMiscWarning(const std::string& strWarning)
{
    LOCK(cs_warnings);
    strMiscWarning = strWarning;
}

void SetfLargeWorkForkFound(bool flag)
{
    LOCK(cs_warnings);
    fLargeWorkForkFound = flag;
}

bool GetfLargeWorkForkFound()
{
    LOCK(cs_warnings);
    return fLargeWorkForkFound;
}

void SetfLargeWorkInvalidChainFound(bool flag)
{
    LOCK(cs_warnings);
    fLargeWorkInvalidChainFound = flag;
}

bool GetfLargeWorkInvalidChainFound()
{
    LOCK(cs_warnings);
    return fLargeWorkInvalidChainFound;
}

std::string GetWarnings(const std::string& strFor)
{
    std::string strStatusBar;
    std::string strRPC;
    std::string strGUI;
    const std::string separator = "<hr />";

    LOCK(cs_warnings);

    if (GetBoolArg("-testsafemode", false)) {
        strGUI = "testsafemode enabled";
        strRPC = strGUI;
        strStatusBar = strRPC;
    }

    // The miscellaneous text is shown but never puts RPC into safe mode.
    if (!strMiscWarning.empty()) {
        strStatusBar = strMiscWarning;
        strGUI += (strGUI.empty() ? "" : separator) + strMiscWarning;
    }

    // The translation catalogue is built from the literal _() calls, so the
    // GUI texts are spelled out here rather than passed through a variable.
    if (fLargeWorkForkFound) {
        strRPC = FORK_WARNING;
        strStatusBar = strRPC;
        strGUI += (strGUI.empty() ? "" : separator) +
                  _("Warning: The network does not appear to fully agree! Some miners appear to be experiencing issues.");
    } else if (fLargeWorkInvalidChainFound) {
        strRPC = INVALID_CHAIN_WARNING;
        strStatusBar = strRPC;
        strGUI += (strGUI.empty() ? "" : separator) +
                  _("Warning: We do not appear to fully agree with our peers! You may need to upgrade, or other nodes may need to upgrade.");
    }

    if (strFor == "gui") return strGUI;
    if (strFor == "statusbar") return strStatusBar;
    if (strFor == "rpc") return strRPC;
    assert(!"GetWarnings(): invalid parameter");
    std::abort();
}
