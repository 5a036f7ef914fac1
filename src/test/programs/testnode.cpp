// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// A small node for the network tests: the regression-test network, a chain
// state of the genesis block in a temporary data directory, the connection
// manager and peer logic listening on loopback. Never installed.
//
//   testnode -port=<port> [-maxconnections=<n>] [-debug=net] [-mine=<n>] [other options]
//
// Without -connect it makes no outbound connections (-connect=0). With
// -mine it first mines n empty blocks timed one second apart and ending
// now (so that the node is out of initial download) and prints
// "mined <height> <tip hash> <coins digest>". Prints "datadir <path>",
// then "ready <port> <sockets>" once listening (or "bind failed: <reason>"
// and exits with 1), logs to standard output, and stops on SIGTERM, SIGINT
// or a line (or end of file) on standard input; the last lines are
// "tip <height> <tip hash> <coins digest>" and "stopped". The coins digest
// is the double SHA-256 of every (txid, coins record) of the chain state in
// key order.

#include "chain.h"
#include "chainparams.h"
#include "chainparamsbase.h"
#include "clientversion.h"
#include "coins.h"
#include "hash.h"
#include "key.h"
#include "net.h"
#include "net_processing.h"
#include "netbase.h"
#include "pubkey.h"
#include "random.h"
#include "test/helpers/chainbuilder.h"
#include "ui_interface.h"
#include "util/args.h"
#include "util/logging.h"
#include "util/scheduler.h"
#include "util/time.h"
#include "validation.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <limits>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

static std::atomic<bool> g_stop(false);

static void HandleStopSignal(int)
{
    g_stop = true;
}

// The digest of the chain state printed by "mined" and "tip".
static std::string CoinsDigest(ChainBuilder& chain)
{
    CHashWriter hasher(SERTYPE_HASH, 0);
    for (const auto& entry : chain.CoinsSnapshot()) hasher << entry.first << entry.second;
    return hasher.GetHash().GetHex();
}

static void PrintTip(const char* label, ChainBuilder& chain)
{
    const std::string digest = CoinsDigest(chain);
    LOCK(cs_main);
    std::printf("%s %d %s %s\n", label, chainActive.Height(), chainActive.Tip()->GetBlockHash().GetHex().c_str(),
                digest.c_str());
    std::fflush(stdout);
}

int main(int argc, char* argv[])
{
    // No outbound connections unless the test asks for some: nothing may
    // reach beyond this machine.
    std::vector<const char*> args(argv, argv + argc);
    bool fConnectGiven = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]).rfind("-connect", 0) == 0) fConnectGiven = true;
    }
    if (!fConnectGiven) args.insert(args.begin() + 1, "-connect=0");
    ParseParameters(static_cast<int>(args.size()), args.data());
    fPrintToConsole = true;
    fLogTimestamps = false;
    fLogIPs = GetBoolArg("-logips", false);
    fDebug = IsArgSet("-debug");
    fDiscover = GetBoolArg("-discover", false);
    fListen = true;
    strSubVersion = FormatSubVersion(CLIENT_NAME, CLIENT_VERSION, std::vector<std::string>());

    std::signal(SIGTERM, HandleStopSignal);
    std::signal(SIGINT, HandleStopSignal);

    ECC_Start();
    ECCVerifyHandle eccHandle;
    // Regression-test network, temporary data directory, genesis connected.
    ChainBuilder chain(false);
    std::printf("datadir %s\n", chain.DataDir().c_str());
    std::fflush(stdout);
    const int64_t nMine = GetArg("-mine", int64_t(0));
    if (nMine > 0) {
        const int64_t nStart = GetTime() - nMine;
        for (int64_t i = 1; i <= nMine; ++i) {
            BlockOptions opts;
            opts.nTime = nStart + i;
            chain.Mine({}, opts);
        }
        PrintTip("mined", chain);
    }

    std::unique_ptr<CConnman> connman(new CConnman(GetRand(std::numeric_limits<uint64_t>::max()),
                                                   GetRand(std::numeric_limits<uint64_t>::max())));
    PeerLogicValidation peerLogic(connman.get());
    RegisterNodeSignals(GetNodeSignals());

    const int port = GetListenPort();
    int nBound = 0;
    std::string strError;
    for (const char* host : {"127.0.0.1", "::1"}) {
        const CService addr = LookupNumeric(host, port);
        if (connman->BindListenPort(addr, strError, false)) {
            nBound++;
        } else if (addr.IsIPv4()) {
            // IPv4 loopback is always there; losing it is the failure the
            // tests look for. ::1 may be missing in a container.
            std::printf("bind failed: %s\n", strError.c_str());
            std::fflush(stdout);
            return 1;
        }
    }

    CConnman::Options options;
    options.nLocalServices = NODE_NETWORK;
    if (GetBoolArg("-peerbloomfilters", true)) options.nLocalServices = options.nLocalServices | NODE_BLOOM;
    options.nRelevantServices = NODE_NETWORK;
    options.nMaxConnections = static_cast<int>(GetArg("-maxconnections", static_cast<int64_t>(DEFAULT_MAX_PEER_CONNECTIONS)));
    options.nMaxOutbound = std::min(MAX_OUTBOUND_CONNECTIONS, options.nMaxConnections);
    options.nMaxAddnode = MAX_ADDNODE_CONNECTIONS;
    options.nMaxFeeler = 1;
    {
        LOCK(cs_main);
        options.nBestHeight = chainActive.Height();
    }
    options.uiInterface = &uiInterface;
    options.nSendBufferMaxSize = 1000 * GetArg("-maxsendbuffer", static_cast<int64_t>(DEFAULT_MAXSENDBUFFER));
    options.nReceiveFloodSize = 1000 * GetArg("-maxreceivebuffer", static_cast<int64_t>(DEFAULT_MAXRECEIVEBUFFER));

    CScheduler scheduler;
    std::string strNodeError;
    connman->Start(scheduler, strNodeError, options);
    std::printf("ready %d %d\n", port, nBound);
    std::fflush(stdout);

    while (!g_stop) {
        const int rc = SocketWait(STDIN_FILENO, SocketEvent::READABLE, 50);
        if (rc != 0) break; // a line, end of input, or no usable input
    }

    connman->Interrupt();
    connman->Stop();
    UnregisterNodeSignals(GetNodeSignals());
    connman.reset();

    PrintTip("tip", chain);
    std::printf("stopped\n");
    std::fflush(stdout);
    ECC_Stop();
    return 0;
}
