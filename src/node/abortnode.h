// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_ABORTNODE_H
#define VESTRALON_ABORTNODE_H

// The fatal-error path of the node: every storage failure that leaves the
// chain state unable to go on (a failed block or undo write, a full disk, a
// failed database batch) ends here.

#include <string>

class CValidationState;

// Sets the miscellaneous warning to strMessage, logs "*** <strMessage>",
// shows userMessage (or, when it is empty, the disk-full message of
// DiskFullUserMessage when strMessage holds a DiskFullReason, else the
// translated "Error: A fatal internal error occurred, see debug.log for
// details") through
// uiInterface.ThreadSafeMessageBox with an empty caption and STYLE_MSG_ERROR,
// and requests shutdown. The process keeps running until that shutdown
// completes. Never throws: a message box that cannot be shown (no front end
// connected, or a handler that throws) is logged and the shutdown is still
// requested. Always returns false, so that a failing step can
// `return AbortNode(...)`. Safe under cs_main; the front end shows the
// message modally on the calling thread.
bool AbortNode(const std::string& strMessage, const std::string& userMessage = "");

// The same, then puts state into error mode with strMessage as its reason
// (callers treat that as a node failure, not as invalid data).
bool AbortNode(CValidationState& state, const std::string& strMessage, const std::string& userMessage = "");

#endif // VESTRALON_ABORTNODE_H
