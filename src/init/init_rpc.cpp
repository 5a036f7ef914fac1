// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <init/init_stages.h>

#include <http/httprpc.h>
#include <http/httpserver.h>
#include <http/rest.h>
#include <init/init.h>
#include <node/validation.h>
#include <rpc/blockchange.h>
#include <rpc/jsonrpc.h>
#include <rpc/server.h>
#include <util/args.h>
#include <util/logging.h>
#include <util/ui_interface.h>
#include <util/warnings.h>

// Brings up the HTTP and RPC servers and ties RPC to the block tip signal. AppInitServers
// registers three hooks before it starts RPC. Two of them connect and disconnect the tip handler
// as RPC starts and stops, and the third can refuse a command by throwing before it runs.
void OnRPCStarted()
{
    uiInterface.BlockTipUpdated.connect(&RPCNotifyBlockChange);
}

void OnRPCStopped()
{
    // Untie first, so that a woken waiter sees no further tip update.
    uiInterface.BlockTipUpdated.disconnect(&RPCNotifyBlockChange);
    RPCNotifyBlockChange(false, nullptr);
    cvBlockChange.notify_all();
    LogPrint("rpc", "RPC stopped.\n");
}

void OnRPCPreCommand(const CRPCCommand& cmd)
{
    const std::string strWarning = GetWarnings("rpc");
    if (!strWarning.empty() && !GetBoolArg("-disablesafemode", false) && !cmd.okSafeMode) {
        throw JSONRPCError(RPC_ERR_SAFE_MODE, std::string("Safe mode: ") + strWarning);
    }
}

bool AppInitServers(boost::thread_group& /*threadGroup*/)
{
    RPCServer::OnStarted(&OnRPCStarted);
    RPCServer::OnStopped(&OnRPCStopped);
    RPCServer::OnPreCommand(&OnRPCPreCommand);
    // The order matters: the HTTP server is initialised first and started last, so the RPC and
    // REST handlers are in place before requests are served.
    if (!InitHTTPServer()) return false;
    if (!StartRPC()) return false;
    if (!StartHTTPRPC()) return false;
    if (GetBoolArg("-rest", DEFAULT_REST_ENABLE) && !StartREST()) return false;
    return StartHTTPServer();
}
