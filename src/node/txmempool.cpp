// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <node/txmempool.h>

#include <consensus/consensus.h>
#include <consensus/validationstate.h>
#include <node/core_memusage.h>
#include <node/policy/fees.h>
#include <node/policy/policy.h>
#include <node/tx_verify.h>
#include <util/clientversion.h>
#include <util/logging.h>
#include <util/memusage.h>
#include <util/moneystr.h>
#include <util/random.h>
#include <util/streams.h>
#include <util/strformat.h>
#include <util/time.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <list>

CTxMemPoolEntry::CTxMemPoolEntry(const SharedTransaction& tx, const CAmount& fee, int64_t time, double entryPriority,
                                 uint32_t entryHeight, CAmount inChainInputValueIn, bool spendsCoinbase,
                                 int64_t sigOpCost, LockPoints lp)
    : txRef(tx), nBaseFee(fee), nEntryTime(time), dStartPriority(entryPriority), nStartHeight(entryHeight),
      inChainInputValue(inChainInputValueIn), fSpendsCoinbase(spendsCoinbase), nEntrySigOpCost(sigOpCost),
      cachedLockPoints(lp), nWitnessIndexPos(0)
{
    nWeight = GetTransactionWeight(*txRef);
    nPrioritySize = txRef->CalculateModifiedSize((unsigned int)GetTxSize());
    nMemoryUsage = RecursiveDynamicUsage(*txRef) + SHARED_REFERENCE_USAGE;
    nFeeDelta = 0;

    nCountWithDescendants = 1;
    nSizeWithDescendants = GetTxSize();
    nModFeesWithDescendants = nBaseFee;

    const CAmount nValueIn = txRef->GetValueOut() + nBaseFee;
    assert(inChainInputValue <= nValueIn);

    nCountWithAncestors = 1;
    nSizeWithAncestors = GetTxSize();
    nModFeesWithAncestors = nBaseFee;
    nSigOpCostWithAncestors = nEntrySigOpCost;
}

uint64_t CTxMemPoolEntry::GetTxSize() const
{
    return uint64_t(GetVirtualTransactionSize(nWeight, nEntrySigOpCost));
}

double CTxMemPoolEntry::GetPriority(uint32_t currentHeight) const
{
    // The height difference is signed: after a reorganisation the tip can
    // be below the entry height, and an unsigned difference would wrap to
    // an age of some four billion blocks.
    const double dAge = double(int64_t(currentHeight) - int64_t(nStartHeight));
    const double dResult = dStartPriority + dAge * double(inChainInputValue) / double(nPrioritySize);
    return dResult < 0 ? 0 : dResult;
}

void CTxMemPoolEntry::UpdateFeeDelta(int64_t newFeeDelta)
{
    nModFeesWithDescendants += newFeeDelta - nFeeDelta;
    nModFeesWithAncestors += newFeeDelta - nFeeDelta;
    nFeeDelta = newFeeDelta;
}

void CTxMemPoolEntry::UpdateLockPoints(const LockPoints& lp)
{
    cachedLockPoints = lp;
}

void CTxMemPoolEntry::UpdateDescendantState(int64_t modifySize, CAmount modifyFee, int64_t modifyCount)
{
    nSizeWithDescendants += modifySize;
    assert(int64_t(nSizeWithDescendants) > 0);
    nModFeesWithDescendants += modifyFee;
    nCountWithDescendants += modifyCount;
    assert(int64_t(nCountWithDescendants) > 0);
}

void CTxMemPoolEntry::UpdateAncestorState(int64_t modifySize, CAmount modifyFee, int64_t modifyCount, int modifySigOps)
{
    nSizeWithAncestors += modifySize;
    assert(int64_t(nSizeWithAncestors) > 0);
    nModFeesWithAncestors += modifyFee;
    nCountWithAncestors += modifyCount;
    assert(int64_t(nCountWithAncestors) > 0);
    nSigOpCostWithAncestors += modifySigOps;
    assert(int(nSigOpCostWithAncestors) >= 0);
}

namespace {

// The fee and size an entry is scored by in the eviction order: its package
// with descendants when that pays the higher rate, else the entry alone.
void DescendantScoreOf(const CTxMemPoolEntry& e, double& fee, double& size)
{
    const double fPackage = double(e.GetModFeesWithDescendants()) * double(e.GetTxSize());
    const double fOwn = double(e.GetModifiedFee()) * double(e.GetSizeWithDescendants());
    if (fPackage > fOwn) {
        fee = double(e.GetModFeesWithDescendants());
        size = double(e.GetSizeWithDescendants());
    } else {
        fee = double(e.GetModifiedFee());
        size = double(e.GetTxSize());
    }
}

} // namespace

bool CompareTxMemPoolEntryByDescendantScore::operator()(const CTxMemPoolEntry& a, const CTxMemPoolEntry& b) const
{
    double aFee, aSize, bFee, bSize;
    DescendantScoreOf(a, aFee, aSize);
    DescendantScoreOf(b, bFee, bSize);
    const double f1 = aFee * bSize;
    const double f2 = aSize * bFee;
    // Equal scores: the newer entry goes first, so eviction takes it before
    // one that has waited longer.
    if (f1 == f2) return a.GetEntryTime() > b.GetEntryTime();
    return f1 < f2;
}

bool CompareTxMemPoolEntryByScore::operator()(const CTxMemPoolEntry& a, const CTxMemPoolEntry& b) const
{
    const double f1 = double(a.GetModifiedFee()) * double(b.GetTxSize());
    const double f2 = double(b.GetModifiedFee()) * double(a.GetTxSize());
    if (f1 == f2) return b.GetTx().GetHash() < a.GetTx().GetHash();
    return f1 > f2;
}

bool CompareTxMemPoolEntryByAncestorFee::operator()(const CTxMemPoolEntry& a, const CTxMemPoolEntry& b) const
{
    const double f1 = double(a.GetModFeesWithAncestors()) * double(b.GetSizeWithAncestors());
    const double f2 = double(a.GetSizeWithAncestors()) * double(b.GetModFeesWithAncestors());
    if (f1 == f2) return a.GetTx().GetHash() < b.GetTx().GetHash();
    return f1 > f2;
}

CTxMemPool::CTxMemPool(const CFeeRate& minReasonableRelayFee)
    : nCheckRate(0), nTransactionsUpdated(0), totalTxSize(0), cachedInnerUsage(0), nLastMinFeeDecay(0),
      fBlockSinceMinFeeBump(false), dRollingMinFee(0)
{
    {
        LOCK(cs);
        _clear();
    }
    nCheckRate = 0;
    feeEstimator.reset(new CBlockPolicyEstimator(minReasonableRelayFee));
}

CTxMemPool::~CTxMemPool()
{
    feeEstimator.reset();
}

void CTxMemPool::_clear()
{
    mapLinks.clear();
    // Swapped with fresh containers rather than cleared, so that the hash
    // buckets and the witness list's storage are released and an emptied
    // pool's memory estimate is what it really holds.
    indexed_transaction_set().swap(mapTx);
    mapNextTx.clear();
    std::vector<std::pair<uint256, EntryIter>>().swap(vTxWitnessHashes);
    totalTxSize = 0;
    cachedInnerUsage = 0;
    nLastMinFeeDecay = GetTime();
    fBlockSinceMinFeeBump = false;
    dRollingMinFee = 0;
    ++nTransactionsUpdated;
}

void CTxMemPool::clear()
{
    LOCK(cs);
    _clear();
}

void CTxMemPool::ClearPrioritisation(const uint256& hash)
{
    LOCK(cs);
    mapPrioritisation.erase(hash);
}

const CTxMemPool::TxLinks& CTxMemPool::LinksOf(EntryIter entry) const
{
    assert(entry != mapTx.end());
    TxLinksMap::const_iterator it = mapLinks.find(entry);
    assert(it != mapLinks.end());
    return it->second;
}

const CTxMemPool::EntrySet& CTxMemPool::GetMemPoolParents(EntryIter entry) const
{
    return LinksOf(entry).setParents;
}

const CTxMemPool::EntrySet& CTxMemPool::GetMemPoolChildren(EntryIter entry) const
{
    return LinksOf(entry).setChildren;
}

bool CTxMemPool::CalculateMemPoolAncestors(const CTxMemPoolEntry& entry, EntrySet& setAncestors,
                                           uint64_t limitAncestorCount, uint64_t limitAncestorSize,
                                           uint64_t limitDescendantCount, uint64_t limitDescendantSize,
                                           std::string& errString, bool fSearchForParents) const
{
    LOCK(cs);

    EntrySet parentHashes;
    const CTransaction& tx = entry.GetTx();

    if (fSearchForParents) {
        // The entry is not in the pool yet: its parents are the pool
        // transactions its inputs spend. Two inputs of one parent count it
        // once.
        for (const CTxIn& txin : tx.vin) {
            EntryIter piter = mapTx.find(txin.prevout.hash);
            if (piter != mapTx.end()) {
                parentHashes.insert(piter);
                if (parentHashes.size() + 1 > limitAncestorCount) {
                    errString = strprintf("too many unconfirmed parents [limit: %u]", limitAncestorCount);
                    return false;
                }
            }
        }
    } else {
        // The entry is in the pool: follow its recorded links, which during
        // a reorganisation may differ from what its inputs say.
        parentHashes = GetMemPoolParents(mapTx.find(tx.GetHash()));
    }

    uint64_t totalSizeWithAncestors = entry.GetTxSize();

    while (!parentHashes.empty()) {
        const EntryIter stageit = *parentHashes.begin();

        setAncestors.insert(stageit);
        parentHashes.erase(stageit);
        totalSizeWithAncestors += stageit->GetTxSize();

        if (stageit->GetSizeWithDescendants() + entry.GetTxSize() > limitDescendantSize) {
            errString = strprintf("exceeds descendant size limit for tx %s [limit: %u]",
                                  stageit->GetTx().GetHash().ToString(), limitDescendantSize);
            return false;
        } else if (stageit->GetCountWithDescendants() + 1 > limitDescendantCount) {
            errString = strprintf("too many descendants for tx %s [limit: %u]", stageit->GetTx().GetHash().ToString(),
                                  limitDescendantCount);
            return false;
        } else if (totalSizeWithAncestors > limitAncestorSize) {
            errString = strprintf("exceeds ancestor size limit [limit: %u]", limitAncestorSize);
            return false;
        }

        for (const EntryIter& phash : GetMemPoolParents(stageit)) {
            if (setAncestors.count(phash) == 0) parentHashes.insert(phash);
            if (parentHashes.size() + setAncestors.size() + 1 > limitAncestorCount) {
                errString = strprintf("too many unconfirmed ancestors [limit: %u]", limitAncestorCount);
                return false;
            }
        }
    }

    return true;
}

void CTxMemPool::CalculateDescendants(EntryIter entryit, EntrySet& setDescendants) const
{
    EntrySet stage;
    if (setDescendants.count(entryit) == 0) stage.insert(entryit);
    while (!stage.empty()) {
        const EntryIter it = *stage.begin();
        setDescendants.insert(it);
        stage.erase(it);
        for (const EntryIter& childiter : GetMemPoolChildren(it)) {
            if (setDescendants.count(childiter) == 0) stage.insert(childiter);
        }
    }
}

void CTxMemPool::UpdateLinkSet(EntrySet& links, EntryIter other, bool add)
{
    if (add) {
        if (links.insert(other).second) cachedInnerUsage += LINK_USAGE;
    } else {
        if (links.erase(other)) cachedInnerUsage -= LINK_USAGE;
    }
}

void CTxMemPool::UpdateChild(EntryIter entry, EntryIter child, bool add)
{
    UpdateLinkSet(mapLinks[entry].setChildren, child, add);
}

void CTxMemPool::UpdateParent(EntryIter entry, EntryIter parent, bool add)
{
    UpdateLinkSet(mapLinks[entry].setParents, parent, add);
}

void CTxMemPool::UpdateChildrenForRemoval(EntryIter entry)
{
    for (const EntryIter& child : GetMemPoolChildren(entry)) UpdateParent(child, entry, false);
}

void CTxMemPool::UpdateAncestorsOf(bool add, EntryIter entry, EntrySet& setAncestors)
{
    // A copy: UpdateChild may create links elements, which must not move
    // the set being walked.
    const EntrySet parentIters = GetMemPoolParents(entry);
    for (const EntryIter& piter : parentIters) UpdateChild(piter, entry, add);

    const int64_t updateCount = add ? 1 : -1;
    const int64_t updateSize = updateCount * int64_t(entry->GetTxSize());
    const CAmount updateFee = updateCount * entry->GetModifiedFee();
    for (const EntryIter& ancestorIt : setAncestors) {
        mapTx.modify(ancestorIt, update_descendant_state(updateSize, updateFee, updateCount));
    }
}

void CTxMemPool::UpdateEntryForAncestors(EntryIter entry, const EntrySet& setAncestors)
{
    const int64_t updateCount = int64_t(setAncestors.size());
    int64_t updateSize = 0;
    CAmount updateFee = 0;
    int64_t updateSigOpsCost = 0;
    for (const EntryIter& ancestorIt : setAncestors) {
        updateSize += int64_t(ancestorIt->GetTxSize());
        updateFee += ancestorIt->GetModifiedFee();
        updateSigOpsCost += ancestorIt->GetEntrySigOpCost();
    }
    mapTx.modify(entry, update_ancestor_state(updateSize, updateFee, updateCount, int(updateSigOpsCost)));
}

bool CTxMemPool::addUnchecked(const uint256& hash, const CTxMemPoolEntry& entry, EntrySet& setAncestors,
                              bool validFeeEstimate)
{
    NotifyEntryInserted(entry.GetTxRef());

    LOCK(cs);
    const EntryIter newit = mapTx.insert(entry).first;
    mapLinks.insert(std::make_pair(newit, TxLinks()));

    // A fee delta the operator set before the transaction arrived.
    const auto pos = mapPrioritisation.find(hash);
    if (pos != mapPrioritisation.end() && pos->second.second != 0) {
        mapTx.modify(newit, update_fee_delta(pos->second.second));
    }

    cachedInnerUsage += entry.GetMemoryUsage();

    // The keys point into the transaction the pool holds, which lives as
    // long as the entry.
    const CTransaction& tx = newit->GetTx();
    std::set<uint256> setParentTransactions;
    for (const CTxIn& txin : tx.vin) {
        mapNextTx.insert(std::make_pair(&txin.prevout, &tx));
        setParentTransactions.insert(txin.prevout.hash);
    }
    // A new transaction has no children in the pool; one that returns from
    // a disconnected block gets its children linked by
    // UpdateTransactionsFromBlock.
    for (const uint256& phash : setParentTransactions) {
        const EntryIter pit = mapTx.find(phash);
        if (pit != mapTx.end()) UpdateParent(newit, pit, true);
    }
    UpdateAncestorsOf(true, newit, setAncestors);
    UpdateEntryForAncestors(newit, setAncestors);

    nTransactionsUpdated++;
    totalTxSize += entry.GetTxSize();
    feeEstimator->processTransaction(entry, validFeeEstimate);

    vTxWitnessHashes.emplace_back(tx.GetWitnessHash(), newit);
    newit->nWitnessIndexPos = vTxWitnessHashes.size() - 1;

    return true;
}

bool CTxMemPool::addUnchecked(const uint256& hash, const CTxMemPoolEntry& entry, bool validFeeEstimate)
{
    LOCK(cs);
    EntrySet setAncestors;
    std::string dummy;
    CalculateMemPoolAncestors(entry, setAncestors, NO_LIMIT, NO_LIMIT, NO_LIMIT, NO_LIMIT, dummy);
    return addUnchecked(hash, entry, setAncestors, validFeeEstimate);
}

void CTxMemPool::removeUnchecked(EntryIter it, MemPoolRemovalReason reason)
{
    NotifyEntryRemoved(it->GetTxRef(), reason);
    const uint256 hash = it->GetTx().GetHash();
    for (const CTxIn& txin : it->GetTx().vin) mapNextTx.erase(&txin.prevout);

    if (vTxWitnessHashes.size() > 1) {
        // Fill the hole with the last pair.
        const size_t pos = it->nWitnessIndexPos;
        vTxWitnessHashes[pos] = vTxWitnessHashes.back();
        vTxWitnessHashes[pos].second->nWitnessIndexPos = pos;
        vTxWitnessHashes.pop_back();
        if (vTxWitnessHashes.size() * 2 < vTxWitnessHashes.capacity()) vTxWitnessHashes.shrink_to_fit();
    } else {
        // The last entry: release the storage as well.
        std::vector<std::pair<uint256, EntryIter>>().swap(vTxWitnessHashes);
    }

    totalTxSize -= it->GetTxSize();
    cachedInnerUsage -= it->GetMemoryUsage();
    cachedInnerUsage -= LINK_USAGE * (GetMemPoolParents(it).size() + GetMemPoolChildren(it).size());
    mapLinks.erase(it);
    mapTx.erase(it);
    nTransactionsUpdated++;
    feeEstimator->removeTx(hash);
}

void CTxMemPool::UpdateForRemoveFromMempool(const EntrySet& entriesToRemove, bool updateDescendants)
{
    if (updateDescendants) {
        // The descendants stay: take each removed entry out of their
        // ancestor totals.
        for (const EntryIter& removeIt : entriesToRemove) {
            EntrySet setDescendants;
            CalculateDescendants(removeIt, setDescendants);
            setDescendants.erase(removeIt);
            const int64_t modifySize = -int64_t(removeIt->GetTxSize());
            const CAmount modifyFee = -removeIt->GetModifiedFee();
            const int modifySigOps = int(-removeIt->GetEntrySigOpCost());
            for (const EntryIter& dit : setDescendants) {
                mapTx.modify(dit, update_ancestor_state(modifySize, modifyFee, -1, modifySigOps));
            }
        }
    }
    for (const EntryIter& removeIt : entriesToRemove) {
        // The recorded links, not the inputs: during a reorganisation the
        // two differ, and removal must undo exactly what was recorded.
        EntrySet setAncestors;
        std::string dummy;
        CalculateMemPoolAncestors(*removeIt, setAncestors, NO_LIMIT, NO_LIMIT, NO_LIMIT, NO_LIMIT, dummy, false);
        UpdateAncestorsOf(false, removeIt, setAncestors);
    }
    // Only now, after every ancestor walk above has used the parent links,
    // take the removed entries out of their children's parent sets.
    for (const EntryIter& removeIt : entriesToRemove) UpdateChildrenForRemoval(removeIt);
}

void CTxMemPool::RemoveStaged(EntrySet& stage, bool updateDescendants, MemPoolRemovalReason reason)
{
    LOCK(cs);
    UpdateForRemoveFromMempool(stage, updateDescendants);
    for (const EntryIter& it : stage) removeUnchecked(it, reason);
}

void CTxMemPool::UpdateForDescendants(EntryIter updateIt, DescendantCache& cachedDescendants,
                                      const std::set<uint256>& setExclude)
{
    EntrySet stageEntries = GetMemPoolChildren(updateIt);
    EntrySet setAllDescendants;
    while (!stageEntries.empty()) {
        const EntryIter cit = *stageEntries.begin();
        setAllDescendants.insert(cit);
        stageEntries.erase(cit);
        for (const EntryIter& childEntry : GetMemPoolChildren(cit)) {
            const auto cacheIt = cachedDescendants.find(childEntry);
            if (cacheIt != cachedDescendants.end()) {
                // Walked already in this run: take its descendants as they
                // were found, without walking below it again.
                setAllDescendants.insert(cacheIt->second.begin(), cacheIt->second.end());
            } else if (setAllDescendants.count(childEntry) == 0) {
                stageEntries.insert(childEntry);
            }
        }
    }

    int64_t modifySize = 0;
    CAmount modifyFee = 0;
    int64_t modifyCount = 0;
    for (const EntryIter& cit : setAllDescendants) {
        if (setExclude.count(cit->GetTx().GetHash())) continue;
        modifySize += int64_t(cit->GetTxSize());
        modifyFee += cit->GetModifiedFee();
        modifyCount++;
        cachedDescendants[updateIt].insert(cit);
        mapTx.modify(cit, update_ancestor_state(int64_t(updateIt->GetTxSize()), updateIt->GetModifiedFee(), 1,
                                                int(updateIt->GetEntrySigOpCost())));
    }
    mapTx.modify(updateIt, update_descendant_state(modifySize, modifyFee, modifyCount));
}

void CTxMemPool::UpdateTransactionsFromBlock(const std::vector<uint256>& vHashesToUpdate)
{
    LOCK(cs);
    DescendantCache mapMemPoolDescendantsToUpdate;

    // Spenders among the re-added transactions were linked when they were
    // re-added (their parents were back in the pool by then).
    const std::set<uint256> setAlreadyIncluded(vHashesToUpdate.begin(), vHashesToUpdate.end());

    // From the last to the first, so that every child met below has been
    // processed already and its descendants are in the cache.
    for (auto rit = vHashesToUpdate.rbegin(); rit != vHashesToUpdate.rend(); ++rit) {
        const EntryIter it = mapTx.find(*rit);
        if (it == mapTx.end()) continue;

        EntrySet setChildren;
        const COutPoint first(*rit, 0);
        for (auto iter = mapNextTx.lower_bound(&first); iter != mapNextTx.end() && iter->first->hash == *rit; ++iter) {
            const uint256& childHash = iter->second->GetHash();
            const EntryIter childIter = mapTx.find(childHash);
            assert(childIter != mapTx.end());
            if (setChildren.insert(childIter).second && setAlreadyIncluded.count(childHash) == 0) {
                UpdateChild(it, childIter, true);
                UpdateParent(childIter, it, true);
            }
        }
        UpdateForDescendants(it, mapMemPoolDescendantsToUpdate, setAlreadyIncluded);
    }
}

void CTxMemPool::removeRecursive(const CTransaction& origTx, MemPoolRemovalReason reason)
{
    LOCK(cs);
    EntrySet txToRemove;
    const EntryIter origit = mapTx.find(origTx.GetHash());
    if (origit != mapTx.end()) {
        txToRemove.insert(origit);
    } else {
        // The transaction is gone (a block being disconnected whose
        // transaction did not return to the pool): remove what spends it.
        for (uint32_t i = 0; i < origTx.vout.size(); i++) {
            const COutPoint outpoint(origTx.GetHash(), i);
            const auto it = mapNextTx.find(&outpoint);
            if (it == mapNextTx.end()) continue;
            const EntryIter nextit = mapTx.find(it->second->GetHash());
            assert(nextit != mapTx.end());
            txToRemove.insert(nextit);
        }
    }
    EntrySet setAllRemoves;
    for (const EntryIter& it : txToRemove) CalculateDescendants(it, setAllRemoves);
    RemoveStaged(setAllRemoves, false, reason);
}

void CTxMemPool::removeConflicts(const CTransaction& tx)
{
    LOCK(cs);
    for (const CTxIn& txin : tx.vin) {
        const auto it = mapNextTx.find(&txin.prevout);
        if (it == mapNextTx.end()) continue;
        if (it->second->GetHash() == tx.GetHash()) continue;
        // Hold the spender: removing it from the pool may drop the last
        // other reference to it.
        const EntryIter conflictIt = mapTx.find(it->second->GetHash());
        assert(conflictIt != mapTx.end());
        const SharedTransaction txConflict = conflictIt->GetTxRef();
        ClearPrioritisation(txConflict->GetHash());
        removeRecursive(*txConflict, MemPoolRemovalReason::REMOVAL_CONFLICT);
    }
}

void CTxMemPool::removeForBlock(const std::vector<SharedTransaction>& vtx, uint32_t nBlockHeight)
{
    LOCK(cs);
    std::vector<const CTxMemPoolEntry*> entries;
    for (const SharedTransaction& tx : vtx) {
        const EntryIter it = mapTx.find(tx->GetHash());
        if (it != mapTx.end()) entries.push_back(&*it);
    }
    // The estimator sees the entries before they leave.
    feeEstimator->processBlock(nBlockHeight, entries);
    for (const SharedTransaction& tx : vtx) {
        const EntryIter it = mapTx.find(tx->GetHash());
        if (it != mapTx.end()) {
            EntrySet stage;
            stage.insert(it);
            RemoveStaged(stage, true, MemPoolRemovalReason::REMOVAL_BLOCK);
        }
        removeConflicts(*tx);
        ClearPrioritisation(tx->GetHash());
    }
    nLastMinFeeDecay = GetTime();
    fBlockSinceMinFeeBump = true;
}

bool CTxMemPool::TransactionWithinChainLimit(const uint256& txid, uint64_t chainLimit) const
{
    LOCK(cs);
    const auto it = mapTx.find(txid);
    return it == mapTx.end() ||
           (it->GetCountWithAncestors() < chainLimit && it->GetCountWithDescendants() < chainLimit);
}

namespace {

// The memory estimate's fixed cost per element of each container, in bytes.
const uint64_t ENTRY_USAGE = 336;          // an entry in the five indexes
const uint64_t NEXT_TX_USAGE = 64;         // an element of mapNextTx
const uint64_t PRIORITISATION_USAGE = 96;  // an element of mapPrioritisation
const uint64_t LINKS_USAGE = 160;          // an element of mapLinks
const uint64_t WITNESS_PAIR_USAGE = 40;    // a slot of vTxWitnessHashes

// Half-life of the rolling minimum fee while the pool uses at least half its
// limit; halved below half, quartered below a quarter.
const int64_t MIN_FEE_HALF_LIFE = 60 * 60 * 12;
// The rolling minimum is decayed only when more than this many seconds
// passed since the last decay.
const int64_t MIN_FEE_DECAY_STEP = 10;

// Fewer ancestors first, so every parent comes before its children; equal
// counts by mining score, which breaks every tie by txid.
struct DepthAndScoreComparator {
    bool operator()(const CTxMemPool::EntryIter& a, const CTxMemPool::EntryIter& b) const
    {
        const uint64_t counta = a->GetCountWithAncestors();
        const uint64_t countb = b->GetCountWithAncestors();
        if (counta == countb) return CompareTxMemPoolEntryByScore()(*a, *b);
        return counta < countb;
    }
};

TxMempoolInfo InfoOf(const CTxMemPoolEntry& e)
{
    TxMempoolInfo info;
    info.txRef = e.GetTxRef();
    info.nEntryTime = e.GetEntryTime();
    info.feeRate = CFeeRate(e.GetBaseFee(), e.GetTxSize());
    info.nFeeDelta = e.GetFeeDelta();
    return info;
}

} // namespace

void CTxMemPool::PrioritiseTransaction(const uint256& hash, const std::string& strHash, double dPriorityDelta,
                                       const CAmount& nFeeDelta)
{
    {
        LOCK(cs);
        std::pair<double, CAmount>& deltas = mapPrioritisation[hash];
        deltas.first += dPriorityDelta;
        // The accumulated fee delta stays within the money range either
        // way: a saved pool or the command may hand in any 64-bit value,
        // and no sum may overflow (nor, below, any package total).
        const CAmount before = deltas.second;
        if (nFeeDelta > 0)
            deltas.second = nFeeDelta >= MAX_MONEY - before ? MAX_MONEY : before + nFeeDelta;
        else
            deltas.second = nFeeDelta <= -MAX_MONEY - before ? -MAX_MONEY : before + nFeeDelta;
        const CAmount nChange = deltas.second - before;
        const EntryIter it = mapTx.find(hash);
        if (it != mapTx.end()) {
            mapTx.modify(it, update_fee_delta(deltas.second));
            // The recorded links: the entry is in the pool.
            EntrySet setAncestors;
            std::string dummy;
            CalculateMemPoolAncestors(*it, setAncestors, NO_LIMIT, NO_LIMIT, NO_LIMIT, NO_LIMIT, dummy, false);
            for (const EntryIter& ancestorIt : setAncestors) {
                mapTx.modify(ancestorIt, update_descendant_state(0, nChange, 0));
            }
            EntrySet setDescendants;
            CalculateDescendants(it, setDescendants);
            setDescendants.erase(it);
            for (const EntryIter& descendantIt : setDescendants) {
                mapTx.modify(descendantIt, update_ancestor_state(0, nChange, 0, 0));
            }
        }
    }
    LogPrintf("PrioritiseTransaction: %s priority += %f, fee += %s\n", strHash, dPriorityDelta,
              FormatMoney(nFeeDelta));
}

void CTxMemPool::ApplyDeltas(const uint256& hash, double& dPriorityDelta, CAmount& nFeeDelta) const
{
    LOCK(cs);
    const auto pos = mapPrioritisation.find(hash);
    if (pos == mapPrioritisation.end()) return;
    dPriorityDelta += pos->second.first;
    nFeeDelta += pos->second.second;
}

std::vector<CTxMemPool::EntryIter> CTxMemPool::GetSortedDepthAndScore() const
{
    std::vector<EntryIter> iters;
    iters.reserve(mapTx.size());
    for (EntryIter mi = mapTx.begin(); mi != mapTx.end(); ++mi) iters.push_back(mi);
    std::sort(iters.begin(), iters.end(), DepthAndScoreComparator());
    return iters;
}

TxMempoolInfo CTxMemPool::info(const uint256& hash) const
{
    LOCK(cs);
    const EntryIter it = mapTx.find(hash);
    if (it == mapTx.end()) return TxMempoolInfo();
    return InfoOf(*it);
}

std::vector<TxMempoolInfo> CTxMemPool::infoAll() const
{
    LOCK(cs);
    std::vector<TxMempoolInfo> ret;
    const std::vector<EntryIter> iters = GetSortedDepthAndScore();
    ret.reserve(iters.size());
    for (const EntryIter& it : iters) ret.push_back(InfoOf(*it));
    return ret;
}

SharedTransaction CTxMemPool::get(const uint256& hash) const
{
    LOCK(cs);
    const EntryIter it = mapTx.find(hash);
    if (it == mapTx.end()) return nullptr;
    return it->GetTxRef();
}

void CTxMemPool::queryHashes(std::vector<uint256>& vtxid) const
{
    LOCK(cs);
    const std::vector<EntryIter> iters = GetSortedDepthAndScore();
    vtxid.clear();
    vtxid.reserve(iters.size());
    for (const EntryIter& it : iters) vtxid.push_back(it->GetTx().GetHash());
}

bool CTxMemPool::CompareDepthAndScore(const uint256& hasha, const uint256& hashb) const
{
    LOCK(cs);
    const EntryIter i = mapTx.find(hasha);
    if (i == mapTx.end()) return false;
    const EntryIter j = mapTx.find(hashb);
    if (j == mapTx.end()) return true;
    return DepthAndScoreComparator()(i, j);
}

void CTxMemPool::AddTransactionsUpdated(uint32_t n)
{
    LOCK(cs);
    nTransactionsUpdated += n;
}

bool CTxMemPool::HasNoInputsOf(const CTransaction& tx) const
{
    for (const CTxIn& txin : tx.vin) {
        if (exists(txin.prevout.hash)) return false;
    }
    return true;
}

void CTxMemPool::pruneSpent(const uint256& hash, CCoins& coins) const
{
    LOCK(cs);
    const COutPoint first(hash, 0);
    for (auto it = mapNextTx.lower_bound(&first); it != mapNextTx.end() && it->first->hash == hash; ++it) {
        coins.Spend(it->first->n);
    }
}

void CTxMemPool::SetCheckRate(double dFrequency)
{
    LOCK(cs);
    nCheckRate = uint32_t(dFrequency * 4294967295.0);
}

namespace {

// The consistency check's step for one pool transaction whose inputs are all
// in the scratch view: the input rules at the spend height, then its effect
// on the view. Pool outputs are added at a height no block reaches, so no
// maturity rule can apply to them.
void CheckInputsAndApply(const CTransaction& tx, CCoinsViewCache& view, int nSpendHeight)
{
    CValidationState state;
    const bool fCheckResult = tx.IsCoinBase() || Consensus::CheckTxInputs(tx, state, view, nSpendHeight);
    assert(fCheckResult);
    UpdateCoins(tx, view, 1000000);
}

} // namespace

void CTxMemPool::check(const CCoinsViewCache* pcoins) const
{
    if (nCheckRate == 0) return;
    if (GetRand(std::numeric_limits<uint32_t>::max()) >= nCheckRate) return;

    uint64_t checkTotal = 0;
    uint64_t innerUsage = 0;

    // Pool transactions are applied to a scratch view in dependency order,
    // so each one's inputs are checked as a block containing the pool would
    // check them. The spend height takes cs_main, which comes before cs.
    CCoinsViewCache mempoolDuplicate(const_cast<CCoinsViewCache*>(pcoins));
    const int nSpendHeight = GetSpendHeight(mempoolDuplicate);

    LOCK(cs);
    LogPrint("mempool", "Checking mempool with %u transactions and %u inputs\n", (unsigned int)mapTx.size(),
             (unsigned int)mapNextTx.size());

    std::list<const CTxMemPoolEntry*> waitingOnDependants;

    for (EntryIter it = mapTx.begin(); it != mapTx.end(); ++it) {
        const CTransaction& tx = it->GetTx();
        checkTotal += it->GetTxSize();
        innerUsage += it->GetMemoryUsage();
        const TxLinksMap::const_iterator linksiter = mapLinks.find(it);
        assert(linksiter != mapLinks.end());
        const TxLinks& links = linksiter->second;
        innerUsage += LINK_USAGE * (links.setParents.size() + links.setChildren.size());

        EntrySet setParentCheck;
        bool fDependsWait = false;
        for (const CTxIn& txin : tx.vin) {
            const EntryIter it2 = mapTx.find(txin.prevout.hash);
            if (it2 != mapTx.end()) {
                const CTransaction& tx2 = it2->GetTx();
                assert(tx2.vout.size() > txin.prevout.n && !tx2.vout[txin.prevout.n].IsNull());
                fDependsWait = true;
                setParentCheck.insert(it2);
            } else {
                const CCoins* coins = pcoins->AccessCoins(txin.prevout.hash);
                assert(coins && coins->IsAvailable(txin.prevout.n));
            }
            const auto it3 = mapNextTx.find(&txin.prevout);
            assert(it3 != mapNextTx.end());
            assert(it3->first == &txin.prevout);
            assert(it3->second == &tx);
        }
        assert(setParentCheck == GetMemPoolParents(it));

        // The ancestors as the inputs say, against the totals kept.
        EntrySet setAncestors;
        std::string dummy;
        CalculateMemPoolAncestors(*it, setAncestors, NO_LIMIT, NO_LIMIT, NO_LIMIT, NO_LIMIT, dummy);
        const uint64_t nCountCheck = setAncestors.size() + 1;
        uint64_t nSizeCheck = it->GetTxSize();
        CAmount nFeesCheck = it->GetModifiedFee();
        int64_t nSigOpCheck = it->GetEntrySigOpCost();
        for (const EntryIter& ancestorIt : setAncestors) {
            nSizeCheck += ancestorIt->GetTxSize();
            nFeesCheck += ancestorIt->GetModifiedFee();
            nSigOpCheck += ancestorIt->GetEntrySigOpCost();
        }
        assert(it->GetCountWithAncestors() == nCountCheck);
        assert(it->GetSizeWithAncestors() == nSizeCheck);
        assert(it->GetSigOpCostWithAncestors() == nSigOpCheck);
        assert(it->GetModFeesWithAncestors() == nFeesCheck);

        // The spenders of its outputs, against the children recorded.
        EntrySet setChildrenCheck;
        uint64_t childSizes = 0;
        const COutPoint first(tx.GetHash(), 0);
        for (auto iter = mapNextTx.lower_bound(&first); iter != mapNextTx.end() && iter->first->hash == tx.GetHash();
             ++iter) {
            const EntryIter childit = mapTx.find(iter->second->GetHash());
            assert(childit != mapTx.end());
            if (setChildrenCheck.insert(childit).second) childSizes += childit->GetTxSize();
        }
        assert(setChildrenCheck == GetMemPoolChildren(it));
        assert(it->GetSizeWithDescendants() >= childSizes + it->GetTxSize());

        if (fDependsWait) {
            waitingOnDependants.push_back(&(*it));
        } else {
            CheckInputsAndApply(tx, mempoolDuplicate, nSpendHeight);
        }
    }

    // Each round takes the first waiting transaction; one whose pool parents
    // are not applied yet goes to the back. A full round without progress
    // would mean a cycle.
    unsigned int stepsSinceLastRemove = 0;
    while (!waitingOnDependants.empty()) {
        const CTxMemPoolEntry* entry = waitingOnDependants.front();
        waitingOnDependants.pop_front();
        if (!mempoolDuplicate.HaveInputs(entry->GetTx())) {
            waitingOnDependants.push_back(entry);
            stepsSinceLastRemove++;
            assert(stepsSinceLastRemove < waitingOnDependants.size());
        } else {
            CheckInputsAndApply(entry->GetTx(), mempoolDuplicate, nSpendHeight);
            stepsSinceLastRemove = 0;
        }
    }

    for (const auto& next : mapNextTx) {
        const uint256 hash = next.second->GetHash();
        const EntryIter it2 = mapTx.find(hash);
        assert(it2 != mapTx.end());
        const CTransaction& tx = it2->GetTx();
        assert(&tx == next.second);
    }

    assert(totalTxSize == checkTotal);
    assert(innerUsage == cachedInnerUsage);
}

void CTxMemPool::removeForReorg(const CCoinsViewCache* pcoins, uint32_t nMemPoolHeight, int flags)
{
    LOCK(cs);
    EntrySet toRemove;
    for (EntryIter it = mapTx.begin(); it != mapTx.end(); ++it) {
        const CTransaction& tx = it->GetTx();
        LockPoints lp = it->GetCachedLockPoints();
        const bool validLP = TestLockPointValidity(&lp);
        if (!CheckFinalTx(tx, flags) || !CheckSequenceLocks(*this, tx, flags, &lp, validLP)) {
            // Not final or locked in the next block: it could only be mined
            // after the chain has grown again.
            toRemove.insert(it);
        } else if (it->SpendsCoinbase()) {
            for (const CTxIn& txin : tx.vin) {
                if (mapTx.find(txin.prevout.hash) != mapTx.end()) continue;
                const CCoins* coins = pcoins->AccessCoins(txin.prevout.hash);
                if (nCheckRate) assert(coins);
                if (!coins || (coins->IsCoinBase() &&
                               int(nMemPoolHeight) - coins->nHeight < COINBASE_MATURITY)) {
                    toRemove.insert(it);
                    break;
                }
            }
        }
        if (!validLP) mapTx.modify(it, update_lock_points(lp));
    }
    EntrySet setAllRemoves;
    for (const EntryIter& it : toRemove) CalculateDescendants(it, setAllRemoves);
    RemoveStaged(setAllRemoves, false, MemPoolRemovalReason::REMOVAL_REORG);
}

size_t CTxMemPool::DynamicMemoryUsage() const
{
    LOCK(cs);
    return size_t(ENTRY_USAGE * mapTx.size() + NEXT_TX_USAGE * mapNextTx.size() +
                  PRIORITISATION_USAGE * mapPrioritisation.size() + LINKS_USAGE * mapLinks.size() +
                  memusage::MallocUsage(size_t(WITNESS_PAIR_USAGE * vTxWitnessHashes.capacity())) +
                  cachedInnerUsage);
}

void CTxMemPool::trackPackageRemoved(const CFeeRate& rate)
{
    if (double(rate.GetFee(1000)) > dRollingMinFee) {
        dRollingMinFee = double(rate.GetFee(1000));
        fBlockSinceMinFeeBump = false;
    }
}

CFeeRate CTxMemPool::GetMinFee(size_t sizelimit) const
{
    LOCK(cs);
    if (!fBlockSinceMinFeeBump || dRollingMinFee == 0) return CFeeRate(CAmount(dRollingMinFee));

    const int64_t time = GetTime();
    if (time > nLastMinFeeDecay + MIN_FEE_DECAY_STEP) {
        double halflife = double(MIN_FEE_HALF_LIFE);
        const size_t usage = DynamicMemoryUsage();
        if (usage < sizelimit / 4) {
            halflife /= 4;
        } else if (usage < sizelimit / 2) {
            halflife /= 2;
        }
        dRollingMinFee = dRollingMinFee / std::pow(2.0, double(time - nLastMinFeeDecay) / halflife);
        nLastMinFeeDecay = time;
        if (dRollingMinFee < double(incrementalRelayFee.GetFee(1000)) / 2) {
            dRollingMinFee = 0;
            return CFeeRate(0);
        }
    }
    return std::max(CFeeRate(CAmount(dRollingMinFee)), incrementalRelayFee);
}

void CTxMemPool::TrimToSize(size_t sizelimit, std::vector<uint256>* pvNoSpendsRemaining)
{
    LOCK(cs);
    uint32_t nTxnRemoved = 0;
    CFeeRate maxFeeRateRemoved(0);
    while (!mapTx.empty() && DynamicMemoryUsage() > sizelimit) {
        const auto it = mapTx.get<descendant_score>().begin();

        // The package's own rate, even when the entry was scored by its
        // individual rate: the rolling minimum must price the whole package
        // out, plus one increment so a replacement pays for its relay.
        CFeeRate removed(it->GetModFeesWithDescendants(), it->GetSizeWithDescendants());
        removed += incrementalRelayFee;
        trackPackageRemoved(removed);
        maxFeeRateRemoved = std::max(maxFeeRateRemoved, removed);

        EntrySet stage;
        CalculateDescendants(mapTx.project<0>(it), stage);
        nTxnRemoved += stage.size();

        std::vector<SharedTransaction> txn;
        if (pvNoSpendsRemaining) {
            txn.reserve(stage.size());
            for (const EntryIter& iter : stage) txn.push_back(iter->GetTxRef());
        }
        RemoveStaged(stage, false, MemPoolRemovalReason::REMOVAL_SIZE_LIMIT);
        if (pvNoSpendsRemaining) {
            for (const SharedTransaction& tx : txn) {
                for (const CTxIn& txin : tx->vin) {
                    if (exists(txin.prevout.hash)) continue;
                    const COutPoint first(txin.prevout.hash, 0);
                    const auto iter = mapNextTx.lower_bound(&first);
                    if (iter == mapNextTx.end() || iter->first->hash != txin.prevout.hash) {
                        pvNoSpendsRemaining->push_back(txin.prevout.hash);
                    }
                }
            }
        }
    }

    if (maxFeeRateRemoved > CFeeRate(0)) {
        LogPrint("mempool", "Removed %u txn, rolling minimum fee bumped to %s\n", nTxnRemoved,
                 maxFeeRateRemoved.ToString());
    }
}

int CTxMemPool::Expire(int64_t time)
{
    LOCK(cs);
    EntrySet toremove;
    for (auto it = mapTx.get<entry_time>().begin();
         it != mapTx.get<entry_time>().end() && it->GetEntryTime() < time; ++it) {
        toremove.insert(mapTx.project<0>(it));
    }
    EntrySet stage;
    for (const EntryIter& removeit : toremove) CalculateDescendants(removeit, stage);
    RemoveStaged(stage, false, MemPoolRemovalReason::REMOVAL_EXPIRY);
    return int(stage.size());
}

CFeeRate CTxMemPool::estimateFee(int nBlocks) const
{
    LOCK(cs);
    return feeEstimator->estimateFee(nBlocks);
}

CFeeRate CTxMemPool::estimateSmartFee(int nBlocks, int* answerFoundAtBlocks) const
{
    LOCK(cs);
    return feeEstimator->estimateSmartFee(nBlocks, answerFoundAtBlocks, *this);
}

double CTxMemPool::estimatePriority(int nBlocks) const
{
    LOCK(cs);
    return feeEstimator->estimatePriority(nBlocks);
}

double CTxMemPool::estimateSmartPriority(int nBlocks, int* answerFoundAtBlocks) const
{
    LOCK(cs);
    return feeEstimator->estimateSmartPriority(nBlocks, answerFoundAtBlocks, *this);
}

bool CTxMemPool::WriteFeeEstimates(CAutoFile& fileout) const
{
    try {
        LOCK(cs);
        fileout << int32_t(FEE_ESTIMATES_MIN_VERSION);
        fileout << int32_t(CLIENT_VERSION);
        feeEstimator->Write(fileout);
    } catch (const std::exception&) {
        LogPrintf("CTxMemPool::WriteFeeEstimates(): unable to write policy estimator data (non-fatal)\n");
        return false;
    }
    return true;
}

bool CTxMemPool::ReadFeeEstimates(CAutoFile& filein)
{
    try {
        int32_t nVersionRequired, nVersionThatWrote;
        filein >> nVersionRequired >> nVersionThatWrote;
        if (nVersionRequired > CLIENT_VERSION) {
            return error("CTxMemPool::ReadFeeEstimates(): up-version (%d) fee estimate file", nVersionRequired);
        }
        LOCK(cs);
        feeEstimator->Read(filein, nVersionThatWrote);
    } catch (const std::exception&) {
        LogPrintf("CTxMemPool::ReadFeeEstimates(): unable to read policy estimator data (non-fatal)\n");
        return false;
    }
    return true;
}

CCoinsViewMemPool::CCoinsViewMemPool(CCoinsView* baseIn, const CTxMemPool& mempoolIn)
    : CCoinsViewBacked(baseIn), mempool(mempoolIn)
{
}

bool CCoinsViewMemPool::GetCoins(const uint256& txid, CCoins& coins) const
{
    // The pool first: a pool transaction's outputs are all there, even if
    // the base holds a pruned record of an earlier transaction with this id.
    const SharedTransaction ptx = mempool.get(txid);
    if (ptx) {
        coins = CCoins(*ptx, POOL_COINS_HEIGHT);
        return true;
    }
    return base->GetCoins(txid, coins) && !coins.IsPruned();
}

bool CCoinsViewMemPool::HaveCoins(const uint256& txid) const
{
    return mempool.exists(txid) || base->HaveCoins(txid);
}

bool CheckSequenceLocks(const CTxMemPool& pool, const CTransaction& tx, int flags, LockPoints* lp,
                        bool useExistingLockPoints)
{
    LOCK(pool.cs);
    CBlockIndex* tip = chainActive.Tip();
    assert(tip != nullptr);
    // The next block, as far as relative locks see it: its height and its
    // parent's median time past.
    CBlockIndex index;
    index.pprev = tip;
    index.nHeight = tip->nHeight + 1;

    std::pair<int, int64_t> lockPair;
    if (useExistingLockPoints) {
        assert(lp);
        lockPair.first = lp->height;
        lockPair.second = lp->time;
    } else {
        CCoinsViewMemPool viewMemPool(pcoinsTip, pool);
        std::vector<int> prevheights;
        prevheights.resize(tx.vin.size());
        for (size_t txinIndex = 0; txinIndex < tx.vin.size(); txinIndex++) {
            const CTxIn& txin = tx.vin[txinIndex];
            CCoins coins;
            if (!viewMemPool.GetCoins(txin.prevout.hash, coins)) return error("%s: Missing input", "CheckSequenceLocks");
            // A pool input counts as confirmed in the next block.
            prevheights[txinIndex] = coins.nHeight == POOL_COINS_HEIGHT ? tip->nHeight + 1 : coins.nHeight;
        }
        lockPair = CalculateSequenceLocks(tx, flags, &prevheights, index);
        if (lp) {
            lp->height = lockPair.first;
            lp->time = lockPair.second;
            // The lock points hold while the block of the highest confirmed
            // input that matters stays on the active chain. Pool inputs are
            // left out: they are not in the chain the points depend on.
            int maxInputHeight = 0;
            for (int height : prevheights) {
                if (height != tip->nHeight + 1) maxInputHeight = std::max(maxInputHeight, height);
            }
            lp->highestInputBlock = tip->GetAncestor(maxInputHeight);
        }
    }
    return EvaluateSequenceLocks(index, lockPair);
}
