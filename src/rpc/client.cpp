// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <rpc/client.h>

#include <set>
#include <stdexcept>
#include <utility>

namespace {

// Turns the text arguments of a typed call into JSON parameters. Each row names a parameter by
// method, position and name, and a lookup object loads the rows into two sets at start-up. The
// positional and the named conversion walk their arguments in order and ask that lookup about each
// one: a hit goes through the JSON parser, a miss is stored as a string unchanged. Both build
// their result locally, so a parse error that throws leaves the caller with no partial result.
class CRPCConvertParam
{
public:
    std::string methodName; // the RPC method
    int paramIdx;           // zero-based position of the parameter
    std::string paramName;  // the parameter's name
};

// Every parameter of the system's commands that a typed call gives as JSON
// rather than as a string.
const CRPCConvertParam vRPCConvertParams[] = {
    {"setmocktime", 0, "timestamp"},
    {"generate", 0, "nblocks"},
    {"generate", 1, "maxtries"},
    {"generatetoaddress", 0, "nblocks"},
    {"generatetoaddress", 2, "maxtries"},
    {"getnetworkhashps", 0, "nblocks"},
    {"getnetworkhashps", 1, "height"},
    {"sendtoaddress", 1, "amount"},
    {"sendtoaddress", 4, "subtractfeefromamount"},
    {"settxfee", 0, "amount"},
    {"getreceivedbyaddress", 1, "minconf"},
    {"getreceivedbyaccount", 1, "minconf"},
    {"listreceivedbyaddress", 0, "minconf"},
    {"listreceivedbyaddress", 1, "include_empty"},
    {"listreceivedbyaddress", 2, "include_watchonly"},
    {"listreceivedbyaccount", 0, "minconf"},
    {"listreceivedbyaccount", 1, "include_empty"},
    {"listreceivedbyaccount", 2, "include_watchonly"},
    {"getbalance", 1, "minconf"},
    {"getbalance", 2, "include_watchonly"},
    {"getblockhash", 0, "height"},
    {"waitforblockheight", 0, "height"},
    {"waitforblockheight", 1, "timeout"},
    {"waitforblock", 1, "timeout"},
    {"waitfornewblock", 0, "timeout"},
    {"move", 2, "amount"},
    {"move", 3, "minconf"},
    {"sendfrom", 2, "amount"},
    {"sendfrom", 3, "minconf"},
    {"listtransactions", 1, "count"},
    {"listtransactions", 2, "skip"},
    {"listtransactions", 3, "include_watchonly"},
    {"listaccounts", 0, "minconf"},
    {"listaccounts", 1, "include_watchonly"},
    {"walletpassphrase", 1, "timeout"},
    {"getblocktemplate", 0, "template_request"},
    {"listsinceblock", 1, "target_confirmations"},
    {"listsinceblock", 2, "include_watchonly"},
    {"sendmany", 1, "amounts"},
    {"sendmany", 2, "minconf"},
    {"sendmany", 4, "subtractfeefrom"},
    {"addmultisigaddress", 0, "nrequired"},
    {"addmultisigaddress", 1, "keys"},
    {"createmultisig", 0, "nrequired"},
    {"createmultisig", 1, "keys"},
    {"listunspent", 0, "minconf"},
    {"listunspent", 1, "maxconf"},
    {"listunspent", 2, "addresses"},
    {"getblock", 1, "verbose"},
    {"getblockheader", 1, "verbose"},
    {"gettransaction", 1, "include_watchonly"},
    {"getrawtransaction", 1, "verbose"},
    {"createrawtransaction", 0, "inputs"},
    {"createrawtransaction", 1, "outputs"},
    {"createrawtransaction", 2, "locktime"},
    {"signrawtransaction", 1, "prevtxs"},
    {"signrawtransaction", 2, "privkeys"},
    {"sendrawtransaction", 1, "allowhighfees"},
    {"fundrawtransaction", 1, "options"},
    {"gettxout", 1, "n"},
    {"gettxout", 2, "include_mempool"},
    {"gettxoutproof", 0, "txids"},
    {"lockunspent", 0, "unlock"},
    {"lockunspent", 1, "transactions"},
    {"importprivkey", 2, "rescan"},
    {"importaddress", 2, "rescan"},
    {"importaddress", 3, "p2sh"},
    {"importpubkey", 2, "rescan"},
    {"importmulti", 0, "requests"},
    {"importmulti", 1, "options"},
    {"verifychain", 0, "checklevel"},
    {"verifychain", 1, "nblocks"},
    {"pruneblockchain", 0, "height"},
    {"keypoolrefill", 0, "newsize"},
    {"getrawmempool", 0, "verbose"},
    {"estimatefee", 0, "nblocks"},
    {"estimatepriority", 0, "nblocks"},
    {"estimatesmartfee", 0, "nblocks"},
    {"estimatesmartpriority", 0, "nblocks"},
    {"prioritisetransaction", 1, "priority_delta"},
    {"prioritisetransaction", 2, "fee_delta"},
    {"setban", 2, "bantime"},
    {"setban", 3, "absolute"},
    {"setnetworkactive", 0, "state"},
    {"getmempoolancestors", 1, "verbose"},
    {"getmempooldescendants", 1, "verbose"},
    {"bumpfee", 1, "options"},
    // Echo with conversion, for testing.
    {"echojson", 0, "arg0"},
    {"echojson", 1, "arg1"},
    {"echojson", 2, "arg2"},
    {"echojson", 3, "arg3"},
    {"echojson", 4, "arg4"},
    {"echojson", 5, "arg5"},
    {"echojson", 6, "arg6"},
    {"echojson", 7, "arg7"},
    {"echojson", 8, "arg8"},
    {"echojson", 9, "arg9"},
};

class CRPCConvertTable
{
private:
    // Keyed by method and zero-based position, for positional calls.
    std::set<std::pair<std::string, int>> members;
    // Keyed by method and parameter name, for named calls.
    std::set<std::pair<std::string, std::string>> membersByName;

public:
    CRPCConvertTable()
    {
        // One row feeds both sets, so a parameter is converted alike whether it is given by
        // position or by name. A wrong index or name in a row breaks only the matching style of
        // call.
        for (const CRPCConvertParam& p : vRPCConvertParams) {
            members.emplace(p.methodName, p.paramIdx);
            membersByName.emplace(p.methodName, p.paramName);
        }
    }

    // A miss means either an unlisted parameter or an unknown method; the two are not told apart.
    // For "sendtoaddress", index 1 is listed and gives true, while index 0 gives false and stays a
    // string.
    bool convert(const std::string& method, int idx) const
    {
        return members.count(std::make_pair(method, idx)) > 0;
    }
    // The match is exact and case-sensitive, so "Amount" does not find "amount".
    bool convert(const std::string& method, const std::string& name) const
    {
        return membersByName.count(std::make_pair(method, name)) > 0;
    }
};

// Must stay below vRPCConvertParams: the constructor reads that array, and objects in one source
// file are initialised in the order they are defined.
const CRPCConvertTable rpcCvtTable;

} // namespace

UniValue ParseNonRFCJSONValue(const std::string& strVal)
{
    // Wrapping the text in an array lets the strict reader take a scalar,
    // and refuses two values ("1,2") by the element count.
    UniValue jVal;
    // "5" is read as "[5]", which has one element. Blank text becomes an empty array and fails the
    // size test, so a listed parameter can't be left blank.
    if (!jVal.read(std::string("[") + strVal + std::string("]")) || !jVal.isArray() || jVal.size() != 1) {
        throw std::runtime_error(std::string("Error parsing JSON:") + strVal);
    }
    return jVal[0];
}

// For "sendtoaddress" with the arguments "abc" and "5", index 0 is unlisted and stays the string
// "abc", while index 1 is listed and becomes the number 5.
UniValue RPCConvertValues(const std::string& strMethod, const std::vector<std::string>& strParams)
{
    UniValue params(UniValue::VARR);
    for (size_t idx = 0; idx < strParams.size(); ++idx) {
        const std::string& strVal = strParams[idx];
        // The set's key holds an int, hence the cast from size_t.
        if (!rpcCvtTable.convert(strMethod, static_cast<int>(idx))) {
            params.push_back(strVal);
        } else {
            params.push_back(ParseNonRFCJSONValue(strVal));
        }
    }
    return params;
}

// For "createmultisig", "nrequired=2" gives the member nrequired with the number 2. An unknown or
// misspelt name is not refused here; it passes through as a string member.
UniValue RPCConvertNamedValues(const std::string& strMethod, const std::vector<std::string>& strParams)
{
    UniValue params(UniValue::VOBJ);
    for (const std::string& s : strParams) {
        const size_t pos = s.find('=');
        // This test has to come before the split: npos + 1 wraps to 0, so the whole argument would
        // be taken as both name and value.
        if (pos == std::string::npos) {
            throw std::runtime_error("No '=' in named argument '" + s +
                                     "', this needs to be present for every argument (even if it is empty)");
        }
        const std::string name = s.substr(0, pos);
        // With "=" as the last character, pos + 1 equals the length, which substr accepts and
        // answers with an empty value. That is kept as an empty string for an unlisted name but
        // throws in the parser for a listed one.
        const std::string value = s.substr(pos + 1);
        // __pushKV appends even when the name is already present, keeping
        // every occurrence in order; the table takes the last.
        if (!rpcCvtTable.convert(strMethod, name)) {
            params.__pushKV(name, value);
        } else {
            params.__pushKV(name, ParseNonRFCJSONValue(value));
        }
    }
    return params;
}
