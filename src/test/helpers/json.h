// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_TEST_HELPERS_JSON_H
#define VESTRALON_TEST_HELPERS_JSON_H

#include <univalue.h>

#include <string>

// The JSON value of `text` read by UniValue; text that does not read fails
// the calling test (ADD_FAILURE) and yields null.
UniValue ParseJson(const std::string& text);

#endif // VESTRALON_TEST_HELPERS_JSON_H
