// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Option interaction: the soft-sets of InitParameterInteraction and the
// checks and derived settings of AppInitParameterInteraction.

#include <init/init.h>

#include <common/chainparams.h>
#include <http/httpserver.h>
#include <net/net.h>
#include <net/net_processing.h>
#include <net/netbase.h>
#include <node/policy/policy.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <node/versionbits.h>
#include <rpc/register.h>
#include <rpc/server.h>
#include <script/standard.h>
#include <util/amount.h>
#include <util/args.h>
#include <util/files.h>
#include <util/logging.h>
#include <util/moneystr.h>
#include <util/strencodings.h>
#include <util/time.h>
#include <util/ui_interface.h>
#include <wallet/wallet.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

namespace {

// select() cannot watch descriptors from FD_SETSIZE on; the node keeps this
// many for its own files.
const int MIN_CORE_FILEDESCRIPTORS = 8;
// That leaves 1024 - 8 = 1016 descriptors for listening sockets and peers together;
// AppInitParameterInteraction takes off the bind addresses before it caps the peers.
const int SELECT_FD_LIMIT = 1024 - MIN_CORE_FILEDESCRIPTORS;
// Descriptors kept from the RPC server besides the peers' and the core's:
// the open tables of the two LevelDB databases (64 each), the wallet
// environment and its log files, block files, ZeroMQ and notification pipes.
const int RPC_RESERVED_FILEDESCRIPTORS = 200;
// The fewest RPC connections, however few descriptors the system grants.
const int MIN_RPC_CONNECTIONS = 16;

// Counts the values given for a repeatable option, 0 when it was not given.
size_t MultiArgCount(const std::string& name)
{
    LOCK(cs_args);
    const auto it = mapMultiArgs.find(name);
    return it == mapMultiArgs.end() ? 0 : it->second.size();
}

// Returns a copy, so that callers can loop over the values after cs_args is released.
std::vector<std::string> MultiArgValues(const std::string& name)
{
    LOCK(cs_args);
    const auto it = mapMultiArgs.find(name);
    return it == mapMultiArgs.end() ? std::vector<std::string>() : it->second;
}

// Keeps empty parts and never returns an empty vector: "a::b" split at ':' gives "a", "" and "b",
// and an empty text gives one empty part. ApplyQEP9Params relies on this when it counts fields.
std::vector<std::string> SplitAt(const std::string& text, char sep)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t pos = text.find(sep, start);
        if (pos == std::string::npos) {
            // After a trailing separator, start equals the length of the text, for which substr
            // yields an empty last part instead of throwing.
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, pos - start));
        start = pos + 1;
    }
}

// An amount option that must parse; `rate` takes it when it does.
bool ParseFeeRateArg(const char* name, bool allowZero, CFeeRate& rate)
{
    const std::string value = GetArg(std::string("-") + name, "");
    CAmount n = 0;
    // A refused value leaves rate as it was, since the assignment comes after both tests. Zero
    // passes for incrementalrelayfee and blockmintxfee, but not for minrelaytxfee and
    // dustrelayfee.
    if (!ParseMoney(value, n) || (!allowZero && n == 0)) return InitError(AmountErrMsg(name, value));
    rate = CFeeRate(n);
    return true;
}

// Each value has the form deployment:start:end, so name:0:999 sets start 0 and timeout 999.
// Without the option this succeeds on every chain. Values are applied as they are read, so the
// entries before a malformed one have already taken effect when false is returned.
bool ApplyQEP9Params(const CChainParams& chainparams)
{
    const std::vector<std::string> values = MultiArgValues("-qep9params");
    if (values.empty()) return true;
    if (!chainparams.MineBlocksOnDemand())
        return InitError("QEP9 parameters may only be overridden on regtest.");
    for (const std::string& strDeployment : values) {
        const std::vector<std::string> vDeploymentParams = SplitAt(strDeployment, ':');
        if (vDeploymentParams.size() != 3)
            return InitError("QEP9 parameters malformed, expecting deployment:start:end");
        int64_t nStartTime, nTimeout;
        if (!ParseInt64(vDeploymentParams[1], &nStartTime))
            return InitError(strprintf("Invalid nStartTime (%s)", vDeploymentParams[1]));
        if (!ParseInt64(vDeploymentParams[2], &nTimeout))
            return InitError(strprintf("Invalid nTimeout (%s)", vDeploymentParams[2]));
        bool found = false;
        // The table index doubles as the DeploymentPos, and the name has to match exactly.
        for (int j = 0; j < (int)Consensus::MAX_VERSION_BITS_DEPLOYMENTS; ++j) {
            if (vDeploymentParams[0] == VersionBitsDeploymentInfo[j].name) {
                UpdateRegtestQEP9Parameters(Consensus::DeploymentPos(j), nStartTime, nTimeout);
                LogPrintf("Setting QEP9 activation parameters for %s to start=%ld, timeout=%ld\n",
                          vDeploymentParams[0], nStartTime, nTimeout);
                found = true;
                break;
            }
        }
        if (!found) return InitError(strprintf("Invalid deployment (%s)", vDeploymentParams[0]));
    }
    return true;
}

} // namespace

// Works through soft-sets, so a value given by the user wins, and of two rules for one option the
// earlier wins. The order of the blocks is therefore part of the behaviour: with both -bind and
// -connect, -listen is already 1 when the -connect rule tries to make it 0.
void InitParameterInteraction()
{
    const char* const fn = __func__;
    auto soft = [fn](const char* option, bool value, const char* because) {
        // Logged only when the soft-set took effect, so the log lists the rules that really
        // changed something.
        if (SoftSetBoolArg(option, value))
            LogPrintf("%s: parameter interaction: %s -> setting %s=%d\n", fn, because, option, value ? 1 : 0);
    };

    if (IsArgSet("-bind")) soft("-listen", true, "-bind set");
    if (IsArgSet("-whitebind")) soft("-listen", true, "-whitebind set");

    if (MultiArgCount("-connect") > 0) {
        // Only the named peers: no seeding, nobody to accept.
        soft("-dnsseed", false, "-connect set");
        soft("-listen", false, "-connect set");
    }

    if (IsArgSet("-proxy")) {
        // A proxied node does not reveal itself.
        soft("-listen", false, "-proxy set");
        soft("-upnp", false, "-proxy set");
        soft("-discover", false, "-proxy set");
    }

    // Reads the effective value, including a 0 soft-set by the -connect or -proxy rules, so this
    // block has to follow them. With just -connect given, -listen becomes 0 here and takes -upnp,
    // -discover and -listenonion with it.
    if (!GetBoolArg("-listen", DEFAULT_LISTEN)) {
        soft("-upnp", false, "-listen=0");
        soft("-discover", false, "-listen=0");
        soft("-listenonion", false, "-listen=0");
    }

    if (IsArgSet("-externalip")) soft("-discover", false, "-externalip set");

    if (GetBoolArg("-blocksonly", DEFAULT_BLOCKSONLY)) soft("-whitelistrelay", false, "-blocksonly=1");

    // Follows the -blocksonly rule, so when both options are on and -whitelistrelay was not given,
    // it stays at the 0 set there.
    if (GetBoolArg("-whitelistforcerelay", DEFAULT_WHITELISTFORCERELAY))
        soft("-whitelistrelay", true, "-whitelistforcerelay=1");
}

// Stops at the first refused option. Settings assigned up to then keep their new values, so a
// false result has to end the start-up.
bool AppInitParameterInteraction()
{
    const CChainParams& chainparams = Params();

    if (GetArg("-prune", 0) && GetBoolArg("-txindex", DEFAULT_TXINDEX))
        return InitError(_("Prune mode is incompatible with -txindex."));

    // Connections and descriptors.
    const int nBind = std::max<int>(MultiArgCount("-bind") + MultiArgCount("-whitebind"), 1);
    // Kept as requested, even when negative, so that the warning below can compare it with what
    // was granted.
    nUserMaxConnections = (int)GetArg("-maxconnections", (int64_t)DEFAULT_MAX_PEER_CONNECTIONS);
    nMaxConnections = std::max(nUserMaxConnections, 0);
    // With -maxconnections=2000 and two bind addresses the cap is 1016 - 2 = 1014. The outer max
    // keeps the count at 0 when the bind addresses alone exhaust the limit.
    nMaxConnections = std::max(std::min(nMaxConnections, SELECT_FD_LIMIT - nBind), 0);
    nFD = RaiseFileDescriptorLimit(nMaxConnections + MIN_CORE_FILEDESCRIPTORS);
    // Fewer descriptors than the node keeps for itself would leave a
    // negative connection count.
    if (nFD < MIN_CORE_FILEDESCRIPTORS) return InitError(_("Not enough file descriptors available."));
    nMaxConnections = std::min(nFD - MIN_CORE_FILEDESCRIPTORS, nMaxConnections);
    // RPC gets what the peers and the reserves leave: 1024 descriptors and 125 peers give 1024 -
    // 125 - 8 - 200 = 691. With 512 descriptors and 504 peers the difference is -200, so the floor
    // of 16 applies.
    nMaxRPCConnections = std::max(nFD - nMaxConnections - MIN_CORE_FILEDESCRIPTORS - RPC_RESERVED_FILEDESCRIPTORS,
                                  MIN_RPC_CONNECTIONS);
    SetHTTPConnectionLimit(nMaxRPCConnections);
    // A negative request was raised to 0, not reduced, and so passes without a warning.
    if (nMaxConnections < nUserMaxConnections)
        InitWarning(strprintf(_("Reducing -maxconnections from %d to %d, because of system limitations."),
                              nUserMaxConnections, nMaxConnections));

    // Debug categories.
    {
        // Any -debug value turns debugging on, but a single "0" among them, or -nodebug, turns it
        // off whatever else is listed.
        const std::vector<std::string> categories = MultiArgValues("-debug");
        fDebug = !categories.empty();
        if (GetBoolArg("-nodebug", false) ||
            std::find(categories.begin(), categories.end(), std::string("0")) != categories.end())
            fDebug = false;
    }

    // Removed and renamed options.
    if (GetBoolArg("-debugnet", false)) InitWarning(_("Unsupported argument -debugnet ignored, use -debug=net."));
    // Tested for presence, so even -socks=0 is refused, whereas -tor=0 passes the next check.
    if (IsArgSet("-socks"))
        return InitError(_("Unsupported argument -socks found. Setting SOCKS version isn't possible anymore, only SOCKS5 proxies are supported."));
    if (GetBoolArg("-tor", false)) return InitError(_("Unsupported argument -tor found, use -onion."));
    if (GetBoolArg("-benchmark", false)) InitWarning(_("Unsupported argument -benchmark ignored, use -debug=bench."));
    if (GetBoolArg("-whitelistalwaysrelay", false))
        InitWarning(_("Unsupported argument -whitelistalwaysrelay ignored, use -whitelistrelay and/or -whitelistforcerelay."));
    if (IsArgSet("-blockminsize")) InitWarning("Unsupported argument -blockminsize ignored.");

    // Memory-pool self check: one full check in about every <ratio> changes.
    {
        int64_t ratio = GetArg("-checkmempool", chainparams.DefaultConsistencyChecks() ? 1 : 0);
        ratio = std::min<int64_t>(std::max<int64_t>(ratio, 0), 1000000);
        // Turns the ratio into a share of the 32-bit range: 1 gives 4294967295 and 100 gives
        // 42949672. A ratio of 0 skips the call, which also avoids a division by zero.
        if (ratio != 0) mempool.SetCheckFrequency((uint32_t)(4294967295.0 / ratio));
    }
    fCheckBlockIndex = GetBoolArg("-checkblockindex", chainparams.DefaultConsistencyChecks());
    fCheckpointsEnabled = GetBoolArg("-checkpoints", DEFAULT_CHECKPOINTS_ENABLED);

    // A null hash, as from -assumevalid=0, means that no block's signatures are taken as valid.
    hashAssumeValid = uint256S(GetArg("-assumevalid", chainparams.GetConsensus().defaultAssumeValid.GetHex()));
    if (!hashAssumeValid.IsNull())
        LogPrintf("Assuming ancestors of block %s have valid signatures.\n", hashAssumeValid.GetHex());
    else
        LogPrintf("Validating signatures for all blocks.\n");

    // The pool must hold at least a full package of descendants, 40 times over.
    {
        // The units differ: -limitdescendantsize=101 demands 101 * 1000 * 40 = 4040000 bytes, so
        // -maxmempool=4 is refused and the message, rounding up, asks for 5.
        const int64_t nMempoolSizeMax = GetArg("-maxmempool", (int64_t)DEFAULT_MAX_MEMPOOL_SIZE) * 1000000;
        const int64_t nMempoolSizeMin = GetArg("-limitdescendantsize", (int64_t)DEFAULT_DESCENDANT_SIZE_LIMIT) * 1000 * 40;
        // The separate test for a negative size matters when -limitdescendantsize is negative too,
        // because the minimum then lies below zero.
        if (nMempoolSizeMax < 0 || nMempoolSizeMax < nMempoolSizeMin)
            return InitError(strprintf(_("-maxmempool must be at least %d MB"),
                                       (int64_t)std::ceil(nMempoolSizeMin / 1000000.0)));
    }

    // Has to be read before -minrelaytxfee, whose default is raised to this rate further down.
    if (IsArgSet("-incrementalrelayfee") && !ParseFeeRateArg("incrementalrelayfee", true, incrementalRelayFee))
        return false;

    // Script-check threads, counting the validating thread itself.
    nScriptCheckThreads = (int)GetArg("-par", (int64_t)DEFAULT_SCRIPTCHECK_THREADS);
    // Zero means one thread per core, and a negative value leaves that many cores free: -par=-2 on
    // 8 cores gives 6.
    if (nScriptCheckThreads <= 0) nScriptCheckThreads += GetNumCores();
    // A single thread would be the validating thread alone, so no helpers are needed and the count
    // becomes 0. A negative -par larger than the number of cores ends here too.
    if (nScriptCheckThreads <= 1)
        nScriptCheckThreads = 0;
    else if (nScriptCheckThreads > MAX_SCRIPTCHECK_THREADS)
        nScriptCheckThreads = MAX_SCRIPTCHECK_THREADS;

    // Pruning.
    {
        const int64_t nPruneArg = GetArg("-prune", 0);
        if (nPruneArg < 0) return InitError(_("Prune cannot be configured with a negative value."));
        nPruneTarget = (uint64_t)nPruneArg * 1024 * 1024;
        // The value 1 selects manual pruning and is not a size, so it is taken out before the
        // minimum is checked. A value of 0 enters neither branch and leaves fPruneMode alone.
        if (nPruneArg == 1) {
            LogPrintf("Block pruning enabled.  Use RPC call pruneblockchain(height) to manually prune block and undo files.\n");
            // No disk usage can exceed this target, so a comparison with it never calls for
            // pruning.
            nPruneTarget = std::numeric_limits<uint64_t>::max();
            fPruneMode = true;
        } else if (nPruneTarget) {
            if (nPruneTarget < MIN_PRUNE_TARGET_MIB * 1024 * 1024)
                return InitError(strprintf(_("Prune configured below the minimum of %d MiB.  Please use a higher number."),
                                           MIN_PRUNE_TARGET_MIB));
            LogPrintf("Prune configured to target %uMiB on disk for block and undo files.\n", nPruneTarget / 1024 / 1024);
            fPruneMode = true;
        }
    }

    // Registered here, before any server starts, whether or not -server is
    // set: the GUI console calls tableRPC directly. The wallet's table adds
    // nothing with -disablewallet.
    RegisterAllCoreRPCCommands(tableRPC);
    RegisterWalletRPCCommands(tableRPC);

    nConnectTimeout = (int)GetArg("-timeout", (int64_t)DEFAULT_CONNECT_TIMEOUT);
    // Zero and negative timeouts mean the default, not an unlimited wait.
    if (nConnectTimeout <= 0) nConnectTimeout = DEFAULT_CONNECT_TIMEOUT;

    if (IsArgSet("-minrelaytxfee")) {
        if (!ParseFeeRateArg("minrelaytxfee", false, minRelayTxFee)) return false;
    } else if (incrementalRelayFee > minRelayTxFee) {
        // The pool's minimum fee must never be below one relay increment.
        minRelayTxFee = incrementalRelayFee;
        LogPrintf("Increasing minrelaytxfee to %s to match incrementalrelayfee\n", minRelayTxFee.ToString());
    }

    if (IsArgSet("-blockmintxfee")) {
        // Parsed only to refuse a malformed amount at start-up; the rate is dropped and changes no
        // setting here.
        CFeeRate unused;
        if (!ParseFeeRateArg("blockmintxfee", true, unused)) return false;
    }

    if (IsArgSet("-dustrelayfee") && !ParseFeeRateArg("dustrelayfee", false, dustRelayFee)) return false;

    // The option defaults to the opposite of the chain's rule, so when it is absent
    // fRequireStandard equals RequireStandard(). A chain that requires standard transactions
    // refuses the option instead of ignoring it.
    fRequireStandard = !GetBoolArg("-acceptnonstdtxn", !chainparams.RequireStandard());
    if (chainparams.RequireStandard() && !fRequireStandard)
        return InitError(strprintf("acceptnonstdtxn is not currently supported for %s chain", chainparams.NetworkIDString()));
    // The present value serves as the default, so an absent option changes nothing;
    // -datacarriersize works the same way.
    nBytesPerSigOp = (unsigned int)GetArg("-bytespersigop", (int64_t)nBytesPerSigOp);

    if (!CWallet::ParameterInteraction()) return false;

    fIsBareMultisigStd = GetBoolArg("-permitbaremultisig", DEFAULT_PERMIT_BAREMULTISIG);
    fAcceptDatacarrier = GetBoolArg("-datacarrier", DEFAULT_ACCEPT_DATACARRIER);
    nMaxDatacarrierBytes = (unsigned int)GetArg("-datacarriersize", (int64_t)nMaxDatacarrierBytes);

    SetMockTime(GetArg("-mocktime", 0));

    if (GetBoolArg("-peerbloomfilters", DEFAULT_PEERBLOOMFILTERS))
        nLocalServices = ServiceFlags(nLocalServices | NODE_BLOOM);

    {
        const int64_t nSerialVersion = GetArg("-rpcserialversion", (int64_t)DEFAULT_RPC_SERIALIZE_VERSION);
        if (nSerialVersion < 0) return InitError("rpcserialversion must be non-negative.");
        if (nSerialVersion > 1) return InitError("unknown rpcserialversion requested.");
    }

    nMaxTipAge = GetArg("-maxtipage", DEFAULT_MAX_TIP_AGE);

    fEnableReplacement = GetBoolArg("-mempoolreplacement", DEFAULT_ENABLE_REPLACEMENT);
    // A value such as "fee" reads as false above, so the text is examined before replacement is
    // given up: "fee,other" enables it, "0" does not.
    if (!fEnableReplacement && IsArgSet("-mempoolreplacement")) {
        // Also accepts a list of replacement kinds, of which only "fee" exists.
        const std::vector<std::string> kinds = SplitAt(GetArg("-mempoolreplacement", ""), ',');
        fEnableReplacement = std::find(kinds.begin(), kinds.end(), std::string("fee")) != kinds.end();
    }

    return ApplyQEP9Params(chainparams);
}
