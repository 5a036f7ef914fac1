// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <test/helpers/rpccall.h>

#include <rpc/parameters.h>
#include <rpc/server.h>

#include <gtest/gtest.h>

#include <stdexcept>

// Runs RPC commands through tableRPC inside the test process. ExecuteRpc lets a command's JSON
// error object escape as a UniValue exception; CallRpc converts it into a readable runtime_error,
// and CallRpcFails into a code and message. HelpOfRpc bypasses execute and invokes the command's
// handler directly.
UniValue ParamsFromJson(const std::string& json)
{
    UniValue v;
    if (!v.read(json)) throw std::runtime_error("bad test JSON: " + json);
    return v;
}

UniValue ExecuteRpc(const std::string& method, const UniValue& params)
{
    JSONRPCRequest req;
    req.strMethod = method;
    req.params = params;
    return tableRPC.execute(req);
}

UniValue CallRpc(const std::string& method, const UniValue& params)
{
    try {
        return ExecuteRpc(method, params);
    } catch (const UniValue& e) {
        throw std::runtime_error(method + " " + params.write() + ": " + e.write());
    }
}

RpcFailure CallRpcFails(const std::string& method, const UniValue& params)
{
    try {
        ExecuteRpc(method, params);
    } catch (const UniValue& e) {
        return {find_value(e, "code").get_int(), find_value(e, "message").get_str()};
    }
    ADD_FAILURE() << method << " " << params.write() << " succeeded";
    return {0, ""};
}

std::string HelpOfRpc(const std::string& method)
{
    JSONRPCRequest req;
    req.strMethod = method;
    req.params = UniValue(UniValue::VARR);
    req.fHelp = true;
    try {
        // The method must already be registered, since the lookup result is used unchecked. The
        // help text arrives as the exception's message.
        tableRPC[method]->actor(req);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

CAmount SignedAmountFromRpc(const UniValue& value)
{
    std::string text = value.getValStr();
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) text.erase(0, 1);
    // The sign is taken off as text and put back afterwards: "-0.5" is parsed as 0.5, then
    // negated.
    const CAmount amount = AmountFromValue(UniValue(UniValue::VNUM, text));
    return negative ? -amount : amount;
}
