// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// A small node for the network tests: the regression-test network, a chain
// state of the genesis block in a temporary data directory, the connection
// manager and peer logic listening on loopback. Never installed.
//
//   testnode -port=<port> [-maxconnections=<n>] [-debug=net] [-mine=<n>] [other options]
//
// Without -connect it makes no outbound connections (-connect=0). With
// -mine it first mines n empty blocks timed one second apart and ending now
// (so that the node is out of initial download) and prints
// "mined <height> <tip hash> <coins digest>". With -loadblock=<file> it
// first imports the blocks of that file (blk records, as block files hold
// them) and prints "imported <height> <tip hash> <coins digest>". Prints
// "datadir <path>", then "ready <port> <sockets>" once listening (or
// "bind failed: <reason>" and exits with 1), and logs to standard output.
// Lines on standard input are commands: "mine" (one more block, printed as
// "mined ..."), "minepool" (the same with the pool's transactions), "tx" (a spend of the next coinbase into the pool, relayed;
// prints "tx <txid>"), "fanout <n>", "spendfanout <file>", "accept <file>"
// (see below) and "poolsize" (prints "pool <count>"); any other line, the end of input, SIGTERM or SIGINT
// stops it. The last lines are "tip <height> <tip hash> <coins digest>" and
// "stopped". The coins digest is the double SHA-256 of every (txid, coins
// record) of the chain state in key order.

#include "chain.h"
#include "chainparams.h"
#include "chainparamsbase.h"
#include "clientversion.h"
#include "consensus/validation.h"
#include "core_io.h"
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
#include "txmempool.h"
#include "validation.h"
#include "validationinterface.h"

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

// "tx": spends the coinbase of block nHeight to the node's key with a fee,
// takes it into the pool and relays it, as a submission command would;
// prints "tx <txid>" or "tx refused <reason>".
static void PrintSpend(ChainBuilder& chain, CConnman& connman, int nHeight)
{
    std::string strResult;
    {
        LOCK(cs_main);
        const COutPoint prevout = chain.CoinbaseOutpoint(nHeight);
        const CAmount nValue = chain.OutputFor(prevout).nValue - 100000;
        const SharedTransaction tx = MakeSharedTransaction(chain.Spend({prevout}, {CTxOut(nValue, chain.Script())}));
        CValidationState state;
        bool fMissingInputs = false;
        if (AcceptToMemoryPool(mempool, state, tx, false, &fMissingInputs)) {
            RelayTransaction(*tx, connman);
            strResult = tx->GetHash().GetHex();
        } else {
            strResult = "refused " + FormatStateMessage(state);
        }
    }
    std::printf("tx %s\n", strResult.c_str());
    std::fflush(stdout);
}

// Takes the transactions into the pool one by one (relaying each accepted
// one when connman is given) and prints "<label> <accepted> <milliseconds>".
static void PrintAcceptance(const char* label, const std::vector<SharedTransaction>& txs, CConnman* connman)
{
    int nAccepted = 0;
    const int64_t nStart = GetTimeMicros();
    for (const SharedTransaction& tx : txs) {
        LOCK(cs_main);
        CValidationState state;
        bool fMissingInputs = false;
        if (AcceptToMemoryPool(mempool, state, tx, false, &fMissingInputs)) {
            if (connman) RelayTransaction(*tx, *connman);
            nAccepted++;
        }
    }
    std::printf("%s %d %ld\n", label, nAccepted, static_cast<long>((GetTimeMicros() - nStart) / 1000));
    std::fflush(stdout);
}

// "fanout <n>": a block holding one transaction that splits the coinbase
// of block nHeight into n outputs to the node's key; prints "fanout <txid>".
static CMutableTransaction MineFanout(ChainBuilder& chain, int nHeight, int n)
{
    const COutPoint prevout = chain.CoinbaseOutpoint(nHeight);
    const CAmount nEach = (chain.OutputFor(prevout).nValue - 1000000) / std::max(n, 1);
    CMutableTransaction tx = chain.Spend({prevout}, std::vector<CTxOut>(std::max(n, 1), CTxOut(nEach, chain.Script())));
    BlockOptions opts;
    opts.nTime = std::max<int64_t>(GetTime(), chain.Tip()->GetMedianTimePast() + 1);
    chain.Mine({tx}, opts);
    std::printf("fanout %s\n", tx.GetHash().GetHex().c_str());
    std::fflush(stdout);
    return tx;
}

// "spendfanout <file>": one spend of every output of the last fanout, each
// taken into the pool and relayed, and written to the file as a hex line;
// prints "spent <count> <milliseconds of pool acceptance>".
static void SpendFanout(ChainBuilder& chain, CConnman& connman, const CMutableTransaction& fanout,
                        const std::string& path)
{
    std::vector<SharedTransaction> txs;
    for (unsigned int i = 0; i < fanout.vout.size(); i++) {
        const COutPoint prevout(fanout.GetHash(), i);
        txs.push_back(MakeSharedTransaction(
            chain.Spend({prevout}, {CTxOut(fanout.vout[i].nValue - 100000, chain.Script())})));
    }
    FILE* file = std::fopen(path.c_str(), "w");
    for (const SharedTransaction& tx : txs) {
        if (file) std::fprintf(file, "%s\n", EncodeHexTx(*tx).c_str());
    }
    if (file) std::fclose(file);
    PrintAcceptance("spent", txs, &connman);
    std::fflush(stdout);
}

// "accept <file>": the pool acceptance of every hex transaction line of the
// file; prints "accepted <count> <milliseconds>".
static void AcceptFile(const std::string& path)
{
    std::vector<SharedTransaction> txs;
    FILE* file = std::fopen(path.c_str(), "r");
    char line[200000];
    while (file && std::fgets(line, sizeof(line), file)) {
        std::string hex(line);
        while (!hex.empty() && (hex.back() == '\n' || hex.back() == '\r')) hex.pop_back();
        CMutableTransaction mtx;
        if (DecodeHexTx(mtx, hex)) txs.push_back(MakeSharedTransaction(mtx));
    }
    if (file) std::fclose(file);
    PrintAcceptance("accepted", txs, nullptr);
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
    fRelayTxes = !GetBoolArg("-blocksonly", DEFAULT_BLOCKSONLY);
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
    const std::string strLoad = GetArg("-loadblock", "");
    if (!strLoad.empty()) {
        FILE* file = std::fopen(strLoad.c_str(), "rb");
        if (file == nullptr || !LoadExternalBlockFile(Params(), file)) {
            std::printf("loadblock failed: %s\n", strLoad.c_str());
            std::fflush(stdout);
            return 1;
        }
        CValidationState state;
        ActivateBestChain(state, Params());
        PrintTip("imported", chain);
    }

    std::unique_ptr<CConnman> connman(new CConnman(GetRand(std::numeric_limits<uint64_t>::max()),
                                                   GetRand(std::numeric_limits<uint64_t>::max())));
    PeerLogicValidation peerLogic(connman.get());
    RegisterValidationInterface(&peerLogic);
    RegisterNodeSignals(GetNodeSignals());

    // -whitelist=<subnet>: peers from these ranges are whitelisted.
    for (const std::string& net : mapMultiArgs.count("-whitelist") ? mapMultiArgs.at("-whitelist") : std::vector<std::string>()) {
        CSubNet subnet;
        if (LookupSubNet(net.c_str(), subnet)) connman->AddWhitelistedRange(subnet);
    }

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

    // Commands on standard input, one per line; any other line, or the end
    // of input, stops the node.
    std::string strInput;
    int nNextCoinbase = 1;
    CMutableTransaction fanout;
    while (!g_stop) {
        const int rc = SocketWait(STDIN_FILENO, SocketEvent::READABLE, 50);
        if (rc == 0) continue;
        char c;
        if (rc < 0 || read(STDIN_FILENO, &c, 1) != 1) break;
        if (c != '\n') {
            strInput += c;
            continue;
        }
        if (strInput == "mine") {
            BlockOptions opts;
            opts.nTime = std::max<int64_t>(GetTime(), chain.Tip()->GetMedianTimePast() + 1);
            chain.Mine({}, opts);
            PrintTip("mined", chain);
        } else if (strInput == "minepool") {
            // One more block holding the pool's transactions (the ones the
            // commands put there spend confirmed outputs only, so any order
            // is valid).
            std::vector<CMutableTransaction> txs;
            {
                LOCK(mempool.cs);
                for (const CTxMemPoolEntry& entry : mempool.mapTx) txs.emplace_back(entry.GetTx());
            }
            BlockOptions opts;
            opts.nTime = std::max<int64_t>(GetTime(), chain.Tip()->GetMedianTimePast() + 1);
            chain.Mine(txs, opts);
            PrintTip("mined", chain);
        } else if (strInput == "tx") {
            PrintSpend(chain, *connman, nNextCoinbase++);
        } else if (strInput.rfind("fanout ", 0) == 0) {
            fanout = MineFanout(chain, nNextCoinbase++, std::atoi(strInput.c_str() + 7));
        } else if (strInput.rfind("spendfanout ", 0) == 0) {
            SpendFanout(chain, *connman, fanout, strInput.substr(12));
        } else if (strInput.rfind("accept ", 0) == 0) {
            AcceptFile(strInput.substr(7));
        } else if (strInput == "poolsize") {
            std::printf("pool %lu\n", mempool.size());
            std::fflush(stdout);
        } else {
            break;
        }
        strInput.clear();
    }

    connman->Interrupt();
    connman->Stop();
    UnregisterNodeSignals(GetNodeSignals());
    UnregisterValidationInterface(&peerLogic);
    connman.reset();

    PrintTip("tip", chain);
    std::printf("stopped\n");
    std::fflush(stdout);
    ECC_Stop();
    return 0;
}
