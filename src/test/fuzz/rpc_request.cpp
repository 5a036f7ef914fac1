// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Outside JSON through the request reader, the amount reader and the
// console's argument conversion: nothing may crash, and every refusal must
// be one of the documented error forms.

#include <rpc/client.h>
#include <rpc/jsonrpc.h>
#include <rpc/parameters.h>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

void CheckErrorObject(const UniValue& e, int code)
{
    if (!e.isObject() || find_value(e, "code").get_int() != code || !find_value(e, "message").isStr()) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    UniValue value;
    if (value.read(text)) {
        JSONRPCRequest req;
        try {
            req.parse(value);
            if (!req.params.isArray() && !req.params.isObject()) std::abort();
        } catch (const UniValue& e) {
            CheckErrorObject(e, RPC_ERR_INVALID_REQUEST);
        }
        const UniValue& first = value.isArray() && value.size() > 0 ? value[0] : value;
        try {
            const CAmount amount = AmountFromValue(first);
            if (!AmountInRange(amount)) std::abort();
            if (AmountFromValue(ValueFromAmount(amount)) != amount) std::abort();
        } catch (const UniValue& e) {
            CheckErrorObject(e, RPC_ERR_TYPE);
        }
    }
    try {
        const UniValue converted = RPCConvertValues("getblock", {text, text});
        if (converted.size() != 2 || !converted[0].isStr()) std::abort();
        // A value that converted writes back into text that converts the same.
        if (ParseNonRFCJSONValue(converted[1].write()).write() != converted[1].write()) std::abort();
    } catch (const std::runtime_error&) {
    }
    return 0;
}
