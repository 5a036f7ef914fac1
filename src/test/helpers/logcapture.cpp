// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <test/helpers/logcapture.h>

#include <util/logging.h>

#include <gtest/gtest.h>

std::string CaptureLog(const std::function<void()>& f)
{
    const bool console = fPrintToConsole, stamps = fLogTimestamps;
    fPrintToConsole = true;
    fLogTimestamps = false;
    testing::internal::CaptureStdout();
    f();
    std::string out = testing::internal::GetCapturedStdout();
    fPrintToConsole = console;
    fLogTimestamps = stamps;
    return out;
}
