// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_TEST_HELPERS_RPCCALL_H
#define VESTRALON_TEST_HELPERS_RPCCALL_H

// Calls through tableRPC as the server makes them.

#include <univalue.h>

#include <string>

// The result of method with params (a JSON array text); an error reply
// fails the calling test and yields null.
UniValue RpcCall(const std::string& method, const std::string& params = "[]");

// The error a call answers: {code, message}; a call that succeeds fails the
// calling test and yields {0, ""}.
struct RpcError {
    int code;
    std::string message;
};
RpcError RpcCallError(const std::string& method, const std::string& params = "[]");

// What the command's actor gives for a help request: the help text it
// throws, or the value it returns written as JSON ("true", "null").
std::string RpcHelpAnswer(const std::string& method);

#endif // VESTRALON_TEST_HELPERS_RPCCALL_H
