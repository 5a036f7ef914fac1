// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <test/helpers/logcapture.h>

#include <util/logging.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

ScopedConsoleLog::ScopedConsoleLog() : fOldConsole(fPrintToConsole), fOldTimestamps(fLogTimestamps)
{
    if (!fPrintToConsole) fPrintToConsole = true;
    if (fLogTimestamps) fLogTimestamps = false;
}

ScopedConsoleLog::~ScopedConsoleLog()
{
    if (fPrintToConsole != fOldConsole) fPrintToConsole = fOldConsole;
    if (fLogTimestamps != fOldTimestamps) fLogTimestamps = fOldTimestamps;
}

std::string CaptureLog(const std::function<void()>& f)
{
    ScopedConsoleLog console;
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

std::string CapturedLogSoFar()
{
    // Standard output is the capture's file meanwhile; a new description of
    // it reads from its start.
    std::ifstream file("/proc/self/fd/1", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}
