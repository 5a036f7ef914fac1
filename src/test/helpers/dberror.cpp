// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <test/helpers/dberror.h>

#include <node/dbwrapper.h>

std::string DbErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const dbwrapper_error& e) {
        return e.what();
    }
    return "no error";
}
