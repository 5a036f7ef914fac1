// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <rpc/server.h>

#include <util/args.h>
#include <util/logging.h>
#include <util/serialize.h>
#include <util/shutdown.h>
#include <util/strformat.h>
#include <util/sync.h>

#include <boost/signals2/signal.hpp>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cctype>
#include <limits>
#include <mutex>
#include <set>
#include <stdexcept>
#include <unordered_map>
#include <utility>

namespace {

// Routes parsed RPC calls to their command functions and keeps the server's lifecycle state. A
// batch goes element by element through JSONRPCExecOne to CRPCTable::execute, which refuses calls
// during warm-up, looks up the row, raises PreCommand, maps named parameters and runs the actor.
// Errors travel up as thrown UniValue objects and become replies in JSONRPCExecOne. The warm-up
// state and the deferred timers each have their own lock, whereas the command table has none and
// relies on being filled before StartRPC sets this flag.
std::atomic<bool> fRPCRunning{false};

CCriticalSection cs_rpcWarmup;
bool fRPCInWarmup = true;                           // guarded by cs_rpcWarmup
std::string rpcWarmupStatus("RPC server started");  // guarded by cs_rpcWarmup

// The slots return nothing, so a PreCommand slot can stop a call just by throwing.
struct CRPCSignals {
    boost::signals2::signal<void()> Started;
    boost::signals2::signal<void()> Stopped;
    boost::signals2::signal<void(const CRPCCommand&)> PreCommand;
    boost::signals2::signal<void(const CRPCCommand&)> PostCommand;
};
CRPCSignals g_rpcSignals;

// The back-end and the pending deferred calls. A timer is only ever
// destroyed after the lock is released: a back-end may wait in a timer's
// destructor for its callback to finish, and that callback may itself call
// RPCRunLater.
std::mutex cs_rpcTimers;
RPCTimerInterface* timerInterface = nullptr;                               // guarded by cs_rpcTimers
// Keyed by the name given to RPCRunLater. A timer that has fired stays here until its name is
// scheduled again or StopRPC empties the map.
std::map<std::string, std::unique_ptr<RPCTimerBase>> deadlineTimers;      // guarded by cs_rpcTimers

} // namespace

void RPCServer::OnStarted(std::function<void()> slot)
{
    g_rpcSignals.Started.connect(slot);
}

void RPCServer::OnStopped(std::function<void()> slot)
{
    g_rpcSignals.Stopped.connect(slot);
}

void RPCServer::OnPreCommand(std::function<void(const CRPCCommand&)> slot)
{
    g_rpcSignals.PreCommand.connect(slot);
}

void RPCServer::OnPostCommand(std::function<void(const CRPCCommand&)> slot)
{
    g_rpcSignals.PostCommand.connect(slot);
}

bool IsRPCRunning()
{
    return fRPCRunning;
}

void SetRPCWarmupStatus(const std::string& newStatus)
{
    LOCK(cs_rpcWarmup);
    rpcWarmupStatus = newStatus;
}

void SetRPCWarmupFinished()
{
    LOCK(cs_rpcWarmup);
    assert(fRPCInWarmup);
    fRPCInWarmup = false;
}

// Flag and status are read under one lock, so the caller gets a matching pair.
bool RPCIsInWarmup(std::string* statusOut)
{
    LOCK(cs_rpcWarmup);
    if (statusOut) *statusOut = rpcWarmupStatus;
    return fRPCInWarmup;
}

void RPCSetTimerInterface(RPCTimerInterface* iface)
{
    std::lock_guard<std::mutex> lock(cs_rpcTimers);
    timerInterface = iface;
}

void RPCSetTimerInterfaceIfUnset(RPCTimerInterface* iface)
{
    std::lock_guard<std::mutex> lock(cs_rpcTimers);
    if (!timerInterface) timerInterface = iface;
}

// The comparison keeps a back-end that is going away from clearing another that has since taken
// its place. Timers already pending stay in deadlineTimers.
void RPCUnsetTimerInterface(RPCTimerInterface* iface)
{
    std::lock_guard<std::mutex> lock(cs_rpcTimers);
    if (timerInterface == iface) timerInterface = nullptr;
}

void RPCRunLater(const std::string& name, std::function<void()> func, int64_t nSeconds)
{
    // Declared outside the locked block so that the old timer outlives the lock and is destroyed
    // when the function returns.
    std::unique_ptr<RPCTimerBase> replaced;
    {
        std::lock_guard<std::mutex> lock(cs_rpcTimers);
        // Tested before the old entry is touched, so a failed call leaves a pending timer of the
        // same name in place.
        if (!timerInterface) {
            throw JSONRPCError(RPC_ERR_INTERNAL, "No timer handler registered for RPC");
        }
        auto it = deadlineTimers.find(name);
        if (it != deadlineTimers.end()) {
            replaced = std::move(it->second);
            deadlineTimers.erase(it);
        }
        // Stays under the lock because it calls through timerInterface, which another thread could
        // otherwise unset in between.
        LogPrint("rpc", "queue run of timer %s in %i seconds (using %s)\n", name, nSeconds, timerInterface->Name());
        const int64_t max_seconds = std::numeric_limits<int64_t>::max() / 1000;
        // Saturates instead of overflowing: 30 seconds become 30000 ms, while anything above
        // 9223372036854775 seconds becomes the largest int64_t.
        const int64_t millis = nSeconds > max_seconds ? std::numeric_limits<int64_t>::max() : nSeconds * 1000;
        deadlineTimers.emplace(name, std::unique_ptr<RPCTimerBase>(timerInterface->NewTimer(func, millis)));
    }
    // `replaced` is cancelled here, outside the lock.
}

namespace {

// Asking for help on "help" does not recurse: the table calls back with fHelp set, which ends in
// the throw.
UniValue help(const JSONRPCRequest& jsonRequest)
{
    if (jsonRequest.fHelp || jsonRequest.params.size() > 1) {
        throw std::runtime_error(
            "help ( \"command\" )\n"
            "\nList all commands, or get help for a specified command.\n"
            "\nArguments:\n"
            "1. \"command\"     (string, optional) The command to get help on\n"
            "\nResult:\n"
            "\"text\"     (string) The help text\n");
    }
    std::string strCommand;
    if (jsonRequest.params.size() > 0) strCommand = jsonRequest.params[0].get_str();
    return tableRPC.help(strCommand);
}

UniValue stop(const JSONRPCRequest& jsonRequest)
{
    // One parameter is accepted and ignored, for clients that send one.
    if (jsonRequest.fHelp || jsonRequest.params.size() > 1) {
        throw std::runtime_error(
            "stop\n"
            "\nStop Vestralon server.");
    }
    // Must stay behind the help check. CRPCTable::help calls the handlers with fHelp set, so
    // without the earlier throw, listing the commands would shut the server down.
    StartShutdown();
    return "Vestralon server stopping";
}

const CRPCCommand vRPCCommands[] = {
    //  category   name    actor   okSafeMode argNames
    {"control", "help", &help, true, {"command"}},
    {"control", "stop", &stop, true, {}},
};

// The request with named parameters turned into positions by argNames: a
// null for every name skipped before a given one, nothing after the last
// given one. Of repeated names the last counts.
JSONRPCRequest TransformNamedArguments(const JSONRPCRequest& in, const std::vector<std::string>& argNames)
{
    JSONRPCRequest out = in;
    out.params = UniValue(UniValue::VARR);
    const std::vector<std::string>& keys = in.params.getKeys();
    const std::vector<UniValue>& values = in.params.getValues();
    // The pointers refer to values inside in.params, which stays untouched while out.params is
    // rebuilt; push_back below copies what they point to.
    std::unordered_map<std::string, const UniValue*> argsIn;
    for (size_t i = 0; i < keys.size(); ++i) {
        argsIn[keys[i]] = &values[i];
    }
    // Counts names skipped since the last given one. For argNames a, b, c, giving only c yields
    // [null, null, value], and giving only a yields [value], because holes at the end are never
    // written out.
    int hole = 0;
    for (const std::string& argName : argNames) {
        auto fr = argsIn.find(argName);
        if (fr != argsIn.end()) {
            for (int i = 0; i < hole; ++i) out.params.push_back(NullUniValue);
            hole = 0;
            out.params.push_back(*fr->second);
            // Erasing each matched name leaves exactly the unknown ones in argsIn for the check
            // after the loop.
            argsIn.erase(fr);
        } else {
            ++hole;
        }
    }
    if (!argsIn.empty()) {
        // Name the first leftover in the caller's order, so the message is
        // stable. Only the name is shown, never a value.
        for (const std::string& key : keys) {
            if (argsIn.count(key)) {
                throw JSONRPCError(RPC_ERR_INVALID_PARAMETER, "Unknown named parameter " + key);
            }
        }
    }
    return out;
}

} // namespace

CRPCTable::CRPCTable()
{
    for (const CRPCCommand& cmd : vRPCCommands) {
        appendCommand(cmd.name, &cmd);
    }
}

const CRPCCommand* CRPCTable::operator[](const std::string& name) const
{
    // Uses find because the map's own operator[] would insert a row for an unknown name, which
    // would break lock-free reading.
    auto it = mapCommands.find(name);
    if (it == mapCommands.end()) return nullptr;
    return it->second;
}

bool CRPCTable::appendCommand(const std::string& name, const CRPCCommand* pcmd)
{
    // Refusing rows once the server runs is what lets the lookups go without a lock.
    if (IsRPCRunning()) return false;
    return mapCommands.emplace(name, pcmd).second;
}

std::vector<std::string> CRPCTable::listCommands() const
{
    std::vector<std::string> names;
    names.reserve(mapCommands.size());
    for (const auto& entry : mapCommands) names.push_back(entry.first);
    return names;
}

// Gets its text by calling each selected command with fHelp set and catching the usage it throws.
// A command that returns normally, as wallet commands do when no wallet is loaded, adds nothing,
// so asking for it by name ends in the unknown command message.
std::string CRPCTable::help(const std::string& strCommand) const
{
    std::string strRet;
    std::string category;
    std::set<rpcfn_type> setDone;
    std::vector<std::pair<std::string, const CRPCCommand*>> vCommands;
    for (const auto& entry : mapCommands) {
        // Sorting on category followed by name puts the rows of a category next to each other, as
        // the headings need: "control" and "stop" sort as "controlstop".
        vCommands.emplace_back(entry.second->category + entry.first, entry.second);
    }
    std::sort(vCommands.begin(), vCommands.end());

    for (const auto& command : vCommands) {
        const CRPCCommand* pcmd = command.second;
        const std::string& strMethod = pcmd->name;
        if (strMethod.find("label") != std::string::npos) continue;
        // With a name given, just that command passes, hidden or not; without one, everything
        // outside "hidden" passes.
        if ((!strCommand.empty() || pcmd->category == "hidden") && strMethod != strCommand) continue;
        JSONRPCRequest jreq;
        jreq.fHelp = true;
        rpcfn_type pfn = pcmd->actor;
        // A function registered under several names is shown once, at the first row that reaches
        // this point.
        if (!setDone.insert(pfn).second) continue;
        try {
            (*pfn)(jreq);
        } catch (const std::exception& e) {
            std::string strHelp = e.what();
            if (strCommand.empty()) {
                // The list shows just the usage line, so the text is cut at its first line end.
                if (strHelp.find('\n') != std::string::npos) strHelp = strHelp.substr(0, strHelp.find('\n'));
                if (category != pcmd->category) {
                    // A blank line goes between sections but not before the first.
                    if (!category.empty()) strRet += "\n";
                    category = pcmd->category;
                    std::string firstLetter = category.substr(0, 1);
                    std::transform(firstLetter.begin(), firstLetter.end(), firstLetter.begin(),
                                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
                    strRet += "== " + firstLetter + category.substr(1) + " ==\n";
                }
            }
            strRet += strHelp + "\n";
        }
    }
    if (strRet.empty()) strRet = strprintf("help: unknown command: %s\n", strCommand);
    // Drops the final line end. The text cannot be empty here, since the line above fills it in
    // when nothing matched.
    strRet = strRet.substr(0, strRet.size() - 1);
    return strRet;
}

UniValue CRPCTable::execute(const JSONRPCRequest& request) const
{
    {
        // The lock covers just the test and the copy of the status, so a long command never holds
        // up a warm-up update.
        LOCK(cs_rpcWarmup);
        if (fRPCInWarmup) throw JSONRPCError(RPC_ERR_IN_WARMUP, rpcWarmupStatus);
    }

    const CRPCCommand* pcmd = (*this)[request.strMethod];
    if (!pcmd) throw JSONRPCError(RPC_ERR_METHOD_NOT_FOUND, "Method not found");

    // Raised outside the try block, so what a slot throws is not rewrapped as RPC_ERR_MISC.
    g_rpcSignals.PreCommand(*pcmd);

    try {
        // An object means named parameters. The mapping sits inside the try block, and its unknown
        // name error, being a UniValue, is rethrown with its code intact.
        if (request.params.isObject()) {
            return pcmd->actor(TransformNamedArguments(request, pcmd->argNames));
        }
        return pcmd->actor(request);
    } catch (const UniValue&) {
        throw;
    } catch (const std::exception& e) {
        throw JSONRPCError(RPC_ERR_MISC, e.what());
    }
}

namespace {

UniValue JSONRPCExecOne(const UniValue& req)
{
    // Declared outside the try block so that the error replies can carry whatever id parse had
    // stored before the failure.
    JSONRPCRequest jreq;
    try {
        jreq.parse(req);
        UniValue result = tableRPC.execute(jreq);
        return JSONRPCReplyObj(result, NullUniValue, jreq.id);
    } catch (const UniValue& objError) {
        return JSONRPCReplyObj(NullUniValue, objError, jreq.id);
    } catch (const std::exception& e) {
        return JSONRPCReplyObj(NullUniValue, JSONRPCError(RPC_ERR_PARSE, e.what()), jreq.id);
    }
}

} // namespace

std::string JSONRPCExecBatch(const UniValue& vReq)
{
    UniValue ret(UniValue::VARR);
    ret.reserve(vReq.size());
    for (size_t i = 0; i < vReq.size(); ++i) {
        // JSONRPCExecOne turns both kinds of exception into a reply, so one bad element cannot end
        // the loop. Elements run one after another on the calling thread.
        ret.push_back(JSONRPCExecOne(vReq[i]));
    }
    return ret.write() + "\n";
}

bool StartRPC()
{
    LogPrint("rpc", "Starting RPC\n");
    // Set before the signal, so a Started slot already sees IsRPCRunning as true and can no longer
    // add commands.
    fRPCRunning = true;
    g_rpcSignals.Started();
    return true;
}

void InterruptRPC()
{
    LogPrint("rpc", "Interrupting RPC\n");
    fRPCRunning = false;
}

void StopRPC()
{
    LogPrint("rpc", "Stopping RPC\n");
    std::map<std::string, std::unique_ptr<RPCTimerBase>> cancelled;
    {
        std::lock_guard<std::mutex> lock(cs_rpcTimers);
        // Swapping empties the shared map under the lock, while the timers themselves are
        // destroyed by the clear below, once the lock is free.
        cancelled.swap(deadlineTimers);
    }
    cancelled.clear();
    DeleteAuthCookie();
    g_rpcSignals.Stopped();
}

int RPCSerializationFlags()
{
    // Any value other than 0 keeps witness data, including the default used when the option is not
    // given.
    return GetArg("-rpcserialversion", DEFAULT_RPC_SERIALIZE_VERSION) == 0 ? SERFLAG_NO_WITNESS : 0;
}

// Has to stay below vRPCCommands: objects in one source file are constructed in order of
// definition, and this constructor reads those rows.
CRPCTable tableRPC;
