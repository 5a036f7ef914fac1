// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include "test/helpers/rpccall.h"

#include "rpc/server.h"
#include "test/helpers/json.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {
UniValue Execute(const std::string& method, const std::string& params)
{
    JSONRPCRequest req;
    req.strMethod = method;
    req.params = ParseJson(params);
    return tableRPC.execute(req);
}
} // namespace

UniValue RpcCall(const std::string& method, const std::string& params)
{
    try {
        return Execute(method, params);
    } catch (const UniValue& e) {
        ADD_FAILURE() << method << " " << params << ": " << e.write();
    }
    return NullUniValue;
}

RpcError RpcCallError(const std::string& method, const std::string& params)
{
    try {
        Execute(method, params);
    } catch (const UniValue& e) {
        return {find_value(e, "code").get_int(), find_value(e, "message").get_str()};
    }
    ADD_FAILURE() << method << " " << params << " succeeded";
    return {0, ""};
}

std::string RpcHelpAnswer(const std::string& method)
{
    const CRPCCommand* cmd = tableRPC[method];
    if (cmd == nullptr) return "unknown";
    JSONRPCRequest req;
    req.strMethod = method;
    req.params = UniValue(UniValue::VARR);
    req.fHelp = true;
    try {
        return cmd->actor(req).write();
    } catch (const std::exception& e) {
        return e.what();
    }
}
