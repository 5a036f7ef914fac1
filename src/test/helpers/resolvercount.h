// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_TEST_HELPERS_RESOLVERCOUNT_H
#define VESTRALON_TEST_HELPERS_RESOLVERCOUNT_H

// Records every getaddrinfo call of a test program that uses these
// functions: the program's own getaddrinfo stands in front of the C
// library's, notes the name and whether DNS was allowed, and passes the
// call on. A test clears the record, runs the code under test and then
// looks at which names were asked for.

#include <string>
#include <vector>

struct ResolverCall {
    std::string name;
    bool numericOnly; // AI_NUMERICHOST: no DNS query can result
};

std::vector<ResolverCall> ResolverCalls();
void ClearResolverCalls();

#endif // VESTRALON_TEST_HELPERS_RESOLVERCOUNT_H
