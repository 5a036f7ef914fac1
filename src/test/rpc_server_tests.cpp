// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <rpc/server.h>

#include <test/helpers/json.h>
#include <test/helpers/logcapture.h>
#include <test/helpers/tempdir.h>
#include <util/args.h>
#include <util/chainparamsbase.h>
#include <util/config.h>
#include <util/logging.h>
#include <util/serialize.h>
#include <util/shutdown.h>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// StopRPC removes the cookie file of the data directory: every test runs
// with a scratch -datadir on the regression-test network.
TempDir& ScratchDir()
{
    // Built on the first call and kept until the process ends, so each SetArgs call names the same
    // directory.
    static TempDir dir;
    return dir;
}

// Tests that pass an option call this again with an empty list when they are done, which leaves
// only -datadir for the next test.
void SetArgs(const std::vector<std::string>& args)
{
    const std::string datadir = "-datadir=" + ScratchDir().Path();
    // The first entry takes the place of the program name. The pointers borrow from datadir and
    // args, which both outlive the ParseParameters call.
    std::vector<const char*> argv{"vestralon", datadir.c_str()};
    for (const auto& a : args) argv.push_back(a.c_str());
    ParseParameters(static_cast<int>(argv.size()), argv.data());
}

// GoogleTest runs SetUp once, before the first test. The arguments go in first because the data
// directory comes from them, and the cache is cleared last so that no path worked out earlier
// stays in use.
class ScratchEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        SetArgs({});
        SelectBaseParams(CBaseChainParams::REGTEST);
        ClearDatadirCache();
    }
};
// Registered during static initialization, hence before main runs the tests. GoogleTest takes
// ownership of the object and deletes it.
testing::Environment* const g_scratch = testing::AddGlobalTestEnvironment(new ScratchEnvironment);

// Warm-up can only be left once per process; tests that run calls leave it.
void LeaveWarmup()
{
    if (RPCIsInWarmup(nullptr)) SetRPCWarmupFinished();
}

// Test commands: echo returns its parameters; the others fail in one way
// each. Each answers a help request with a two-line text.
std::atomic<int> g_calls{0};
// Help requests are not counted. g_calls therefore tells whether a call really reached the
// command, which the pre-command test uses to show that a refused call did not.
UniValue echo(const JSONRPCRequest& req)
{
    if (req.fHelp) throw std::runtime_error("echo ...\nEchoes its parameters.");
    ++g_calls;
    return req.params;
}
UniValue throwsStd(const JSONRPCRequest& req)
{
    if (req.fHelp) throw std::runtime_error("throwsstd\nFails.");
    throw std::runtime_error("plain failure");
}
UniValue throwsObj(const JSONRPCRequest& req)
{
    if (req.fHelp) throw std::runtime_error("throwsobj\nFails with its own error.");
    throw JSONRPCError(RPC_ERR_INVALID_ADDRESS_OR_KEY, "Block not found");
}
// Throws a type that is neither a UniValue nor a std::exception. ExecuteErrors uses it to show
// that execute lets such an exception through unchanged.
UniValue throwsInt(const JSONRPCRequest&)
{
    throw 7;
}
UniValue getblockcount(const JSONRPCRequest& req)
{
    if (req.fHelp) throw std::runtime_error("getblockcount\n\nReturns the number of blocks.");
    return 0;
}
// Returns normally even for a help request. Help text travels as the message of an exception, so
// this command has none to give.
UniValue silent(const JSONRPCRequest&)
{
    return NullUniValue;
}

// The columns are category, name, function, whether the call is allowed in safe mode, and the
// argument names in positional order. The table keeps pointers to these rows, not copies, so they
// need static storage.
const CRPCCommand vTestCommands[] = {
    {"test", "echo", &echo, true, {"a", "b", "c"}},
    {"test", "throwsstd", &throwsStd, true, {}},
    {"test", "throwsobj", &throwsObj, true, {}},
    {"test", "throwsint", &throwsInt, true, {}},
    {"test", "unsafe", &echo, false, {}},
    {"blockchain", "getblockcount", &getblockcount, true, {}},
};

// The flag makes this safe to repeat: tableRPC lives as long as the process and refuses a name it
// already holds, so a second pass would fail the assertion.
void RegisterTestCommands()
{
    static bool done = false;
    if (done) return;
    done = true;
    for (const CRPCCommand& c : vTestCommands) ASSERT_TRUE(tableRPC.appendCommand(c.name, &c)) << c.name;
}

// An array in params gives positional parameters, an object gives named ones.
JSONRPCRequest Request(const std::string& method, const std::string& params)
{
    JSONRPCRequest req;
    req.strMethod = method;
    req.params = ParseJson(params);
    return req;
}

// Runs the call and returns the result, or the error object written
// compactly with the prefix "error ".
std::string Call(const std::string& method, const std::string& params)
{
    // Only UniValue errors become text. A std::exception thrown by a command also ends up here,
    // because execute has already turned it into a -1 error object; other types reach the test.
    try {
        return tableRPC.execute(Request(method, params)).write();
    } catch (const UniValue& e) {
        return "error " + e.write();
    }
}

std::string ErrorJson(int code, const std::string& message)
{
    return "error " + JSONRPCError(code, message).write();
}

// Fixture for tests that run calls. Without the registration the test commands would be unknown,
// and during warm-up each call would be answered with -28.
class RPCServerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterTestCommands();
        LeaveWarmup();
    }
};

} // namespace

// A plain TEST and not a fixture test, because the fixture's SetUp would end the warm-up that is
// examined here.
TEST(RPCWarmup, RefusesCallsWithTheLatestStatusUntilFinished)
{
    RegisterTestCommands();
    // Another test may have run first, for example under a shuffled order, and warm-up cannot be
    // entered again.
    if (!RPCIsInWarmup(nullptr)) GTEST_SKIP() << "warm-up already left in this process";
    std::string status;
    EXPECT_TRUE(RPCIsInWarmup(&status));
    EXPECT_EQ(status, "RPC server started");
    EXPECT_EQ(Call("echo", "[1]"), ErrorJson(-28, "RPC server started"));
    SetRPCWarmupStatus("Loading block index...");
    EXPECT_EQ(Call("echo", "[1]"), ErrorJson(-28, "Loading block index..."));
    // Warm-up is checked before the method is looked up.
    EXPECT_EQ(Call("nosuch", "[]"), ErrorJson(-28, "Loading block index..."));
    SetRPCWarmupFinished();
    // Finishing does not erase the text: the last status is still handed out, so only the return
    // value tells whether warm-up is on.
    EXPECT_FALSE(RPCIsInWarmup(&status));
    EXPECT_EQ(status, "Loading block index...");
    EXPECT_EQ(Call("echo", "[1]"), "[1]");
}

TEST_F(RPCServerTest, ExecuteErrors)
{
    EXPECT_EQ(Call("nosuch", "[]"), ErrorJson(-32601, "Method not found"));
    EXPECT_EQ(Call("", "[]"), ErrorJson(-32601, "Method not found"));
    EXPECT_EQ(Call("throwsstd", "[]"), ErrorJson(-1, "plain failure"));
    EXPECT_EQ(Call("throwsobj", "[]"), ErrorJson(-5, "Block not found"));
    EXPECT_THROW(tableRPC.execute(Request("throwsint", "[]")), int);
    // A parameter of the wrong type inside a server command is a -1.
    EXPECT_EQ(Call("help", "[5]"), ErrorJson(-1, "JSON value is not a string as expected"));
}

// Named parameters become an array that reaches only as far as the last name supplied, with null
// in the gaps: b alone gives [null,2], without a third entry for c. Of a repeated name the last
// value counts, so a of 1 and then 5 gives [5]. With two unknown names the error reports zz, the
// earlier one in the object, and it quotes the name but not the value.
TEST_F(RPCServerTest, NamedParametersBecomePositions)
{
    struct Case {
        const char* params;
        const char* expected;
    };
    // echo takes a, b, c in that order.
    const Case cases[] = {
        {R"({"b":2})", R"([null,2])"},
        {R"({"a":1})", R"([1])"},
        {R"({})", R"([])"},
        {R"({"c":3})", R"([null,null,3])"},
        {R"({"c":3,"a":{"x":[1]}})", R"([{"x":[1]},null,3])"},
        {R"({"a":1,"a":5})", R"([5])"},
        {R"({"a":null})", R"([null])"},
        {R"([7,"x"])", R"([7,"x"])"},
        {R"({"c":3})", R"([null,null,3])"},
        {R"({"d":"s3cret"})", R"(error {"code":-8,"message":"Unknown named parameter d"})"},
        {R"({"a":1,"zz":2,"yy":3})", R"(error {"code":-8,"message":"Unknown named parameter zz"})"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Call("echo", c.params), c.expected) << c.params;
    }
    // A row without argument names takes no named parameter at all.
    EXPECT_EQ(Call("stop", R"({"x":1})"), ErrorJson(-8, "Unknown named parameter x"));
    // Named help parameter.
    EXPECT_EQ(Call("help", R"({"command":"nosuch"})"), R"("help: unknown command: nosuch")");
}

namespace {
// The slot stays connected for the rest of the process, so its behaviour is switched by these
// flags. A test that sets one must clear it again or later calls would fail.
std::atomic<bool> g_safeMode{false};
std::atomic<bool> g_slotThrowsStd{false};
// Grows with each looked-up call once the slot is connected, in other tests too, so a test clears
// it before comparing.
std::vector<std::string> g_preCommandSeen;

// Connects once per process, since a second connection would record each name twice. With both
// flags off the slot only records.
void ConnectPreCommand()
{
    static bool done = false;
    if (done) return;
    done = true;
    RPCServer::OnPreCommand([](const CRPCCommand& cmd) {
        // Recorded before either throw, so that refused calls appear in the list as well.
        g_preCommandSeen.push_back(cmd.name);
        if (g_slotThrowsStd) throw std::runtime_error("slot failure");
        if (g_safeMode && !cmd.okSafeMode) throw JSONRPCError(RPC_ERR_SAFE_MODE, "Safe mode: Warning: test");
    });
}
} // namespace

TEST_F(RPCServerTest, PreCommandSlotCanRefuseACall)
{
    ConnectPreCommand();
    g_preCommandSeen.clear();
    g_calls = 0;
    g_safeMode = true;
    EXPECT_EQ(Call("unsafe", "[1]"), ErrorJson(-2, "Safe mode: Warning: test"));
    // The slot runs before the command's function, so its exception keeps echo from being entered.
    EXPECT_EQ(g_calls, 0);
    EXPECT_EQ(Call("echo", "[1]"), "[1]");
    EXPECT_EQ(g_calls, 1);
    // Raised after the lookup, so an unknown method raises nothing.
    EXPECT_EQ(Call("nosuch", "[]"), ErrorJson(-32601, "Method not found"));
    EXPECT_EQ(g_preCommandSeen, (std::vector<std::string>{"unsafe", "echo"}));
    g_safeMode = false;
    EXPECT_EQ(Call("unsafe", "[1]"), "[1]");
}

TEST_F(RPCServerTest, BatchRepliesInOrder)
{
    // The id survives when it can be read: the object without a method still gets its 3 back,
    // while the bare string has no id to return and gets null. A failing element does not stop the
    // ones after it.
    EXPECT_EQ(JSONRPCExecBatch(ParseJson(R"([{"method":"getblockcount","id":1},"x",{"id":3}])")),
              R"([{"result":0,"error":null,"id":1},)"
              R"({"result":null,"error":{"code":-32600,"message":"Invalid Request object"},"id":null},)"
              R"({"result":null,"error":{"code":-32600,"message":"Missing method"},"id":3}])"
              "\n");
    EXPECT_EQ(JSONRPCExecBatch(ParseJson("[]")), "[]\n");

    // A standard exception outside the command (here from a before-command
    // slot) is a -32700 in that element only.
    ConnectPreCommand();
    g_slotThrowsStd = true;
    const std::string got = JSONRPCExecBatch(ParseJson(R"([{"method":"echo","params":[1],"id":"a"}])"));
    // Cleared before the comparison, so that a mismatch cannot leave the slot throwing in later
    // tests.
    g_slotThrowsStd = false;
    EXPECT_EQ(got, R"([{"result":null,"error":{"code":-32700,"message":"slot failure"},"id":"a"}])"
                   "\n");
    // In contrast to the slot failure above, a standard exception from inside the command is a -1.
    // The second element also shows that named parameters are converted in batches.
    EXPECT_EQ(JSONRPCExecBatch(ParseJson(R"([{"method":"throwsstd","id":1},{"method":"echo","params":{"b":true},"id":2}])")),
              R"([{"result":null,"error":{"code":-1,"message":"plain failure"},"id":1},)"
              R"({"result":[null,true],"error":null,"id":2}])"
              "\n");
}

TEST_F(RPCServerTest, StopRequestsShutdown)
{
    // Two arguments are refused with the help text as the error message, and the refusal comes
    // before shutdown is requested.
    EXPECT_EQ(Call("stop", "[1,2]"), ErrorJson(-1, "stop\n\nStop Vestralon server."));
    EXPECT_FALSE(ShutdownRequested());
    EXPECT_EQ(Call("stop", "[\"ignored\"]"), R"("Vestralon server stopping")");
    EXPECT_TRUE(ShutdownRequested());
    // Reset by hand, so that the next call has to set the flag itself; the reset at the end keeps
    // the request from leaking into other tests.
    fRequestShutdown = false;
    EXPECT_EQ(Call("stop", "[]"), R"("Vestralon server stopping")");
    EXPECT_TRUE(ShutdownRequested());
    fRequestShutdown = false;
}

namespace {
// Expected both as the result of asking help about itself and as the -1 message when help gets two
// arguments.
const char* HELP_HELP =
    "help ( \"command\" )\n\nList all commands, or get help for a specified command.\n\nArguments:\n"
    "1. \"command\"     (string, optional) The command to get help on\n\nResult:\n\"text\"     (string) The help text\n";

UniValue invalidateblock(const JSONRPCRequest& req)
{
    if (req.fHelp) throw std::runtime_error("invalidateblock \"blockhash\"\n\nMarks a block as invalid.\n");
    return NullUniValue;
}
UniValue getnewaddress(const JSONRPCRequest& req)
{
    if (req.fHelp) throw std::runtime_error("getnewaddress ( \"account\" )\nReturns a new address.");
    return NullUniValue;
}
// Used by two rows whose names differ from the one in the text, to show that the listing prints a
// shared function once and that help repeats the command's text, not the row's name.
UniValue sharedInfo(const JSONRPCRequest& req)
{
    if (req.fHelp) throw std::runtime_error("getinfo\nShared by two rows.");
    return NullUniValue;
}
} // namespace

TEST_F(RPCServerTest, HelpTextAssembly)
{
    // Static because the table stores the addresses. The rows are out of order on purpose, so the
    // expected listing proves sorting by category and then by name.
    static const CRPCCommand rows[] = {
        {"wallet", "getnewaddress", &getnewaddress, true, {}},
        {"hidden", "invalidateblock", &invalidateblock, true, {}},
        {"wallet", "getlabeladdress", &getnewaddress, true, {}}, // names with "label" are never listed
        {"blockchain", "getblockcount", &getblockcount, true, {}},
        {"util", "zinfo", &sharedInfo, true, {}},
        {"util", "ainfo", &sharedInfo, true, {}},
        {"util", "quiet", &silent, true, {}}, // answers help without text
    };
    // A separate table keeps these rows out of tableRPC. It starts out with help and stop already
    // in it, hence the Control section below.
    CRPCTable table;
    for (const CRPCCommand& r : rows) ASSERT_TRUE(table.appendCommand(r.name, &r));

    // Each command adds its text up to the first line end, so the explanation of getblockcount is
    // dropped. The hidden category and the command without help text leave no trace, and the last
    // line has no line end.
    EXPECT_EQ(table.help(""),
              "== Blockchain ==\n"
              "getblockcount\n"
              "\n== Control ==\n"
              "help ( \"command\" )\n"
              "stop\n"
              "\n== Util ==\n"
              "getinfo\n"
              "\n== Wallet ==\n"
              "getnewaddress ( \"account\" )");
    // One command: its whole text as the command gives it (a hidden one too).
    EXPECT_EQ(table.help("invalidateblock"), "invalidateblock \"blockhash\"\n\nMarks a block as invalid.\n");
    EXPECT_EQ(table.help("help"), HELP_HELP); // its own text ends with a line end
    EXPECT_EQ(table.help("stop"), "stop\n\nStop Vestralon server.");
    EXPECT_EQ(table.help("nosuch"), "help: unknown command: nosuch");
    // Names with "label" are refused even when asked for exactly, unlike hidden commands, although
    // listCommands still returns them.
    EXPECT_EQ(table.help("getlabeladdress"), "help: unknown command: getlabeladdress");
    EXPECT_EQ(table.help("quiet"), "help: unknown command: quiet");
    EXPECT_EQ(table.help("zinfo"), "getinfo\nShared by two rows.");

    EXPECT_EQ(table.listCommands(), (std::vector<std::string>{"ainfo", "getblockcount", "getlabeladdress",
                                                              "getnewaddress", "help", "invalidateblock",
                                                              "quiet", "stop", "zinfo"}));

    // The "help" command speaks for tableRPC, and refuses two arguments.
    EXPECT_EQ(Call("help", "[\"stop\"]"), R"("stop\n\nStop Vestralon server.")");
    const std::string two = Call("help", "[\"a\",\"b\"]");
    EXPECT_EQ(two, ErrorJson(-1, HELP_HELP));
}

TEST_F(RPCServerTest, RegistrationAndLifecycle)
{
    static const CRPCCommand second = {"test", "echo", &throwsStd, true, {}};
    static const CRPCCommand late = {"test", "late", &echo, true, {}};
    // A duplicate is refused and the first row stays in place: echo still returns its parameters
    // afterwards instead of failing as throwsStd would.
    EXPECT_FALSE(tableRPC.appendCommand("echo", &second));
    EXPECT_EQ(tableRPC["echo"], &vTestCommands[0]);
    EXPECT_EQ(tableRPC["nosuch"], nullptr);
    EXPECT_EQ(Call("echo", "[2]"), "[2]");

    // Static because the slots remain connected after the test returns and may run again when
    // another test calls StopRPC; references to locals would then dangle.
    static int started = 0, stopped = 0;
    RPCServer::OnStarted([] { ++started; });
    RPCServer::OnStopped([] { ++stopped; });
    EXPECT_FALSE(IsRPCRunning());
    EXPECT_TRUE(StartRPC());
    EXPECT_TRUE(IsRPCRunning());
    EXPECT_EQ(started, 1);
    // The table is closed to new commands while the server is running.
    EXPECT_FALSE(tableRPC.appendCommand("late", &late));
    EXPECT_EQ(tableRPC["late"], nullptr);
    InterruptRPC();
    EXPECT_FALSE(IsRPCRunning());
    // Interrupting only ends the running state. The stopped slots wait for StopRPC.
    EXPECT_EQ(stopped, 0);
    // Creates the cookie first, so that its absence after StopRPC shows it was removed and not
    // merely never written.
    ASSERT_TRUE(GenerateAuthCookie(nullptr));
    ASSERT_TRUE(GetAuthCookie(nullptr));
    StopRPC();
    EXPECT_EQ(stopped, 1);
    EXPECT_FALSE(GetAuthCookie(nullptr)); // the cookie goes with the server
    EXPECT_FALSE(IsRPCRunning());
}

TEST(RPCSerialization, FlagsFollowTheOption)
{
    SetArgs({});
    // Without the option the result is the same as for version 1.
    EXPECT_EQ(RPCSerializationFlags(), 0);
    SetArgs({"-rpcserialversion=1"});
    EXPECT_EQ(RPCSerializationFlags(), 0);
    SetArgs({"-rpcserialversion=0"});
    // The literal pins the numeric value, and the next check ties it to the named constant, so a
    // changed constant is noticed.
    EXPECT_EQ(RPCSerializationFlags(), 0x40000000);
    EXPECT_EQ(RPCSerializationFlags(), SERFLAG_NO_WITNESS);
    SetArgs({});
}

namespace {

// A back-end on a hand-driven clock: timers fire only from Advance, on the
// test's thread.
class ManualTimers : public RPCTimerInterface
{
public:
    // Enters itself in the owner's list when built and leaves it when destroyed. Pending therefore
    // counts timers that still exist, including fired ones, and the owner must outlive its timers.
    class Timer : public RPCTimerBase
    {
    public:
        Timer(ManualTimers& owner, std::function<void()> func, int64_t due)
            : m_owner(owner), m_func(std::move(func)), m_due(due) { owner.m_pending.push_back(this); }
        ~Timer() override { m_owner.Forget(this); }
        ManualTimers& m_owner;
        std::function<void()> m_func;
        int64_t m_due;
        // A fired timer stays in the list until it is destroyed and its due time remains in the
        // past, so without this mark each later Advance would run it again.
        bool m_fired = false;
    };

    const char* Name() override { return "manual"; }
    RPCTimerBase* NewTimer(std::function<void()>& func, int64_t millis) override
    {
        lastMillis = millis;
        return new Timer(*this, func, m_now + millis);
    }
    void Advance(int64_t millis)
    {
        m_now += millis;
        // Walks a copy, because a callback that schedules something would change m_pending during
        // the loop. A timer added that way waits for the next Advance.
        for (Timer* t : std::vector<Timer*>(m_pending)) {
            if (!t->m_fired && t->m_due <= m_now) {
                t->m_fired = true;
                t->m_func();
            }
        }
    }
    size_t Pending() const { return m_pending.size(); }
    // Stays -1 until a timer has been requested.
    int64_t lastMillis = -1;

private:
    void Forget(Timer* t) { m_pending.erase(std::find(m_pending.begin(), m_pending.end(), t)); }
    int64_t m_now = 0;
    std::vector<Timer*> m_pending;
};

// Returns the error object as text, or an empty string when the call was accepted.
std::string RunLaterError(const std::string& name)
{
    try {
        RPCRunLater(name, [] {}, 1);
    } catch (const UniValue& e) {
        return e.write();
    }
    return "";
}

} // namespace

TEST(RPCTimers, DeferredCallsByName)
{
    ManualTimers timers;
    // No back-end is set at this point, so the call is refused and nothing is created.
    EXPECT_EQ(RunLaterError("x"), R"({"code":-32603,"message":"No timer handler registered for RPC"})");
    EXPECT_EQ(timers.Pending(), 0u);

    RPCSetTimerInterface(&timers);
    int locks = 0, other = 0;
    SetArgs({"-debug=rpc"});
    fDebug = true;
    const std::string log = CaptureLog([&] { RPCRunLater("lockwallet", [&] { ++locks; }, 60); });
    fDebug = false;
    SetArgs({});
    EXPECT_EQ(log, "queue run of timer lockwallet in 60 seconds (using manual)\n");
    // The delay is given in seconds and reaches the back-end in milliseconds: 60 becomes 60000.
    EXPECT_EQ(timers.lastMillis, 60000);

    // A second unlock replaces the pending lock.
    RPCRunLater("lockwallet", [&] { ++locks; }, 10);
    RPCRunLater("other", [&] { ++other; }, 30);
    // Three calls leave two timers, because the 60-second one was destroyed when its name was used
    // again.
    EXPECT_EQ(timers.Pending(), 2u);
    // The clock starts at 0 and the replacement is due at 10000, so 9999 is one millisecond short.
    timers.Advance(9999);
    EXPECT_EQ(locks, 0);
    timers.Advance(1);
    EXPECT_EQ(locks, 1);
    // Brings the clock to 110000, past the 30000 of "other" and past the 60000 of the replaced
    // timer. That locks stays at 1 shows the replaced timer is gone.
    timers.Advance(100000);
    EXPECT_EQ(locks, 1);
    EXPECT_EQ(other, 1);

    // Stopping cancels what is pending; it never runs.
    RPCRunLater("lockwallet", [&] { ++locks; }, 5);
    StopRPC();
    EXPECT_EQ(timers.Pending(), 0u);
    timers.Advance(10000);
    EXPECT_EQ(locks, 1);

    // The back-end is a local object, so its pointer must not stay registered after the test.
    RPCUnsetTimerInterface(&timers);
}

TEST(RPCTimers, BackendSelection)
{
    ManualTimers http, gui;
    RPCSetTimerInterfaceIfUnset(&gui);
    RPCSetTimerInterfaceIfUnset(&http); // already set: no change
    RPCRunLater("a", [] {}, 1);
    EXPECT_EQ(gui.Pending(), 1u);
    EXPECT_EQ(http.Pending(), 0u);

    // Changing the back-end does not move or cancel existing timers: "a" stays with gui until
    // StopRPC.
    RPCSetTimerInterface(&http); // replaces
    RPCRunLater("b", [] {}, 1);
    EXPECT_EQ(http.Pending(), 1u);

    RPCUnsetTimerInterface(&gui); // not the current one: no change
    RPCRunLater("c", [] {}, 1);
    EXPECT_EQ(http.Pending(), 2u);

    RPCUnsetTimerInterface(&http);
    EXPECT_EQ(RunLaterError("d"), R"({"code":-32603,"message":"No timer handler registered for RPC"})");
    // Cancels timers of both back-ends even though neither is set any more. This has to happen
    // before the two locals go away, since each timer refers to its owner.
    StopRPC();
    EXPECT_EQ(gui.Pending() + http.Pending(), 0u);
}

namespace {

// A back-end with a thread per timer, as the real ones fire on a thread of
// their own; destroying a timer cancels it and waits for its thread.
class ThreadTimers : public RPCTimerInterface
{
public:
    class Timer : public RPCTimerBase
    {
    public:
        Timer(std::function<void()> func, int64_t millis)
        {
            // Started in the constructor body, when the mutex, condition variable and flag already
            // exist. The thread may use this because the destructor joins it before the members
            // go.
            m_thread = std::thread([this, func, millis] {
                std::unique_lock<std::mutex> lock(m_mutex);
                // Yields the predicate's value, so false means the time ran out without a
                // cancellation, and only then does the callback run.
                if (!m_cv.wait_for(lock, std::chrono::milliseconds(millis), [this] { return m_cancel; })) {
                    // Released before the callback, so that a destructor running meanwhile can set
                    // the flag without waiting for the callback to hand back the mutex.
                    lock.unlock();
                    func();
                }
            });
        }
        ~Timer() override
        {
            {
                // Set under the mutex, so the change cannot fall between the waiter's check of the
                // flag and its going to sleep, where the notification would be lost.
                std::lock_guard<std::mutex> lock(m_mutex);
                m_cancel = true;
            }
            m_cv.notify_all();
            m_thread.join();
        }

    private:
        std::mutex m_mutex;
        std::condition_variable m_cv;
        bool m_cancel = false;
        std::thread m_thread;
    };
    const char* Name() override { return "threads"; }
    RPCTimerBase* NewTimer(std::function<void()>& func, int64_t millis) override { return new Timer(func, millis); }
};

} // namespace

TEST(RPCTimers, ConcurrentSchedulingAndStopping)
{
    ThreadTimers timers;
    RPCSetTimerInterface(&timers);
    std::atomic<int> fired{0};
    std::atomic<bool> done{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The index t is copied because the loop changes it, while the rest is shared by reference
        // and outlives the joined threads.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 150; ++i) {
                // Delay 0: fires at once on its own thread; a fired timer
                // may even reschedule under the same name.
                RPCRunLater("t" + std::to_string((t + i) % 3), [&] {
                    // The atomic increment gives each callback its own number, so exactly one sees
                    // each multiple of 7 and schedules from a timer thread.
                    if (++fired % 7 == 0) RPCRunLater("from-timer", [] {}, 0);
                }, 0);
            }
        });
    }
    std::thread stopper([&] {
        while (!done) StopRPC();
    });
    // The stopper keeps running until all scheduling threads have ended, so that cancelling
    // overlaps with scheduling to the end. The last StopRPC then clears timers its final pass did
    // not see, before the back-end is unset and destroyed.
    for (auto& th : threads) th.join();
    done = true;
    stopper.join();
    StopRPC();
    RPCUnsetTimerInterface(&timers);
    // Passing means no crash, hang or double cancellation; the sanitizer
    // builds turn a race on the table into a report.
}
