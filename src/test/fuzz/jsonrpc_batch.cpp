// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// JSON-RPC requests from a client, as the HTTP handler reads a body: a
// single request object or a batch (an array), run through the command
// table over a regression-test chain. Every command of the node's and the
// wallet's tables is in it. A few are bounded here, the command itself
// unchanged: the mining commands try at most MAX_TRIES nonces, verifychain
// looks at most MAX_CHECK_DEPTH blocks deep, keypoolrefill fills at most
// MAX_KEYPOOL keys, and the file commands (backupwallet, dumpwallet,
// importwallet) have their file name turned into one of three names in a
// scratch folder of the harness's own (a name ending in "/" into the
// folder itself), emptied after every input. The tip-waiting commands
// return at once, since the server is never started. What mining, the
// chain's maintenance (invalidate, reconsider, precious) and setmocktime
// change is put back after every input. Every batch answers with an array of one reply per element, each with
// "result", "error" and "id", the result null where an error is set; a
// single request answers or throws an error object with a code and a
// message. Besides the chain queries: the mining, fee-estimate, raw
// transaction, signing, proof and network commands whose parameters come
// from the client, on a connection manager that is never started; none of
// them may reach beyond the process (no added node is dialled or resolved),
// and what they change (fee deltas, bans) is taken back after each input.
//
// The wallet commands (funding, fee bumps, imports, sends, coin locks and
// the wallet's readers) run on a wallet made afresh for every input in an
// in-memory database environment: it holds the chain's key, so it owns the
// chain's coinbases and its two spends, and it goes away with the input, as
// do the transactions it sent to the pool, the blocks a submission
// connected, the added nodes and the fee rate settxfee set; the pool is
// checked whole after the input and again after the reset. The pool holds
// a replaceable spend of the wallet's, so fee bumps have one to replace. One peer
// without a socket is listed, so that block templates are made; a
// template's long poll ends at once with the shutdown error, as the server
// is never started (nothing here waits on a clock). Nothing may open a connection:
// the manager's dial hook refuses every dial, and a socket connect or a
// name lookup by DNS anywhere in the process ends the run.
//
// The wallet's unlock timer (walletpassphrase) is held by the harness and
// runs when its input ends, before the wallet goes. Every input runs one
// second after the one before it, so that blocks mined to a fixed address
// are new blocks, not those an earlier input mined and the reset
// invalidated. Built as fuzz_jsonrpc_batch_pruned (FUZZ_JSONRPC_PRUNED),
// the same commands run on a longer chain with the witness rules active,
// in manual pruning mode, for the commands that need either.
//
// With VESTRALON_FUZZ_REACH naming a file, the harness writes there at exit
// a line "command NAME" for every command of the table and "result NAME" for
// every command that answered at least once with a result.

#include <common/chainparams.h>
#include <consensus/validationstate.h>
#include <net/net.h>
#include <net/netbase.h>
#include <node/coins.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <node/validationinterface.h>
#include <rpc/jsonrpc.h>
#include <rpc/register.h>
#include <rpc/server.h>
#include <test/fuzz/fuzzchain.h>
#include <test/fuzz/replaceable.h>
#include <test/helpers/chainbuilder.h>
#include <util/args.h>
#include <util/config.h>
#include <util/shutdown.h>
#include <util/strencodings.h>
#include <util/time.h>
#include <wallet/db.h>
#include <wallet/wallet.h>
#include <wallet/walletdb.h>

#include <univalue.h>

#include <boost/filesystem.hpp>

#include <dlfcn.h>
#include <signal.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

// These stand in front of the C library's for the whole process: a socket
// connect to any network, or a lookup that may ask DNS, is a fault here.
extern "C" int connect(int fd, const struct sockaddr* addr, socklen_t len)
{
    if (addr == nullptr || addr->sa_family != AF_UNIX) std::abort();
    typedef int (*ConnectFn)(int, const struct sockaddr*, socklen_t);
    static const ConnectFn next = reinterpret_cast<ConnectFn>(dlsym(RTLD_NEXT, "connect"));
    return next ? next(fd, addr, len) : -1;
}

extern "C" int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints,
                           struct addrinfo** res)
{
    if (node != nullptr && (hints == nullptr || (hints->ai_flags & AI_NUMERICHOST) == 0)) std::abort();
    typedef int (*GetAddrInfoFn)(const char*, const char*, const struct addrinfo*, struct addrinfo**);
    static const GetAddrInfoFn next = reinterpret_cast<GetAddrInfoFn>(dlsym(RTLD_NEXT, "getaddrinfo"));
    return next ? next(node, service, hints, res) : EAI_SYSTEM;
}

namespace {

// A step of the set-up or reset that must succeed (never compiled out).
void Require(bool ok)
{
    if (!ok) std::abort();
}

const char* const WALLET_FILE = "fuzzwallet.dat";

// What every input starts from: the pool's transactions, the tip, and the
// wallet transactions of the chain's key.
struct Start {
    std::vector<SharedTransaction> pool;
    CBlockIndex* tip = nullptr;
    std::vector<CWalletTx> walletTxs;
    CNode* peer = nullptr;
};
Start g_start;

// The process's own folder, made on first use and removed at exit: on the
// memory file system where there is one (its syncs cost nothing, and every
// write of the wallet ends in one), else in the chain's data directory.
// VESTRALON_FUZZ_SHM names another base (the fuzz scripts give each run one
// and remove it after, so that a run that ends by a crash or a time-out
// leaves nothing behind either). Its name holds the process id, and a
// folder of that name whose process is gone is removed at the start.
const std::string& ProcessFolder()
{
    static std::string dir;
    if (!dir.empty()) return dir;
    std::string base = "/dev/shm";
    if (const char* env = getenv("VESTRALON_FUZZ_SHM")) base = env;
    if (access(base.c_str(), W_OK) != 0) base = GetDataDir().string();
    boost::system::error_code ec;
    for (boost::filesystem::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::string prefix = "vestralon_fuzz_";
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        long pid = 0;
        if (sscanf(name.c_str() + prefix.size(), "%ld_", &pid) != 1 || pid <= 0) continue;
        if (kill(pid_t(pid), 0) != 0 && errno == ESRCH) {
            boost::system::error_code ignored;
            boost::filesystem::remove_all(it->path(), ignored);
        }
    }
    std::string templ = base + "/vestralon_fuzz_" + std::to_string(long(getpid())) + "_XXXXXX";
    Require(mkdtemp(&templ[0]) != nullptr);
    dir = templ;
    std::atexit([] {
        boost::system::error_code ignored;
        boost::filesystem::remove_all(dir, ignored);
    });
    return dir;
}

// The wallet's database environment, in the process's folder, closed at
// exit (before the folder goes). The data directory's wallet file names
// the environment's, as the node has it there (backupwallet copies it
// from the data directory). (The in-memory environment of the tests is no
// faster: its 1 GiB cache makes every checkpoint walk a large table.)
void OpenWalletEnv()
{
    const std::string dir = ProcessFolder() + "/wallet";
    Require(boost::filesystem::create_directory(dir));
    Require(bitdb.Open(dir));
    if (dir != GetDataDir().string()) {
        boost::filesystem::create_symlink(dir + "/" + WALLET_FILE, GetDataDir() / WALLET_FILE);
    }
    std::atexit([] {
        bitdb.Flush(true);
        bitdb.Close();
    });
}

// A new wallet on an emptied database, as a first start makes it, holding
// the chain's key and its transactions.
CWallet* NewWallet()
{
    CWallet* wallet = new CWallet(WALLET_FILE);
    bool fFirstRun = true;
    Require(wallet->LoadWallet(fFirstRun) == WALLETDB_LOAD_OK && fFirstRun);
    wallet->SetMinVersion(WALLETFEATURE_LATEST);
    // As the node starts it: what it sends goes to the pool.
    wallet->SetBroadcastTransactions(true);
    const CPubKey master = wallet->GenerateNewHDMasterKey();
    Require(wallet->SetHDMasterKey(master));
    CPubKey defaultKey;
    Require(wallet->GetKeyFromPool(defaultKey));
    wallet->SetDefaultKey(defaultKey);
    wallet->SetAddressBook(defaultKey.GetID(), "", "receive");
    const CKey key = FuzzChainKey();
    LOCK2(cs_main, wallet->cs_wallet);
    Require(wallet->AddKeyPubKey(key, key.GetPubKey()));
    // In the file too, as a wallet that has seen the chain holds them (the
    // commands that erase records read them there).
    CWalletDB walletdb(WALLET_FILE);
    for (const CWalletTx& wtx : g_start.walletTxs) {
        wallet->LoadToWallet(wtx);
        Require(walletdb.WriteTx(wallet->mapWallet.at(wtx.GetHash())));
    }
    wallet->nNextOrderPos = int64_t(g_start.walletTxs.size());
    wallet->SetBestChain(chainActive.GetLocator());
    return wallet;
}

// The wallet goes, and its records with it.
void DropWallet()
{
    UnregisterValidationInterface(pwalletMain);
    delete pwalletMain;
    pwalletMain = nullptr;
    // A backup or the rewrite after encryption closes the file's handle:
    // opened again, it stays open once the last user is gone.
    bool fOpen = false;
    {
        LOCK(bitdb.cs_env);
        fOpen = bitdb.mapOpenDb[WALLET_FILE] != nullptr;
    }
    if (!fOpen) CWalletDB reopen(WALLET_FILE);
    LOCK(bitdb.cs_env);
    Db* db = bitdb.mapOpenDb[WALLET_FILE];
    Require(db != nullptr && bitdb.mapFileUseCount[WALLET_FILE] == 0);
    u_int32_t count = 0;
    Require(db->truncate(nullptr, &count, 0) == 0);
}

// The chain, the pool and the peer as they were before the input.
void RestoreNode()
{
    {
        LOCK(cs_main);
        CValidationState state;
        // Blocks of the start's own chain the input invalidated are valid
        // again (only these: what earlier inputs mined stays invalid).
        bool fCleared = false;
        for (CBlockIndex* pindex = g_start.tip; pindex != nullptr; pindex = pindex->pprev) {
            if (pindex->nStatus & BLOCK_FAILED_MASK) {
                pindex->nStatus &= ~BLOCK_FAILED_MASK;
                setDirtyBlockIndex.insert(pindex);
                fCleared = true;
            }
        }
        if (fCleared) {
            setBlockIndexCandidates.insert(g_start.tip);
            Require(ActivateBestChain(state, Params()));
        }
        // Then every block above the start, or on a branch the input mined
        // from below it, is invalidated.
        for (int i = 0; chainActive.Tip() != g_start.tip; i++) {
            Require(i < 100);
            if (chainActive.Contains(g_start.tip)) {
                Require(InvalidateBlock(state, Params(), chainActive[g_start.tip->nHeight + 1]));
            } else {
                const CBlockIndex* fork = chainActive.FindFork(g_start.tip);
                Require(fork != nullptr);
                Require(InvalidateBlock(state, Params(), chainActive[fork->nHeight + 1]));
                Require(ActivateBestChain(state, Params()));
            }
        }
    }
    std::vector<uint256> hashes;
    mempool.queryHashes(hashes);
    for (const uint256& hash : hashes) {
        bool original = false;
        for (const SharedTransaction& tx : g_start.pool) original |= tx->GetHash() == hash;
        if (original) continue;
        const SharedTransaction tx = mempool.get(hash);
        if (tx) mempool.removeRecursive(*tx);
    }
    for (const SharedTransaction& tx : g_start.pool) {
        if (mempool.exists(tx->GetHash())) continue;
        LOCK(cs_main);
        CValidationState state;
        bool fMissing = false;
        Require(AcceptToMemoryPool(mempool, state, tx, false, &fMissing));
    }
    // Deltas are taken back through the pool's entries as well (clearing
    // the record alone would leave an entry's modified fee as it was).
    for (const auto& delta : mempool.GetFeeDeltas()) {
        double dPriorityDelta = 0;
        CAmount nFeeDelta = 0;
        mempool.ApplyDeltas(delta.first, dPriorityDelta, nFeeDelta);
        mempool.PrioritiseTransaction(delta.first, delta.first.GetHex(), -dPriorityDelta, -nFeeDelta);
        mempool.ClearPrioritisation(delta.first);
    }
    for (const TxMempoolInfo& info : mempool.infoAll()) Require(info.nFeeDelta == 0);
    payTxFee = CFeeRate(0);
    for (const AddedNodeInfo& info : g_connman->GetAddedNodeInfo()) g_connman->RemoveAddedNode(info.strAddedNode);
    CNode* peer = g_start.peer;
    peer->fDisconnect = false;
    peer->fPingQueued = false;
    {
        LOCK(peer->cs_vSend);
        peer->vSendMsg.clear();
        peer->nSendSize = 0;
        peer->fPauseSend = false;
    }
    {
        LOCK(peer->cs_inventory);
        peer->setInventoryTxToSend.clear();
        peer->vInventoryBlockToSend.clear();
        peer->vBlockHashesToAnnounce.clear();
    }
}

// The unlock timers the wallet set during the input; each runs once, when
// the input ends.
struct HeldTimer : public RPCTimerBase {
    std::function<void()> func;
    explicit HeldTimer(const std::function<void()>& f);
    ~HeldTimer() override;
};
std::set<HeldTimer*> g_timers;
HeldTimer::HeldTimer(const std::function<void()>& f) : func(f) { g_timers.insert(this); }
HeldTimer::~HeldTimer() { g_timers.erase(this); }

class HeldTimers : public RPCTimerInterface
{
public:
    const char* Name() override { return "fuzz"; }
    RPCTimerBase* NewTimer(std::function<void()>& func, int64_t) override { return new HeldTimer(func); }
};

void RunHeldTimers()
{
    std::vector<std::function<void()>> due;
    for (HeldTimer* timer : g_timers) {
        if (timer->func) due.push_back(std::move(timer->func));
        timer->func = nullptr;
    }
    for (const std::function<void()>& func : due) func();
}

// What answered: every command's name, and those that gave a result.
std::set<std::string> g_answered;

void NoteAnswer(const UniValue& request, bool fResult)
{
    if (!fResult || !request.isObject()) return;
    const UniValue& method = find_value(request, "method");
    if (method.isStr()) g_answered.insert(method.get_str());
}

void WriteReach()
{
    const char* path = getenv("VESTRALON_FUZZ_REACH");
    if (path == nullptr || *path == '\0') return;
    FILE* f = fopen(path, "w");
    if (f == nullptr) return;
    for (const std::string& name : tableRPC.listCommands()) fprintf(f, "command %s\n", name.c_str());
    for (const std::string& name : g_answered) fprintf(f, "result %s\n", name.c_str());
    fclose(f);
}

// How many inputs have run: each runs a second after the one before.
int64_t g_inputs = 0;
int64_t g_clock = 0;

// The bounds (see the top).
const int64_t MAX_TRIES = 8;
const int64_t MAX_CHECK_DEPTH = 4;
const int64_t MAX_KEYPOOL = 4;

// The harness's folder for the file commands.
std::string g_scratch;

void OpenScratch()
{
    g_scratch = ProcessFolder() + "/files";
    Require(boost::filesystem::create_directory(g_scratch));
}

void EmptyScratch()
{
    boost::system::error_code ec;
    for (boost::filesystem::directory_iterator it(g_scratch, ec), end; !ec && it != end; it.increment(ec)) {
        boost::filesystem::remove_all(it->path(), ec);
    }
}

// The real rows of the bounded commands.
std::map<std::string, const CRPCCommand*> g_bounded;

// A whole-number argument at position i kept within [lo, hi]: absent
// (when it would come next) or null, or a number outside, becomes hi.
// Anything else (text, a fraction) is passed on for the command to refuse.
void Bound(std::vector<UniValue>& params, size_t i, int64_t lo, int64_t hi)
{
    if (params.size() < i) return;
    if (params.size() == i) {
        params.emplace_back(hi);
        return;
    }
    UniValue& v = params[i];
    if (v.isNull()) {
        v = UniValue(hi);
        return;
    }
    if (!v.isNum()) return;
    int64_t n = 0;
    if (!ParseInt64(v.getValStr(), &n) || n < lo || n > hi) {
        // A fraction stays a fraction: the command's own type check sees it.
        if (v.getValStr().find_first_of(".eE") != std::string::npos) return;
        v = UniValue(hi);
    }
}

// The bounded commands; a row's actor is a plain function, which is not told
// its name (help calls it without one), hence one actor per command.
const char* const BOUNDED[] = {"generate", "generatetoaddress", "verifychain", "keypoolrefill",
                               "backupwallet", "dumpwallet", "importwallet"};

UniValue BoundedCall(const std::string& m, const JSONRPCRequest& request)
{
    std::vector<UniValue> params = request.params.getValues();
    if (m == "generate") {
        Bound(params, 1, 0, MAX_TRIES);
    } else if (m == "generatetoaddress") {
        Bound(params, 2, 0, MAX_TRIES);
    } else if (m == "verifychain") {
        if (!params.empty()) Bound(params, 1, 1, MAX_CHECK_DEPTH);
    } else if (m == "keypoolrefill") {
        if (!params.empty()) Bound(params, 0, 0, MAX_KEYPOOL);
    } else if (!params.empty() && params[0].isStr()) {
        // backupwallet, dumpwallet, importwallet.
        const std::string name = params[0].get_str();
        std::string path = g_scratch + "/";
        if (name.empty() || name.back() != '/') path += "f" + std::to_string(std::hash<std::string>()(name) % 3);
        params[0] = UniValue(path);
    }
    JSONRPCRequest req = request;
    req.params = UniValue(UniValue::VARR);
    for (const UniValue& v : params) req.params.push_back(v);
    return g_bounded.at(m)->actor(req);
}

template <size_t I>
UniValue BoundedActor(const JSONRPCRequest& request)
{
    return BoundedCall(BOUNDED[I], request);
}
const rpcfn_type BOUNDED_ACTORS[] = {&BoundedActor<0>, &BoundedActor<1>, &BoundedActor<2>, &BoundedActor<3>,
                                     &BoundedActor<4>, &BoundedActor<5>, &BoundedActor<6>};
static_assert(sizeof(BOUNDED) / sizeof(BOUNDED[0]) == sizeof(BOUNDED_ACTORS) / sizeof(BOUNDED_ACTORS[0]),
              "one actor per bounded command");

} // namespace

static void CheckError(const UniValue& e)
{
    Require(e.isObject());
    Require(find_value(e, "code").isNum());
    Require(find_value(e, "message").isStr());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool init = false;
    if (!init) {
#ifdef FUZZ_JSONRPC_PRUNED
        // The witness rules signalled from the start and active once their
        // windows have passed, and a chain long enough to be pruned.
        UpdateRegtestQEP9Parameters(Consensus::DEPLOYMENT_SEGWIT, 0, std::numeric_limits<int64_t>::max());
        StartFuzzNode(FUZZ_PRUNED_EXTRA_BLOCKS);
        fPruneMode = true;
        nPruneTarget = std::numeric_limits<uint64_t>::max();
        {
            LOCK(cs_main);
            Require(IsWitnessEnabled(chainActive.Tip(), Params().GetConsensus()));
        }
#else
        StartFuzzNode();
#endif
        g_clock = GetTime();
        static HeldTimers timers;
        RPCSetTimerInterface(&timers);
        std::atexit(WriteReach);
        static CRPCTable all;
        RegisterBlockchainRPCCommands(all);
        RegisterMiscRPCCommands(all);
        RegisterMiningRPCCommands(all);
        RegisterRawTransactionRPCCommands(all);
        RegisterNetRPCCommands(all);
        RegisterWalletRPCCommands(all);
        g_connman.reset(new CConnman(1, 2));
        // Nothing is dialled: every dial stops at the manager's hook.
        g_connman->dialObserver = [](const CAddress&, const std::string&, bool, bool) { return false; };
        fNameLookup = false;
        // A socket-less peer, so that the node counts as connected.
        g_start.peer = new CNode(g_connman->GetNewNodeId(), NODE_NETWORK, 0, INVALID_SOCKET,
                                 CAddress(LookupNumeric("8.8.8.8", 45156), NODE_NONE), 0, 7, "", true);
        g_connman->AddNode(g_start.peer);
        // The manager outlives the peer signals it would raise for the peer
        // at exit: it is left to the process's end.
        std::atexit([] { (void)g_connman.release(); });
        // Small key pools, replaceable sends (fee bumps), and the wallet's
        // database environment.
        ForceSetArg("-keypool", "2");
        fWalletRbf = true;
        OpenWalletEnv();
        {
            LOCK(cs_main);
            // A replaceable wallet spend in the pool, for the fee bumps.
            CValidationState state;
            bool fMissing = false;
            Require(AcceptToMemoryPool(mempool, state, std::make_shared<const CTransaction>(FuzzReplaceableSpend()),
                                       false, &fMissing));
            // Every check of the pool runs.
            mempool.SetCheckFrequency(0xFFFFFFFF);
            g_start.tip = chainActive.Tip();
            for (const TxMempoolInfo& info : mempool.infoAll()) g_start.pool.push_back(info.txRef);
        }
        {
            // The key's transactions, once, from the blocks and the pool.
            CWallet scan;
            const CKey key = FuzzChainKey();
            {
                LOCK(scan.cs_wallet);
                Require(scan.AddKeyPubKey(key, key.GetPubKey()));
            }
            scan.ScanForWalletTransactions(chainActive.Genesis(), true);
            for (const SharedTransaction& tx : g_start.pool) {
                LOCK2(cs_main, scan.cs_wallet);
                scan.AddToWalletIfInvolvingMe(*tx, nullptr, -1, true);
            }
            LOCK(scan.cs_wallet);
            std::multimap<int64_t, const CWalletTx*> ordered;
            for (const auto& entry : scan.mapWallet) ordered.emplace(entry.second.nOrderPosition, &entry.second);
            for (const auto& entry : ordered) g_start.walletTxs.push_back(*entry.second);
            Require(g_start.walletTxs.size() > COINBASE_MATURITY);
        }
        // Every command of the tables, the bounded ones through their
        // wrapper ("help" and "stop" are in the table from the start).
        static std::vector<CRPCCommand> wrappers;
        const std::vector<std::string> names = all.listCommands();
        wrappers.reserve(sizeof(BOUNDED) / sizeof(BOUNDED[0]));
        for (size_t i = 0; i < sizeof(BOUNDED) / sizeof(BOUNDED[0]); i++) {
            const char* name = BOUNDED[i];
            assert(all[name]);
            g_bounded[name] = all[name];
            wrappers.push_back(*all[name]);
            wrappers.back().actor = BOUNDED_ACTORS[i];
            tableRPC.appendCommand(name, &wrappers.back());
        }
        for (const std::string& name : names) {
            if (!g_bounded.count(name)) tableRPC.appendCommand(name, all[name]);
        }
        for (const std::string& name : names) assert(tableRPC[name]);
        OpenScratch();
        SetRPCWarmupFinished();
        init = true;
    }
    SetMockTime(g_clock + g_inputs++);
    pwalletMain = NewWallet();
    // The wallet answers the mining commands' call for a coinbase script.
    RegisterValidationInterface(pwalletMain);
    UniValue request;
    if (!request.read(std::string(reinterpret_cast<const char*>(data), size))) request.setNull();
    if (request.isArray()) {
        UniValue reply;
        const std::string text = JSONRPCExecBatch(request.get_array());
        assert(!text.empty() && text.back() == '\n');
        assert(reply.read(text));
        assert(reply.isArray() && reply.size() == request.size());
        for (size_t i = 0; i < reply.size(); i++) {
            const UniValue& one = reply[i];
            assert(one.isObject() && one.exists("result") && one.exists("error") && one.exists("id"));
            if (!find_value(one, "error").isNull()) {
                assert(find_value(one, "result").isNull());
                CheckError(find_value(one, "error"));
            }
            NoteAnswer(request[i], find_value(one, "error").isNull());
        }
    } else if (request.isObject()) {
        JSONRPCRequest jreq;
        try {
            jreq.parse(request);
            (void)tableRPC.execute(jreq);
            NoteAnswer(request, true);
        } catch (const UniValue& e) {
            CheckError(e);
        } catch (const std::exception&) {
            // The handler's parse-error reply.
        }
    }
    // "stop" and encryptwallet only raise the shutdown request.
    fRequestShutdown = false;
    RunHeldTimers();
    SetMockTime(g_clock + g_inputs);
    EmptyScratch();
    // What the input left is consistent, and so is every input's start:
    // the pool as a whole, and no wallet balance is negative.
    {
        LOCK(cs_main);
        mempool.check(pcoinsTip);
        for (const CAmount balance :
             {pwalletMain->GetBalance(), pwalletMain->GetUnconfirmedBalance(), pwalletMain->GetImmatureBalance(),
              pwalletMain->GetWatchOnlyBalance(), pwalletMain->GetUnconfirmedWatchOnlyBalance(),
              pwalletMain->GetImmatureWatchOnlyBalance()}) {
            assert(balance >= 0);
        }
    }
    DropWallet();
    RestoreNode();
    {
        LOCK(cs_main);
        mempool.check(pcoinsTip);
    }
    // (Clearing rewrites the ban file, and its sync is slow.)
    banmap_t banned;
    g_connman->GetBanned(banned);
    if (!banned.empty()) g_connman->ClearBanned();
    g_connman->SetNetworkActive(true);
    return 0;
}
