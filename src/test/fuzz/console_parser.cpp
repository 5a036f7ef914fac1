// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Outside text through the console's command-line parser, both checking
// only and running against a small table of harmless commands: nothing may
// crash or hang, and a refusal is one of the documented forms.

#include <qt/rpcparser.h>
#include <rpc/jsonrpc.h>
#include <rpc/server.h>

#include <univalue.h>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

// Returns its parameters as an array, or the first one alone, so queries
// have objects, arrays and strings to walk.
UniValue FuzzEcho(const JSONRPCRequest& req)
{
    if (req.params.size() == 1) return req.params[0];
    return req.params;
}

UniValue FuzzObject(const JSONRPCRequest& req)
{
    UniValue o(UniValue::VOBJ);
    o.pushKV("a", req.params);
    o.pushKV("n", static_cast<int>(req.params.size()));
    return o;
}

UniValue FuzzFail(const JSONRPCRequest&)
{
    throw JSONRPCError(RPC_ERR_INVALID_PARAMETER, "refused");
}

const CRPCCommand g_commands[] = {
    {"test", "echo", &FuzzEcho, true, {}},
    {"test", "obj", &FuzzObject, true, {}},
    {"test", "fail", &FuzzFail, true, {}},
    // A sensitive name, so the filtering path runs too.
    {"test", "walletpassphrase", &FuzzEcho, true, {}},
};

bool Setup()
{
    for (const CRPCCommand& c : g_commands) tableRPC.appendCommand(c.name, &c);
    SetRPCWarmupFinished();
    return true;
}

void Parse(const std::string& line, bool fExecute)
{
    std::string result;
    std::string filtered;
    try {
        RPCParseCommandLine(result, line, fExecute, &filtered);
    } catch (const std::runtime_error&) {
        // "Invalid Syntax", "Invalid result query", argument conversion.
    } catch (const UniValue& e) {
        if (!e.isObject() || !find_value(e, "code").isNum()) std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = Setup();
    (void)ready;
    const std::string line(reinterpret_cast<const char*>(data), size);
    Parse(line, false);
    Parse(line, true);

    return 0;
}
