// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_TEST_HELPERS_PYTHON_H
#define VESTRALON_TEST_HELPERS_PYTHON_H

#include <map>
#include <string>
#include <vector>

// Runs src/test/py/<script> under Debian's /usr/bin/python3 with the given
// arguments, feeding `input` on standard input. Returns what the script wrote
// to standard output. A script that cannot be started or exits non-zero fails
// the calling test (ADD_FAILURE) and yields an empty string.
std::string RunPython(const std::string& script, const std::string& input = "",
                      const std::vector<std::string>& args = {});

// Splits text into its lines (without the newline characters).
std::vector<std::string> SplitLines(const std::string& text);

// The "key value" lines of a driver's output, split at each line's last
// blank (so a key may hold blanks); a key seen twice keeps its last value.
std::map<std::string, std::string> FactsByLastWord(const std::string& out);

// The value of the line "<name> <fact> <value>" of a driver's output (the
// value may hold blanks), or "<missing>".
std::string CaseFact(const std::string& out, const std::string& name, const std::string& fact);

// Checks the report of a driver that compares live nodes with independent
// checks: "OK" on its first line and no line starting with "FAIL" (each
// mismatch is one, shown in the failure).
void ExpectReportOk(const std::string& out);

#endif // VESTRALON_TEST_HELPERS_PYTHON_H
