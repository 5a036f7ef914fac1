// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// getblocktemplate: block templates for outside miners, with one cached
// template, long polling on the tip and the pool, and block proposals.

#include <rpc/mining.h>

#include <common/chainparams.h>
#include <common/core_io.h>
#include <consensus/arith_uint256.h>
#include <consensus/consensus.h>
#include <consensus/validationstate.h>
#include <net/net.h>
#include <node/bestblock.h>
#include <node/chain.h>
#include <node/miner.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <node/versionbits.h>
#include <primitives/block.h>
#include <rpc/server.h>
#include <script/script.h>
#include <util/amount.h>
#include <util/strencodings.h>
#include <util/strformat.h>
#include <util/sync.h>
#include <util/time.h>

#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>

namespace {

// The template cache; read and written under cs_main only.
std::unique_ptr<CBlockTemplate> pblocktemplate;
// Null while a template is being assembled, so that a failed assembly
// leaves no stale template in use.
CBlockIndex* pindexPrev = nullptr;
unsigned int nTransactionsUpdatedLast = 0;
int64_t nStart = 0;
bool fLastTemplateSupportsSegwit = true;
// The "transactions" entries of the cached template, built by the first
// call that replies from it (they depend only on the template and its
// parent).
UniValue cachedTransactions;
bool fTransactionsCached = false;

// The first long-poll deadline, and the step by which a deadline that finds
// the pool unchanged moves on.
const std::chrono::seconds LONGPOLL_FIRST_DEADLINE(60);
const std::chrono::seconds LONGPOLL_NEXT_DEADLINE(10);
// A template older than this is renewed when the pool has changed.
const int64_t TEMPLATE_POOL_REFRESH_SECONDS = 5;
// The longest single sleep of a long poll. The stopping server wakes the
// waiters without csBestBlock, so a wake-up can fall between a waiter's
// test of the running flag and its sleep; the waiter then notices the stop
// after this long instead of at its next deadline.
const std::chrono::seconds LONGPOLL_STOP_CHECK(1);

std::string gbt_vb_name(const Consensus::DeploymentPos pos)
{
    const VBDeploymentInfo& vbinfo = VersionBitsDeploymentInfo[pos];
    std::string s = vbinfo.name;
    if (!vbinfo.gbt_force) s.insert(s.begin(), '!');
    return s;
}

// The "transactions" entries: every transaction but the coinbase, with the
// positions (coinbase 0) of the earlier transactions its inputs spend.
UniValue TransactionEntries(const CBlockTemplate& tmpl, bool fPreSegWit)
{
    UniValue transactions(UniValue::VARR);
    std::map<uint256, int64_t> setTxIndex;
    int i = 0;
    for (const SharedTransaction& it : tmpl.block.vtx) {
        const CTransaction& tx = *it;
        const uint256 txHash = tx.GetHash();
        setTxIndex[txHash] = i++;
        if (tx.IsCoinBase()) continue;

        UniValue entry(UniValue::VOBJ);
        entry.pushKV("data", EncodeHexTx(tx));
        entry.pushKV("txid", txHash.GetHex());
        entry.pushKV("hash", tx.GetWitnessHash().GetHex());

        UniValue deps(UniValue::VARR);
        for (const CTxIn& in : tx.vin) {
            const auto found = setTxIndex.find(in.prevout.hash);
            if (found != setTxIndex.end()) deps.push_back(found->second);
        }
        entry.pushKV("depends", deps);

        const int index_in_template = i - 1;
        entry.pushKV("fee", tmpl.txFees[index_in_template]);
        int64_t nTxSigOps = tmpl.txSigOpsCost[index_in_template];
        if (fPreSegWit) nTxSigOps /= WITNESS_SCALE_FACTOR;
        entry.pushKV("sigops", nTxSigOps);
        entry.pushKV("weight", GetTransactionWeight(tx));
        transactions.push_back(entry);
    }
    return transactions;
}

// The proposal mode: checks a complete block against the tip without
// storing it. Caller holds cs_main.
UniValue ProposeBlock(const UniValue& oparam)
{
    const UniValue& dataval = find_value(oparam, "data");
    if (!dataval.isStr()) throw JSONRPCError(RPC_ERR_TYPE, "Missing data String key for proposal");

    CBlock block;
    if (!DecodeHexBlk(block, dataval.get_str())) throw JSONRPCError(RPC_ERR_DESERIALIZATION, "Block decode failed");

    const uint256 hash = block.GetHash();
    const auto mi = mapBlockIndex.find(hash);
    if (mi != mapBlockIndex.end()) {
        const CBlockIndex* pindex = mi->second;
        if (pindex->nStatus & BLOCK_FAILED_MASK) return "duplicate-invalid";
        if (pindex->IsValid(BLOCK_VALID_SCRIPTS)) return "duplicate";
        return "duplicate-inconclusive";
    }

    CBlockIndex* const pindexPrevTip = chainActive.Tip();
    // TestBlockValidity only supports blocks built on the current tip.
    if (!pindexPrevTip || block.hashPrevBlock != pindexPrevTip->GetBlockHash()) return "inconclusive-not-best-prevblk";
    CValidationState state;
    TestBlockValidity(state, Params(), block, pindexPrevTip, false, true);
    return QEP22ValidationResult(state);
}

// Waits, without cs_main, until the tip differs from hashWatched, the RPC
// server stops, or a deadline finds the pool's change counter different
// from nCounterWatched. Deadlines: 60 s after the start, then every 10 s.
void LongPoll(const uint256& hashWatched, unsigned int nCounterWatched)
{
    auto deadline = std::chrono::steady_clock::now() + LONGPOLL_FIRST_DEADLINE;
    std::unique_lock<std::mutex> lock(csBestBlock);
    while (BestBlockLocked().hash == hashWatched && IsRPCRunning()) {
        const auto now = std::chrono::steady_clock::now();
        if (now < deadline) {
            cvBlockChange.wait_until(lock, std::min(deadline, now + LONGPOLL_STOP_CHECK));
            continue;
        }
        // The pool takes its own lock: read its counter with csBestBlock
        // released (the record is tested again once it is held).
        lock.unlock();
        const bool fPoolChanged = mempool.GetTransactionsUpdated() != nCounterWatched;
        lock.lock();
        if (fPoolChanged) break;
        deadline += LONGPOLL_NEXT_DEADLINE;
    }
}

// What a template request asks for. A proposal request is read no further
// than its mode and long-poll id.
struct TemplateRequest {
    std::string strMode = "template";
    UniValue lpval = NullUniValue;
    std::set<std::string> setClientRules;
    // The "maxversion" of a client that sends no rules list; -1 for none.
    int64_t nMaxVersionPreVB = -1;
};

TemplateRequest ParseTemplateRequest(const UniValue& params)
{
    TemplateRequest req;
    if (params.size() == 0) return req;

    const UniValue& oparam = params[0].get_obj();
    const UniValue& modeval = find_value(oparam, "mode");
    if (modeval.isStr())
        req.strMode = modeval.get_str();
    else if (!modeval.isNull())
        throw JSONRPCError(RPC_ERR_INVALID_PARAMETER, "Invalid mode");
    req.lpval = find_value(oparam, "longpollid");

    if (req.strMode == "proposal") return req;

    const UniValue& aClientRules = find_value(oparam, "rules");
    if (aClientRules.isArray()) {
        for (unsigned int i = 0; i < aClientRules.size(); ++i) req.setClientRules.insert(aClientRules[i].get_str());
    } else {
        // Clients that predate the rules list announce what they can
        // do with a version number.
        const UniValue& uvMaxVersion = find_value(oparam, "maxversion");
        if (uvMaxVersion.isNum()) req.nMaxVersionPreVB = uvMaxVersion.get_int64();
    }
    return req;
}

// A template is only worth mining on a connected node that has caught up.
void CheckReadyToMine()
{
    if (!g_connman)
        throw JSONRPCError(RPC_ERR_P2P_DISABLED, "Error: Peer-to-peer functionality missing or disabled");
    if (g_connman->GetNodeCount(CConnman::CONNECTIONS_ALL) == 0)
        throw JSONRPCError(RPC_ERR_NOT_CONNECTED, "Vestralon is not connected!");
    if (IsInitialBlockDownload())
        throw JSONRPCError(RPC_ERR_IN_INITIAL_DOWNLOAD, "Vestralon is downloading blocks...");
}

// The long poll of a request with a "longpollid": releases cs_main (held
// through lockMain) for the wait and holds it again on return. Throws when
// the server stops meanwhile.
void WaitForLongPoll(const UniValue& lpval, CCriticalBlock& lockMain)
{
    uint256 hashWatchedChain;
    unsigned int nTransactionsUpdatedLastLP;
    if (lpval.isStr()) {
        // The tip's hash in hex, then the pool counter in decimal.
        const std::string lpstr = lpval.get_str();
        hashWatchedChain.SetHex(lpstr.substr(0, 64));
        nTransactionsUpdatedLastLP = (unsigned int)atoi64(lpstr.substr(64));
    } else {
        // Not a string: wait on the current tip and the cached counter.
        hashWatchedChain = chainActive.Tip()->GetBlockHash();
        nTransactionsUpdatedLastLP = nTransactionsUpdatedLast;
    }

    // The chain-state load sets the tip without publishing it; bring the
    // record in line while cs_main still pins the tip.
    if (GetBestBlock().hash != chainActive.Tip()->GetBlockHash()) PublishBestBlock(chainActive.Tip());

    lockMain.unlock();
    LongPoll(hashWatchedChain, nTransactionsUpdatedLastLP);
    lockMain.lock();

    if (!IsRPCRunning()) throw JSONRPCError(RPC_ERR_NOT_CONNECTED, "Shutting down");
}

// Renews the cached template when the tip has moved, when the pool has
// changed and the template is older than TEMPLATE_POOL_REFRESH_SECONDS, or
// when the client's segwit support differs from the cached template's.
// Caller holds cs_main.
void RefreshTemplate(bool fSupportsSegwit)
{
    const bool fStale =
        pindexPrev != chainActive.Tip() ||
        (mempool.GetTransactionsUpdated() != nTransactionsUpdatedLast && GetTime() - nStart > TEMPLATE_POOL_REFRESH_SECONDS) ||
        fLastTemplateSupportsSegwit != fSupportsSegwit;
    if (!fStale) return;

    pindexPrev = nullptr;
    fTransactionsCached = false;

    nTransactionsUpdatedLast = mempool.GetTransactionsUpdated();
    CBlockIndex* pindexPrevNew = chainActive.Tip();
    nStart = GetTime();
    fLastTemplateSupportsSegwit = fSupportsSegwit;

    // The coinbase script is the miner's business: a placeholder.
    const CScript scriptDummy = CScript() << OP_TRUE;
    pblocktemplate = BlockAssembler(Params()).CreateNewBlock(scriptDummy, fSupportsSegwit);
    if (!pblocktemplate) throw JSONRPCError(RPC_ERR_OUT_OF_MEMORY, "Out of memory");

    pindexPrev = pindexPrevNew;
}

// The version-bits deployments as the block after pindexPrev sees them:
// sets and clears the block's signal bits, fills the reply's "rules" (the
// active deployments) and "vbavailable" (those started or locked in), and
// throws for an active deployment the client must know but did not name.
void ApplyDeployments(CBlock& block, const std::set<std::string>& setClientRules, UniValue& aRules,
                      UniValue& vbavailable)
{
    const Consensus::Params& consensusParams = Params().GetConsensus();
    for (int j = 0; j < (int)Consensus::MAX_VERSION_BITS_DEPLOYMENTS; ++j) {
        const Consensus::DeploymentPos pos = Consensus::DeploymentPos(j);
        const ThresholdState state = VersionBitsState(pindexPrev, consensusParams, pos, versionbitscache);
        const VBDeploymentInfo& vbinfo = VersionBitsDeploymentInfo[pos];
        const bool fClientNamed = setClientRules.count(vbinfo.name) > 0;
        switch (state) {
        case THRESHOLD_DEFINED:
        case THRESHOLD_FAILED:
            break;
        case THRESHOLD_LOCKED_IN:
            // Signal even after lock-in, so that the lock-in is visible.
            block.nVersion |= VersionBitsMask(consensusParams, pos);
            // fall through
        case THRESHOLD_STARTED:
            vbavailable.pushKV(gbt_vb_name(pos), consensusParams.vDeployments[pos].bit);
            if (!fClientNamed && !vbinfo.gbt_force) {
                // A client that does not know the rule must not signal it.
                block.nVersion &= ~VersionBitsMask(consensusParams, pos);
            }
            break;
        case THRESHOLD_ACTIVE:
            aRules.push_back(gbt_vb_name(pos));
            if (!fClientNamed && !vbinfo.gbt_force)
                throw JSONRPCError(RPC_ERR_INVALID_PARAMETER,
                                   strprintf("Support for '%s' rule requires explicit client support", vbinfo.name));
            break;
        }
    }
}

// The reply for the cached template, once its time, nonce and version are
// set. Caller holds cs_main.
UniValue TemplateReply(const TemplateRequest& req, bool fSupportsSegwit, bool fPreSegWit, const UniValue& aRules,
                       const UniValue& vbavailable)
{
    const CBlock* pblock = &pblocktemplate->block;

    UniValue aux(UniValue::VOBJ);
    aux.pushKV("flags", HexStr(COINBASE_FLAGS.begin(), COINBASE_FLAGS.end()));

    const arith_uint256 hashTarget = arith_uint256().SetCompact(pblock->nBits);

    UniValue aMutable(UniValue::VARR);
    aMutable.push_back("time");
    aMutable.push_back("transactions");
    aMutable.push_back("prevblock");
    if (req.nMaxVersionPreVB >= 2) aMutable.push_back("version/force");

    UniValue aCaps(UniValue::VARR);
    aCaps.push_back("proposal");

    int64_t nSigOpLimit = MAX_BLOCK_SIGOPS_COST;
    if (fPreSegWit) nSigOpLimit /= WITNESS_SCALE_FACTOR;

    UniValue result(UniValue::VOBJ);
    result.pushKV("capabilities", aCaps);
    result.pushKV("version", pblock->nVersion);
    result.pushKV("rules", aRules);
    result.pushKV("vbavailable", vbavailable);
    result.pushKV("vbrequired", int(0));
    result.pushKV("previousblockhash", pblock->hashPrevBlock.GetHex());
    result.pushKV("transactions", cachedTransactions);
    result.pushKV("coinbaseaux", aux);
    result.pushKV("coinbasevalue", (int64_t)pblock->vtx[0]->vout[0].nValue);
    result.pushKV("longpollid", chainActive.Tip()->GetBlockHash().GetHex() + i64tostr(nTransactionsUpdatedLast));
    result.pushKV("target", hashTarget.GetHex());
    result.pushKV("mintime", (int64_t)pindexPrev->GetMedianTimePast() + 1);
    result.pushKV("mutable", aMutable);
    result.pushKV("noncerange", "00000000ffffffff");
    result.pushKV("sigoplimit", nSigOpLimit);
    if (fPreSegWit) {
        result.pushKV("sizelimit", (int64_t)MAX_BLOCK_BASE_SIZE);
    } else {
        result.pushKV("sizelimit", (int64_t)MAX_BLOCK_SERIALIZED_SIZE);
        result.pushKV("weightlimit", (int64_t)MAX_BLOCK_WEIGHT);
    }
    result.pushKV("curtime", pblock->GetBlockTime());
    result.pushKV("bits", strprintf("%08x", pblock->nBits));
    result.pushKV("height", (int64_t)(pindexPrev->nHeight + 1));
    if (!pblocktemplate->coinbaseCommitment.empty() && fSupportsSegwit)
        result.pushKV("default_witness_commitment", HexStr(pblocktemplate->coinbaseCommitment));
    return result;
}

} // namespace

UniValue getblocktemplate(const JSONRPCRequest& request)
{
    if (request.fHelp || request.params.size() > 1)
        throw std::runtime_error(
            "getblocktemplate ( TemplateRequest )\n"
            "\nIf the request parameters include a 'mode' key, that is used to explicitly select between the default 'template' request or a 'proposal'.\n"
            "It returns data needed to construct a block to work on.\n"
            "For the full rules, see QEPs 22, 23, 9, and 145.\n"
            "\nArguments:\n"
            "1. template_request         (json object, optional) A json object in the following form\n"
            "     {\n"
            "       \"mode\":\"template\"    (string, optional) This must be set to \"template\", \"proposal\" (see QEP 23), or omitted\n"
            "       \"capabilities\":[     (array, optional) A list of strings\n"
            "           \"support\"          (string) client side supported feature, 'longpoll', 'coinbasetxn', 'coinbasevalue', 'proposal', 'serverlist', 'workid'\n"
            "           ,...\n"
            "       ],\n"
            "       \"rules\":[            (array, optional) A list of strings\n"
            "           \"support\"          (string) client side supported softfork deployment\n"
            "           ,...\n"
            "       ]\n"
            "     }\n"
            "\n"
            "\nResult:\n"
            "{\n"
            "  \"version\" : n,                    (numeric) The preferred block version\n"
            "  \"rules\" : [ \"rulename\", ... ],    (array of strings) specific block rules that are to be enforced\n"
            "  \"vbavailable\" : {                 (json object) set of pending, supported versionbit (QEP 9) softfork deployments\n"
            "      \"rulename\" : bitnumber          (numeric) identifies the bit number as indicating acceptance and readiness for the named softfork rule\n"
            "      ,...\n"
            "  },\n"
            "  \"vbrequired\" : n,                 (numeric) bit mask of versionbits the server requires set in submissions\n"
            "  \"previousblockhash\" : \"xxxx\",     (string) The hash of current highest block\n"
            "  \"transactions\" : [                (array) contents of non-coinbase transactions that should be included in the next block\n"
            "      {\n"
            "         \"data\" : \"xxxx\",             (string) transaction data encoded in hexadecimal (byte-for-byte)\n"
            "         \"txid\" : \"xxxx\",             (string) transaction id encoded in little-endian hexadecimal\n"
            "         \"hash\" : \"xxxx\",             (string) hash encoded in little-endian hexadecimal (including witness data)\n"
            "         \"depends\" : [                (array) array of numbers \n"
            "             n                          (numeric) transactions before this one (by 1-based index in 'transactions' list) that must be present in the final block if this one is\n"
            "             ,...\n"
            "         ],\n"
            "         \"fee\": n,                    (numeric) difference in value between transaction inputs and outputs (in dorniels); for coinbase transactions, this is a negative Number of the total collected block fees (ie, not including the block subsidy); if key is not present, fee is unknown and clients MUST NOT assume there isn't one\n"
            "         \"sigops\" : n,                (numeric) total SigOps cost, as counted for purposes of block limits; if key is not present, sigop cost is unknown and clients MUST NOT assume it is zero\n"
            "         \"weight\" : n,                (numeric) total transaction weight, as counted for purposes of block limits\n"
            "      }\n"
            "      ,...\n"
            "  ],\n"
            "  \"coinbaseaux\" : {                 (json object) data that should be included in the coinbase's scriptSig content\n"
            "      \"flags\" : \"xx\"                  (string) key name is to be ignored, and value included in scriptSig\n"
            "  },\n"
            "  \"coinbasevalue\" : n,              (numeric) maximum allowable input to coinbase transaction, including the generation award and transaction fees (in dorniels)\n"
            "  \"longpollid\" : \"str\",             (string) an id to include with a request to longpoll on an update to this template\n"
            "  \"target\" : \"xxxx\",                (string) The hash target\n"
            "  \"mintime\" : xxx,                  (numeric) The minimum timestamp appropriate for next block time in seconds since epoch (Jan 1 1970 GMT)\n"
            "  \"mutable\" : [                     (array of string) list of ways the block template may be changed \n"
            "     \"value\"                          (string) A way the block template may be changed, e.g. 'time', 'transactions', 'prevblock'\n"
            "     ,...\n"
            "  ],\n"
            "  \"noncerange\" : \"00000000ffffffff\",(string) A range of valid nonces\n"
            "  \"sigoplimit\" : n,                 (numeric) limit of sigops in blocks\n"
            "  \"sizelimit\" : n,                  (numeric) limit of block size\n"
            "  \"weightlimit\" : n,                (numeric) limit of block weight\n"
            "  \"curtime\" : ttt,                  (numeric) current timestamp in seconds since epoch (Jan 1 1970 GMT)\n"
            "  \"bits\" : \"xxxxxxxx\",              (string) compressed target of next block\n"
            "  \"height\" : n                      (numeric) The height of the next block\n"
            "}\n"
            "\nExamples:\n" +
            HelpExampleCli("getblocktemplate", "") + HelpExampleRpc("getblocktemplate", ""));

    CCriticalBlock lockMain(cs_main, "cs_main", __FILE__, __LINE__);

    const TemplateRequest req = ParseTemplateRequest(request.params);
    if (req.strMode == "proposal") return ProposeBlock(request.params[0].get_obj());
    if (req.strMode != "template") throw JSONRPCError(RPC_ERR_INVALID_PARAMETER, "Invalid mode");

    CheckReadyToMine();

    // The reply is built for whatever tip is current after the wait.
    if (!req.lpval.isNull()) WaitForLongPoll(req.lpval, lockMain);

    const Consensus::Params& consensusParams = Params().GetConsensus();
    const bool fSupportsSegwit = req.setClientRules.count(VersionBitsDeploymentInfo[Consensus::DEPLOYMENT_SEGWIT].name) > 0;
    RefreshTemplate(fSupportsSegwit);

    CBlock* pblock = &pblocktemplate->block;
    UpdateTime(pblock, consensusParams, pindexPrev);
    pblock->nNonce = 0;

    const bool fPreSegWit =
        THRESHOLD_ACTIVE != VersionBitsState(pindexPrev, consensusParams, Consensus::DEPLOYMENT_SEGWIT, versionbitscache);

    UniValue aRules(UniValue::VARR);
    UniValue vbavailable(UniValue::VOBJ);
    ApplyDeployments(*pblock, req.setClientRules, aRules, vbavailable);

    if (!fTransactionsCached) {
        cachedTransactions = TransactionEntries(*pblocktemplate, fPreSegWit);
        fTransactionsCached = true;
    }

    return TemplateReply(req, fSupportsSegwit, fPreSegWit, aRules, vbavailable);
}
