// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_TEST_HELPERS_PYTHON_H
#define VESTRALON_TEST_HELPERS_PYTHON_H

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

#endif // VESTRALON_TEST_HELPERS_PYTHON_H
