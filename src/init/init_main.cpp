// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The main initialisation sequence: from a configured process to a running
// node, one strictly ordered list of stages. The data directory is locked
// before anything writes into it, RPC answers with the warm-up error during
// every slow stage, listening sockets are bound early, and no peer
// connection is opened before the last stage. A failing stage returns false
// without undoing earlier ones; Shutdown releases whatever exists.

#include <init/init.h>
#include <init/init_stages.h>

#include <common/chainparams.h>
#include <net/mapport.h>
#include <net/net.h>
#include <net/net_processing.h>
#include <net/netbase.h>
#include <net/torcontrol.h>
#include <node/blockstorage.h>
#include <node/chain.h>
#include <node/txdb.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <node/validationinterface.h>
#include <rpc/server.h>
#include <script/sigcache.h>
#include <util/args.h>
#include <util/clientversion.h>
#include <util/config.h>
#include <util/logging.h>
#include <util/random.h>
#include <util/scheduler.h>
#include <util/shutdown.h>
#include <util/strformat.h>
#include <util/sync.h>
#include <util/time.h>
#include <util/tracethread.h>
#include <util/ui_interface.h>
#include <wallet/wallet.h>
#include <zmq/zmqnotificationinterface.h>

#include <boost/filesystem.hpp>
#include <boost/thread.hpp>

#include <cassert>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

ServiceFlags nRelevantServices = NODE_NETWORK;

namespace {

// The values of a multi-valued option in the order given; none when absent.
const std::vector<std::string>& MultiArg(const std::string& name)
{
    static const std::vector<std::string> none;
    const auto it = mapMultiArgs.find(name);
    return it == mapMultiArgs.end() ? none : it->second;
}

// Stage 2.
void StartLogging()
{
    if (GetBoolArg("-shrinkdebugfile", !fDebug)) ShrinkDebugFile();
    if (fPrintToDebugLog) OpenDebugLog();
    if (!fLogTimestamps) LogPrintf("Startup time: %s\n", DateTimeStrFormat("%Y-%m-%d %H:%M:%S", GetTime()));
    LogPrintf("Default data directory %s\n", GetDefaultDataDir().string());
    LogPrintf("Using data directory %s\n", GetDataDir(true).string());
    LogPrintf("Using config file %s\n", GetConfigFile(GetArg("-conf", KORVANE_CONF_FILENAME)).string());
    LogPrintf("Using at most %i automatic connections (%i file descriptors available)\n", nMaxConnections, nFD);
    LogPrintf("Using at most %i RPC connections\n", nMaxRPCConnections);
}

// A proxy from -proxy or -onion (port 9050 when the value has none, no DNS).
proxyType ProxyFromArg(const std::string& value, bool randomize)
{
    return proxyType(LookupNumeric(value.c_str(), 9050), randomize);
}

// Stage 8, steps 2 to 4: reachable networks and proxies.
bool InitNetworksAndProxies(CConnman& connman)
{
    if (mapMultiArgs.count("-onlynet")) {
        std::set<enum Network> nets;
        for (const std::string& snet : MultiArg("-onlynet")) {
            const enum Network net = ParseNetwork(snet);
            if (net == NET_UNROUTABLE)
                return InitError(strprintf(_("Unknown network specified in -onlynet: '%s'"), snet));
            nets.insert(net);
        }
        for (int n = 0; n < NET_MAX; n++) {
            const enum Network net = (enum Network)n;
            if (!nets.count(net)) SetLimited(net, true);
        }
    }

    for (const std::string& net : MultiArg("-whitelist")) {
        CSubNet subnet;
        LookupSubNet(net.c_str(), subnet);
        if (!subnet.IsValid())
            return InitError(strprintf(_("Invalid netmask specified in -whitelist: '%s'"), net));
        connman.AddWhitelistedRange(subnet);
    }

    const bool proxyRandomize = GetBoolArg("-proxyrandomize", DEFAULT_PROXYRANDOMIZE);
    // Onion addresses are unreachable unless a proxy below makes them so.
    SetLimited(NET_TOR, true);
    const std::string proxyArg = GetArg("-proxy", "");
    if (!proxyArg.empty() && proxyArg != "0") {
        const proxyType addrProxy = ProxyFromArg(proxyArg, proxyRandomize);
        if (!addrProxy.IsValid())
            return InitError(strprintf(_("Invalid -proxy address: '%s'"), proxyArg));
        SetProxy(NET_IPV4, addrProxy);
        SetProxy(NET_IPV6, addrProxy);
        SetProxy(NET_TOR, addrProxy);
        SetNameProxy(addrProxy);
        SetLimited(NET_TOR, false);
    }
    const std::string onionArg = GetArg("-onion", "");
    if (!onionArg.empty()) {
        if (onionArg == "0") {
            SetLimited(NET_TOR, true);
        } else {
            const proxyType addrOnion = ProxyFromArg(onionArg, proxyRandomize);
            if (!addrOnion.IsValid())
                return InitError(strprintf(_("Invalid -onion address: '%s'"), onionArg));
            SetProxy(NET_TOR, addrOnion);
            SetLimited(NET_TOR, false);
        }
    }
    return true;
}

// Stage 8, step 6: the listening sockets.
bool InitListening(CConnman& connman)
{
    bool fBound = false;
    for (const std::string& strBind : MultiArg("-bind")) {
        CService addrBind;
        if (!Lookup(strBind.c_str(), addrBind, GetListenPort(), false))
            return InitError(ResolveErrMsg("bind", strBind));
        fBound |= Bind(connman, addrBind, BIND_EXPLICIT | BIND_REPORT_ERROR);
    }
    for (const std::string& strBind : MultiArg("-whitebind")) {
        CService addrBind;
        if (!Lookup(strBind.c_str(), addrBind, 0, false))
            return InitError(ResolveErrMsg("whitebind", strBind));
        if (addrBind.GetPort() == 0)
            return InitError(strprintf(_("Need to specify a port with -whitebind: '%s'"), strBind));
        fBound |= Bind(connman, addrBind, BIND_EXPLICIT | BIND_REPORT_ERROR | BIND_WHITELIST);
    }
    if (!mapMultiArgs.count("-bind") && !mapMultiArgs.count("-whitebind")) {
        struct in_addr inaddr_any;
        inaddr_any.s_addr = INADDR_ANY;
        const bool fBound6 = Bind(connman, CService(in6addr_any, GetListenPort()), BIND_NONE);
        const bool fBound4 = Bind(connman, CService(inaddr_any, GetListenPort()), fBound6 ? BIND_NONE : BIND_REPORT_ERROR);
        fBound = fBound6 || fBound4;
    }
    if (!fBound)
        return InitError(_("Failed to listen on any port. Use -listen=0 if you want this."));
    return true;
}

// Stage 8.
bool InitNetworkOptions(CConnman& connman)
{
    if (!InitUserAgent()) return false;
    if (!InitNetworksAndProxies(connman)) return false;

    fListen = GetBoolArg("-listen", DEFAULT_LISTEN);
    fDiscover = GetBoolArg("-discover", true);
    fNameLookup = GetBoolArg("-dns", DEFAULT_NAME_LOOKUP);
    fRelayTxes = !GetBoolArg("-blocksonly", DEFAULT_BLOCKSONLY);

    if (fListen && !InitListening(connman)) return false;

    for (const std::string& strAddr : MultiArg("-externalip")) {
        CService addrLocal;
        if (Lookup(strAddr.c_str(), addrLocal, GetListenPort(), fNameLookup) && addrLocal.IsValid())
            AddLocal(addrLocal, LOCAL_MANUAL);
        else
            return InitError(ResolveErrMsg("externalip", strAddr));
    }
    for (const std::string& strDest : MultiArg("-seednode")) connman.AddOneShot(strDest);
    return true;
}

// Stage 14, steps 2 to 4.
bool InitPruningAndServices(const CChainParams& chainparams)
{
    if (fPruneMode) {
        LogPrintf("Unsetting NODE_NETWORK on prune mode\n");
        nLocalServices = ServiceFlags(nLocalServices & ~NODE_NETWORK);
        if (!fReindex) {
            uiInterface.InitMessage(_("Pruning blockstore..."));
            PruneAndFlush();
        }
    }
    if (chainparams.GetConsensus().vDeployments[Consensus::DEPLOYMENT_SEGWIT].nTimeout != 0) {
        nLocalServices = ServiceFlags(nLocalServices | NODE_WITNESS);
        nRelevantServices = ServiceFlags(nRelevantServices | NODE_WITNESS);
    }
    // Aborts the node with its own message when space is short.
    return CheckDiskSpace(0);
}

// Stage 15: block-tip handlers, import thread, genesis wait.
bool StartImport(boost::thread_group& threadGroup)
{
    if (chainActive.Tip() != nullptr)
        fHaveGenesis = true; // no other thread touches it yet
    else
        uiInterface.BlockTipUpdated.connect(&BlockNotifyGenesisWait);
    if (IsArgSet("-blocknotify")) uiInterface.BlockTipUpdated.connect(&BlockNotifyCallback);

    std::vector<boost::filesystem::path> vImportFiles;
    for (const std::string& strFile : MultiArg("-loadblock")) vImportFiles.push_back(strFile);
    threadGroup.create_thread(std::bind(&ThreadImport, vImportFiles));

    if (!WaitForGenesisBlock()) return false;
    // The import thread may be connecting blocks meanwhile.
    LOCK(cs_main);
    LogPrintf("mapBlockIndex.size() = %u\n", mapBlockIndex.size());
    LogPrintf("nBestHeight = %d\n", chainActive.Height());
    return true;
}

// Stage 17, step 1.
bool StartNetwork(CConnman& connman, CScheduler& scheduler, uint64_t nMaxOutboundLimit)
{
    CConnman::Options connOptions;
    connOptions.nLocalServices = nLocalServices;
    connOptions.nRelevantServices = nRelevantServices;
    connOptions.nMaxConnections = nMaxConnections;
    connOptions.nMaxOutbound = std::min(MAX_OUTBOUND_CONNECTIONS, connOptions.nMaxConnections);
    connOptions.nMaxAddnode = MAX_ADDNODE_CONNECTIONS;
    connOptions.nMaxFeeler = 1;
    {
        LOCK(cs_main); // the import thread may be connecting blocks
        connOptions.nBestHeight = chainActive.Height();
    }
    connOptions.uiInterface = &uiInterface;
    connOptions.nSendBufferMaxSize = 1000 * (unsigned int)GetArg("-maxsendbuffer", (int64_t)DEFAULT_MAXSENDBUFFER);
    connOptions.nReceiveFloodSize = 1000 * (unsigned int)GetArg("-maxreceivebuffer", (int64_t)DEFAULT_MAXRECEIVEBUFFER);
    connOptions.nMaxOutboundTimeframe = MAX_UPLOAD_TIMEFRAME;
    connOptions.nMaxOutboundLimit = nMaxOutboundLimit;

    std::string strNodeError;
    if (!connman.Start(scheduler, strNodeError, connOptions)) return InitError(strNodeError);
    return true;
}

} // namespace

bool AppInitMain(boost::thread_group& threadGroup, CScheduler& scheduler)
{
    // Stage 1: nothing is written into the data directory before the lock.
    const CChainParams& chainparams = Params();
    if (!LockDataDirectory(false)) return false;

    // Stage 2.
    StartLogging();

    // Stage 3: the validating thread works the queue too, so one worker fewer.
    InitSignatureCache();
    LogPrintf("Using %u threads for script verification\n", nScriptCheckThreads);
    for (int i = 0; i < nScriptCheckThreads - 1; i++) threadGroup.create_thread(&ThreadScriptCheck);

    // Stage 4.
    threadGroup.create_thread([&scheduler] {
        TraceThread("scheduler", std::bind(&CScheduler::serviceQueue, &scheduler));
    });

    // Stage 5: from here on every init message is also the warm-up text RPC
    // callers get.
    if (GetBoolArg("-server", false)) {
        uiInterface.InitMessage.connect(SetRPCWarmupStatus);
        if (!AppInitServers(threadGroup))
            return InitError(_("Unable to start HTTP server. See debug log for details."));
    }

    // Stage 6: the wallet file is checked before the network exists (true
    // with -disablewallet).
    if (!CWallet::Verify()) return false;

    // Stage 7.
    assert(!g_connman);
    const uint64_t nSeed0 = GetRand(std::numeric_limits<uint64_t>::max());
    const uint64_t nSeed1 = GetRand(std::numeric_limits<uint64_t>::max());
    g_connman.reset(new CConnman(nSeed0, nSeed1));
    CConnman& connman = *g_connman;
    peerLogic.reset(new PeerLogicValidation(&connman));
    RegisterValidationInterface(peerLogic.get());
    RegisterNodeSignals(GetNodeSignals());

    // Stage 8.
    if (!InitNetworkOptions(connman)) return false;

    // Stage 9.
    pzmqNotificationInterface = CZMQNotificationInterface::Create();
    if (pzmqNotificationInterface) RegisterValidationInterface(pzmqNotificationInterface);
    uint64_t nMaxOutboundLimit = 0;
    if (IsArgSet("-maxuploadtarget"))
        nMaxOutboundLimit = (uint64_t)GetArg("-maxuploadtarget", (int64_t)DEFAULT_MAX_UPLOAD_TARGET) * 1024 * 1024;

    // Stage 10.
    fReindex = GetBoolArg("-reindex", false);
    const bool fReindexChainState = GetBoolArg("-reindex-chainstate", false);
    if (LinkOldBlockFiles()) fReindex = true;

    // Stage 11.
    const CacheSizes sizes = ComputeCacheSizes(GetArg("-dbcache", nDefaultDbCache), GetBoolArg("-txindex", DEFAULT_TXINDEX));
    nCoinCacheUsage = (size_t)sizes.coinsTip;
    LogCacheSizes(sizes, GetArg("-maxmempool", (int64_t)DEFAULT_MAX_MEMPOOL_SIZE) * 1000000);

    // Stages 12 and 13.
    if (!LoadBlockDatabase(chainparams, sizes, fReindexChainState)) return false;
    ReadFeeEstimatesFile();

    // Stage 14: pwalletMain stays null with -disablewallet.
    if (!CWallet::InitLoadWallet()) return false;
    if (!InitPruningAndServices(chainparams)) return false;

    // Stage 15.
    if (!StartImport(threadGroup)) return false;

    // Stage 16: Tor control with -listenonion; local address discovery runs
    // in every case (it adds nothing without -discover); UPnP only when
    // asked for, and MapPort(false) otherwise stops nothing.
    if (GetBoolArg("-listenonion", DEFAULT_LISTEN_ONION)) StartTorControl(threadGroup, scheduler);
    Discover();
    MapPort(GetBoolArg("-upnp", DEFAULT_UPNP));

    // Stage 17.
    if (!StartNetwork(connman, scheduler, nMaxOutboundLimit)) return false;
    SetRPCWarmupFinished();
    uiInterface.InitMessage(_("Done loading"));
    if (pwalletMain) pwalletMain->postInitProcess(threadGroup);

    return !fRequestShutdown;
}
