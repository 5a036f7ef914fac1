// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <node/abortnode.h>

#include <consensus/validationstate.h>
#include <util/files.h>
#include <util/logging.h>
#include <util/shutdown.h>
#include <util/ui_interface.h>
#include <util/warnings.h>

#include <exception>

bool AbortNode(const std::string& strMessage, const std::string& userMessage)
{
    SetMiscWarning(strMessage);
    LogPrintf("*** %s\n", strMessage);
    try {
        // A reason that names a full disk is told as such, with its file:
        // the user can mend that one.
        std::string strShown = userMessage.empty() ? DiskFullUserMessage(strMessage) : userMessage;
        if (strShown.empty()) strShown = _("Error: A fatal internal error occurred, see debug.log for details");
        uiInterface.ThreadSafeMessageBox(strShown, "", STYLE_MSG_ERROR);
    } catch (const std::exception& e) {
        // Callers hold cs_main: nothing may escape, and the shutdown below
        // must still be requested.
        LogPrintf("%s: the error message could not be shown: %s\n", "AbortNode", e.what());
    }
    StartShutdown();
    return false;
}

bool AbortNode(CValidationState& state, const std::string& strMessage, const std::string& userMessage)
{
    AbortNode(strMessage, userMessage);
    return state.Error(strMessage);
}
