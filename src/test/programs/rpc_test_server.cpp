// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// A stand-alone JSON-RPC server for the HTTP tests and the load benchmark,
// never installed: the HTTP server and JSON-RPC started as the node's
// start-up starts them, with the command table and one command of its own,
// "testsleep" (sleeps the given milliseconds on the worker, then returns
// them), so that tests can keep workers busy, and "testthrow" (throws a
// value that is not an error object).
//
// Takes the node's options (-datadir, -regtest, -rpcport, -rpcuser, ...).
// Logs to debug.log in the network's data directory. Prints "READY" once it
// serves, "INIT FAILED" when the HTTP server or the authentication could not
// be set up (exit code 1), message boxes as "MESSAGE: <text>", and
// "STOPPED" after a "stop" call has shut it down cleanly (exit code 0).
//
// With -bareevhttp it is instead a bare evhttp server on 127.0.0.1:-rpcport
// that answers every request from its event thread with the reply bytes of
// a trivial call, the reference of the load benchmark.

#include "chainparams.h"
#include "chainparamsbase.h"
#include "httprpc.h"
#include "httpserver.h"
#include "rpc/server.h"
#include "ui_interface.h"
#include "util/args.h"
#include "util/config.h"
#include "util/logging.h"
#include "util/shutdown.h"
#include "util/time.h"

#include <univalue.h>

#include <event2/buffer.h>
#include <event2/event.h>
#include <event2/http.h>

#include <cstdio>
#include <exception>
#include <string>

namespace {

UniValue testsleep(const JSONRPCRequest& request)
{
    if (request.fHelp || request.params.size() != 1) {
        throw std::runtime_error("testsleep milliseconds\nSleeps on the worker thread, then returns the milliseconds.");
    }
    const int64_t ms = request.params[0].get_int64();
    MilliSleep(ms);
    return UniValue(ms);
}

// Throws a value that is not an error object, as a faulty command might.
UniValue testthrow(const JSONRPCRequest&)
{
    throw UniValue("not an error object");
}

const CRPCCommand testCommands[] = {
    {"hidden", "testsleep", &testsleep, true, {"milliseconds"}},
    {"hidden", "testthrow", &testthrow, true, {}},
};

void Say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// The reply a trivial call gets from the real server: {"result":0,...}.
const std::string BARE_REPLY = JSONRPCReply(UniValue(0), NullUniValue, UniValue(1));

void BareRequest(struct evhttp_request* req, void*)
{
    evhttp_add_header(evhttp_request_get_output_headers(req), "Content-Type", "application/json");
    evbuffer_add(evhttp_request_get_output_buffer(req), BARE_REPLY.data(), BARE_REPLY.size());
    evhttp_send_reply(req, 200, nullptr, nullptr);
}

int RunBareServer()
{
    struct event_base* base = event_base_new();
    struct evhttp* http = base ? evhttp_new(base) : nullptr;
    if (!http || evhttp_bind_socket(http, "127.0.0.1", static_cast<uint16_t>(GetArg("-rpcport", 0))) != 0) {
        Say("INIT FAILED");
        return 1;
    }
    evhttp_set_gencb(http, BareRequest, nullptr);
    Say("READY");
    event_base_dispatch(base); // until killed
    evhttp_free(http);
    event_base_free(base);
    return 0;
}

int RunServer()
{
    for (const CRPCCommand& c : testCommands) tableRPC.appendCommand(c.name, &c);
    uiInterface.ThreadSafeMessageBox.connect([](const std::string& message, const std::string&, unsigned int) {
        Say("MESSAGE: " + message);
        return false;
    });

    if (!InitHTTPServer()) {
        Say("INIT FAILED");
        return 1;
    }
    StartRPC();
    if (!StartHTTPRPC()) {
        Say("INIT FAILED");
        return 1;
    }
    StartHTTPServer();
    if (!GetBoolArg("-testwarmup", false)) SetRPCWarmupFinished();
    Say("READY");

    while (!ShutdownRequested()) MilliSleep(50);

    InterruptHTTPServer();
    InterruptHTTPRPC();
    InterruptRPC();
    StopHTTPRPC();
    StopRPC();
    StopHTTPServer();
    Say("STOPPED");
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    try {
        ParseParameters(argc, argv);
        const std::string chain = ChainNameFromCommandLine();
        SelectBaseParams(chain);
        SelectParams(chain);
        fPrintToConsole = false;
        fPrintToDebugLog = true;
        fLogTimestamps = true;
        fDebug = IsArgSet("-debug") && GetArg("-debug", "") != "0";
        OpenDebugLog((GetDataDir(true) / "debug.log").string());
        return GetBoolArg("-bareevhttp", false) ? RunBareServer() : RunServer();
    } catch (const std::exception& e) {
        Say(std::string("ERROR: ") + e.what());
        return 1;
    }
}
