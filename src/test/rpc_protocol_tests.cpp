// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <rpc/jsonrpc.h>

#include <test/helpers/json.h>
#include <test/helpers/logcapture.h>
#include <test/helpers/python.h>
#include <test/helpers/tempdir.h>
#include <test/helpers/testfiles.h>
#include <util/args.h>
#include <util/chainparamsbase.h>
#include <util/config.h>
#include <util/logging.h>

#include <boost/filesystem.hpp>

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = boost::filesystem;

namespace {

// Feeds options through the real command-line parser. An empty list is how the tests return to
// running without options.
void SetArgs(const std::vector<std::string>& args)
{
    // The parser expects a program name in the first place, so the options start at index 1. The
    // pointers refer into args, which outlives the call.
    std::vector<const char*> argv{"vestralon"};
    for (const auto& a : args) argv.push_back(a.c_str());
    ParseParameters(static_cast<int>(argv.size()), argv.data());
}

} // namespace

TEST(RPCProtocol, ParseTable)
{
    struct Case {
        const char* request;
        const char* error;  // the compact error object, or "" for success
        const char* id;     // the id after parse, compact
        const char* method;
        const char* params; // after a successful parse
    };
    // A missing or null "params" becomes an empty array, and of a repeated "method" the first one
    // counts. In the failing rows the id is still filled in, even where it stands after the bad
    // member, while a request that is not an object has no id to give and leaves null.
    const Case cases[] = {
        {R"({"method":"getinfo"})", "", "null", "getinfo", "[]"},
        {R"({"method":"getinfo","params":null,"id":1})", "", "1", "getinfo", "[]"},
        {R"({"method":"x","params":[1,"a"],"id":"s"})", "", "\"s\"", "x", "[1,\"a\"]"},
        {R"({"method":"x","params":{"b":2},"id":[1]})", "", "[1]", "x", "{\"b\":2}"},
        {R"({"id":2,"method":"a","method":"b","extra":true})", "", "2", "a", "[]"},
        {R"({"method":"x","params":"p","id":4})", R"({"code":-32600,"message":"Params must be an array or object"})", "4", "", ""},
        {R"({"method":"x","params":5,"id":4})", R"({"code":-32600,"message":"Params must be an array or object"})", "4", "", ""},
        {R"({"method":"x","params":false,"id":4})", R"({"code":-32600,"message":"Params must be an array or object"})", "4", "", ""},
        {R"({"method":null,"id":{"k":1}})", R"({"code":-32600,"message":"Missing method"})", "{\"k\":1}", "", ""},
        {R"({"id":3})", R"({"code":-32600,"message":"Missing method"})", "3", "", ""},
        {R"({"method":5,"id":"m"})", R"({"code":-32600,"message":"Method must be a string"})", "\"m\"", "", ""},
        {R"({"method":["x"],"id":6})", R"({"code":-32600,"message":"Method must be a string"})", "6", "", ""},
        {R"([{"method":"x","id":1}])", R"({"code":-32600,"message":"Invalid Request object"})", "null", "", ""},
        {R"("getinfo")", R"({"code":-32600,"message":"Invalid Request object"})", "null", "", ""},
        {R"(17)", R"({"code":-32600,"message":"Invalid Request object"})", "null", "", ""},
        {R"(null)", R"({"code":-32600,"message":"Invalid Request object"})", "null", "", ""},
    };
    for (const Case& c : cases) {
        JSONRPCRequest req;
        // Values set before the call, so that a parse that reset the whole request would show up
        // below on success and on failure alike.
        req.fHelp = true;
        req.URI = "/wallet";
        req.authUser = "u";
        std::string error;
        try {
            req.parse(ParseJson(c.request));
        } catch (const UniValue& e) {
            error = e.write();
        }
        EXPECT_EQ(error, c.error) << c.request;
        // Checked after failures too: the error reply needs the caller's id, so parse has to store
        // it before it throws.
        EXPECT_EQ(req.id.write(), c.id) << c.request;
        // After a refusal the method and parameters have no defined outcome here, and their blank
        // table entries are not compared.
        if (*c.error == '\0') {
            EXPECT_EQ(req.strMethod, c.method) << c.request;
            EXPECT_EQ(req.params.write(), c.params) << c.request;
        }
        // The caller's fields are never touched.
        EXPECT_TRUE(req.fHelp);
        EXPECT_EQ(req.URI, "/wallet");
        EXPECT_EQ(req.authUser, "u");
    }
}

TEST(RPCProtocol, ParseLogsOnlyTheSanitisedMethod)
{
    SetArgs({"-debug=rpc"});
    fDebug = true;
    // The first method carries a control character and angle brackets, which must vanish from the
    // log. The second request must add no line at all, as the comparison with the complete
    // captured text shows.
    const std::string log = CaptureLog([] {
        JSONRPCRequest req;
        req.parse(ParseJson(R"({"method":"wallet\u0007passphrase<>","params":["s3cret",60],"id":1})"));
        JSONRPCRequest gbt;
        gbt.parse(ParseJson(R"({"method":"getblocktemplate","params":[]})"));
    });
    // fDebug is global, so it is switched off and the options are cleared before the checks;
    // otherwise later tests would run with debug logging.
    fDebug = false;
    SetArgs({});
    EXPECT_EQ(log, "ThreadRPCServer method=walletpassphrase\n");
    EXPECT_EQ(log.find("s3cret"), std::string::npos);
}

TEST(RPCProtocol, ObjectBuilders)
{
    EXPECT_EQ(JSONRPCError(-8, "x").write(), R"({"code":-8,"message":"x"})");
    const UniValue err = JSONRPCError(RPC_ERR_MISC, "bad");
    // A reply carries either a result or an error: with an error present the 42 is replaced by
    // null, and with a null error it is kept.
    EXPECT_EQ(JSONRPCReplyObj(42, err, 7).write(), R"({"result":null,"error":{"code":-1,"message":"bad"},"id":7})");
    EXPECT_EQ(JSONRPCReplyObj(42, NullUniValue, 7).write(), R"({"result":42,"error":null,"id":7})");
    // The text form ends with a newline, which the object form does not have.
    EXPECT_EQ(JSONRPCReply("a", NullUniValue, "i"), "{\"result\":\"a\",\"error\":null,\"id\":\"i\"}\n");
    EXPECT_EQ(JSONRPCRequestObj("getblockhash", ParseJson("[1000]"), 1).write(),
              R"({"method":"getblockhash","params":[1000],"id":1})");
}

namespace {

// A fresh -datadir on the regression-test network for every test.
class CookieTest : public testing::Test
{
protected:
    // Declared before netdir, whose initialiser calls tmp.Path(); members are built in order of
    // declaration.
    TempDir tmp;
    fs::path netdir{fs::path(tmp.Path()) / "regtest"};

    // Points the data directory at the temporary one and may be called again within a test to
    // change the cookie option. The directory cache is cleared after the options and the network
    // are set, so that the next path lookup uses the new values rather than an earlier test's.
    void Select(const std::vector<std::string>& extra)
    {
        std::vector<std::string> args{"-datadir=" + tmp.Path()};
        args.insert(args.end(), extra.begin(), extra.end());
        SetArgs(args);
        SelectBaseParams(CBaseChainParams::REGTEST);
        ClearDatadirCache();
    }
    void SetUp() override { Select({}); }
    void TearDown() override
    {
        // Undoes the options, the cached paths and the network choice, all of which are
        // process-wide and would otherwise lead later tests to this directory.
        SetArgs({});
        ClearDatadirCache();
        SelectBaseParams(CBaseChainParams::MAIN);
    }
    // Asks Python to read the file independently of the node's own reader. The answer "ok 600"
    // stands for a well-formed cookie with owner-only permissions.
    static std::string Check(const fs::path& p) { return RunPython("rpc_cookie_read.py", "", {p.string()}); }
};

} // namespace

TEST_F(CookieTest, GeneratedFileLayoutModeAndRemoval)
{
    const fs::path cookie = netdir / ".cookie";
    EXPECT_EQ(GetAuthCookieFile(), cookie);
    std::string first, second, read;
    // An ASSERT inside a lambda leaves only the lambda, not the test, so the size check further
    // down matters in its own right.
    std::string log = CaptureLog([&] { ASSERT_TRUE(GenerateAuthCookie(&first)); });
    EXPECT_EQ(log, "Generated RPC authentication cookie " + cookie.string() + "\n");
    EXPECT_EQ(log.find(first.substr(11)), std::string::npos); // the password is never logged
    // 11 characters of "__cookie__:" plus 64 hexadecimal digits, which is 32 bytes of password.
    ASSERT_EQ(first.size(), 75u);
    EXPECT_EQ(first.substr(0, 11), "__cookie__:");
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef", 11), std::string::npos);
    EXPECT_EQ(Check(cookie), "ok 600\n");
    // The file holds exactly the returned text, with no line end added.
    EXPECT_EQ(ReadFile(cookie), first);
    ASSERT_TRUE(GetAuthCookie(&read));
    EXPECT_EQ(read, first);

    // Each start makes a new password.
    ASSERT_TRUE(GenerateAuthCookie(&second));
    EXPECT_NE(first, second);
    EXPECT_EQ(ReadFile(cookie), second);
    EXPECT_EQ(Check(cookie), "ok 600\n");

    log = CaptureLog([] { DeleteAuthCookie(); });
    EXPECT_EQ(log, "");
    EXPECT_FALSE(fs::exists(cookie));
    // A marker value: a failed read must return false and leave the caller's string as it was.
    read = "kept";
    EXPECT_FALSE(GetAuthCookie(&read));
    EXPECT_EQ(read, "kept");
    // Removing it again is no error and logs nothing.
    EXPECT_EQ(CaptureLog([] { DeleteAuthCookie(); }), "");
}

TEST_F(CookieTest, OldFileIsReplacedNotWrittenThrough)
{
    const fs::path cookie = netdir / ".cookie";
    fs::create_directories(netdir);

    // A world-readable leftover: truncating it would keep mode 0644.
    WriteFile(cookie, "__cookie__:old\n");
    // Sets the mode explicitly, because the mode of a newly created file depends on the umask.
    ASSERT_EQ(chmod(cookie.string().c_str(), 0644), 0);
    ASSERT_TRUE(GenerateAuthCookie(nullptr));
    EXPECT_EQ(Check(cookie), "ok 600\n");

    // A link planted where the cookie goes: its target must stay untouched.
    const fs::path target = fs::path(tmp.Path()) / "victim";
    WriteFile(target, "precious");
    // The link can only be created where no file exists, so the cookie from the step above goes
    // first.
    fs::remove(cookie);
    fs::create_symlink(target, cookie);
    ASSERT_TRUE(GenerateAuthCookie(nullptr));
    // Had the cookie been written through the link, the target would now hold the password. The
    // path must have become a regular file of its own instead.
    EXPECT_EQ(ReadFile(target), "precious");
    EXPECT_FALSE(fs::is_symlink(cookie));
    EXPECT_EQ(Check(cookie), "ok 600\n");
}

TEST_F(CookieTest, CookieFileOption)
{
    // A relative name is placed in the network's directory, next to where the default cookie would
    // be; an absolute path, as below, is taken as it stands.
    Select({"-rpccookiefile=auth"});
    EXPECT_EQ(GetAuthCookieFile(), netdir / "auth");
    ASSERT_TRUE(GenerateAuthCookie(nullptr));
    EXPECT_EQ(Check(netdir / "auth"), "ok 600\n");

    const fs::path abs = fs::path(tmp.Path()) / "elsewhere.cookie";
    Select({"-rpccookiefile=" + abs.string()});
    EXPECT_EQ(GetAuthCookieFile(), abs);
    ASSERT_TRUE(GenerateAuthCookie(nullptr));
    EXPECT_EQ(Check(abs), "ok 600\n");
    DeleteAuthCookie();
    EXPECT_FALSE(fs::exists(abs));
}

TEST_F(CookieTest, UnwritableLocationFailsAndLeavesNothing)
{
    // The parent directories do not exist and must not be created on the way: the call fails, logs
    // the path and leaves the caller's string alone.
    const fs::path bad = fs::path(tmp.Path()) / "no" / "such" / "dir" / ".cookie";
    Select({"-rpccookiefile=" + bad.string()});
    std::string out = "unchanged";
    const std::string log = CaptureLog([&] { EXPECT_FALSE(GenerateAuthCookie(&out)); });
    EXPECT_EQ(log, "Unable to open cookie authentication file " + bad.string() + " for writing\n");
    EXPECT_EQ(out, "unchanged");
    EXPECT_FALSE(fs::exists(bad));

    // A directory of the cookie's name cannot be removed or replaced.
    const fs::path dir = fs::path(tmp.Path()) / "cookiedir";
    // The inner directory makes the outer one non-empty. An empty directory could be removed like
    // a file, and the cookie could then take its place.
    fs::create_directories(dir / "inner");
    Select({"-rpccookiefile=" + dir.string()});
    EXPECT_FALSE(GenerateAuthCookie(nullptr));
    EXPECT_TRUE(fs::is_directory(dir / "inner"));
    // No cookie was written, so there is nothing of this process to remove.
    EXPECT_EQ(CaptureLog([] { DeleteAuthCookie(); }), "");
    EXPECT_TRUE(fs::is_directory(dir / "inner"));
}

// Only the cookie this process wrote is removed, and only while the file
// still holds it: a process that never served, or whose file another
// instance has rewritten since, leaves the file alone.
TEST_F(CookieTest, RemovesOnlyItsOwnCookie)
{
    const fs::path cookie = netdir / ".cookie";
    fs::create_directories(netdir);
    struct Case {
        const char* name;
        bool generate;       // this process writes a cookie first
        const char* replace; // then the file is rewritten with this (null: kept)
        bool removed;
    };
    // The cases share one process and run in order, so the second also shows that nothing is
    // remembered from the first cookie once it has been removed.
    const Case cases[] = {
        {"own cookie", true, nullptr, true},
        {"never written by this process", false, nullptr, false},
        {"rewritten by another instance", true, "__cookie__:other", false},
        {"emptied", true, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each round with a cookie of someone else's text, which stays in place when this
        // process writes none.
        WriteFile(cookie, "__cookie__:running");
        if (c.generate) {
            ASSERT_TRUE(GenerateAuthCookie(nullptr));
        }
        // A pointer test, not a test for text: null keeps the file, while "" replaces it with an
        // empty one.
        if (c.replace) {
            fs::remove(cookie);
            WriteFile(cookie, c.replace);
        }
        // Taken just before the removal, so that a file which survives can also be shown to be
        // unaltered.
        const std::string before = ReadFile(cookie);
        EXPECT_EQ(CaptureLog([] { DeleteAuthCookie(); }), "");
        EXPECT_EQ(fs::exists(cookie), !c.removed);
        if (!c.removed) {
            EXPECT_EQ(ReadFile(cookie), before);
        }
        // Once done, a second removal touches nothing.
        if (fs::exists(cookie)) {
            DeleteAuthCookie();
            EXPECT_TRUE(fs::exists(cookie));
        }
    }
}

TEST_F(CookieTest, EmptyFileReadsAsEmptyCookie)
{
    fs::create_directories(netdir);
    WriteFile(netdir / ".cookie", "");
    std::string out = "x";
    // An empty file is still a successful read: the result is true and the old "x" is overwritten,
    // unlike a missing file, which returns false and keeps it.
    EXPECT_TRUE(GetAuthCookie(&out));
    EXPECT_EQ(out, "");
    // Only the first line is the cookie, and its line end is dropped.
    WriteFile(netdir / ".cookie", "__cookie__:ab\nsecond line");
    EXPECT_TRUE(GetAuthCookie(&out));
    EXPECT_EQ(out, "__cookie__:ab");
}
