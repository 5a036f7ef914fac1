// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The full consistency check of the block index (-checkblockindex). Every
// broken invariant stops the process with its assertion, so this file is
// never built with NDEBUG.

#undef NDEBUG
#include <cassert>

#include <node/validation.h>

#include <consensus/params.h>

#include <map>
#include <utility>

void CheckBlockIndex(const Consensus::Params& consensusParams)
{
    if (!fCheckBlockIndex) return;

    LOCK(cs_main);

    // Without an active chain there is nothing to walk from, or only the
    // genesis entry (a reindex before it connects). Blocks imported on a
    // fresh data directory meet a stored genesis block that the first
    // activation after the import connects: the walk below checks such an
    // index too, with every tip-related rule reading "no tip".
    const CBlockIndex* const pindexTip = chainActive.Tip();
    if (pindexTip == nullptr && mapBlockIndex.size() <= 1) return;

    // Parent -> children, to walk the tree from genesis.
    std::multimap<CBlockIndex*, CBlockIndex*> forward;
    for (BlockMap::iterator it = mapBlockIndex.begin(); it != mapBlockIndex.end(); it++) {
        forward.insert(std::make_pair(it->second->pprev, it->second));
    }

    assert(forward.size() == mapBlockIndex.size());

    std::pair<std::multimap<CBlockIndex*, CBlockIndex*>::iterator, std::multimap<CBlockIndex*, CBlockIndex*>::iterator>
        rangeGenesis = forward.equal_range(nullptr);
    assert(rangeGenesis.first != rangeGenesis.second);
    CBlockIndex* pindex = rangeGenesis.first->second;
    rangeGenesis.first++;
    assert(rangeGenesis.first == rangeGenesis.second); // exactly one entry without parent

    // The first entry on the path from genesis to pindex with each property;
    // forgotten again when the walk climbs back above it.
    size_t nNodes = 0;
    int nHeight = 0;
    CBlockIndex* pindexFirstInvalid = nullptr;              // BLOCK_FAILED_VALID
    CBlockIndex* pindexFirstMissing = nullptr;              // no BLOCK_HAVE_DATA
    CBlockIndex* pindexFirstNeverProcessed = nullptr;       // nTx == 0
    CBlockIndex* pindexFirstNotTreeValid = nullptr;         // below BLOCK_VALID_TREE (genesis excluded)
    CBlockIndex* pindexFirstNotTransactionsValid = nullptr; // below BLOCK_VALID_TRANSACTIONS (genesis excluded)
    CBlockIndex* pindexFirstNotChainValid = nullptr;        // below BLOCK_VALID_CHAIN (genesis excluded)
    CBlockIndex* pindexFirstNotScriptsValid = nullptr;      // below BLOCK_VALID_SCRIPTS (genesis excluded)
    while (pindex != nullptr) {
        nNodes++;
        if (pindexFirstInvalid == nullptr && pindex->nStatus & BLOCK_FAILED_VALID) pindexFirstInvalid = pindex;
        if (pindexFirstMissing == nullptr && !(pindex->nStatus & BLOCK_HAVE_DATA)) pindexFirstMissing = pindex;
        if (pindexFirstNeverProcessed == nullptr && pindex->nTx == 0) pindexFirstNeverProcessed = pindex;
        if (pindex->pprev != nullptr && pindexFirstNotTreeValid == nullptr &&
            (pindex->nStatus & BLOCK_VALID_MASK) < BLOCK_VALID_TREE)
            pindexFirstNotTreeValid = pindex;
        if (pindex->pprev != nullptr && pindexFirstNotTransactionsValid == nullptr &&
            (pindex->nStatus & BLOCK_VALID_MASK) < BLOCK_VALID_TRANSACTIONS)
            pindexFirstNotTransactionsValid = pindex;
        if (pindex->pprev != nullptr && pindexFirstNotChainValid == nullptr &&
            (pindex->nStatus & BLOCK_VALID_MASK) < BLOCK_VALID_CHAIN)
            pindexFirstNotChainValid = pindex;
        if (pindex->pprev != nullptr && pindexFirstNotScriptsValid == nullptr &&
            (pindex->nStatus & BLOCK_VALID_MASK) < BLOCK_VALID_SCRIPTS)
            pindexFirstNotScriptsValid = pindex;

        if (pindex->pprev == nullptr) {
            // The genesis block.
            assert(pindex->GetBlockHash() == consensusParams.hashGenesisBlock);
            if (pindexTip != nullptr) assert(pindex == chainActive.Genesis());
        }
        // nSequenceId is only given to entries whose data and ancestors'
        // data are all there (or negative for preferred blocks).
        if (pindex->nChainTx == 0) assert(pindex->nSequenceId <= 0);
        if (!fHavePruned) {
            // Without pruning, data is there exactly when it was received...
            assert(!(pindex->nStatus & BLOCK_HAVE_DATA) == (pindex->nTx == 0));
            assert(pindexFirstMissing == pindexFirstNeverProcessed);
        } else {
            // ... with pruning, data may have gone since.
            if (pindex->nStatus & BLOCK_HAVE_DATA) assert(pindex->nTx > 0);
        }
        if (pindex->nStatus & BLOCK_HAVE_UNDO) assert(pindex->nStatus & BLOCK_HAVE_DATA);
        assert(((pindex->nStatus & BLOCK_VALID_MASK) >= BLOCK_VALID_TRANSACTIONS) == (pindex->nTx > 0));
        // nChainTx is set exactly when the entry and all ancestors were
        // processed.
        assert((pindexFirstNeverProcessed != NULL) == (pindex->nChainTx == 0));
        assert((pindexFirstNotTransactionsValid != NULL) == (pindex->nChainTx == 0));
        assert(pindex->nHeight == nHeight);
        assert(pindex->pprev == NULL || pindex->nChainWork >= pindex->pprev->nChainWork);
        assert(nHeight < 2 || (pindex->pskip && (pindex->pskip->nHeight < nHeight)));
        assert(pindexFirstNotTreeValid == NULL);
        if ((pindex->nStatus & BLOCK_VALID_MASK) >= BLOCK_VALID_CHAIN) assert(pindexFirstNotChainValid == NULL);
        if ((pindex->nStatus & BLOCK_VALID_MASK) >= BLOCK_VALID_SCRIPTS) assert(pindexFirstNotScriptsValid == NULL);
        if (pindexFirstInvalid == nullptr) {
            // Nothing on the path failed, so no failure flag may be set.
            assert((pindex->nStatus & BLOCK_FAILED_MASK) == 0);
        }

        const bool fSortsBeforeTip = pindexTip != nullptr && CBlockIndexWorkComparator()(pindex, pindexTip);
        if (!fSortsBeforeTip && pindexFirstNeverProcessed == nullptr) {
            if (pindexFirstInvalid == nullptr) {
                // With all data on the path it must be a candidate; with
                // pruned data only the tip must be.
                if (pindexFirstMissing == nullptr || pindex == pindexTip) {
                    assert(setBlockIndexCandidates.count(pindex));
                }
            }
        } else {
            // Less work than the tip, or some path entry never had data.
            assert(setBlockIndexCandidates.count(pindex) == 0);
        }

        // The unlinked map holds (parent, child) exactly for children with
        // data whose path lacks some data.
        std::pair<std::multimap<CBlockIndex*, CBlockIndex*>::iterator,
                  std::multimap<CBlockIndex*, CBlockIndex*>::iterator>
            rangeUnlinked = mapBlocksUnlinked.equal_range(pindex->pprev);
        bool foundInUnlinked = false;
        while (rangeUnlinked.first != rangeUnlinked.second) {
            assert(rangeUnlinked.first->first == pindex->pprev);
            if (rangeUnlinked.first->second == pindex) {
                foundInUnlinked = true;
                break;
            }
            rangeUnlinked.first++;
        }
        if (pindex->pprev && (pindex->nStatus & BLOCK_HAVE_DATA) && pindexFirstNeverProcessed != nullptr &&
            pindexFirstInvalid == nullptr) {
            // Data here, but an ancestor never had any.
            assert(foundInUnlinked);
        }
        if (!(pindex->nStatus & BLOCK_HAVE_DATA)) assert(!foundInUnlinked);
        if (pindexFirstMissing == nullptr) assert(!foundInUnlinked);
        if (pindex->pprev && (pindex->nStatus & BLOCK_HAVE_DATA) && pindexFirstNeverProcessed == nullptr &&
            pindexFirstMissing != nullptr) {
            // Every path entry had data once, but some was pruned since.
            assert(fHavePruned);
            if (!fSortsBeforeTip && setBlockIndexCandidates.count(pindex) == 0) {
                if (pindexFirstInvalid == nullptr) {
                    assert(foundInUnlinked);
                }
            }
        }

        // Next: the first child, if any.
        std::pair<std::multimap<CBlockIndex*, CBlockIndex*>::iterator,
                  std::multimap<CBlockIndex*, CBlockIndex*>::iterator>
            range = forward.equal_range(pindex);
        if (range.first != range.second) {
            pindex = range.first->second;
            nHeight++;
            continue;
        }
        // A leaf: climb until an entry has a further sibling.
        while (pindex) {
            // Leaving pindex: forget what was first found at it.
            if (pindex == pindexFirstInvalid) pindexFirstInvalid = nullptr;
            if (pindex == pindexFirstMissing) pindexFirstMissing = nullptr;
            if (pindex == pindexFirstNeverProcessed) pindexFirstNeverProcessed = nullptr;
            if (pindex == pindexFirstNotTreeValid) pindexFirstNotTreeValid = nullptr;
            if (pindex == pindexFirstNotTransactionsValid) pindexFirstNotTransactionsValid = nullptr;
            if (pindex == pindexFirstNotChainValid) pindexFirstNotChainValid = nullptr;
            if (pindex == pindexFirstNotScriptsValid) pindexFirstNotScriptsValid = nullptr;
            CBlockIndex* pindexPar = pindex->pprev;
            std::pair<std::multimap<CBlockIndex*, CBlockIndex*>::iterator,
                      std::multimap<CBlockIndex*, CBlockIndex*>::iterator>
                rangePar = forward.equal_range(pindexPar);
            while (true) {
                assert(rangePar.first != rangePar.second); // pindex must be among its parent's children
                if (rangePar.first->second == pindex) break;
                rangePar.first++;
            }
            rangePar.first++;
            if (rangePar.first != rangePar.second) {
                // The next sibling.
                pindex = rangePar.first->second;
                break;
            } else {
                pindex = pindexPar;
                nHeight--;
                continue;
            }
        }
    }

    assert(nNodes == forward.size());
}
