// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_TEST_HELPERS_DBERROR_H
#define VESTRALON_TEST_HELPERS_DBERROR_H

#include <functional>
#include <string>

// Runs f and returns the message of the dbwrapper_error it throws, or
// "no error" when it returns. Other exceptions pass through.
std::string DbErrorOf(const std::function<void()>& f);

#endif // VESTRALON_TEST_HELPERS_DBERROR_H
