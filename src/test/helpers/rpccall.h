// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_TEST_HELPERS_RPCCALL_H
#define VESTRALON_TEST_HELPERS_RPCCALL_H

// Calling commands of the process-wide table tableRPC as the server does,
// for tests that register the tables they need first.

#include <test/helpers/rpctables.h>
#include <util/amount.h>

#include <univalue.h>

#include <string>

// A parameter array (or object) from JSON text; throws std::runtime_error
// on text that does not read.
UniValue ParamsFromJson(const std::string& json);

// tableRPC.execute of method with params; a refusal is thrown as the
// server's JSON error object.
UniValue ExecuteRpc(const std::string& method, const UniValue& params);

// A call that must succeed: an error object is rethrown as a
// std::runtime_error naming the call and the error.
UniValue CallRpc(const std::string& method, const UniValue& params = UniValue(UniValue::VARR));

struct RpcFailure {
    int code;
    std::string message;
};

// A call that must fail: its code and message (a success fails the
// calling test and yields {0, ""}).
RpcFailure CallRpcFails(const std::string& method, const UniValue& params);

// An amount of a command's result, of either sign (AmountFromValue, which
// the commands use for their arguments, refuses negative ones).
CAmount SignedAmountFromRpc(const UniValue& value);

// The help text the command throws for a help request; "" when it returns
// instead (a wallet command without a wallet).
std::string HelpOfRpc(const std::string& method);

#endif // VESTRALON_TEST_HELPERS_RPCCALL_H
