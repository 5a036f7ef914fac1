// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <test/helpers/json.h>

#include <gtest/gtest.h>

UniValue ParseJson(const std::string& text)
{
    UniValue v;
    if (!v.read(text)) {
        ADD_FAILURE() << "not JSON: " << text;
        return NullUniValue;
    }
    return v;
}
