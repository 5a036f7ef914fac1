// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <rpc/parameters.h>

#include <rpc/jsonrpc.h>
#include <util/strencodings.h>
#include <util/strformat.h>

#include <cstdint>

// Converts between JSON values and the node's own types for the command handlers, and builds the
// example lines of their help texts. Amounts go through decimal text in both directions, so no
// fraction is rounded. The type checks and parsers throw a JSON-RPC error at the first bad value,
// and the variants that take an object look the key up and pass its name on for the message.
CAmount AmountFromValue(const UniValue& value)
{
    if (!value.isNum() && !value.isStr()) {
        throw JSONRPCError(RPC_ERR_TYPE, "Amount is not a number or string");
    }
    // A number keeps the text it was received in, so no binary floating
    // point ever touches the amount.
    CAmount amount;
    // Numbers and strings take the same path, so 1.5 and "1.5" both become 150000000. At most
    // eight decimals fit, the smallest step being 0.00000001, or 1 dorniel.
    if (!ParseFixedPoint(value.getValStr(), 8, &amount)) {
        throw JSONRPCError(RPC_ERR_TYPE, "Invalid amount");
    }
    // Text can be a well-formed number and still be refused here, with a message of its own.
    if (!AmountInRange(amount)) {
        throw JSONRPCError(RPC_ERR_TYPE, "Amount out of range");
    }
    return amount;
}

UniValue ValueFromAmount(const CAmount& amount)
{
    const bool sign = amount < 0;
    // The magnitude in unsigned arithmetic: the lowest int64_t has no
    // positive counterpart.
    const uint64_t n_abs = sign ? -static_cast<uint64_t>(amount) : static_cast<uint64_t>(amount);
    // For -150000000 the parts are 1 and 50000000, printed as -1.50000000. The sign is carried
    // separately because the quotient can be 0: -50000000 would otherwise lose it and read as
    // 0.50000000.
    const uint64_t quotient = n_abs / DORNIELS_PER_COIN;
    const uint64_t remainder = n_abs % DORNIELS_PER_COIN;
    return UniValue(UniValue::VNUM, strprintf("%s%d.%08d", sign ? "-" : "", quotient, remainder));
}

void RPCTypeCheck(const UniValue& params, const std::list<UniValue::VType>& typesExpected, bool fAllowNull)
{
    size_t i = 0;
    for (UniValue::VType t : typesExpected) {
        // Trailing parameters may be absent, so the check ends quietly at the first one not given.
        // Values beyond the expected list are not checked either; the count is the handler's
        // concern.
        if (params.size() <= i) break;
        const UniValue& v = params[i];
        if (!(fAllowNull && v.isNull())) RPCTypeCheckArgument(v, t);
        ++i;
    }
}

// The types must match exactly. Null gets no exemption here; RPCTypeCheck skips it before calling
// when fAllowNull is set.
void RPCTypeCheckArgument(const UniValue& value, UniValue::VType typeExpected)
{
    if (value.type() != typeExpected) {
        throw JSONRPCError(RPC_ERR_TYPE, strprintf("Expected type %s, got %s", uvTypeName(typeExpected), uvTypeName(value.type())));
    }
}

void RPCTypeCheckObj(const UniValue& o, const std::map<std::string, UniValueType>& typesExpected,
                     bool fAllowNull, bool fStrict)
{
    for (const auto& t : typesExpected) {
        // find_value gives null for a key that is absent, so a missing key and an explicit null
        // are treated alike.
        const UniValue& v = find_value(o, t.first);
        if (!fAllowNull && v.isNull()) {
            throw JSONRPCError(RPC_ERR_TYPE, strprintf("Missing %s", t.first));
        }
        if (!(t.second.typeAny || v.type() == t.second.type || (fAllowNull && v.isNull()))) {
            throw JSONRPCError(RPC_ERR_TYPE, strprintf("Expected type %s for %s, got %s",
                                                       uvTypeName(t.second.type), t.first, uvTypeName(v.type())));
        }
    }
    // The loop above visits expected keys only, so a misspelt optional key would go unnoticed
    // without this second pass over the object's own keys.
    if (fStrict) {
        for (const std::string& k : o.getKeys()) {
            if (typesExpected.count(k) == 0) {
                throw JSONRPCError(RPC_ERR_TYPE, strprintf("Unexpected key %s", k));
            }
        }
    }
}

namespace {

// The hex text of a parameter: its string, or empty for any other type.
// Throws the hexadecimal error when it is not hex.
std::string HexTextOf(const UniValue& v, const std::string& strName)
{
    const std::string text = v.isStr() ? v.get_str() : std::string();
    if (!IsHex(text)) {
        throw JSONRPCError(RPC_ERR_INVALID_PARAMETER, strName + " must be hexadecimal string (not '" + text + "')");
    }
    return text;
}

} // namespace

uint256 ParseHashV(const UniValue& v, const std::string& strName)
{
    const std::string text = HexTextOf(v, strName);
    // Hex text of the wrong size gets this far: 62 digits pass the hex test and fail here.
    if (text.size() != 64) {
        throw JSONRPCError(RPC_ERR_INVALID_PARAMETER, strprintf("%s must be of length %d (not %d)", strName, 64, text.size()));
    }
    uint256 result;
    result.SetHex(text);
    return result;
}

uint256 ParseHashO(const UniValue& o, const std::string& strKey)
{
    return ParseHashV(find_value(o, strKey), strKey);
}

std::vector<unsigned char> ParseHexV(const UniValue& v, const std::string& strName)
{
    return ParseHex(HexTextOf(v, strName));
}

std::vector<unsigned char> ParseHexO(const UniValue& o, const std::string& strKey)
{
    return ParseHexV(find_value(o, strKey), strKey);
}

// args is inserted as it stands, so the caller writes shell syntax here, with spaces between
// arguments, and JSON with commas for HelpExampleRpc.
std::string HelpExampleCli(const std::string& methodname, const std::string& args)
{
    return "> vestralon-cli " + methodname + " " + args + "\n";
}

std::string HelpExampleRpc(const std::string& methodname, const std::string& args)
{
    // The documented default port of the main network, whatever the
    // server really listens on.
    return "> curl --user myusername --data-binary '{\"jsonrpc\": \"1.0\", \"id\":\"curltest\", "
           "\"method\": \"" +
           methodname + "\", \"params\": [" + args + "] }' -H 'content-type: text/plain;' http://127.0.0.1:45157/\n";
}
