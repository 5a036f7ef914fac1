// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Transactions from peers: whether an announced item is already had, the
// filter of recently refused transactions and the orphan pool. Message
// handler thread, cs_main held.

#include <net/net_processing.h>

#include <common/bloom.h>
#include <common/chainparams.h>
#include <consensus/validationstate.h>
#include <net/netmessagemaker.h>
#include <node/chain.h>
#include <node/coins.h>
#include <node/core_memusage.h>
#include <node/policy/policy.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <util/args.h>
#include <util/logging.h>
#include <util/random.h>
#include <util/time.h>

#include <algorithm>
#include <cassert>
#include <deque>
#include <limits>

std::map<uint256, COrphanTx> mapOrphanTransactions;
std::map<COutPoint, std::set<std::map<uint256, COrphanTx>::iterator, IteratorComparator>> mapOrphanTransactionsByPrev;
uint256 hashRecentRejectsChainTip;

namespace {

// Empties the orphan pool at process exit (defined after the maps, so that
// it runs before they are destroyed).
class CNetProcessingCleanup
{
public:
    ~CNetProcessingCleanup()
    {
        mapOrphanTransactions.clear();
        mapOrphanTransactionsByPrev.clear();
    }
} instance_of_cnetprocessingcleanup;

} // namespace

bool AlreadyHave(const CInv& inv)
{
    switch (inv.type) {
    case MSG_TX:
    case MSG_WITNESS_TX: {
        assert(recentRejects);
        if (chainActive.Tip()->GetBlockHash() != hashRecentRejectsChainTip) {
            // A new block may make a refused transaction valid (its inputs
            // may now exist), so refusals hold for one tip only.
            hashRecentRejectsChainTip = chainActive.Tip()->GetBlockHash();
            recentRejects->reset();
        }
        // The coins test is a cheap sign of a transaction already mined;
        // it may miss fully spent ones, which is harmless.
        return recentRejects->contains(inv.hash) || mempool.exists(inv.hash) ||
               mapOrphanTransactions.count(inv.hash) || pcoinsTip->HaveCoinsInCache(inv.hash);
    }
    case MSG_BLOCK:
    case MSG_WITNESS_BLOCK:
        return mapBlockIndex.count(inv.hash) != 0;
    }
    // Unknown types are never requested.
    return true;
}

std::vector<std::pair<uint256, SharedTransaction>> vExtraTxnForCompact;
size_t vExtraTxnForCompactIt = 0;

void AddToCompactExtraTransactions(const SharedTransaction& tx)
{
    // A negative size would read as a huge count and allocate a ring of
    // that many slots: it means none, like 0.
    const int64_t nSize = GetArg("-blockreconstructionextratxn", int64_t(DEFAULT_BLOCK_RECONSTRUCTION_EXTRA_TXN));
    if (nSize <= 0) return;
    const size_t max_extra_txn = static_cast<size_t>(nSize);
    if (vExtraTxnForCompact.empty()) vExtraTxnForCompact.resize(max_extra_txn);
    vExtraTxnForCompact[vExtraTxnForCompactIt] = std::make_pair(tx->GetWitnessHash(), tx);
    vExtraTxnForCompactIt = (vExtraTxnForCompactIt + 1) % vExtraTxnForCompact.size();
}

bool AddOrphanTx(const SharedTransaction& tx, NodeId peer)
{
    const uint256& hash = tx->GetHash();
    if (mapOrphanTransactions.count(hash)) return false;

    // A large orphan costs memory for as long as it waits, and its parents
    // may never come: only transactions of ordinary size are kept.
    const unsigned int sz = GetTransactionWeight(*tx);
    if (sz >= MAX_STANDARD_TX_WEIGHT) {
        LogPrint("mempool", "ignoring large orphan tx (size: %u, hash: %s)\n", sz, hash.ToString());
        return false;
    }

    auto ret = mapOrphanTransactions.emplace(hash, COrphanTx{tx, peer, GetTime() + ORPHAN_TX_EXPIRE_TIME});
    assert(ret.second);
    for (const CTxIn& txin : tx->vin) mapOrphanTransactionsByPrev[txin.prevout].insert(ret.first);

    AddToCompactExtraTransactions(tx);

    LogPrint("mempool", "stored orphan tx %s (mapsz %u outsz %u)\n", hash.ToString(), mapOrphanTransactions.size(),
             mapOrphanTransactionsByPrev.size());
    return true;
}

int EraseOrphanTx(const uint256& hash)
{
    auto it = mapOrphanTransactions.find(hash);
    if (it == mapOrphanTransactions.end()) return 0;
    for (const CTxIn& txin : it->second.tx->vin) {
        auto itPrev = mapOrphanTransactionsByPrev.find(txin.prevout);
        if (itPrev == mapOrphanTransactionsByPrev.end()) continue;
        itPrev->second.erase(it);
        if (itPrev->second.empty()) mapOrphanTransactionsByPrev.erase(itPrev);
    }
    mapOrphanTransactions.erase(it);
    return 1;
}

void EraseOrphansFor(NodeId peer)
{
    int nErased = 0;
    auto iter = mapOrphanTransactions.begin();
    while (iter != mapOrphanTransactions.end()) {
        auto maybeErase = iter++; // EraseOrphanTx invalidates only its own entry
        if (maybeErase->second.fromPeer == peer) nErased += EraseOrphanTx(maybeErase->second.tx->GetHash());
    }
    if (nErased > 0) LogPrint("mempool", "Erased %d orphan tx from peer=%d\n", nErased, peer);
}

unsigned int LimitOrphanTxSize(unsigned int nMaxOrphans)
{
    unsigned int nEvicted = 0;
    static int64_t nNextSweep;
    const int64_t nNow = GetTime();
    if (nNextSweep <= nNow) {
        // Sweep out expired orphans, at most once per interval and no
        // earlier than the first of the rest can expire.
        int nErased = 0;
        int64_t nMinExpTime = nNow + ORPHAN_TX_EXPIRE_TIME - ORPHAN_TX_EXPIRE_INTERVAL;
        auto iter = mapOrphanTransactions.begin();
        while (iter != mapOrphanTransactions.end()) {
            auto maybeErase = iter++;
            if (maybeErase->second.nTimeExpire <= nNow) {
                nErased += EraseOrphanTx(maybeErase->second.tx->GetHash());
            } else {
                nMinExpTime = std::min(maybeErase->second.nTimeExpire, nMinExpTime);
            }
        }
        nNextSweep = nMinExpTime + ORPHAN_TX_EXPIRE_INTERVAL;
        if (nErased > 0) LogPrint("mempool", "Erased %d orphan tx due to expiration\n", nErased);
    }
    while (mapOrphanTransactions.size() > nMaxOrphans) {
        // A random victim: a peer cannot choose which orphans survive.
        const uint256 randomhash = GetRandHash();
        auto it = mapOrphanTransactions.lower_bound(randomhash);
        if (it == mapOrphanTransactions.end()) it = mapOrphanTransactions.begin();
        EraseOrphanTx(it->first);
        ++nEvicted;
    }
    return nEvicted;
}

namespace {

// The -maxorphantx value, a negative one counting as 0.
unsigned int MaxOrphanTransactions()
{
    const int64_t n = GetArg("-maxorphantx", int64_t(DEFAULT_MAX_ORPHAN_TRANSACTIONS));
    return static_cast<unsigned int>(std::max(int64_t(0), std::min(n, int64_t(std::numeric_limits<unsigned int>::max()))));
}

// Accepts the orphans that spend the outputs queued in vWorkQueue, as far
// as they now connect, relaying each and queueing its own outputs.
void ResolveOrphans(std::deque<COutPoint>& vWorkQueue, CConnman& connman)
{
    std::set<NodeId> setMisbehaving;
    std::vector<uint256> vEraseQueue;
    while (!vWorkQueue.empty()) {
        auto itByPrev = mapOrphanTransactionsByPrev.find(vWorkQueue.front());
        vWorkQueue.pop_front();
        if (itByPrev == mapOrphanTransactionsByPrev.end()) continue;
        for (auto mi = itByPrev->second.begin(); mi != itByPrev->second.end(); ++mi) {
            const SharedTransaction& porphanTx = (*mi)->second.tx;
            const CTransaction& orphanTx = *porphanTx;
            const uint256& orphanHash = orphanTx.GetHash();
            const NodeId fromPeer = (*mi)->second.fromPeer;
            bool fMissingInputs2 = false;
            // A scratch state: a peer that feeds invalid children of valid
            // transactions must not get their first sender punished.
            CValidationState stateDummy;

            if (setMisbehaving.count(fromPeer)) continue;
            if (AcceptToMemoryPool(mempool, stateDummy, porphanTx, true, &fMissingInputs2)) {
                LogPrint("mempool", "   accepted orphan tx %s\n", orphanHash.ToString());
                RelayTransaction(orphanTx, connman);
                for (unsigned int i = 0; i < orphanTx.vout.size(); i++) vWorkQueue.emplace_back(orphanHash, i);
                vEraseQueue.push_back(orphanHash);
            } else if (!fMissingInputs2) {
                int nDos = 0;
                if (stateDummy.IsInvalid(nDos) && nDos > 0) {
                    Misbehaving(fromPeer, nDos);
                    setMisbehaving.insert(fromPeer);
                    LogPrint("mempool", "   invalid orphan tx %s\n", orphanHash.ToString());
                }
                LogPrint("mempool", "   removed orphan tx %s\n", orphanHash.ToString());
                vEraseQueue.push_back(orphanHash);
                if (!orphanTx.HasWitness() && !stateDummy.CorruptionPossible()) {
                    // Only when its witness cannot have been stripped or
                    // altered: another copy may be valid.
                    assert(recentRejects);
                    recentRejects->insert(orphanHash);
                }
            }
            mempool.check(pcoinsTip);
        }
    }
    for (const uint256& hash : vEraseQueue) EraseOrphanTx(hash);
}

} // namespace

bool ProcessTxMessage(CNode* pfrom, CDataStream& vRecv, CConnman& connman)
{
    // Blocks-only mode: the peer was told not to send transactions.
    if (!fRelayTxes && (!pfrom->fWhitelisted || !GetBoolArg("-whitelistrelay", DEFAULT_WHITELISTRELAY))) {
        LogPrint("net", "transaction sent in violation of protocol peer=%d\n", pfrom->GetId());
        return true;
    }

    std::deque<COutPoint> vWorkQueue;
    SharedTransaction ptx;
    vRecv >> ptx;
    const CTransaction& tx = *ptx;

    CInv inv(MSG_TX, tx.GetHash());
    pfrom->AddInventoryKnown(inv);

    LOCK(cs_main);

    bool fMissingInputs = false;
    CValidationState state;

    pfrom->setAskFor.erase(inv.hash);
    mapAlreadyAskedFor.erase(inv.hash);

    std::list<SharedTransaction> lRemovedTxn;

    if (!AlreadyHave(inv) && AcceptToMemoryPool(mempool, state, ptx, true, &fMissingInputs, &lRemovedTxn)) {
        mempool.check(pcoinsTip);
        RelayTransaction(tx, connman);
        for (unsigned int i = 0; i < tx.vout.size(); i++) vWorkQueue.emplace_back(inv.hash, i);
        pfrom->nLastTXTime = GetTime();

        LogPrint("mempool", "AcceptToMemoryPool: peer=%d: accepted %s (poolsz %u txn, %u kB)\n", pfrom->GetId(),
                 tx.GetHash().ToString(), mempool.size(), mempool.DynamicMemoryUsage() / 1000);

        ResolveOrphans(vWorkQueue, connman);
    } else if (fMissingInputs) {
        bool fRejectedParents = false;
        for (const CTxIn& txin : tx.vin) {
            if (recentRejects->contains(txin.prevout.hash)) {
                fRejectedParents = true;
                break;
            }
        }
        if (!fRejectedParents) {
            const uint32_t nFetchFlags = GetFetchFlags(pfrom, chainActive.Tip(), Params().GetConsensus());
            for (const CTxIn& txin : tx.vin) {
                CInv parent(MSG_TX | nFetchFlags, txin.prevout.hash);
                pfrom->AddInventoryKnown(parent);
                if (!AlreadyHave(parent)) pfrom->AskFor(parent);
            }
            AddOrphanTx(ptx, pfrom->GetId());
            const unsigned int nEvicted = LimitOrphanTxSize(MaxOrphanTransactions());
            if (nEvicted > 0) LogPrint("mempool", "mapOrphan overflow, removed %u tx\n", nEvicted);
        } else {
            LogPrint("mempool", "not keeping orphan with rejected parents %s\n", tx.GetHash().ToString());
            // Its own id too, so that it is not asked for again.
            recentRejects->insert(tx.GetHash());
        }
    } else {
        // A copy whose witness was stripped or altered may be refused while
        // the real one is valid: only refusals that no altered witness
        // explains are remembered.
        const bool fRemember = !tx.HasWitness() && !state.CorruptionPossible();
        if (fRemember) recentRejects->insert(tx.GetHash());
        // Kept for rebuilding compact blocks that may include it after all.
        if ((tx.HasWitness() || fRemember) && RecursiveDynamicUsage(*ptx) < MAX_EXTRA_TXN_USAGE) {
            AddToCompactExtraTransactions(ptx);
        }

        if (pfrom->fWhitelisted && GetBoolArg("-whitelistforcerelay", DEFAULT_WHITELISTFORCERELAY)) {
            // A whitelisted peer's transactions are relayed even when we do
            // not take them (a gateway for its wallet), unless invalid.
            int nDoS = 0;
            if (!state.IsInvalid(nDoS) || nDoS == 0) {
                LogPrintf("Force relaying tx %s from whitelisted peer=%d\n", tx.GetHash().ToString(), pfrom->GetId());
                RelayTransaction(tx, connman);
            } else {
                LogPrintf("Not relaying invalid transaction %s from whitelisted peer=%d (%s)\n", tx.GetHash().ToString(),
                          pfrom->GetId(), FormatStateMessage(state));
            }
        }
    }

    for (const SharedTransaction& removedTx : lRemovedTxn) AddToCompactExtraTransactions(removedTx);

    int nDoS = 0;
    if (state.IsInvalid(nDoS)) {
        LogPrint("mempoolrej", "%s from peer=%d was not accepted: %s\n", tx.GetHash().ToString(), pfrom->GetId(),
                 FormatStateMessage(state));
        if (state.GetRejectCode() < REJECT_INTERNAL) {
            // Internal codes say nothing the peer could act on.
            connman.PushMessage(pfrom, CNetMsgMaker(pfrom->GetSendVersion())
                                           .Make(NetMsgType::REJECT, std::string(NetMsgType::TX),
                                                 static_cast<unsigned char>(state.GetRejectCode()),
                                                 state.GetRejectReason().substr(0, MAX_REJECT_MESSAGE_LENGTH), inv.hash));
        }
        if (nDoS > 0) Misbehaving(pfrom->GetId(), nDoS);
    }
    return true;
}
