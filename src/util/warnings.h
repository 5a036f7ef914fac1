// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_WARNINGS_H
#define VESTRALON_WARNINGS_H

#include <string>

// The process-wide conditions the user must be warned about: a free
// miscellaneous text (a fatal error that stopped the node, a clock that seems
// wrong, unknown rules or block versions) and two flags of validation's fork
// check. Kept in memory only, empty at start-up. Every accessor takes
// cs_warnings (recursive, taken before the option store's cs_args).

// Replaces the miscellaneous warning (a newer one always wins).
void SetMiscWarning(const std::string& strWarning);

// A valid fork with much more work than the active chain exists.
void SetfLargeWorkForkFound(bool flag);
bool GetfLargeWorkForkFound();

// An invalid chain with much more work than the active chain exists.
void SetfLargeWorkInvalidChainFound(bool flag);
bool GetfLargeWorkInvalidChainFound();

// The warning text for one target:
//   "gui"       rich text: the applicable parts in the order -testsafemode,
//               miscellaneous text, fork (or else invalid-chain) text, joined
//               by "<hr />"; only here is the fork text translated;
//   "statusbar" one line: the last applicable of those parts;
//   "rpc"       the fork or invalid-chain text, else "testsafemode enabled"
//               with -testsafemode, else empty. A non-empty text puts RPC into
//               safe mode; the miscellaneous text never does.
// Any other target is a programming error and stops the program
// ("GetWarnings(): invalid parameter").
// Reads -testsafemode and calls the translation hook while holding
// cs_warnings, so translation handlers must not take it.
std::string GetWarnings(const std::string& strFor);

#endif // VESTRALON_WARNINGS_H
