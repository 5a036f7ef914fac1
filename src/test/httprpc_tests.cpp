// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// JSON-RPC over HTTP, seen from outside: regression-test nodes of the
// start-up harness (src/test/programs/inittest.cpp, with its test-only
// commands "testsleep" and "testthrow") driven over loopback by Python's
// http.client (src/test/py/http_driver.py) and by curl.

#include <http/httprpc.h>

#include <http/httpserver.h>
#include <rpc/server.h>
#include <util/args.h>
#include <util/chainparamsbase.h>
#include <util/config.h>
#include <util/sync.h>
#include <util/time.h>
#include <util/ui_interface.h>

#include <test/helpers/json.h>
#include <test/helpers/netutil.h>
#include <test/helpers/python.h>
#include <test/helpers/tempdir.h>
#include <test/helpers/testfiles.h>
#include <util/strencodings.h>
#include <util/strformat.h>

#include <gtest/gtest.h>

#include <univalue.h>

#include <boost/filesystem.hpp>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>
#include <memory>
#include <string>
#include <vector>

namespace {

// The harness command line of a node without peers or wallet serving
// JSON-RPC on a loopback port, in the data directory, with the options.
std::string NodeCommand(const std::string& datadir, int port, const std::vector<std::string>& options)
{
    // "exec" replaces the shell with the harness, so waiting for the child or killing it acts on
    // the node itself and the exit code is the node's.
    std::string cmd = std::string("exec ") + VESTRALON_INITTEST + " -regtest -server -inittest-testcommands -listen=0" +
                      " -connect=0 -disablewallet -datadir=" + datadir + " -rpcport=" + std::to_string(port);
    // The single quotes keep the shell from expanding an option, such as the dollar signs of an
    // -rpcauth entry. An option must therefore not contain a single quote itself.
    for (const std::string& o : options) cmd += " '" + o + "'";
    return cmd;
}

// The harness's output up to the first line that starts with `prefix`
// (that line last); stops early at the end of the output.
std::vector<std::string> ReadUntil(ChildProcess& proc, const std::string& prefix)
{
    std::vector<std::string> lines;
    std::string line;
    // An empty string ends the loop as well as a match does, so the last line returned need not
    // start with the prefix and callers have to look at it.
    while (!(line = proc.ReadLine(20000)).empty()) {
        lines.push_back(line);
        if (line.compare(0, prefix.size(), prefix) == 0) break;
    }
    return lines;
}

// One node in a data directory of its own.
class ServerProcess
{
public:
    // Starts the node with the options and waits for the line that starts
    // with `ready` ("READY " once it serves). False when it did not.
    bool Start(const std::vector<std::string>& options, const std::string& ready = "READY ")
    {
        // The port is chosen anew at each start and kept, because Drive and the curl calls connect
        // to it later.
        port = FreeLoopbackPort();
        std::vector<std::string> all = {"-debug=http", "-debug=rpc"};
        all.insert(all.end(), options.begin(), options.end());
        if (!proc.Start(NodeCommand(dir.Path(), port, all))) return false;
        const std::vector<std::string> lines = ReadUntil(proc, ready);
        // ReadUntil may have stopped at the end of the output, so the last line is tested again.
        // The failed expectation below prints that line, which is usually the reason the node did
        // not come up.
        const bool ok = !lines.empty() && lines.back().compare(0, ready.size(), ready) == 0;
        EXPECT_TRUE(ok) << (lines.empty() ? "(no output)" : lines.back());
        return ok;
    }

    // Runs driver steps (a JSON array text) and returns the results.
    UniValue Drive(const std::string& steps)
    {
        // The steps are spliced in as raw text, so they must already form a JSON array. The
        // results come back as an array that callers index by the position of the step.
        const std::string doc = "{\"host\":\"127.0.0.1\",\"port\":" + std::to_string(port) + ",\"steps\":" + steps + "}";
        return ParseJson(RunPython("http_driver.py", doc, {"run"}));
    }

    // Asks the server to stop through "stop" and expects a clean exit, the
    // event loop ending by itself once the last reply is written (not broken
    // off at the stop's time limit).
    void Stop(const std::string& auth)
    {
        Drive("[" + Call(auth, "{\"method\":\"stop\",\"id\":1}") + "]");
        EXPECT_EQ(proc.ReadLine(20000), "STOPPED");
        EXPECT_EQ(proc.Wait(), 0);
        // The log is read after Wait has returned, when the node has finished writing to it.
        const std::string log = Log();
        EXPECT_NE(log.find("Exited http event loop"), std::string::npos);
        EXPECT_EQ(log.find("HTTP event loop did not exit"), std::string::npos);
    }

    std::string Log() const { return ReadFile(boost::filesystem::path(dir.Path()) / "regtest" / "debug.log"); }
    boost::filesystem::path DataDir() const { return boost::filesystem::path(dir.Path()) / "regtest"; }

    static std::string Call(const std::string& auth, const std::string& body, bool keep = false)
    {
        // Going through UniValue escapes the body, so a JSON request travels as a string inside
        // the step. The caller joins the returned objects with commas and adds the brackets.
        UniValue r(UniValue::VOBJ);
        r.pushKV("op", "req");
        r.pushKV("auth", auth);
        r.pushKV("body", body);
        r.pushKV("keep", keep);
        return r.write();
    }

    // Members are destroyed in reverse order, so proc goes before the directory its node works in
    // is removed.
    TempDir dir;
    ChildProcess proc;
    int port = 0;
};

std::string Status(const UniValue& r) { return std::to_string(find_value(r, "status").get_int()); }

// The id is inserted as raw JSON, so "null", "7" and "[1]" keep their types in the reply, while
// the message is put between quotes without escaping. The closing line break is part of the reply
// and counts in the exact comparisons.
std::string ErrorReply(int code, const std::string& message, const std::string& id)
{
    return "{\"result\":null,\"error\":{\"code\":" + std::to_string(code) + ",\"message\":\"" + message + "\"},\"id\":" + id + "}\n";
}

const char* const WWW_AUTH = "Basic realm=\"jsonrpc\"";

// Sends one request per row to a single node and compares the replies by position. The rows share
// the server, so the last one also shows that the malformed requests before it did not stop it
// from answering.
TEST(HTTPRPCTest, StatusTableWithUserAndPassword)
{
    ServerProcess server;
    ASSERT_TRUE(server.Start({"-rpcuser=alice", "-rpcpassword=s3cret"}));
    // These 12 bytes encode to 16 characters without padding. Cutting the last four for the
    // "truncated credential" row leaves valid base64 of "alice:s3c", so that row fails on the
    // password and not on the encoding.
    const std::string good = EncodeBase64("alice:s3cret");
    struct Row {
        std::string name, step;
        int status;
        std::string body;  // exact body; "*" when not checked
        bool challenge;    // WWW-Authenticate expected
        bool json;         // Content-Type application/json expected
        bool slow;         // the 250 ms pause of a failed login
    };
    // The extra text is spliced in as raw members and has to start with a comma or be empty. The
    // body is quoted and escaped by UniValue instead, which lets rows pass broken JSON without
    // breaking the step around it.
    auto req = [](const std::string& method, const std::string& extra, const std::string& body) {
        return "{\"op\":\"req\",\"method\":\"" + method + "\"" + extra + ",\"body\":" + UniValue(body).write() + "}";
    };
    const std::string auth = ",\"auth\":\"alice:s3cret\"";
    // Brackets that are opened 100000 deep and not closed: the expected answer is the ordinary
    // parse error, with the process still alive for the rows after it.
    const std::string deep(100000, '[');
    // The rows pin how an error maps to an HTTP status: -32600 gives 400, -32601 gives 404 and the
    // other codes here give 500. A batch answers 200 even when elements fail, because each element
    // carries its own error.
    const std::vector<Row> rows = {
        {"get", req("GET", auth, ""), 405, "JSONRPC server handles only POST requests", false, false, false},
        {"delete", req("DELETE", auth, ""), 405, "", false, false, false},
        {"no credentials", req("POST", "", "{\"method\":\"help\"}"), 401, "", true, false, false},
        {"wrong password", req("POST", ",\"auth\":\"alice:nope\"", "{\"method\":\"help\"}"), 401, "", true, false, true},
        {"lower-case scheme", req("POST", ",\"header\":\"basic " + good + "\"", "{\"method\":\"help\"}"), 401, "", true, false, true},
        {"truncated credential", req("POST", ",\"header\":\"Basic " + good.substr(0, good.size() - 4) + "\"", "{}"), 401, "", true, false, true},
        {"extra blank", req("POST", ",\"header\":\"Basic  " + good + " \"", "{\"method\":\"testsleep\",\"params\":[0],\"id\":\"x\"}"), 200, "{\"result\":0,\"error\":null,\"id\":\"x\"}\n", false, true, false},
        {"parse error", req("POST", auth, "{\"method\":"), 500, ErrorReply(-32700, "Parse error", "null"), false, true, false},
        {"empty body", req("POST", auth, ""), 500, ErrorReply(-32700, "Parse error", "null"), false, true, false},
        {"number body", req("POST", auth, "5"), 500, ErrorReply(-32700, "Parse error", "null"), false, true, false},
        {"deep nesting", req("POST", auth, deep), 500, ErrorReply(-32700, "Parse error", "null"), false, true, false},
        {"invalid request", req("POST", auth, "{\"id\":7}"), 400, ErrorReply(-32600, "Missing method", "7"), false, true, false},
        {"unknown method", req("POST", auth, "{\"method\":\"nosuch\",\"id\":[1]}"), 404, ErrorReply(-32601, "Method not found", "[1]"), false, true, false},
        {"bad parameter", req("POST", auth, "{\"method\":\"testsleep\",\"params\":{\"nosuch\":1},\"id\":2}"), 500, ErrorReply(-8, "Unknown named parameter nosuch", "2"), false, true, false},
        {"not an error object", req("POST", auth, "{\"method\":\"testthrow\",\"id\":6}"), 500, "{\"result\":null,\"error\":\"not an error object\",\"id\":6}\n", false, true, false},
        {"empty batch", req("POST", auth, "[]"), 200, "[]\n", false, true, false},
        {"batch", req("POST", auth, "[{\"method\":\"testsleep\",\"params\":[1],\"id\":1},{\"method\":\"nosuch\",\"id\":2},5]"), 200,
         "[{\"result\":1,\"error\":null,\"id\":1},"
         "{\"result\":null,\"error\":{\"code\":-32601,\"message\":\"Method not found\"},\"id\":2},"
         "{\"result\":null,\"error\":{\"code\":-32600,\"message\":\"Invalid Request object\"},\"id\":null}]\n",
         false, true, false},
        {"query string", req("POST", auth + ",\"path\":\"/?x\"", "{\"method\":\"help\"}"), 404, "", false, false, false},
        {"served after all that", req("POST", auth, "{\"method\":\"testsleep\",\"params\":[0],\"id\":9}"), 200, "{\"result\":0,\"error\":null,\"id\":9}\n", false, true, false},
    };
    std::string steps = "[";
    for (const Row& r : rows) steps += r.step + ",";
    // Overwrites the trailing comma, so "[a,b," becomes "[a,b]". With no rows this would overwrite
    // the opening bracket instead.
    steps.back() = ']';
    const UniValue res = server.Drive(steps);
    // Stops here on a mismatch, since the loop pairs res[i] with rows[i].
    ASSERT_EQ(res.size(), rows.size());
    for (size_t i = 0; i < rows.size(); i++) {
        SCOPED_TRACE(rows[i].name);
        const UniValue& r = res[i];
        const UniValue& headers = find_value(r, "headers");
        EXPECT_EQ(find_value(r, "status").get_int(), rows[i].status);
        if (rows[i].body != "*") {
            EXPECT_EQ(find_value(r, "body").get_str(), rows[i].body);
        }
        // find_value gives a null value for an absent header, so isStr() tells whether the header
        // was sent.
        EXPECT_EQ(find_value(headers, "www-authenticate").isStr(), rows[i].challenge);
        if (rows[i].challenge) {
            EXPECT_EQ(find_value(headers, "www-authenticate").get_str(), WWW_AUTH);
        }
        EXPECT_EQ(find_value(headers, "content-type").isStr() && find_value(headers, "content-type").get_str() == "application/json", rows[i].json);
        if (rows[i].slow) {
            // The pause applies to credentials that were sent and refused. It gives a lower bound
            // on the time, so a slow machine cannot break this check.
            EXPECT_GE(find_value(r, "ms").get_real(), 250.0);
        } else if (rows[i].challenge) {
            EXPECT_LT(find_value(r, "ms").get_real(), 250.0); // no pause without credentials
        }
    }
    const std::string log = server.Log();
    // The text searched for ends at the colon because the client's port after it differs from run
    // to run.
    EXPECT_NE(log.find("ThreadRPCServer incorrect password attempt from 127.0.0.1:"), std::string::npos) << log;

    // curl agrees on a call and on the challenge.
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port) + "/";
    auto curl = [](const std::string& args) {
        std::string out;
        // The unique_ptr closes the pipe with pclose on return. If popen fails the pointer is
        // null, the loop below does not run and the output stays empty, so the comparisons fail.
        std::unique_ptr<FILE, int (*)(FILE*)> p(popen(("curl -s -i " + args).c_str(), "r"), pclose);
        char buf[4096];
        size_t n;
        while (p && (n = fread(buf, 1, sizeof(buf), p.get())) > 0) out.append(buf, n);
        return out;
    };
    std::string out = curl("--user alice:s3cret --data-binary '{\"method\":\"testsleep\",\"params\":[3],\"id\":4}' " + url);
    EXPECT_EQ(out.substr(0, 15), "HTTP/1.1 200 OK") << out;
    EXPECT_NE(out.find("\r\nContent-Type: application/json\r\n"), std::string::npos);
    // The blank line that ends the headers is four bytes long, so the body starts 4 past where it
    // is found.
    EXPECT_EQ(out.substr(out.find("\r\n\r\n") + 4), "{\"result\":3,\"error\":null,\"id\":4}\n");
    // Without credentials the answer is 401 although the body lacks a method too, so the login is
    // judged before the request.
    out = curl("--data-binary '{}' " + url);
    EXPECT_EQ(out.substr(0, 25), "HTTP/1.1 401 Unauthorized") << out;
    EXPECT_NE(out.find("\r\nWWW-Authenticate: Basic realm=\"jsonrpc\"\r\n"), std::string::npos);

    server.Stop("alice:s3cret");
}

// With no -rpcuser the expected user name is empty: ":pw" is accepted and "u:pw" is refused
// although the password matches. Setting a password also means that no cookie file is written.
TEST(HTTPRPCTest, PasswordWithoutUserMeansEmptyUserName)
{
    ServerProcess server;
    ASSERT_TRUE(server.Start({"-rpcpassword=pw"}));
    const std::string call = "{\"method\":\"testsleep\",\"params\":[0],\"id\":1}";
    const UniValue res = server.Drive("[" + ServerProcess::Call(":pw", call) + "," + ServerProcess::Call("u:pw", call) + "]");
    EXPECT_EQ(Status(res[0]), "200");
    EXPECT_EQ(Status(res[1]), "401");
    EXPECT_FALSE(boost::filesystem::exists(server.DataDir() / ".cookie"));
    server.Stop(":pw");
}

// Cookie login, -rpcauth entries made independently with Python's hmac and
// os.urandom salts, and the clean shutdown: 503 on a kept-alive connection,
// new connections refused, the cookie file removed.
TEST(HTTPRPCTest, CookieAndRpcauthThenCleanShutdown)
{
    const std::string alice = SplitLines(RunPython("http_driver.py", "", {"rpcauth", "alice", "pa:ss:word"}))[0];
    const std::string bob = SplitLines(RunPython("http_driver.py", "", {"rpcauth", "bob", "hunter2"}))[0];
    // A salt with a dollar sign gives four pieces: such an entry never
    // authorises, even with the password its hash was made from.
    std::string carol = SplitLines(RunPython("http_driver.py", "", {"rpcauth", "carol", "pw"}))[0];
    ASSERT_EQ(carol.compare(0, 6, "carol:"), 0);
    // Position 6 is just after "carol:", which the assertion above makes sure of. The entry then
    // splits into carol, x, the salt and the hash.
    carol.insert(6, "x$");

    ServerProcess server;
    // The -rpcuser given here has no password beside it, so cookie login stays in force and the
    // "ignored:" row below is refused.
    ASSERT_TRUE(server.Start({"-rpcuser=ignored", "-rpcauth=" + alice, "-rpcauth=" + bob, "-rpcauth=" + carol}));
    const std::string cookie = ReadFile(server.DataDir() / ".cookie");
    // 11 characters of "__cookie__:" and 64 hex digits. The test must stop on another size, since
    // substr(11) throws on a string shorter than 11.
    ASSERT_EQ(cookie.size(), 11u + 64u) << cookie;
    EXPECT_EQ(cookie.substr(0, 11), "__cookie__:");
    EXPECT_TRUE(IsHex(cookie.substr(11)));

    const std::string call = "{\"method\":\"testsleep\",\"params\":[0],\"id\":1}";
    struct Row {
        std::string auth;
        int status;
    };
    // A password may contain colons, so the name ends at the first one: "alice:pa:ss:word" passes
    // and "alice:pa" does not. Bob's password under alice's name is refused, so name and password
    // have to match within one entry.
    const std::vector<Row> rows = {
        {cookie, 200},
        {"__cookie__:" + std::string(64, '0'), 401},
        {"alice:pa:ss:word", 200},
        {"alice:pa", 401},
        {"bob:hunter2", 200},
        {"alice:hunter2", 401},
        {"carol:pw", 401},
        {"ignored:", 401},
    };
    std::string steps = "[";
    for (const Row& r : rows) steps += ServerProcess::Call(r.auth, call) + ",";
    steps.back() = ']';
    const UniValue res = server.Drive(steps);
    ASSERT_EQ(res.size(), rows.size());
    for (size_t i = 0; i < rows.size(); i++) EXPECT_EQ(find_value(res[i], "status").get_int(), rows[i].status) << rows[i].auth;

    // Stop over a kept-alive connection, then use it once more.
    const UniValue after = server.Drive("[" + ServerProcess::Call(cookie, "{\"method\":\"stop\",\"id\":1}", true) +
                                        ",{\"op\":\"sleep\",\"ms\":300}," + ServerProcess::Call(cookie, call, true) +
                                        ",{\"op\":\"connect\"}]");
    // The results follow the steps: 0 is the stop, 1 the pause, 2 the call on the kept connection
    // and 3 the new connection. The stop itself still gets a full reply.
    EXPECT_EQ(find_value(after[0], "body").get_str(), "{\"result\":\"Vestralon server stopping\",\"error\":null,\"id\":1}\n");
    EXPECT_EQ(Status(after[2]), "503");
    EXPECT_TRUE(find_value(after[3], "refused").get_bool());
    EXPECT_EQ(server.proc.ReadLine(20000), "STOPPED");
    EXPECT_EQ(server.proc.Wait(), 0);
    // Checked after Wait, because the cookie file goes away during the shutdown and may still
    // exist while "stop" is being answered.
    EXPECT_FALSE(boost::filesystem::exists(server.DataDir() / ".cookie"));
    const std::string log = server.Log();
    EXPECT_NE(log.find("No rpcpassword set - using random cookie authentication\n"), std::string::npos);
    EXPECT_NE(log.find("Rejecting request while shutting down\n"), std::string::npos);
    EXPECT_EQ(log.find(cookie.substr(11)), std::string::npos) << "the cookie must never be logged";
}

// One worker, a queue of one: a third request while the worker sleeps and
// one waits is refused at once; clients that leave before a slow reply
// leave the server serving.
TEST(HTTPRPCTest, WorkQueueOverflowAndAbandonedRequests)
{
    ServerProcess server;
    ASSERT_TRUE(server.Start({"-rpcuser=u", "-rpcpassword=p", "-rpcworkqueue=1", "-rpcthreads=1"}));
    const std::string slow = "{\"method\":\"testsleep\",\"params\":[500],\"id\":1}";
    const std::string slowCall = ServerProcess::Call("u:p", slow);
    // With a stagger of 120 ms the calls start at about 0, 120 and 240 ms. The first occupies the
    // worker until about 500, the second takes the one place in the queue, and the third finds it
    // full. The 450 ms limit below is shorter than one call's sleep, so a reply that had waited
    // its turn would exceed it.
    UniValue res = server.Drive("[{\"op\":\"parallel\",\"stagger_ms\":120,\"reqs\":[" + slowCall + "," + slowCall + "," + slowCall + "]}]");
    const UniValue& out = find_value(res[0], "results");
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(Status(out[0]), "200");
    EXPECT_EQ(Status(out[1]), "200");
    EXPECT_EQ(Status(out[2]), "500");
    EXPECT_EQ(find_value(out[2], "body").get_str(), "Work queue depth exceeded");
    EXPECT_LT(find_value(out[2], "ms").get_real(), 450.0); // at once, not after a call
    EXPECT_NE(server.Log().find("WARNING: request rejected because http work queue depth exceeded, it can be increased with the -rpcworkqueue= setting\n"), std::string::npos);

    std::string steps = "[";
    const std::string abandon = "{\"op\":\"abandon\",\"req\":{\"auth\":\"u:p\",\"body\":" +
                                UniValue("{\"method\":\"testsleep\",\"params\":[150],\"id\":1}").write() + "}}";
    // The requests come about 60 ms apart but take 150 ms each, so they pile up on the single
    // worker and some may be refused; their results are not checked.
    for (int i = 0; i < 6; i++) steps += abandon + ",{\"op\":\"sleep\",\"ms\":60},";
    // At most one running and one queued call can be left over, about 300 ms of sleep, so 700 ms
    // leaves the worker idle and the last call cannot meet a full queue.
    steps += "{\"op\":\"sleep\",\"ms\":700}," + ServerProcess::Call("u:p", "{\"method\":\"testsleep\",\"params\":[0],\"id\":5}") + "]";
    res = server.Drive(steps);
    EXPECT_EQ(find_value(res[res.size() - 1], "body").get_str(), "{\"result\":0,\"error\":null,\"id\":5}\n");
    server.Stop("u:p");
}

TEST(HTTPRPCTest, WarmupIsAServerError)
{
    ServerProcess server;
    // A node held in warm-up is awaited by its "WARMUP " line instead of the default "READY ".
    ASSERT_TRUE(server.Start({"-rpcuser=u", "-rpcpassword=p", "-inittest-holdwarmup"}, "WARMUP "));
    const UniValue res = server.Drive("[" + ServerProcess::Call("u:p", "{\"method\":\"help\",\"id\":3}") + "]");
    EXPECT_EQ(Status(res[0]), "500");
    // The reply carries the request's id 3, so the body was parsed and the refusal came at the
    // method call. The message is the warm-up status text.
    EXPECT_EQ(find_value(res[0], "body").get_str(), ErrorReply(-28, "RPC server started", "3"));
    server.proc.Kill();
}

TEST(HTTPRPCTest, CookieThatCannotBeWrittenFailsStartUp)
{
    TempDir dir;
    ChildProcess proc;
    // The cookie's directory does not exist.
    ASSERT_TRUE(proc.Start(NodeCommand(dir.Path(), FreeLoopbackPort(),
                                       {"-rpccookiefile=" + dir.Path() + "/missing/.cookie"})));
    std::vector<std::string> lines = ReadUntil(proc, "FAILED ");
    ASSERT_GE(lines.size(), 3u);
    // Keeps the last three lines, whatever the harness printed before them. The size check above
    // is needed because end() - 3 would otherwise point before the beginning.
    lines.erase(lines.begin(), lines.end() - 3);
    // Both messages start with this prefix; the style is printed as eight hex digits, which the
    // cast to unsigned int fits.
    const std::string error = strprintf("MSG style=0x%08x caption= text=", (unsigned int)STYLE_MSG_ERROR);
    // The file and the reason, not an internal error.
    EXPECT_EQ(lines[0], error + "Cannot write the RPC authentication cookie file " + dir.Path() +
                            "/missing/.cookie: No such file or directory. Choose a file this user may create with "
                            "-rpccookiefile, or set -rpcpassword.");
    EXPECT_EQ(lines[1], error + "Unable to start HTTP server. See debug log for details.");
    EXPECT_EQ(lines[2], "FAILED AppInitMain");
    EXPECT_EQ(proc.Wait(), 1);
}

// The timer back-end in this process: deferred calls run on the HTTP event
// thread; stopping RPC cancels them; once the handler stops, no back-end is
// left.
TEST(HTTPRPCTimerTest, DeferredCallsRunOnTheEventThread)
{
    SelectBaseParams("regtest");
    TempDir dir; // stopping RPC looks for the cookie in the data directory
    ForceSetArg("-datadir", dir.Path());
    // The directory is cached once worked out, so the cache has to be cleared after -datadir
    // changes for the new path to take effect.
    ClearDatadirCache();
    {
        LOCK(cs_args);
        mapArgs["-rpcport"] = std::to_string(FreeLoopbackPort());
        mapArgs["-rpcpassword"] = "pw";
    }
    // The three calls go in this order: the server is initialised, the RPC handler and its timer
    // back-end are attached to it, and then the event thread starts serving both.
    ASSERT_TRUE(InitHTTPServer());
    ASSERT_TRUE(StartHTTPRPC());
    ASSERT_TRUE(StartHTTPServer());

    std::promise<std::thread::id> ran;
    RPCRunLater("now", [&ran] { ran.set_value(std::this_thread::get_id()); }, 0);
    auto fut = ran.get_future();
    ASSERT_EQ(fut.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    // The callback stored the id of the thread it ran on; an id other than the test's own shows
    // that it was not run inline by RPCRunLater.
    EXPECT_NE(fut.get(), std::this_thread::get_id());

    // Atomic because the callback, if it did run, would write it from the event thread while the
    // test reads it.
    std::atomic<bool> late{false};
    RPCRunLater("later", [&late] { late = true; }, 1);
    InterruptHTTPServer();
    StopHTTPRPC();
    StopRPC(); // destroys the pending timer
    try {
        // With no back-end set RPCRunLater throws a UniValue error object, so the line after it is
        // reached when a back-end is still there.
        RPCRunLater("none", [] {}, 0);
        ADD_FAILURE() << "a back-end is still set";
    } catch (const UniValue& e) {
        EXPECT_EQ(e.write(), "{\"code\":-32603,\"message\":\"No timer handler registered for RPC\"}");
    }
    // The cancelled call was due after 1 s, so by the end of 1200 ms it would have set the flag.
    // The wait comes before StopHTTPServer, so that the stop cannot be what held the call back.
    MilliSleep(1200);
    EXPECT_FALSE(late);
    StopHTTPServer();
    // Forgets the path of the temporary directory, which is removed when dir is destroyed at the
    // end of the test.
    ClearDatadirCache();
}

TEST(HTTPRPCTest, TimingResistantEqual)
{
    struct Case {
        std::string a, b;
        bool equal;
    };
    // "abcabc" against "abc" would pass a comparison that wraps around the shorter string without
    // checking the lengths. The strings with a zero byte are built with an explicit length of 3,
    // because a plain literal would end at that byte and equal "a".
    const std::vector<Case> cases = {
        {"", "", true}, {"", "a", false}, {"a", "", false}, {"abc", "abc", true},
        {"abc", "abd", false}, {"abcabc", "abc", false}, {"ab", "abc", false}, {"abc", "ab", false},
        {std::string("a\0c", 3), std::string("a\0c", 3), true}, {std::string("a\0c", 3), "a", false},
    };
    for (const Case& c : cases) EXPECT_EQ(TimingResistantEqual(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

} // namespace
