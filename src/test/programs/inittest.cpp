// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Test-only harness (built with the tests, never installed): runs the node's
// start-up stages headless, the way the GUI's core worker will, and prints
// what a user would have seen.
//
//   inittest [node options] [-inittest-stage=help|params|sanity|run] [-inittest-gui]
//
// Every message box raised through uiInterface is printed as
//   MSG style=0x<style> caption=<caption> text=<text>
// (a question as "QUESTION ..." of the same form, followed by
// "NONINTERACTIVE <the text shown where no one can answer>")
// and answered from the comma-separated list in $INITTEST_ANSWERS (1 = OK,
// 0 = cancel; 1 once the list is used up). A failing stage prints
// "FAILED <stage>" and ends with exit code 1.
//
//   help    prints HelpMessage (HMM_GUI with -inittest-gui) and exits 0.
//   params  stops after AppInitParameterInteraction and prints the derived
//           settings as "SET name=value" and chosen options as "ARG".
//   sanity  stops after AppInitSanityChecks.
//   run     (default) runs AppInitMain: a full node (chain, RPC with
//           -server, peers, ZeroMQ). Once it returns true the harness prints
//           "READY <pid>" and waits until shutdown is requested (SIGTERM,
//           SIGINT or the RPC command stop), then logs "inittest: shutdown
//           requested", runs Interrupt, joins the node's threads, runs
//           Shutdown and prints "STOPPED" (exit code 1 when the final
//           flush failed, as the program's). A failed sanity check or main
//           sequence also runs Shutdown (as the core worker does after any
//           failed start-up) and prints "FAILED <stage>"; an exception
//           leaving the sequence is printed first as "EXCEPTION <text>".
//           Only on the regression-test network (-regtest): the harness
//           never starts a node that would look for peers beyond this
//           machine.
//
// Options only the HTTP tests and the load benchmarks use (a node never
// has them):
//   -inittest-testcommands  adds two hidden commands to the command table
//           before the RPC server starts: "testsleep <milliseconds>" sleeps
//           on the worker, then returns the milliseconds (to keep workers
//           busy), "testthrow" throws a value that is not an error
//           object, as a faulty command might, and "testacceptmany
//           [hex,...]" takes the transactions into the pool one by one,
//           relaying none, and returns {"accepted":n,"microseconds":t}
//           with t the time of the acceptances alone (the network
//           benchmarks' reference for relayed transactions).
//   -inittest-holdwarmup    holds the main sequence at its first init
//           message once the RPC server runs, before that message becomes
//           the warm-up status: prints "WARMUP <message>" and waits there
//           until shutdown is requested, so callers see the warm-up answer
//           with the status "RPC server started".
//   -inittest-walletkill=<step>[:<n>]  ends the process with SIGKILL at the
//           n-th (default first) passing of the named wallet step (the
//           names WalletCrashPoint is called with), as a kill there would.
//   -inittest-bareevhttp    runs no node: a bare evhttp server on
//           127.0.0.1:-rpcport answers every request from its event thread
//           with the reply bytes of a trivial call ({"result":0,...,"id":1}),
//           the load benchmarks' reference. Prints "READY <pid>" (or
//           "FAILED bareevhttp") and serves until killed.

#include <common/chainparams.h>
#include <common/core_io.h>
#include <compat/fileops.h>
#include <consensus/validationstate.h>
#include <init/init.h>
#include <net/net.h>
#include <net/netbase.h>
#include <node/policy/policy.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <rpc/jsonrpc.h>
#include <rpc/server.h>
#include <script/standard.h>
#include <util/amount.h>
#include <util/args.h>
#include <util/chainparamsbase.h>
#include <util/config.h>
#include <util/files.h>
#include <util/logging.h>
#include <util/scheduler.h>
#include <util/shutdown.h>
#include <util/time.h>
#include <util/ui_interface.h>
#include <wallet/db.h>

#include <univalue.h>

#include <boost/filesystem.hpp>
#include <boost/thread.hpp>

#include <event2/buffer.h>
#include <event2/event.h>
#include <event2/http.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::vector<bool> g_answers;
size_t g_nextAnswer = 0;

// One write for the line and its end: the node's log, printed to the same
// console by other threads, then never splits it or runs into it.
void Out(const std::string& line)
{
    const std::string whole = line + "\n";
    std::fwrite(whole.data(), 1, whole.size(), stdout);
    std::fflush(stdout);
}

// -inittest-walletkill: the step, and how many passings of it are left.
std::string g_killStep;
std::atomic<int> g_killCountdown{0};

void KillAtWalletStep(const char* name)
{
    if (g_killStep == name && --g_killCountdown == 0) {
        Out(strprintf("KILLED %s", name));
        std::raise(SIGKILL);
    }
}

bool NextAnswer()
{
    return g_nextAnswer < g_answers.size() ? g_answers[g_nextAnswer++] : true;
}

bool RecordMessage(const std::string& message, const std::string& caption, unsigned int style)
{
    Out(strprintf("MSG style=0x%08x caption=%s text=%s", style, caption, message));
    return NextAnswer();
}

bool RecordQuestion(const std::string& message, const std::string& noninteractive, const std::string& caption,
                    unsigned int style)
{
    Out(strprintf("QUESTION style=0x%08x caption=%s text=%s", style, caption, message));
    Out(strprintf("NONINTERACTIVE %s", noninteractive));
    return NextAnswer();
}

// The core worker's stopping sequence: interrupt, join, shut down. False
// when the final flush failed.
bool StopNode(boost::thread_group& threadGroup)
{
    Interrupt(threadGroup);
    threadGroup.join_all();
    return Shutdown();
}

int Fail(const char* stage)
{
    Out(strprintf("FAILED %s", stage));
    return 1;
}

void PrintSettings()
{
    const Consensus::Params& consensus = Params().GetConsensus();
    Out(strprintf("SET nUserMaxConnections=%d", nUserMaxConnections));
    Out(strprintf("SET nMaxConnections=%d", nMaxConnections));
    Out(strprintf("SET nFD=%d", nFD));
    Out(strprintf("SET fDebug=%d", fDebug ? 1 : 0));
    Out(strprintf("SET checkFrequency=%u", mempool.GetCheckFrequency()));
    Out(strprintf("SET fCheckBlockIndex=%d", fCheckBlockIndex ? 1 : 0));
    Out(strprintf("SET fCheckpointsEnabled=%d", fCheckpointsEnabled ? 1 : 0));
    Out(strprintf("SET hashAssumeValid=%s", hashAssumeValid.GetHex()));
    Out(strprintf("SET incrementalRelayFee=%d", incrementalRelayFee.GetFee(1000)));
    Out(strprintf("SET nScriptCheckThreads=%d", nScriptCheckThreads));
    Out(strprintf("SET nPruneTarget=%u", nPruneTarget));
    Out(strprintf("SET fPruneMode=%d", fPruneMode ? 1 : 0));
    Out(strprintf("SET nConnectTimeout=%d", nConnectTimeout));
    Out(strprintf("SET minRelayTxFee=%d", minRelayTxFee.GetFee(1000)));
    Out(strprintf("SET dustRelayFee=%d", dustRelayFee.GetFee(1000)));
    Out(strprintf("SET fRequireStandard=%d", fRequireStandard ? 1 : 0));
    Out(strprintf("SET nBytesPerSigOp=%u", nBytesPerSigOp));
    Out(strprintf("SET fIsBareMultisigStd=%d", fIsBareMultisigStd ? 1 : 0));
    Out(strprintf("SET fAcceptDatacarrier=%d", fAcceptDatacarrier ? 1 : 0));
    Out(strprintf("SET nMaxDatacarrierBytes=%u", nMaxDatacarrierBytes));
    Out(strprintf("SET time=%d", GetTime()));
    Out(strprintf("SET nLocalServices=%u", (uint64_t)nLocalServices));
    Out(strprintf("SET nMaxTipAge=%d", nMaxTipAge));
    Out(strprintf("SET fEnableReplacement=%d", fEnableReplacement ? 1 : 0));
    for (int d = 0; d < (int)Consensus::MAX_VERSION_BITS_DEPLOYMENTS; ++d)
        Out(strprintf("SET deployment%d=%d:%d", d, consensus.vDeployments[d].nStartTime, consensus.vDeployments[d].nTimeout));
    for (const char* name : {"-listen", "-dnsseed", "-upnp", "-discover", "-listenonion", "-whitelistrelay"})
        Out(strprintf("ARG %s=%s", name, IsArgSet(name) ? GetArg(name, "") : std::string("(unset)")));
}

UniValue testsleep(const JSONRPCRequest& request)
{
    if (request.fHelp || request.params.size() != 1) {
        throw std::runtime_error("testsleep milliseconds\nSleeps on the worker thread, then returns the milliseconds.");
    }
    const int64_t ms = request.params[0].get_int64();
    MilliSleep(ms);
    return UniValue(ms);
}

UniValue testthrow(const JSONRPCRequest&)
{
    throw UniValue("not an error object");
}

UniValue testacceptmany(const JSONRPCRequest& request)
{
    if (request.fHelp || request.params.size() != 1 || !request.params[0].isArray()) {
        throw std::runtime_error("testacceptmany [\"hex\",...]\nTakes the transactions into the pool without relaying "
                                 "them; returns the count accepted and the microseconds that took.");
    }
    std::vector<SharedTransaction> txs;
    for (const UniValue& hex : request.params[0].getValues()) {
        CMutableTransaction mtx;
        if (!DecodeHexTx(mtx, hex.get_str())) throw JSONRPCError(RPC_ERR_DESERIALIZATION, "TX decode failed");
        txs.push_back(MakeSharedTransaction(mtx));
    }
    int nAccepted = 0;
    const int64_t nStart = GetTimeMicros();
    for (const SharedTransaction& tx : txs) {
        LOCK(cs_main);
        CValidationState state;
        bool fMissingInputs = false;
        if (AcceptToMemoryPool(mempool, state, tx, false, &fMissingInputs)) nAccepted++;
    }
    UniValue result(UniValue::VOBJ);
    result.pushKV("accepted", nAccepted);
    result.pushKV("microseconds", GetTimeMicros() - nStart);
    return result;
}

const CRPCCommand testCommands[] = {
    {"hidden", "testsleep", &testsleep, true, {"milliseconds"}},
    {"hidden", "testthrow", &testthrow, true, {}},
    {"hidden", "testacceptmany", &testacceptmany, true, {"hexstrings"}},
};

// Connected before the main sequence connects the warm-up status, so it
// runs first: the status callers see is still the initial one.
void HoldWarmup(const std::string& message)
{
    static bool held = false;
    if (held || !IsRPCRunning()) return;
    held = true;
    Out("WARMUP " + message);
    while (!ShutdownRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// The reply a trivial call gets from the node's server: {"result":0,...}.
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
        return Fail("bareevhttp");
    }
    evhttp_set_gencb(http, BareRequest, nullptr);
    Out(strprintf("READY %d", (int)getpid()));
    event_base_dispatch(base); // until killed
    evhttp_free(http);
    event_base_free(base);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    // Before anything can create a file.
    RestrictFileCreationMask();
    SetupEnvironment();
    ParseParameters(argc, argv);

    if (const char* answers = std::getenv("INITTEST_ANSWERS")) {
        std::stringstream ss(answers);
        std::string item;
        while (std::getline(ss, item, ',')) g_answers.push_back(item != "0");
    }
    uiInterface.ThreadSafeMessageBox.connect(RecordMessage);
    uiInterface.ThreadSafeQuestionBox.connect(RecordQuestion);

    const std::string stage = GetArg("-inittest-stage", "run");
    if (stage == "help") {
        std::fputs(HelpMessage(GetBoolArg("-inittest-gui", false) ? HMM_GUI : HMM_NODE).c_str(), stdout);
        return 0;
    }
    if (GetBoolArg("-inittest-bareevhttp", false)) return RunBareServer();

    // The data directory is checked before and again after the
    // configuration file (which may name another one) is read, before
    // anything is written there.
    auto datadirMissing = [] {
        if (boost::filesystem::is_directory(GetDataDir(false))) return false;
        Out(strprintf("ERROR Error: Specified data directory \"%s\" does not exist.", GetArg("-datadir", "")));
        return true;
    };
    if (datadirMissing()) return 1;
    try {
        ReadConfigFile(GetArg("-conf", KORVANE_CONF_FILENAME));
    } catch (const std::exception& e) {
        Out(strprintf("ERROR Error reading configuration file: %s", e.what()));
        return 1;
    }
    if (datadirMissing()) return 1;
    try {
        SelectParams(ChainNameFromCommandLine());
    } catch (const std::exception& e) {
        Out(strprintf("ERROR Error: %s", e.what()));
        return 1;
    }

    InitLogging();
    InitParameterInteraction();
    if (!AppInitBasicSetup()) return Fail("AppInitBasicSetup");
    if (!AppInitParameterInteraction()) return Fail("AppInitParameterInteraction");
    if (stage == "params") {
        PrintSettings();
        return 0;
    }
    boost::thread_group threadGroup;
    if (!AppInitSanityChecks()) {
        StopNode(threadGroup);
        return Fail("AppInitSanityChecks");
    }
    {
        const unsigned int mask = SetFileCreationMask(0);
        SetFileCreationMask(mask);
        Out(strprintf("UMASK %03o", mask));
    }
    if (stage == "sanity") return 0;

    if (Params().NetworkIDString() != CBaseChainParams::REGTEST) {
        Out("ERROR inittest runs a node only on the regression-test network (-regtest)");
        StopNode(threadGroup);
        return 1;
    }
    if (GetBoolArg("-inittest-testcommands", false)) {
        for (const CRPCCommand& c : testCommands) tableRPC.appendCommand(c.name, &c);
    }
    if (GetBoolArg("-inittest-holdwarmup", false)) uiInterface.InitMessage.connect(HoldWarmup);
    if (IsArgSet("-inittest-walletkill")) {
        const std::string strKill = GetArg("-inittest-walletkill", "");
        const size_t nColon = strKill.find(':');
        g_killStep = strKill.substr(0, nColon);
        g_killCountdown = nColon == std::string::npos ? 1 : std::max(1, atoi(strKill.substr(nColon + 1).c_str()));
        g_walletCrashPoint = KillAtWalletStep;
    }
    // The core worker's scheduler: it outlives every thread of the group.
    CScheduler scheduler;
    // An exception leaving the sequence ends start-up like a false result
    // (the GUI's core worker shows it in its fatal-error box).
    bool fStarted = false;
    try {
        fStarted = AppInitMain(threadGroup, scheduler);
    } catch (const std::exception& e) {
        Out(strprintf("EXCEPTION %s", e.what()));
    }
    if (!fStarted) {
        StopNode(threadGroup);
        return Fail("AppInitMain");
    }
    LogPrintf("inittest: ready\n");
    Out(strprintf("READY %d", (int)getpid()));
    while (!ShutdownRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    LogPrintf("inittest: shutdown requested\n");
    const bool fFlushed = StopNode(threadGroup);
    // The program leaves the block index to the end of the process. Here
    // it goes first: the map that owns its entries is destroyed before the
    // leak checker runs, which would then report every entry that no other
    // entry or the active chain points to (the tips of side branches).
    UnloadBlockIndex();
    Out("STOPPED");
    return fFlushed ? 0 : 1;
}
