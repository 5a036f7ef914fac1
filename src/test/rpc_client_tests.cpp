// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <rpc/client.h>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The conversion rows as the command reference lists them: a method, then
// its converted parameters as position:name.
const char* const CONVERTED =
    "setmocktime 0:timestamp\n"
    "generate 0:nblocks 1:maxtries\n"
    "generatetoaddress 0:nblocks 2:maxtries\n"
    "getnetworkhashps 0:nblocks 1:height\n"
    "sendtoaddress 1:amount 4:subtractfeefromamount\n"
    "settxfee 0:amount\n"
    "getreceivedbyaddress 1:minconf\n"
    "getreceivedbyaccount 1:minconf\n"
    "listreceivedbyaddress 0:minconf 1:include_empty 2:include_watchonly\n"
    "listreceivedbyaccount 0:minconf 1:include_empty 2:include_watchonly\n"
    "getbalance 1:minconf 2:include_watchonly\n"
    "getblockhash 0:height\n"
    "waitforblockheight 0:height 1:timeout\n"
    "waitforblock 1:timeout\n"
    "waitfornewblock 0:timeout\n"
    "move 2:amount 3:minconf\n"
    "sendfrom 2:amount 3:minconf\n"
    "listtransactions 1:count 2:skip 3:include_watchonly\n"
    "listaccounts 0:minconf 1:include_watchonly\n"
    "walletpassphrase 1:timeout\n"
    "getblocktemplate 0:template_request\n"
    "listsinceblock 1:target_confirmations 2:include_watchonly\n"
    "sendmany 1:amounts 2:minconf 4:subtractfeefrom\n"
    "addmultisigaddress 0:nrequired 1:keys\n"
    "createmultisig 0:nrequired 1:keys\n"
    "listunspent 0:minconf 1:maxconf 2:addresses\n"
    "getblock 1:verbose\n"
    "getblockheader 1:verbose\n"
    "gettransaction 1:include_watchonly\n"
    "getrawtransaction 1:verbose\n"
    "createrawtransaction 0:inputs 1:outputs 2:locktime\n"
    "signrawtransaction 1:prevtxs 2:privkeys\n"
    "sendrawtransaction 1:allowhighfees\n"
    "fundrawtransaction 1:options\n"
    "gettxout 1:n 2:include_mempool\n"
    "gettxoutproof 0:txids\n"
    "lockunspent 0:unlock 1:transactions\n"
    "importprivkey 2:rescan\n"
    "importaddress 2:rescan 3:p2sh\n"
    "importpubkey 2:rescan\n"
    "importmulti 0:requests 1:options\n"
    "verifychain 0:checklevel 1:nblocks\n"
    "pruneblockchain 0:height\n"
    "keypoolrefill 0:newsize\n"
    "getrawmempool 0:verbose\n"
    "estimatefee 0:nblocks\n"
    "estimatepriority 0:nblocks\n"
    "estimatesmartfee 0:nblocks\n"
    "estimatesmartpriority 0:nblocks\n"
    "prioritisetransaction 1:priority_delta 2:fee_delta\n"
    "setban 2:bantime 3:absolute\n"
    "setnetworkactive 0:state\n"
    "getmempoolancestors 1:verbose\n"
    "getmempooldescendants 1:verbose\n"
    "bumpfee 1:options\n"
    "echojson 0:arg0 1:arg1 2:arg2 3:arg3 4:arg4 5:arg5 6:arg6 7:arg7 8:arg8 9:arg9\n";

// method -> position -> name
std::map<std::string, std::map<int, std::string>> ReferenceTable()
{
    // Each line is split at white space, then each item at its colon: "sendtoaddress 1:amount
    // 4:subtractfeefromamount" becomes table["sendtoaddress"] = {1: "amount", 4:
    // "subtractfeefromamount"}.
    std::map<std::string, std::map<int, std::string>> table;
    std::istringstream lines(CONVERTED);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string method, item;
        words >> method;
        while (words >> item) {
            const size_t colon = item.find(':');
            table[method][std::stoi(item.substr(0, colon))] = item.substr(colon + 1);
        }
    }
    return table;
}

// Returns the message of a std::runtime_error, or an empty string when f throws nothing, so
// comparing with a non-empty message also proves that something was thrown. Exceptions of other
// types pass through and fail the test.
std::string ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

} // namespace

TEST(RPCClient, ParseNonRFCJSONValueAcceptsOneValue)
{
    struct Case {
        const char* text;
        const char* parsed; // compact form, or nullptr when refused
    };
    // The refused texts include some that would pass if a value were merely put between brackets
    // and parsed: "1,2" would turn into the valid array [1,2]. Exactly one value must be present,
    // with nothing left over.
    const Case cases[] = {
        {"5", "5"}, {"1.5", "1.5"}, {"-0.1e-3", "-0.1e-3"}, {"true", "true"}, {"false", "false"},
        {"null", "null"}, {"\"abc\"", "\"abc\""}, {"[1,2]", "[1,2]"}, {"{\"a\":1}", "{\"a\":1}"},
        {" 7 ", "7"}, {"[]", "[]"},
        {"abc", nullptr}, {"", nullptr}, {"1,2", nullptr}, {"[1", nullptr}, {"'a'", nullptr},
        {"01", nullptr}, {"True", nullptr}, {"]", nullptr}, {"1]", nullptr}, {"[1],[2", nullptr},
    };
    for (const Case& c : cases) {
        if (c.parsed) {
            // write() prints the compact form, so outer spaces vanish (" 7 " gives 7), while a
            // number keeps its spelling, as "-0.1e-3" shows.
            EXPECT_EQ(ParseNonRFCJSONValue(c.text).write(), c.parsed) << c.text;
        } else {
            // The message ends with the text exactly as passed in, so for the empty text it is the
            // bare prefix.
            EXPECT_EQ(ErrorOf([&] { ParseNonRFCJSONValue(c.text); }), std::string("Error parsing JSON:") + c.text);
        }
    }
}

// Uses "5" for every argument because it is valid both as JSON and as plain text: the type of the
// result, number or string, then tells whether the parameter was converted. A row missing from the
// client's table fails here, and so does an extra position on a method in the set.
TEST(RPCClient, ConversionTableRowForRow)
{
    const auto table = ReferenceTable();
    // Every listed method, every position up to 11: parsed exactly where
    // the reference lists it, by position and by name.
    std::set<std::string> methods;
    for (const auto& row : table) methods.insert(row.first);
    // These two have no row in the reference, so find() returns end() and all of their arguments
    // must stay strings. echo is the counterpart of echojson, which converts its first ten.
    methods.insert("echo");
    methods.insert("getinfo");
    for (const std::string& method : methods) {
        const auto it = table.find(method);
        // Twelve arguments reach positions 0 to 11. The highest listed position is 9, in echojson,
        // so the last two check that conversion stops there.
        std::vector<std::string> args(12, "5");
        const UniValue positional = RPCConvertValues(method, args);
        ASSERT_EQ(positional.size(), args.size());
        std::vector<std::string> named;
        std::set<std::string> names;
        for (int i = 0; i < 12; ++i) {
            // The end() test must come first, since it->second may not be read for a method
            // without a row.
            const bool listed = it != table.end() && it->second.count(i);
            EXPECT_EQ(positional[i].isNum(), listed) << method << " " << i;
            EXPECT_EQ(positional[i].isStr(), !listed) << method << " " << i;
            if (listed) names.insert(it->second.at(i));
        }
        for (const std::string& name : names) named.push_back(name + "=5");
        // Added last so that its index is known: the loop below stops one short of it and the
        // final check expects a string there. For getblock the list is "verbose=5", "notaparam=5",
        // giving a number and then a string.
        named.push_back("notaparam=5");
        const UniValue obj = RPCConvertNamedValues(method, named);
        // Stops the test on a wrong count, because the checks that follow index obj by the
        // positions in named.
        ASSERT_EQ(obj.size(), named.size());
        for (size_t i = 0; i + 1 < named.size(); ++i) {
            EXPECT_TRUE(obj[i].isNum()) << method << " " << obj.getKeys()[i];
        }
        EXPECT_TRUE(obj[named.size() - 1].isStr()) << method;
    }
}

TEST(RPCClient, PositionalConversion)
{
    const std::string hash = "000000000019d6689c085ae165831e934ff763ae46a2a6c172b3f1b60a8ce26f";
    EXPECT_EQ(RPCConvertValues("getblockhash", {"1000"}).write(), "[1000]");
    // Position 0 has no conversion row, so the hash stays a quoted string, while "false" at
    // position 1 becomes a boolean.
    EXPECT_EQ(RPCConvertValues("getblock", {hash, "false"}).write(), "[\"" + hash + "\",false]");
    // Text that is not JSON at a converted position is an error; it does not fall back to a
    // string.
    EXPECT_EQ(ErrorOf([&] { RPCConvertValues("getblock", {hash, "abc"}); }), "Error parsing JSON:abc");
    // Only positions 1 and 4 are converted, so the two comments between them stay strings. The
    // amount keeps its spelling, 0.1.
    EXPECT_EQ(RPCConvertValues("sendtoaddress", {"addr", "0.1", "c1", "c2", "true"}).write(),
              R"(["addr",0.1,"c1","c2",true])");
    // An unknown method is no error here: with no conversion rows its arguments all pass through
    // as strings, even those that would parse as JSON.
    EXPECT_EQ(RPCConvertValues("nosuchmethod", {"5", "true", "[1]"}).write(), R"(["5","true","[1]"])");
    EXPECT_EQ(RPCConvertValues("echo", {"5", "true"}).write(), R"(["5","true"])");
    std::vector<std::string> eleven;
    for (int i = 0; i < 11; ++i) eleven.push_back(std::to_string(i));
    // Positions 0 to 9 become numbers; the eleventh argument, at position 10, has no row and stays
    // the string "10".
    EXPECT_EQ(RPCConvertValues("echojson", eleven).write(), R"([0,1,2,3,4,5,6,7,8,9,"10"])");
    // An empty argument holds no JSON value, so it fails at a converted position, whereas an empty
    // argument list simply gives an empty array.
    EXPECT_EQ(ErrorOf([] { RPCConvertValues("getblockhash", {""}); }), "Error parsing JSON:");
    EXPECT_EQ(RPCConvertValues("getblockhash", {}).write(), "[]");
    // A string at a converted position must be quoted JSON.
    EXPECT_EQ(RPCConvertValues("createrawtransaction", {"[]", "{\"addr\":1}", "0"}).write(),
              R"([[],{"addr":1},0])");
}

TEST(RPCClient, NamedConversion)
{
    // The object keeps the order in which the arguments were given, not the order of the method's
    // parameters.
    EXPECT_EQ(RPCConvertNamedValues("getblock", {"verbose=false", "blockhash=00ab"}).write(),
              R"({"verbose":false,"blockhash":"00ab"})");
    // The check for "=" comes before any conversion, and the message quotes the whole argument.
    EXPECT_EQ(ErrorOf([] { RPCConvertNamedValues("getblock", {"verbose"}); }),
              "No '=' in named argument 'verbose', this needs to be present for every argument (even if it is empty)");
    // An empty value is allowed after "="; for a name that is not converted it becomes an empty
    // string.
    EXPECT_EQ(RPCConvertNamedValues("getblock", {"x="}).write(), R"({"x":""})");
    // Further "=" belong to the value; a repeated name stays twice.
    EXPECT_EQ(RPCConvertNamedValues("echo", {"a=b=c", "a=d"}).write(), R"({"a":"b=c","a":"d"})");
    // The message carries just the value that failed to parse, without the parameter's name.
    EXPECT_EQ(ErrorOf([] { RPCConvertNamedValues("getblockhash", {"height=x"}); }), "Error parsing JSON:x");
    // An empty name is accepted as a key. It matches no converted parameter, so 5 stays a string
    // although height, this method's one converted parameter, would become a number.
    EXPECT_EQ(RPCConvertNamedValues("getblockhash", {"=5"}).write(), R"({"":"5"})");
}
