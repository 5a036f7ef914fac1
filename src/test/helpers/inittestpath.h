// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_TEST_HELPERS_INITTESTPATH_H
#define VESTRALON_TEST_HELPERS_INITTESTPATH_H

#include <test/helpers/netutil.h>

#include <string>

// The start-up harness program of this build (VESTRALON_TEST_BUILD_DIR,
// which ctest sets, followed by /src/test/inittest), or "" when the
// variable is unset or the program is not built; suites that drive live
// nodes skip then.
std::string InittestPath();

// The shell command ("exec ...", for ChildProcess) that runs the harness as
// a regression-test node on datadir listening on 127.0.0.1:port, with its
// log on standard output (no timestamps) and the given options appended;
// without a -connect among them it makes no outbound connections. It never
// looks for peers beyond this machine (no DNS seeds, discovery, UPnP or
// onion service). Empty when InittestPath() is.
std::string HarnessNodeCommand(const std::string& datadir, int port, const std::string& options = "");

// Reads the child's output until a line contains text (true) or timeoutMs
// passed (false). Blank lines, which the node's log starts with, are read
// past, not taken for the end of the output.
bool WaitForOutput(ChildProcess& child, const std::string& text, int timeoutMs = 60000);

#endif // VESTRALON_TEST_HELPERS_INITTESTPATH_H
