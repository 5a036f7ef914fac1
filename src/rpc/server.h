// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_RPC_SERVER_H
#define VESTRALON_RPC_SERVER_H

// The RPC server's core: the command table tableRPC that the command
// modules fill and through which every call runs (from the HTTP workers and
// the GUI console alike), batches, the warm-up refusal, the running flag with
// the start, interrupt and stop steps, the lifecycle signals, and deferred
// calls through a pluggable timer back-end. The parameter helpers commands
// use are declared in rpc/params.h, included here for them.

#include <rpc/jsonrpc.h>
#include <rpc/parameters.h>

#include <univalue.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CRPCCommand;

// Lifecycle signals. Start-up connects its handlers before StartRPC; the
// connections last for the run. Slots run synchronously on the raising
// thread, in connection order; connecting and raising are thread-safe.
namespace RPCServer {
// Raised by StartRPC after the running flag is set.
void OnStarted(std::function<void()> slot);
// Raised by StopRPC as its last step.
void OnStopped(std::function<void()> slot);
// Raised by CRPCTable::execute for every call once the method is found,
// before its parameters are mapped and it runs, on the caller's thread. A
// slot refuses the call by throwing a JSONRPCError object, which reaches
// the caller of execute unchanged (safe mode works this way).
void OnPreCommand(std::function<void(const CRPCCommand&)> slot);
// Never raised; kept for subscribers that expect it.
void OnPostCommand(std::function<void(const CRPCCommand&)> slot);
} // namespace RPCServer

// True from StartRPC until InterruptRPC. Long-waiting commands poll it and
// give up when it turns false.
bool IsRPCRunning();

// Warm-up: every call is refused with RPC_ERR_IN_WARMUP and the current
// status message until SetRPCWarmupFinished. The status starts as
// "RPC server started"; start-up feeds its progress messages in.
void SetRPCWarmupStatus(const std::string& newStatus);
// Ends warm-up for good. Must be called once, while warm-up is on (asserted).
void SetRPCWarmupFinished();
// Whether warm-up is on; copies the status into *statusOut when given.
bool RPCIsInWarmup(std::string* statusOut);

// One pending deferred call. Destroying it cancels the call if it has not
// fired yet.
class RPCTimerBase
{
public:
    virtual ~RPCTimerBase() {}
};

// A timer back-end (the HTTP server's event loop, the GUI's debug window).
class RPCTimerInterface
{
public:
    virtual ~RPCTimerInterface() {}
    // The back-end's name, for log lines.
    virtual const char* Name() = 0;
    // A timer that calls func once, on the back-end's own thread, after
    // millis milliseconds, unless it is destroyed first. The caller owns the
    // result. The back-end copies func. A function that schedules its own
    // name again destroys its own timer while it runs (RPCRunLater replaces
    // it), so a timer must allow being destroyed from its own callback.
    virtual RPCTimerBase* NewTimer(std::function<void()>& func, int64_t millis) = 0;
};

// Makes iface the back-end in use, replacing any other. Not owned.
void RPCSetTimerInterface(RPCTimerInterface* iface);
// Makes iface the back-end in use only when none is set.
void RPCSetTimerInterfaceIfUnset(RPCTimerInterface* iface);
// Clears the back-end in use only when it is iface.
void RPCUnsetTimerInterface(RPCTimerInterface* iface);

// Runs func once after nSeconds seconds on the back-end's thread, under
// `name`; a pending call of that name is cancelled first (so at most one per
// name). Throws a JSONRPCError object with RPC_ERR_INTERNAL "No timer handler
// registered for RPC" when no back-end is set. func must take the locks it
// needs itself. Thread-safe.
void RPCRunLater(const std::string& name, std::function<void()> func, int64_t nSeconds);

// A command function. It answers a help request (fHelp set, or parameters
// it cannot take) by throwing a std::runtime_error whose text is its help.
typedef UniValue (*rpcfn_type)(const JSONRPCRequest& jsonRequest);

// One row of the command table. Rows live in the owning module's static
// arrays for the whole run; the table keeps pointers to them.
class CRPCCommand
{
public:
    std::string category;              // help section; "hidden" keeps it out of the full list
    std::string name;                  // the method name
    rpcfn_type actor;                  // the command
    bool okSafeMode;                   // may run while safe mode is in force
    std::vector<std::string> argNames; // parameter names in positional order
};

// The process-wide table of commands. Filled at start-up, before StartRPC,
// and only read afterwards, so lookups, help and execute take no lock and
// may run on any number of threads at once.
class CRPCTable
{
private:
    std::map<std::string, const CRPCCommand*> mapCommands;

public:
    // Holds "help" and "stop".
    CRPCTable();

    // The row registered under name, or null.
    const CRPCCommand* operator[](const std::string& name) const;

    // Registers pcmd under name (callers pass the row's own name). False,
    // changing nothing, while the server is running or when the name is
    // taken (the first row keeps it).
    bool appendCommand(const std::string& name, const CRPCCommand* pcmd);

    // Every registered name in bytewise order.
    std::vector<std::string> listCommands() const;

    // With an empty name: the first help line of every command not in the
    // "hidden" category, grouped under "== Category ==" headings. With a
    // name: that command's full help text, or "help: unknown command: NAME".
    // The text never ends with a line end.
    std::string help(const std::string& name) const;

    // Runs one parsed call and returns its result. Failures are thrown as
    // JSONRPCError objects: RPC_ERR_IN_WARMUP with the warm-up status,
    // RPC_ERR_METHOD_NOT_FOUND "Method not found", RPC_ERR_INVALID_PARAMETER
    // "Unknown named parameter NAME", RPC_ERR_MISC with the text of a
    // standard exception from the command. A command's own error objects
    // and a before-command slot's errors pass through unchanged. Named
    // parameters are mapped to positions through the row's argNames; names
    // not given become nulls between given ones.
    UniValue execute(const JSONRPCRequest& request) const;
};

extern CRPCTable tableRPC;

// Runs every element of a batch (an array) through tableRPC and returns the
// array of replies, in order, written compactly and followed by "\n". A
// failing element gets an error reply and never stops the others.
std::string JSONRPCExecBatch(const UniValue& vReq);

// Logs "Starting RPC" (category rpc), sets the running flag and raises the
// started signal. Returns true.
bool StartRPC();
// Clears the running flag, so long-waiting commands end.
void InterruptRPC();
// Cancels every deferred call, removes the authentication cookie and raises
// the stopped signal. Leaves the running flag alone (InterruptRPC first).
void StopRPC();

// -rpcserialversion: 0 leaves witness data out of raw output, 1 keeps it.
static const int64_t DEFAULT_RPC_SERIALIZE_VERSION = 1;

// The serialization flags for transactions and blocks in RPC, REST and
// ZeroMQ output: SERFLAG_NO_WITNESS when -rpcserialversion is 0, else 0.
int RPCSerializationFlags();

#endif // VESTRALON_RPC_SERVER_H
