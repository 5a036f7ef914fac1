// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <rpc/parameters.h>

#include <rpc/jsonrpc.h>
#include <test/helpers/json.h>
#include <test/helpers/python.h>
#include <util/strencodings.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

// The amount in dorniels, or "invalid" / "range" / "type" for the three
// failures (checking that each comes with code -3 and its own text).
std::string Amount(const UniValue& v)
{
    // A value is accepted or refused by whether AmountFromValue throws, and the thrown UniValue is
    // the whole error object. Folding both outcomes into one string lets a test compare an amount
    // or a failure kind with a single EXPECT_EQ.
    try {
        return std::to_string(AmountFromValue(v));
    } catch (const UniValue& e) {
        // EXPECT rather than ASSERT, because a fatal assertion needs a void function. A wrong code
        // is recorded as a failure and the message is still sorted below.
        EXPECT_EQ(find_value(e, "code").get_int(), RPC_ERR_TYPE);
        const std::string msg = find_value(e, "message").get_str();
        if (msg == "Invalid amount") return "invalid";
        if (msg == "Amount out of range") return "range";
        if (msg == "Amount is not a number or string") return "type";
        return "unexpected: " + msg;
    }
}

// The error object of f written compactly, or "" when f does not throw.
template <typename F>
std::string ErrorOf(F f)
{
    // Only a UniValue counts as a refusal here. Another exception type passes through and fails
    // the test instead of being mistaken for an expected error.
    try {
        f();
    } catch (const UniValue& e) {
        return e.write();
    }
    return "";
}

} // namespace

TEST(RPCParams, AmountFromValueAgainstPythonDecimal)
{
    const std::vector<std::string> lines = SplitLines(RunPython("rpc_amount.py", "", {"parse", "20260611", "1500"}));
    // Guards against a script that prints little or nothing, with which the loop would compare
    // almost nothing and still pass.
    ASSERT_GT(lines.size(), 1000u);
    for (const std::string& line : lines) {
        const size_t tab = line.find('\t');
        // Fatal because the split relies on the tab: with npos, tab + 1 wraps to 0 and the whole
        // line would be taken as the wanted answer.
        ASSERT_NE(tab, std::string::npos) << line;
        std::string text = line.substr(0, tab);
        const std::string want = line.substr(tab + 1);
        // The prefix marks text that is tried only as a string and never placed in a JSON array. A
        // line of "s:", some text, a tab and "invalid" checks that text once; an unprefixed line
        // is checked both as a number and as a string.
        if (text.compare(0, 2, "s:") == 0) {
            EXPECT_EQ(Amount(UniValue(text.substr(2))), want) << "string " << text;
            continue;
        }
        // As a JSON number read from the wire, keeping its text, and as a string.
        const UniValue arr = ParseJson("[" + text + "]");
        ASSERT_TRUE(arr[0].isNum()) << text;
        // The number must keep its digits as written, since the amount is read from that text; a
        // trip through a double could change the last decimals before AmountFromValue sees them.
        EXPECT_EQ(arr[0].getValStr(), text);
        EXPECT_EQ(Amount(arr[0]), want) << "number " << text;
        EXPECT_EQ(Amount(UniValue(text)), want) << "string " << text;
    }
}

TEST(RPCParams, AmountTypesAndBinaryFloatingPoint)
{
    EXPECT_EQ(Amount(UniValue(true)), "type");
    EXPECT_EQ(Amount(NullUniValue), "type");
    EXPECT_EQ(Amount(ParseJson("[1]")), "type");
    EXPECT_EQ(Amount(ParseJson("{}")), "type");
    // A number built in the program from a double goes through its text.
    EXPECT_EQ(Amount(UniValue(0.1)), "10000000");
    // The upper end in whole coins: 25000000 * 100000000 = 2500000000000000. An integer without a
    // decimal point is still scaled by 10^8.
    EXPECT_EQ(Amount(UniValue(int64_t{25000000})), "2500000000000000");
}

TEST(RPCParams, ValueFromAmountAgainstPythonDecimal)
{
    // Edges of sign, of the whole part and of the money range, then of the type itself. The
    // int64_t minimum has no positive counterpart, so formatting it cannot rely on negating the
    // signed value; minimum + 1 is the first that can be negated.
    std::vector<int64_t> values = {0, 1, -1, 99999999, 100000000, -150000000, 150000000, MAX_MONEY, -MAX_MONEY,
                                   MAX_MONEY + 1, std::numeric_limits<int64_t>::max(),
                                   std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::min() + 1};
    // A fixed nonzero start gives the same values on each run, so a failure can be repeated. Zero
    // would stay zero through these shifts.
    uint64_t x = 0x9e3779b97f4a7c15ULL;
    for (int i = 0; i < 300; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        // Odd i starts from all 64 bits, mostly far outside the money range. Even i is reduced to
        // 0 .. 2 * MAX_MONEY - 1, and when i is also a multiple of 3 it is shifted down to
        // -MAX_MONEY .. MAX_MONEY - 1, which brings in negative amounts of ordinary size.
        values.push_back(static_cast<int64_t>(i % 2 ? x : x % (2 * MAX_MONEY)) - (i % 3 ? 0 : MAX_MONEY));
    }
    std::string request;
    for (int64_t v : values) request += std::to_string(v) + "\n";
    const std::vector<std::string> lines = SplitLines(RunPython("rpc_amount.py", request, {"format"}));
    // One request line went out per value, so answer i belongs to values[i]. The sizes must agree
    // before lines[i] is indexed.
    ASSERT_EQ(lines.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        const UniValue v = ValueFromAmount(values[i]);
        EXPECT_TRUE(v.isNum());
        EXPECT_EQ(v.getValStr(), lines[i]) << values[i];
        // Written into JSON as the bare number, and read back unchanged.
        EXPECT_EQ(v.write(), lines[i]);
        // Formatting works for the full int64_t range, but parsing refuses amounts out of range by
        // throwing, and a throw here would end the test before the remaining values.
        if (AmountInRange(values[i])) {
            EXPECT_EQ(AmountFromValue(v), values[i]);
        }
    }
    // Fixed answers that do not depend on the script: eight decimals are kept even when they are
    // zeros, and the minus sign survives a whole part of 0.
    EXPECT_EQ(ValueFromAmount(150000000).getValStr(), "1.50000000");
    EXPECT_EQ(ValueFromAmount(-1).getValStr(), "-0.00000001");
}

TEST(RPCParams, TypeChecks)
{
    using V = UniValue::VType;
    // Fewer parameters than types is accepted: the missing second one is not reported, so a
    // command has to check its required count itself.
    EXPECT_EQ(ErrorOf([] { RPCTypeCheck(ParseJson(R"(["a"])"), {V::VSTR, V::VNUM}); }), "");
    EXPECT_EQ(ErrorOf([] { RPCTypeCheck(ParseJson(R"(["a","b"])"), {V::VSTR, V::VNUM}); }),
              R"({"code":-3,"message":"Expected type number, got string"})");
    // The last argument lets null stand for any expected type. The next check makes the same call
    // without it and gets an error.
    EXPECT_EQ(ErrorOf([] { RPCTypeCheck(ParseJson(R"(["a",null])"), {V::VSTR, V::VNUM}, true); }), "");
    EXPECT_EQ(ErrorOf([] { RPCTypeCheck(ParseJson(R"(["a",null])"), {V::VSTR, V::VNUM}); }),
              R"({"code":-3,"message":"Expected type number, got null"})");
    // Extra parameters are not checked.
    EXPECT_EQ(ErrorOf([] { RPCTypeCheck(ParseJson(R"([1,true,{}])"), {V::VNUM}); }), "");
    EXPECT_EQ(ErrorOf([] { RPCTypeCheckArgument(ParseJson("[[]]")[0], V::VOBJ); }),
              R"({"code":-3,"message":"Expected type object, got array"})");
    EXPECT_EQ(ErrorOf([] { RPCTypeCheckArgument(UniValue(false), V::VBOOL); }), "");

    struct Case {
        const char* object;
        bool allowNull, strict;
        const char* error;
    };
    // A default UniValueType accepts a value of any type, but the member must still be there: the
    // table takes "any":[] and refuses both "any":null and an absent "any" unless nulls are
    // allowed.
    const std::map<std::string, UniValueType> expect = {
        {"txid", UniValueType(V::VSTR)}, {"vout", UniValueType(V::VNUM)}, {"any", UniValueType()}};
    // allowNull covers absent members as well as null ones. With strict set, a key that is not
    // expected is an error, and the one reported is the first in the object's own order: "zz"
    // stands before "aa" and is named, though it sorts later.
    const Case cases[] = {
        {R"({"txid":"ab","vout":1,"any":[]})", false, true, ""},
        {R"({"txid":"ab","vout":1,"any":null})", false, false, R"({"code":-3,"message":"Missing any"})"},
        {R"({"txid":"ab","vout":1})", false, false, R"({"code":-3,"message":"Missing any"})"},
        {R"({"txid":"ab","vout":1})", true, true, ""},
        {R"({"txid":"ab","vout":"1","any":1})", false, false,
         R"({"code":-3,"message":"Expected type number for vout, got string"})"},
        {R"({"txid":null,"vout":1,"any":1})", true, false, ""},
        {R"({"txid":"ab","vout":1,"any":1,"zz":2,"aa":3})", false, true,
         R"({"code":-3,"message":"Unexpected key zz"})"},
        {R"({"txid":"ab","vout":1,"any":1,"zz":2})", false, false, ""},
        // Of repeated members the first counts.
        {R"({"txid":"ab","vout":1,"vout":"x","any":1})", false, false, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorOf([&] { RPCTypeCheckObj(ParseJson(c.object), expect, c.allowNull, c.strict); }), c.error)
            << c.object;
    }
}

namespace {
// Builds the expected error in the same compact form that ErrorOf returns, so the code, the
// message and the member order are compared at once.
std::string HexError(const std::string& name, const std::string& text)
{
    return JSONRPCError(RPC_ERR_INVALID_PARAMETER, name + " must be hexadecimal string (not '" + text + "')").write();
}
std::string LengthError(size_t n)
{
    return JSONRPCError(RPC_ERR_INVALID_PARAMETER, "txid must be of length 64 (not " + std::to_string(n) + ")").write();
}
} // namespace

TEST(RPCParams, HashAndHexParsing)
{
    const std::string upper = "00000000000000000000000000000000000000000000000000000000000000AB";
    EXPECT_EQ(ParseHashV(UniValue(upper), "txid").GetHex(), "00000000000000000000000000000000000000000000000000000000000000ab");
    EXPECT_EQ(ParseHashV(UniValue(upper), "txid").begin()[0], 0xab); // stored little-endian

    struct Case {
        UniValue value;
        std::string error;
    };
    // The hexadecimal check comes before the length check. 62 and 66 digits are valid hex of the
    // wrong length, while 63 digits is an odd count and therefore not hex at all. A value that is
    // not a string is treated as empty text, so the number 5 is quoted as ''.
    const Case cases[] = {
        {UniValue(std::string(62, 'a')), LengthError(62)},
        {UniValue(std::string(66, 'a')), LengthError(66)},
        {UniValue(std::string(63, 'a')), HexError("txid", std::string(63, 'a'))},
        {UniValue(std::string(63, 'a') + "g"), HexError("txid", std::string(63, 'a') + "g")},
        {UniValue(int64_t{5}), HexError("txid", "")},
        {UniValue(""), HexError("txid", "")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorOf([&] { ParseHashV(c.value, "txid"); }), c.error) << c.value.write();
    }
    // The object form looks the member up by key and uses that key as the name in the message.
    EXPECT_EQ(ErrorOf([] { ParseHashO(ParseJson(R"({"blockhash":1})"), "blockhash"); }), HexError("blockhash", ""));
    EXPECT_EQ(ParseHashO(ParseJson("{\"h\":\"" + upper + "\"}"), "h").GetHex().substr(62), "ab");

    // Bytes come out in the order written, unlike a hash, whose text is the reverse of its
    // storage.
    EXPECT_EQ(ParseHexV(UniValue("00ff"), "data"), (std::vector<unsigned char>{0x00, 0xff}));
    EXPECT_EQ(ParseHexV(UniValue("DEADbeef"), "data"), ParseHex("deadbeef"));
    // Empty text is refused rather than parsed as zero bytes; the missing member below ends in the
    // same error.
    EXPECT_EQ(ErrorOf([] { ParseHexV(UniValue(""), "data"); }), HexError("data", ""));
    EXPECT_EQ(ErrorOf([] { ParseHexV(UniValue("0 ff"), "data"); }), HexError("data", "0 ff"));
    EXPECT_EQ(ErrorOf([] { ParseHexO(ParseJson("{}"), "hexstring"); }), HexError("hexstring", ""));
    EXPECT_EQ(ParseHexO(ParseJson(R"({"hexstring":"0a0b"})"), "hexstring"), (std::vector<unsigned char>{0x0a, 0x0b}));
}

TEST(RPCParams, HelpExamples)
{
    EXPECT_EQ(HelpExampleCli("getblockhash", "1000"), "> vestralon-cli getblockhash 1000\n");
    EXPECT_EQ(HelpExampleRpc("getblockhash", "1000"),
              "> curl --user myusername --data-binary '{\"jsonrpc\": \"1.0\", \"id\":\"curltest\", \"method\": "
              "\"getblockhash\", \"params\": [1000] }' -H 'content-type: text/plain;' http://127.0.0.1:45157/\n");
    // The arguments are pasted verbatim between the brackets, so the caller supplies the JSON
    // quotes and commas: "addr", 0.1 becomes [“addr”, 0.1] with the quotes as given.
    EXPECT_EQ(HelpExampleRpc("sendtoaddress", "\"addr\", 0.1"),
              "> curl --user myusername --data-binary '{\"jsonrpc\": \"1.0\", \"id\":\"curltest\", \"method\": "
              "\"sendtoaddress\", \"params\": [\"addr\", 0.1] }' -H 'content-type: text/plain;' http://127.0.0.1:45157/\n");
}
