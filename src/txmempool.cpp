// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <txmempool.h>

#include <core_memusage.h>
#include <policy/fees.h>
#include <policy/policy.h>
#include <util/strformat.h>
#include <util/time.h>

#include <cassert>

// Keeps transactions in a pool together with the count, size and fee of the package each forms
// with its ancestors and with its descendants. mapTx holds the entries, mapLinks their parent and
// child sets, and mapNextTx leads from a spent outpoint to its spender; the three must change
// together. addUnchecked links a newcomer to its parents and then adjusts totals on both sides.
// Removals first collect a set, settle links and totals in UpdateForRemoveFromMempool, and only
// then erase through removeUnchecked. UpdateTransactionsFromBlock adds links to children that were
// in the pool before their parent returned.
CTxMemPoolEntry::CTxMemPoolEntry(const SharedTransaction& tx, const CAmount& fee, int64_t time, double entryPriority,
                                 uint32_t entryHeight, CAmount inChainInputValueIn, bool spendsCoinbase,
                                 int64_t sigOpCost, LockPoints lp)
    : txRef(tx), nBaseFee(fee), nEntryTime(time), dStartPriority(entryPriority), nStartHeight(entryHeight),
      inChainInputValue(inChainInputValueIn), fSpendsCoinbase(spendsCoinbase), nEntrySigOpCost(sigOpCost),
      cachedLockPoints(lp), nWitnessIndexPos(0)
{
    // The weight has to be set first: GetTxSize, used by the next line and by the totals below,
    // works from nWeight and nEntrySigOpCost.
    nWeight = GetTransactionWeight(*txRef);
    nPrioritySize = txRef->CalculateModifiedSize((unsigned int)GetTxSize());
    nMemoryUsage = RecursiveDynamicUsage(*txRef) + SHARED_REFERENCE_USAGE;
    nFeeDelta = 0;

    // Both packages include the entry itself, so a new entry starts with a count of 1 and its own
    // size and fee.
    nCountWithDescendants = 1;
    nSizeWithDescendants = GetTxSize();
    nModFeesWithDescendants = nBaseFee;

    // The total input value is rebuilt as outputs plus fee, and the part that ages for priority
    // cannot exceed it. With outputs of 900 and a fee of 100, inChainInputValue may be at most
    // 1000.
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
    // Priority grows linearly with age. A start of 50, an input value of 2000 and a size of 200
    // give 50 + 10 * 2000 / 200 = 150 ten blocks after entry; six blocks below the entry height
    // the sum is -10, returned as 0.
    const double dResult = dStartPriority + dAge * double(inChainInputValue) / double(nPrioritySize);
    return dResult < 0 ? 0 : dResult;
}

// The new delta replaces the old one, so the totals move by the difference: going from 100 to 250
// adds 150, and setting 250 again adds nothing. Only this entry's totals change; those of its
// ancestors and descendants are left to the caller.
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

// The arguments are signed changes, negative on removal. Size and count include the entry itself
// and so must stay above zero; the signed casts let the asserts catch a total that went below it.
// The fee has no such check, since a negative fee delta can take it below zero.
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
    // Zero is allowed here, unlike for size and count, because a transaction may have no signature
    // cost at all.
    assert(int(nSigOpCostWithAncestors) >= 0);
}

namespace {

// The fee and size an entry is scored by in the eviction order: its package
// with descendants when that pays the higher rate, else the entry alone.
void DescendantScoreOf(const CTxMemPoolEntry& e, double& fee, double& size)
{
    // Compares two fee rates by cross-multiplying instead of dividing. An entry with fee 1000 and
    // size 200, whose package has fee 4000 and size 500, gives 800000 against 500000, so it is
    // scored at the package's 8 per unit and not at its own 5.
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
    // The lower rate sorts first. For a with 1000 over 200 and b with 1500 over 500 the products
    // are 500000 and 300000, so b, at 3 per unit, comes before a, at 5.
    const double f1 = aFee * bSize;
    const double f2 = aSize * bFee;
    // Equal scores: the newer entry goes first, so eviction takes it before
    // one that has waited longer.
    if (f1 == f2) return a.GetEntryTime() > b.GetEntryTime();
    return f1 < f2;
}

// The highest own rate comes first, with relatives left out. Equal rates fall back to the hash,
// larger first, so the order does not depend on when the entries arrived.
bool CompareTxMemPoolEntryByScore::operator()(const CTxMemPoolEntry& a, const CTxMemPoolEntry& b) const
{
    const double f1 = double(a.GetModifiedFee()) * double(b.GetTxSize());
    const double f2 = double(b.GetModifiedFee()) * double(a.GetTxSize());
    if (f1 == f2) return b.GetTx().GetHash() < a.GetTx().GetHash();
    return f1 > f2;
}

// The highest rate of the entry together with its pool ancestors comes first. A child with fee 900
// and size 100 above a parent with fee 100 and size 400 ranks at 1000 / 500 = 2, not at 9. Equal
// rates put the smaller hash first.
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
        // _clear also starts the decay clock at the current time and counts one update, so
        // nTransactionsUpdated is 1 once the pool is built.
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

// The caller holds cs. The two running sums must be zeroed along with the maps, because other code
// only adds to them and subtracts from them. mapPrioritisation and the estimator are left alone,
// so fee deltas set by the operator outlive a clear. The update counter moves on instead of
// restarting, which lets a reader notice the change.
void CTxMemPool::_clear()
{
    mapLinks.clear();
    mapTx.clear();
    mapNextTx.clear();
    vTxWitnessHashes.clear();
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

// Forgets the stored delta only; an entry still in the pool keeps what was already applied to its
// totals. removeConflicts and removeForBlock call this while holding cs, so the lock must allow
// nesting within one thread.
void CTxMemPool::ClearPrioritisation(const uint256& hash)
{
    LOCK(cs);
    mapPrioritisation.erase(hash);
}

// addUnchecked creates a links record with each entry, so a missing one means broken bookkeeping
// and aborts. The reference returned is valid only until removeUnchecked erases that record.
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

// Walks upwards from the direct parents; parentHashes holds entries found but not yet visited,
// setAncestors those visited. Pass setAncestors empty, since whatever it contains counts as
// visited. The entry itself is not added. When a limit is exceeded the result is false, errString
// says which one, and setAncestors may be only partly filled.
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
                // The 1 stands for the entry itself. With a limit of 3, two parents pass as 2 + 1
                // = 3, and a third one fails before the walk starts.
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

        // Accepting the entry would add a descendant to each ancestor, so their limits are checked
        // as well as the entry's own. The stored count includes the ancestor itself: with a limit
        // of 25, one at 24 takes the newcomer and one at 25 refuses it.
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
            // An ancestor reached along two paths is counted once. Visited and waiting entries
            // never overlap, so their sum plus the entry is already a lower bound of the final
            // count, and the walk can stop as soon as that exceeds the limit.
            if (setAncestors.count(phash) == 0) parentHashes.insert(phash);
            if (parentHashes.size() + setAncestors.size() + 1 > limitAncestorCount) {
                errString = strprintf("too many unconfirmed ancestors [limit: %u]", limitAncestorCount);
                return false;
            }
        }
    }

    return true;
}

// Adds the entry and what depends on it, directly or not, to setDescendants. An entry already in
// the set is taken as fully walked, which lets removeRecursive gather several starting points into
// one set without repeating shared branches.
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
        // insert and erase tell whether the set really changed, and only then does the memory
        // count move. Setting the same link twice therefore costs one LINK_USAGE, which agrees
        // with removeUnchecked subtracting by set size.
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

// Cuts only the links from the children up to the entry. The links from its parents down to it are
// cut by UpdateAncestorsOf.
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

    // The links change at direct parents only, but the totals change for the whole of
    // setAncestors, which must be complete and must not contain the entry. A size of 250 and a
    // modified fee of 500 give each ancestor +250, +500 and +1 on insertion, and the same amounts
    // negated on removal.
    const int64_t updateCount = add ? 1 : -1;
    const int64_t updateSize = updateCount * int64_t(entry->GetTxSize());
    const CAmount updateFee = updateCount * entry->GetModifiedFee();
    for (const EntryIter& ancestorIt : setAncestors) {
        mapTx.modify(ancestorIt, update_descendant_state(updateSize, updateFee, updateCount));
    }
}

// Adds the ancestors' sums on top of the totals the constructor set for the entry alone, so it may
// run only once per insertion; a second run would count each ancestor twice.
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

// The transaction must not be in the pool yet, and setAncestors must be its complete set of pool
// ancestors, still valid; neither is checked here, and the totals would drift if either failed.
// The overload below computes that set itself.
bool CTxMemPool::addUnchecked(const uint256& hash, const CTxMemPoolEntry& entry, EntrySet& setAncestors,
                              bool validFeeEstimate)
{
    // Listeners are told before the entry is in mapTx, so a lookup from the callback does not find
    // it yet.
    NotifyEntryInserted(entry.GetTxRef());

    LOCK(cs);
    const EntryIter newit = mapTx.insert(entry).first;
    mapLinks.insert(std::make_pair(newit, TxLinks()));

    // A fee delta the operator set before the transaction arrived.
    const auto pos = mapPrioritisation.find(hash);
    // This has to come before the ancestor updates, which read GetModifiedFee; applied later, the
    // delta would be missing from the ancestors' descendant totals.
    if (pos != mapPrioritisation.end() && pos->second.second != 0) {
        mapTx.modify(newit, update_fee_delta(pos->second.second));
    }

    cachedInnerUsage += entry.GetMemoryUsage();

    // The keys point into the transaction the pool holds, which lives as
    // long as the entry.
    const CTransaction& tx = newit->GetTx();
    // A set, so that several inputs spending the same parent lead to one lookup and one link.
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
        // Only the link up to the parent is made here. UpdateAncestorsOf reads these links to add
        // the matching ones downwards, so it must run after this loop.
        if (pit != mapTx.end()) UpdateParent(newit, pit, true);
    }
    UpdateAncestorsOf(true, newit, setAncestors);
    UpdateEntryForAncestors(newit, setAncestors);

    nTransactionsUpdated++;
    totalTxSize += entry.GetTxSize();
    // The estimator gets the caller's entry, without the operator's delta, which was applied only
    // to the copy in the pool.
    feeEstimator->processTransaction(entry, validFeeEstimate);

    vTxWitnessHashes.emplace_back(tx.GetWitnessHash(), newit);
    // Remembering the position lets removeUnchecked find the pair without a search.
    newit->nWitnessIndexPos = vTxWitnessHashes.size() - 1;

    return true;
}

bool CTxMemPool::addUnchecked(const uint256& hash, const CTxMemPoolEntry& entry, bool validFeeEstimate)
{
    // Holding cs over both steps keeps the ancestor set valid until it is used. The result of the
    // walk can be ignored because no real limit is passed.
    LOCK(cs);
    EntrySet setAncestors;
    std::string dummy;
    CalculateMemPoolAncestors(entry, setAncestors, NO_LIMIT, NO_LIMIT, NO_LIMIT, NO_LIMIT, dummy);
    return addUnchecked(hash, entry, setAncestors, validFeeEstimate);
}

// The last step of a removal: it drops the entry's own records and corrects the pool-wide sums,
// but does not touch the links or totals of other entries. Those must have been settled by
// UpdateForRemoveFromMempool.
void CTxMemPool::removeUnchecked(EntryIter it, MemPoolRemovalReason reason)
{
    NotifyEntryRemoved(it->GetTxRef(), reason);
    // A copy, because the estimator needs the hash after mapTx.erase has destroyed the entry.
    const uint256 hash = it->GetTx().GetHash();
    for (const CTxIn& txin : it->GetTx().vin) mapNextTx.erase(&txin.prevout);

    if (vTxWitnessHashes.size() > 1) {
        // Fill the hole with the last pair.
        const size_t pos = it->nWitnessIndexPos;
        // With A, B and C at positions 0, 1 and 2, removing A puts C at 0, and the next line
        // records 0 in C. Without that, a later removal of C would overwrite the wrong slot.
        vTxWitnessHashes[pos] = vTxWitnessHashes.back();
        vTxWitnessHashes[pos].second->nWitnessIndexPos = pos;
        vTxWitnessHashes.pop_back();
        // Memory is given back only when less than half of it is in use, so that most removals do
        // not reallocate the vector.
        if (vTxWitnessHashes.size() * 2 < vTxWitnessHashes.capacity()) vTxWitnessHashes.shrink_to_fit();
    } else {
        vTxWitnessHashes.clear();
    }

    totalTxSize -= it->GetTxSize();
    cachedInnerUsage -= it->GetMemoryUsage();
    // Must come before the links record is erased, as the number of links still recorded decides
    // how much is subtracted.
    cachedInnerUsage -= LINK_USAGE * (GetMemPoolParents(it).size() + GetMemPoolChildren(it).size());
    mapLinks.erase(it);
    mapTx.erase(it);
    nTransactionsUpdated++;
    feeEstimator->removeTx(hash);
}

// Settles totals and links but erases nothing. updateDescendants is true when dependants stay in
// the pool, as after a transaction is mined; removeRecursive passes false because its set already
// holds all the dependants.
void CTxMemPool::UpdateForRemoveFromMempool(const EntrySet& entriesToRemove, bool updateDescendants)
{
    if (updateDescendants) {
        // The descendants stay: take each removed entry out of their
        // ancestor totals.
        for (const EntryIter& removeIt : entriesToRemove) {
            EntrySet setDescendants;
            CalculateDescendants(removeIt, setDescendants);
            // The walk includes its starting point, which is not its own ancestor. In a chain A,
            // B, C, removing A takes A's size, fee and signature cost out of B and C.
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
    // The whole set is settled before the first erase, since the walks pass through entries that
    // are themselves about to go.
    UpdateForRemoveFromMempool(stage, updateDescendants);
    for (const EntryIter& it : stage) removeUnchecked(it, reason);
}

// Counts the descendants of updateIt into its totals and updateIt into theirs. Those in setExclude
// are skipped in the sums, because addUnchecked counted them when they were re-added, but the walk
// still passes through them to reach older pool entries further down.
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
        // Excluded entries are left out of the cache too; a later lookup in the same run would
        // skip them anyway.
        cachedDescendants[updateIt].insert(cit);
        mapTx.modify(cit, update_ancestor_state(int64_t(updateIt->GetTxSize()), updateIt->GetModifiedFee(), 1,
                                                int(updateIt->GetEntrySigOpCost())));
    }
    mapTx.modify(updateIt, update_descendant_state(modifySize, modifyFee, modifyCount));
}

// Completes the links after a reorganisation: addUnchecked ties a returning transaction to its
// parents but not to spenders that were already in the pool. The hashes must list parents before
// children, because the loop runs backwards and relies on children being done first. Hashes that
// are not in the pool are skipped.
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
        // The map is searched by outpoint value, not by address, since the probe is a local
        // object. Starting at output 0, the spenders of this transaction's outputs follow one
        // another until the hash changes.
        for (auto iter = mapNextTx.lower_bound(&first); iter != mapNextTx.end() && iter->first->hash == *rit; ++iter) {
            const uint256& childHash = iter->second->GetHash();
            const EntryIter childIter = mapTx.find(childHash);
            assert(childIter != mapTx.end());
            // A child that spends two outputs turns up twice but is linked once.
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
    // All dependants are collected before anything is erased, because the walk needs the links
    // that removal destroys.
    EntrySet setAllRemoves;
    for (const EntryIter& it : txToRemove) CalculateDescendants(it, setAllRemoves);
    // No dependant is left behind whose ancestor totals would need correcting, hence false.
    RemoveStaged(setAllRemoves, false, reason);
}

// Clears out pool transactions that spend an input also spent by tx, along with their descendants,
// since both spends cannot be confirmed in one chain.
void CTxMemPool::removeConflicts(const CTransaction& tx)
{
    LOCK(cs);
    for (const CTxIn& txin : tx.vin) {
        const auto it = mapNextTx.find(&txin.prevout);
        if (it == mapNextTx.end()) continue;
        // The recorded spender may be tx itself if it is still in the pool, which is no conflict.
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
    // These pointers refer to entries inside mapTx, so they must not be used once the removals
    // below begin.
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
            // Each mined transaction is removed alone: its spenders remain valid in the pool and
            // only lose it from their ancestor totals.
            EntrySet stage;
            stage.insert(it);
            RemoveStaged(stage, true, MemPoolRemovalReason::REMOVAL_BLOCK);
        }
        // Runs also for block transactions the pool did not hold, as these too can spend an output
        // that a pool transaction spends.
        removeConflicts(*tx);
        ClearPrioritisation(tx->GetHash());
    }
    // Done for a block that removed nothing as well: the decay clock restarts and the flag stays
    // set until something such as _clear resets it.
    nLastMinFeeDecay = GetTime();
    fBlockSinceMinFeeBump = true;
}

// Both counts include the transaction itself and the comparison is strict: with a chainLimit of
// 25, a count of 24 passes and 25 does not. A transaction that is not in the pool passes.
bool CTxMemPool::TransactionWithinChainLimit(const uint256& txid, uint64_t chainLimit) const
{
    LOCK(cs);
    const auto it = mapTx.find(txid);
    return it == mapTx.end() ||
           (it->GetCountWithAncestors() < chainLimit && it->GetCountWithDescendants() < chainLimit);
}
