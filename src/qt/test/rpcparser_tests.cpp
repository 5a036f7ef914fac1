// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The console's command-line parser against a small fake command table:
// commands that return a string, an object, an array or null, or throw.
// Results and errors are checked as a table; a call log shows what ran and
// in which order. The history filter is checked byte for byte, the marker
// being "(" U+2026 ")" as UTF-8.

#include <qt/rpcparser.h>
#include <qt/test/util/guitest.h>

#include <rpc/jsonrpc.h>
#include <rpc/server.h>

#include <univalue.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

// Runs command lines through RPCParseCommandLine and checks the result text, the errors thrown and
// the filtered history copy. The fakes append their name and arguments to g_calls before they
// return or throw, so the log shows the order of nested calls and also the calls that failed. The
// third parser argument selects between executing (true) and only checking the line (false); the
// fourth, where given, receives the filtered copy. Qt Test calls init() before every test function
// and data row, which empties the log; a test that parses several lines clears it again where it
// matters.
std::vector<std::string> g_calls;

// Strings are added bare and other values as JSON, because get_str() throws on an argument that
// the conversion table has turned into an array or number.
std::string Joined(const JSONRPCRequest& req)
{
    std::string s;
    for (size_t i = 0; i < req.params.size(); ++i) {
        if (i) s += "|";
        s += req.params[i].isStr() ? req.params[i].get_str() : req.params[i].write();
    }
    return s;
}

// Returns null so that FakeNull can pass the result straight on.
UniValue Log(const JSONRPCRequest& req)
{
    g_calls.push_back(req.strMethod + "(" + Joined(req) + ")");
    return NullUniValue;
}

// Its arguments joined by "|", as a string.
UniValue FakeEcho(const JSONRPCRequest& req)
{
    Log(req);
    return Joined(req);
}

// The members keep their insertion order, and the "object result" row compares the indented text
// exactly, so adding or moving one changes that row.
UniValue FakeObject(const JSONRPCRequest& req)
{
    Log(req);
    UniValue o(UniValue::VOBJ);
    o.pushKV("name", "node one");
    o.pushKV("height", 7);
    UniValue inner(UniValue::VARR);
    inner.push_back(1);
    inner.push_back(2);
    o.pushKV("list", inner);
    return o;
}

// Element 0 is an object and element 1 a string, so [0][addr] can go two levels deep while [1]
// ends at plain text.
UniValue FakeArray(const JSONRPCRequest& req)
{
    Log(req);
    UniValue a(UniValue::VARR);
    UniValue peer(UniValue::VOBJ);
    peer.pushKV("addr", "127.0.0.1:18444");
    a.push_back(peer);
    a.push_back("second");
    return a;
}

UniValue FakeNull(const JSONRPCRequest& req) { return Log(req); }

// Logs first, so the call is recorded although it never returns.
UniValue FakeFail(const JSONRPCRequest& req)
{
    Log(req);
    throw JSONRPCError(-8, "fake failure");
}

// An empty string is not null: at the top level null prints as "null", while this prints nothing
// and, nested, adds no argument.
UniValue FakeEmpty(const JSONRPCRequest& req)
{
    Log(req);
    return std::string();
}

const CRPCCommand g_commands[] = {
    {"test", "echo", &FakeEcho, true, {}},
    {"test", "getobject", &FakeObject, true, {}},
    {"test", "getarray", &FakeArray, true, {}},
    {"test", "getnull", &FakeNull, true, {}},
    {"test", "fail", &FakeFail, true, {}},
    {"test", "getempty", &FakeEmpty, true, {}},
    // Names the client conversion table knows, to see their arguments parsed.
    {"test", "importmulti", &FakeEcho, true, {}},
    {"test", "walletpassphrase", &FakeEcho, true, {}},
};

// The closing parenthesis is not a hex digit, so it ends the last escape; a digit or a letter a to
// f there would be read as part of it.
const std::string ELLIPSIS = "(\xE2\x80\xA6)";

} // namespace

class RPCParserTests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // A reference, since the address of each table element is what gets registered.
        for (const CRPCCommand& c : g_commands) QVERIFY(tableRPC.appendCommand(c.name, &c));
        // Ends warm-up so that commands run; the condition skips the call if it is already over.
        if (RPCIsInWarmup(nullptr)) SetRPCWarmupFinished();
    }

    void init() { g_calls.clear(); }

    // Lines that parse and run; the reply text and the calls made.
    void executes_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("result");
        QTest::addColumn<QByteArray>("calls");

        // std::string parameters and QByteArray columns carry embedded NULs and invalid UTF-8
        // through unchanged.
        auto row = [](const char* name, const std::string& line, const std::string& result, const std::string& calls) {
            QTest::newRow(name) << QByteArray::fromStdString(line) << QByteArray::fromStdString(result)
                                << QByteArray::fromStdString(calls);
        };
        row("plain", "echo a b", "a|b", "echo(a|b)");
        row("own line end", "echo a\n", "a", "echo(a)");
        row("tabs and blank commas", "echo\ta ,b  , c", "a|b|c", "echo(a|b|c)");
        row("parenthesised form", "echo(a, b)", "a|b", "echo(a|b)");
        // A missing closing parenthesis is filled in by the end of the line, unlike an open quote
        // or bracket, which incomplete() expects to be reported as unfinished.
        row("name and open parenthesis", "echo(", "", "echo()");
        row("trailing blanks", "echo(z) \t ", "z", "echo(z)");
        // The inner call runs first and its result "y|z" is a single argument, so the outer call
        // gets two arguments, x and y|z.
        row("nested", "echo(x, echo(y z))", "x|y|z", "echo(y|z);echo(x|y|z)");
        row("nested blank form", "echo x echo(y)", "x|y", "echo(y);echo(x|y)");
        row("object result", "getobject", "{\n  \"name\": \"node one\",\n  \"height\": 7,\n  \"list\": [\n    1,\n    2\n  ]\n}", "getobject()");
        row("null result", "getnull", "null", "getnull()");
        // The queried array reaches echo as its indented text, line breaks included, not as
        // separate arguments.
        row("nested object is one indented argument", "echo(getobject()[list])", "[\n  1,\n  2\n]", "getobject();echo([\n  1,\n  2\n])");
        row("empty nested result adds nothing", "echo(a, getempty(), b)", "a|b", "getempty();echo(a|b)");
        row("index and member", "getarray()[0][addr]", "127.0.0.1:18444", "getarray()");
        row("member", "getobject()[name]", "node one", "getobject()");
        row("empty query keeps all", "getarray()[]", "[\n  {\n    \"addr\": \"127.0.0.1:18444\"\n  },\n  \"second\"\n]", "getarray()");
        // The array has two elements, so 2 is the first index past the end; that gives null, not
        // an error.
        row("index past end", "getarray()[2]", "null", "getarray()");
        // Too large for a 64-bit integer, yet still expected to count as past the end.
        row("huge index", "getarray()[99999999999999999999999999]", "null", "getarray()");
        row("missing member", "getobject()[nope]", "null", "getobject()");
        row("query on nested result", "echo(getarray()[1])", "second", "getarray();echo(second)");
        // Four adjoining pieces, ab, "c d", "e f" and g, form one argument because no unquoted
        // blank separates them.
        row("quotes join pieces", "echo ab'c d'\"e f\"g", "abc de fg", "echo(abc de fg)");
        row("single quotes keep backslash", "echo 'a\\b\"'", "a\\b\"", "echo(a\\b\")");
        row("double-quote escapes", "echo \"q\\\"b\\\\c\\n\"", "q\"b\\c\\n", "echo(q\"b\\c\\n)");
        // Outside quotes a backslash makes the next character ordinary, so neither the blank nor
        // the parenthesis ends the argument.
        row("escape outside quotes", "echo a\\ b\\(", "a b(", "echo(a b()");
        row("json kept in single quotes", "importmulti '[{\"a\":1}]'", "[{\"a\":1}]", "importmulti([{\"a\":1}])");
        // The s suffix keeps the length of the literal; as a C string it would end at the NUL.
        row("NUL and high bytes are ordinary", "echo a\0b \xff\xfe"s, "a\0b|\xff\xfe"s, "echo(a\0b|\xff\xfe)"s);
        // The expected empty result replaces the "untouched" that executes() puts in first, so a
        // blank line does clear the output.
        row("blank line runs nothing", "   ", "", "");
        row("empty line runs nothing", "", "", "");
    }

    void executes()
    {
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, result);
        QFETCH(QByteArray, calls);
        std::string out = "untouched";
        QVERIFY(RPCParseCommandLine(out, line.toStdString(), true));
        QCOMPARE(QByteArray::fromStdString(out), result);
        std::string got;
        for (size_t i = 0; i < g_calls.size(); ++i) got += (i ? ";" : "") + g_calls[i];
        QCOMPARE(QByteArray::fromStdString(got), calls);
    }

    // Lines that are rejected, and what ran before the rejection.
    void rejects_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("callsBefore");

        QTest::newRow("two commas") << QByteArray("echo a,,b") << "Invalid Syntax" << 0;
        QTest::newRow("comma before close") << QByteArray("echo(a,)") << "Invalid Syntax" << 0;
        QTest::newRow("comma at end") << QByteArray("echo a,") << "Invalid Syntax" << 0;
        // The parenthesis already completes and runs echo, so one call is logged before the stray
        // word is refused.
        QTest::newRow("word after top-level close") << QByteArray("echo) b") << "Invalid Syntax" << 1;
        QTest::newRow("second command after blank") << QByteArray("echo() echo x y") << "Invalid Syntax" << 1;
        QTest::newRow("open after completed command") << QByteArray("echo() x(") << "Invalid Syntax" << 1;
        QTest::newRow("repeated closers") << QByteArray("echo(a)) b)") << "Invalid Syntax" << 1;
        // The command has to run before its result can be queried, hence one call. Compare "huge
        // index", where digits alone are accepted.
        QTest::newRow("letter in index") << QByteArray("getarray()[1a]") << "Invalid result query" << 1;
        QTest::newRow("query on a string") << QByteArray("echo(a)[0]") << "Invalid result query" << 1;
        QTest::newRow("query on null") << QByteArray("getnull()[x]") << "Invalid result query" << 1;
    }

    void rejects()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, error);
        QFETCH(int, callsBefore);
        std::string out;
        try {
            RPCParseCommandLine(out, line.toStdString(), true);
            // QFAIL records the failure and returns from the function; the handler below does not
            // see it.
            QFAIL("no error");
        } catch (const std::runtime_error& e) {
            QCOMPARE(QString(e.what()), error);
        }
        QCOMPARE(int(g_calls.size()), callsBefore);
        // The checking pass never evaluates queries, so they cannot fail there.
        if (error == "Invalid result query") QVERIFY(RPCParseCommandLine(out, line.toStdString(), false));
    }

    void incomplete()
    {
        // In the third line the second quote is escaped, so the string is still open. An
        // unfinished line returns false in both modes and leaves the output alone.
        for (const char* line : {"echo 'abc", "echo \"abc", "echo \"a\\\"", "getarray()[0", "getarray()[0][", "'", "\""}) {
            std::string out = "untouched";
            QVERIFY2(!RPCParseCommandLine(out, line, false), line);
            QVERIFY2(!RPCParseCommandLine(out, line, true), line);
            QCOMPARE(out, std::string("untouched"));
        }
        // The getarray() lines may have run their command in execute mode before the open bracket
        // was found; clearing limits the check below to the next line.
        g_calls.clear();
        // A final backslash swallows the line end: complete, nothing runs.
        std::string out = "untouched";
        QVERIFY(RPCParseCommandLine(out, "echo a\\", true));
        QCOMPARE(out, std::string("untouched"));
        QVERIFY(g_calls.empty());
    }

    void errorsPassThrough()
    {
        std::string out;
        try {
            RPCParseCommandLine(out, "fail", true);
            QFAIL("no error");
        } catch (const UniValue& e) {
            // The error object thrown by the command arrives with code and message intact, not
            // wrapped in another exception.
            QCOMPARE(find_value(e, "code").get_int(), -8);
            QCOMPARE(find_value(e, "message").get_str(), std::string("fake failure"));
        }
        try {
            RPCParseCommandLine(out, "nosuchcommand", true);
            QFAIL("no error");
        } catch (const UniValue& e) {
            QCOMPARE(find_value(e, "code").get_int(), -32601);
        }
        // A conversion error of an ordinary command names the bad text...
        try {
            // getblockhash is not registered here, so catching a runtime_error, not the "not
            // found" object, shows that arguments are converted before the command is looked up.
            RPCParseCommandLine(out, "getblockhash notanumber", true);
            QFAIL("no error");
        } catch (const std::runtime_error& e) {
            QVERIFY(std::string(e.what()).find("notanumber") != std::string::npos);
        }
        // ...but never for a filtered command: it could be a private key.
        for (const char* line : {"importmulti SECRETKEY", "walletpassphrase pass SECRETKEY", "importmulti(SECRETKEY, '{}')"}) {
            try {
                RPCParseCommandLine(out, line, true);
                QFAIL("no error");
            } catch (const std::runtime_error& e) {
                // Looks for SECRET only, so a message quoting just the start of the key fails too.
                QVERIFY2(std::string(e.what()).find("SECRET") == std::string::npos, e.what());
            }
        }
    }

    void historyFilter_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("filtered");
        auto row = [](const char* name, const std::string& line, const std::string& filtered) {
            QTest::newRow(name) << QByteArray::fromStdString(line) << QByteArray::fromStdString(filtered);
        };
        row("blank form", "walletpassphrase \"my pass\" 60", "walletpassphrase" + ELLIPSIS);
        row("parenthesised form", "walletpassphrase(abc, 10)", "walletpassphrase" + ELLIPSIS);
        // The marker is added even without arguments, so the history does not show whether any
        // were typed.
        row("no arguments", "encryptwallet", "encryptwallet" + ELLIPSIS);
        // Names match regardless of case, but the copy keeps the spelling as typed.
        row("other letter case", "WalletPassPhrase x 1", "WalletPassPhrase" + ELLIPSIS);
        row("every name", "importprivkey k", "importprivkey" + ELLIPSIS);
        row("signmessagewithprivkey", "signmessagewithprivkey k m", "signmessagewithprivkey" + ELLIPSIS);
        row("passphrasechange", "walletpassphrasechange a b", "walletpassphrasechange" + ELLIPSIS);
        row("importmulti", "importmulti '[]'", "importmulti" + ELLIPSIS);
        // Only a name in command position is filtered; here it is an argument of help.
        row("not the first element", "help walletpassphrase", "help walletpassphrase");
        // The inner arguments and the [hex] query after them collapse into one marker, while the
        // outer call keeps its closing parenthesis.
        row("nested with query", "sendrawtransaction(signrawtransaction(abc)[hex])",
            "sendrawtransaction(signrawtransaction" + ELLIPSIS + ")");
        // The span runs to the end of the outer call, so the nested echo disappears with it.
        row("nested inside sensitive", "walletpassphrase(echo(x), 5)", "walletpassphrase" + ELLIPSIS);
        row("two spans", "echo(encryptwallet(a), importprivkey(b))",
            "echo(encryptwallet" + ELLIPSIS + ", importprivkey" + ELLIPSIS + ")");
        row("own line end dropped", "encryptwallet x\n", "encryptwallet" + ELLIPSIS);
        row("harmless line unchanged", "getblock(getbestblockhash(), 'a b')", "getblock(getbestblockhash(), 'a b')");
    }

    void historyFilter()
    {
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, filtered);
        std::string out, copy;
        // Checking mode: names such as encryptwallet need no entry in the table, and nothing may
        // run, which the empty log confirms.
        RPCParseCommandLine(out, line.toStdString(), false, &copy);
        QCOMPARE(QByteArray::fromStdString(copy), filtered);
        QVERIFY(g_calls.empty());
    }

    // Hostile lines: an error or a false return, never a crash, no recursion.
    void badInput()
    {
        const std::vector<std::string> lines = {
            std::string(10000, '('),
            "echo" + std::string(10000, '('),
            [] { std::string s; for (int i = 0; i < 10000; ++i) s += "echo("; return s; }(),
            ")", "(", "[", "]", ",", ",,", "))))", "echo )))) ,,,,", std::string("\0\0\0", 3), "\xc3\x28\xa0\xa1",
        };
        for (const std::string& line : lines) {
            for (bool exec : {false, true}) {
                std::string out, copy;
                try {
                    // Either exception type is acceptable, as is either return value; the test
                    // passes by getting through all lines in both modes.
                    RPCParseCommandLine(out, line, exec, &copy);
                } catch (const std::runtime_error&) {
                } catch (const UniValue&) {
                }
            }
        }
        // Ten thousand nested calls run innermost first.
        g_calls.clear();
        std::string deep;
        // The innermost echo() returns an empty string, which adds no argument to the call around
        // it, so every level logs a bare call and the text does not grow with depth.
        for (int i = 0; i < 10000; ++i) deep += "echo(";
        deep += std::string(10000, ')');
        std::string out;
        QVERIFY(RPCParseCommandLine(out, deep, true));
        QCOMPARE(int(g_calls.size()), 10000);
    }
};

// Supplies main; the moc file is included below because the Q_OBJECT class is defined in this
// source file, not in a header.
VESTRALON_QTEST_MAIN(RPCParserTests)
#include "rpcparser_tests.moc"
