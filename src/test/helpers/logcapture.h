// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_TEST_HELPERS_LOGCAPTURE_H
#define VESTRALON_TEST_HELPERS_LOGCAPTURE_H

#include <functional>
#include <string>

// Runs f with the log sent to standard output without timestamps and
// returns what was logged; the log flags are restored afterwards.
std::string CaptureLog(const std::function<void()>& f);

#endif // VESTRALON_TEST_HELPERS_LOGCAPTURE_H
