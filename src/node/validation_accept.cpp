// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Header and block acceptance: headers and blocks from outside enter the
// block index and the block files, and blocks go on to chain activation.

#include <node/validation.h>

#include <common/chainparams.h>
#include <consensus/merkle.h>
#include <consensus/validationstate.h>
#include <node/abortnode.h>
#include <node/blockstorage.h>
#include <node/coins.h>
#include <node/powrecord.h>
#include <node/validationinterface.h>
#include <primitives/block.h>
#include <util/clientversion.h>
#include <util/logging.h>
#include <util/serialize.h>
#include <util/strformat.h>
#include <util/timedata.h>
#include <util/ui_interface.h>

#include <cassert>
#include <cerrno>
#include <deque>
#include <map>
#include <stdexcept>

CBlockIndex* pindexHeaderOld = nullptr;

CBlockIndex* AddToBlockIndex(const CBlockHeader& block) { return AddToBlockIndex(block, block.GetHash()); }

CBlockIndex* AddToBlockIndex(const CBlockHeader& block, const uint256& hash)
{
    const BlockMap::iterator found = mapBlockIndex.find(hash);
    if (found != mapBlockIndex.end()) return found->second;

    // Sequence ids are given only when the block's data arrives.
    CBlockIndex* pindexNew = new CBlockIndex(block);
    const BlockMap::iterator mi = mapBlockIndex.insert(std::make_pair(hash, pindexNew)).first;
    pindexNew->pBlockHash = &mi->first;
    const BlockMap::iterator miPrev = mapBlockIndex.find(block.hashPrevBlock);
    if (miPrev != mapBlockIndex.end()) {
        pindexNew->pprev = miPrev->second;
        pindexNew->nHeight = pindexNew->pprev->nHeight + 1;
        pindexNew->BuildSkip();
    }
    pindexNew->nChainTimeMax =
        pindexNew->pprev ? std::max(pindexNew->pprev->nChainTimeMax, pindexNew->nTime) : pindexNew->nTime;
    pindexNew->nChainWork =
        (pindexNew->pprev ? pindexNew->pprev->nChainWork : arith_uint256()) + GetBlockProof(*pindexNew);
    pindexNew->RaiseValidity(BLOCK_VALID_TREE);
    // Ties keep the header seen first.
    if (pindexBestHeader == nullptr || pindexBestHeader->nChainWork < pindexNew->nChainWork)
        pindexBestHeader = pindexNew;

    setDirtyBlockIndex.insert(pindexNew);
    return pindexNew;
}

void LinkBlockWithData(CBlockIndex* pindexNew)
{
    if (pindexNew->pprev == nullptr || pindexNew->pprev->nChainTx != 0) {
        // Every ancestor has its data: this block and the descendants that
        // were waiting for it can become tips, parents before children.
        std::deque<CBlockIndex*> queue;
        queue.push_back(pindexNew);
        while (!queue.empty()) {
            CBlockIndex* pindex = queue.front();
            queue.pop_front();
            pindex->nChainTx = (pindex->pprev ? pindex->pprev->nChainTx : 0) + pindex->nTx;
            {
                LOCK(cs_nBlockSequenceId);
                pindex->nSequenceId = nBlockSequenceId++;
            }
            if (chainActive.Tip() == nullptr || !setBlockIndexCandidates.value_comp()(pindex, chainActive.Tip()))
                setBlockIndexCandidates.insert(pindex);
            std::pair<std::multimap<CBlockIndex*, CBlockIndex*>::iterator,
                      std::multimap<CBlockIndex*, CBlockIndex*>::iterator>
                range = mapBlocksUnlinked.equal_range(pindex);
            while (range.first != range.second) {
                queue.push_back(range.first->second);
                range.first = mapBlocksUnlinked.erase(range.first);
            }
        }
        return;
    }
    // It waits for the missing data, whatever its parent's marks: a parent
    // marked failed may be reconsidered later, and its data then links this
    // block as well. A pair already there is not added twice.
    auto range = mapBlocksUnlinked.equal_range(pindexNew->pprev);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second == pindexNew) return;
    mapBlocksUnlinked.insert(std::make_pair(pindexNew->pprev, pindexNew));
}

bool ReceivedBlockTransactions(const CBlock& block, CValidationState& state, CBlockIndex* pindexNew,
                               const CDiskBlockPos& pos)
{
    pindexNew->nTx = static_cast<unsigned int>(block.vtx.size());
    pindexNew->nChainTx = 0;
    pindexNew->nFile = pos.nFile;
    pindexNew->nBlockDataPos = pos.nPos;
    pindexNew->nUndoDataPos = 0;
    pindexNew->nStatus |= BLOCK_HAVE_DATA;
    if (IsWitnessEnabled(pindexNew->pprev, Params().GetConsensus())) pindexNew->nStatus |= BLOCK_OPT_WITNESS;
    pindexNew->RaiseValidity(BLOCK_VALID_TRANSACTIONS);
    setDirtyBlockIndex.insert(pindexNew);
    LinkBlockWithData(pindexNew);
    return true;
}

bool AcceptBlockHeader(const CBlockHeader& block, CValidationState& state, const CChainParams& chainparams,
                       CBlockIndex** ppindex)
{
    return AcceptBlockHeader(block, block.GetHash(), state, chainparams, ppindex);
}

bool AcceptBlockHeader(const CBlockHeader& block, const uint256& hash, CValidationState& state,
                       const CChainParams& chainparams, CBlockIndex** ppindex)
{
    const bool fGenesis = hash == chainparams.GetConsensus().hashGenesisBlock;
    CBlockIndex* pindex = nullptr;
    if (!fGenesis) {
        const BlockMap::iterator miSelf = mapBlockIndex.find(hash);
        if (miSelf != mapBlockIndex.end()) {
            // Known already: no check runs again.
            pindex = miSelf->second;
            if (ppindex) *ppindex = pindex;
            if (pindex->nStatus & BLOCK_FAILED_MASK)
                return state.Invalid(error("%s: block %s is marked invalid", "AcceptBlockHeader", hash.ToString()),
                                     0, "duplicate");
            return true;
        }

        if (!CheckBlockHeader(block, hash, state, chainparams.GetConsensus()))
            return error("%s: Consensus::CheckBlockHeader: %s, %s", "AcceptBlockHeader", hash.ToString(),
                         FormatStateMessage(state));

        const BlockMap::iterator mi = mapBlockIndex.find(block.hashPrevBlock);
        if (mi == mapBlockIndex.end())
            return state.DoS(10, error("%s: prev block not found", "AcceptBlockHeader"), 0, "bad-prevblk");
        CBlockIndex* pindexPrev = mi->second;
        if (pindexPrev->nStatus & BLOCK_FAILED_MASK)
            return state.DoS(100, error("%s: prev block invalid", "AcceptBlockHeader"), REJECT_INVALID, "bad-prevblk");

        if (fCheckpointsEnabled && !CheckIndexAgainstCheckpoint(pindexPrev, state, chainparams))
            return error("%s: CheckIndexAgainstCheckpoint(): %s", "AcceptBlockHeader", state.GetRejectReason());

        if (!ContextualCheckBlockHeader(block, state, chainparams.GetConsensus(), pindexPrev, GetAdjustedTime()))
            return error("%s: Consensus::ContextualCheckBlockHeader: %s, %s", "AcceptBlockHeader", hash.ToString(),
                         FormatStateMessage(state));
    }
    pindex = AddToBlockIndex(block, hash);
    if (ppindex) *ppindex = pindex;
    CheckBlockIndex(chainparams.GetConsensus());
    return true;
}

namespace {

// Whether the block files hold block (with id hash) already, at a position
// mapUnindexedBlocks remembers: set pos to it when the record there still
// reads as that block. A record that does not is forgotten.
bool FindUnindexedBlock(const CBlock& block, const uint256& hash, const Consensus::Params& params, CDiskBlockPos& pos)
{
    const std::map<uint256, CDiskBlockPos>::const_iterator it = mapUnindexedBlocks.find(hash);
    if (it == mapUnindexedBlocks.end()) return false;
    CBlock stored;
    if (!ReadBlockFromDisk(stored, it->second, params) || stored.GetHash() != hash ||
        stored.vtx.size() != block.vtx.size() || BlockMerkleRoot(stored) != block.hashMerkleRoot) {
        LogPrintf("%s: the record of block %s at %s no longer holds it\n", "AcceptBlock", hash.ToString(),
                  it->second.ToString());
        NoteUnindexedBlock(hash, nullptr);
        return false;
    }
    pos = it->second;
    return true;
}

} // namespace

bool AcceptBlock(const std::shared_ptr<const CBlock>& pblock, CValidationState& state,
                 const CChainParams& chainparams, CBlockIndex** ppindex, bool fRequested,
                 const CDiskBlockPos* dbp, bool* fNewBlock)
{
    return AcceptBlock(pblock, pblock->GetHash(), state, chainparams, ppindex, fRequested, dbp, fNewBlock);
}

bool AcceptBlock(const std::shared_ptr<const CBlock>& pblock, const uint256& hash, CValidationState& state,
                 const CChainParams& chainparams, CBlockIndex** ppindex, bool fRequested,
                 const CDiskBlockPos* dbp, bool* fNewBlock)
{
    const CBlock& block = *pblock;
    if (fNewBlock) *fNewBlock = false;

    CBlockIndex* pindexDummy = nullptr;
    CBlockIndex*& pindex = ppindex ? *ppindex : pindexDummy;
    if (!AcceptBlockHeader(block, hash, state, chainparams, &pindex)) return false;

    const bool fAlreadyHave = pindex->nStatus & BLOCK_HAVE_DATA;
    const bool fHasMoreWork = chainActive.Tip() == nullptr || pindex->nChainWork > chainActive.Tip()->nChainWork;
    const bool fTooFarAhead = pindex->nHeight > int(chainActive.Height() + MIN_BLOCKS_TO_KEEP);

    if (fAlreadyHave) return true;
    if (!fRequested) {
        // An unasked-for block is only worth storing when it may become the
        // tip soon; a non-zero nTx means its data was received and pruned.
        if (pindex->nTx != 0) return true;
        if (!fHasMoreWork) return true;
        if (fTooFarAhead) return true;
    }

    if (fNewBlock) *fNewBlock = true;

    if (!CheckBlock(block, hash, state, chainparams.GetConsensus()) ||
        !ContextualCheckBlock(block, state, chainparams.GetConsensus(), pindex->pprev)) {
        if (state.IsInvalid() && !state.CorruptionPossible()) {
            pindex->nStatus |= BLOCK_FAILED_VALID;
            setDirtyBlockIndex.insert(pindex);
        }
        return error("%s: %s", "AcceptBlock", FormatStateMessage(state));
    }

    // Peers in high-bandwidth mode hear of a new tip block before it is
    // connected.
    if (!IsInitialBlockDownload() && chainActive.Tip() == pindex->pprev)
        GetMainSignals().NewPoWValidBlock(pindex, pblock);

    const int nHeight = pindex->nHeight;
    try {
        const unsigned int nBlockSize =
            static_cast<unsigned int>(GetSerializeSize(block, SERTYPE_DISK, CLIENT_VERSION));
        CDiskBlockPos blockPos;
        if (dbp != nullptr) blockPos = *dbp;
        // A block the files hold already (stored before its parent, the
        // index never written since) is accounted for where it lies. Its
        // position is that of the block, 8 bytes into the record, so the
        // record ends nBlockSize after it.
        const bool fFoundStored = dbp == nullptr && FindUnindexedBlock(block, hash, chainparams.GetConsensus(), blockPos);
        if (fFoundStored) {
            if (!AddKnownBlockPos(blockPos, nBlockSize, nHeight, block.GetBlockTime()))
                return error("AcceptBlock(): AddKnownBlockPos failed");
        } else if (!FindBlockPos(state, blockPos, nBlockSize + 8, nHeight, block.GetBlockTime(), dbp != nullptr)) {
            return error("AcceptBlock(): FindBlockPos failed");
        }
        NoteUnindexedBlock(hash, nullptr);
        if (dbp == nullptr && !fFoundStored) {
            if (!WriteBlockToDisk(block, blockPos, chainparams.MessageStart())) {
                const int nErr = errno;
                return AbortNode(state, BlockFileWriteFailure("Failed to write block", nErr, blockPos, "blk"));
            }
        }
        if (!ReceivedBlockTransactions(block, state, pindex, blockPos))
            return error("AcceptBlock(): ReceivedBlockTransactions failed");
    } catch (const std::runtime_error& e) {
        return AbortNode(state, std::string("System error: ") + e.what());
    }

    // The block files grew: pruning may be due. Its result matters only to
    // pruning, which reports its own failures.
    if (fCheckForPruning) FlushStateToDisk(state, FlushStateMode::None);

    return true;
}

void NotifyHeaderTip()
{
    bool fNotify = false;
    bool fInitialBlockDownload = false;
    CBlockIndex* pindexHeader = nullptr;
    {
        LOCK(cs_main);
        pindexHeader = pindexBestHeader;
        if (pindexHeader != pindexHeaderOld) {
            fNotify = true;
            fInitialBlockDownload = IsInitialBlockDownload();
            pindexHeaderOld = pindexHeader;
        }
    }
    // Raised without cs_main: the front end may call back into the node.
    if (fNotify) uiInterface.HeaderTipUpdated(fInitialBlockDownload, pindexHeader);
}

bool ProcessNewBlockHeaders(const std::vector<CBlockHeader>& headers, CValidationState& state,
                            const CChainParams& chainparams, const CBlockIndex** ppindex)
{
    std::vector<uint256> hashes;
    hashes.reserve(headers.size());
    for (const CBlockHeader& header : headers) hashes.push_back(header.GetHash());
    return ProcessNewBlockHeaders(headers, hashes, state, chainparams, ppindex);
}

bool ProcessNewBlockHeaders(const std::vector<CBlockHeader>& headers, const std::vector<uint256>& hashes,
                            CValidationState& state, const CChainParams& chainparams, const CBlockIndex** ppindex)
{
    assert(hashes.size() == headers.size());
    // The proof of work of the new headers is checked ahead on the
    // script-check thread budget and outside cs_main; the checks below then
    // find the passing ones in the record. Only a run that hangs off a known
    // block and links up header by header is checked ahead, as the loop
    // below stops at the first header that does not.
    if (nScriptCheckThreads > 1 && headers.size() > 1) {
        std::vector<const CBlockHeader*> ahead;
        {
            LOCK(cs_main);
            uint256 prev = headers[0].hashPrevBlock;
            if (mapBlockIndex.count(prev)) {
                for (size_t i = 0; i < headers.size(); i++) {
                    if (headers[i].hashPrevBlock != prev) break;
                    prev = hashes[i];
                    if (!mapBlockIndex.count(prev)) ahead.push_back(&headers[i]);
                }
            }
        }
        CheckHeadersProofOfWorkAhead(ahead, chainparams.GetConsensus(), nScriptCheckThreads);
    }
    {
        LOCK(cs_main);
        for (size_t i = 0; i < headers.size(); i++) {
            CBlockIndex* pindex = nullptr;
            if (!AcceptBlockHeader(headers[i], hashes[i], state, chainparams, &pindex)) return false;
            if (ppindex) *ppindex = pindex;
        }
    }
    NotifyHeaderTip();
    return true;
}

bool ProcessNewBlock(const CChainParams& chainparams, const std::shared_ptr<const CBlock> pblock,
                     bool fForceProcessing, bool* fNewBlock)
{
    return ProcessNewBlock(chainparams, pblock, pblock->GetHash(), fForceProcessing, fNewBlock);
}

bool ProcessNewBlock(const CChainParams& chainparams, const std::shared_ptr<const CBlock> pblock, const uint256& hash,
                     bool fForceProcessing, bool* fNewBlock)
{
    if (fNewBlock) *fNewBlock = false;
    {
        // The context-free checks need no lock; CheckBlock remembers a
        // pass, so AcceptBlock does not repeat the work.
        CValidationState state;
        bool ret = CheckBlock(*pblock, hash, state, chainparams.GetConsensus());

        LOCK(cs_main);
        if (ret) {
            CBlockIndex* pindex = nullptr;
            ret = AcceptBlock(pblock, hash, state, chainparams, &pindex, fForceProcessing, nullptr, fNewBlock);
        }
        CheckBlockIndex(chainparams.GetConsensus());
        if (!ret) {
            GetMainSignals().BlockChecked(*pblock, state);
            return error("%s: AcceptBlock FAILED", "ProcessNewBlock");
        }
    }

    NotifyHeaderTip();

    CValidationState state; // only for the activation's own failures
    if (!ActivateBestChain(state, chainparams, pblock)) return error("%s: ActivateBestChain failed", "ProcessNewBlock");

    return true;
}

bool TestBlockValidity(CValidationState& state, const CChainParams& chainparams, const CBlock& block,
                       CBlockIndex* pindexPrev, bool fCheckPOW, bool fCheckMerkleRoot)
{
    assert(pindexPrev && pindexPrev == chainActive.Tip());
    if (fCheckpointsEnabled && !CheckIndexAgainstCheckpoint(pindexPrev, state, chainparams))
        return error("%s: CheckIndexAgainstCheckpoint(): %s", "TestBlockValidity", state.GetRejectReason());

    // A scratch view and a scratch entry: neither outlives the check.
    CCoinsViewCache viewNew(pcoinsTip);
    const uint256 hashDummy = block.GetHash();
    CBlockIndex indexDummy(block);
    indexDummy.pBlockHash = &hashDummy;
    indexDummy.pprev = pindexPrev;
    indexDummy.nHeight = pindexPrev->nHeight + 1;

    if (!ContextualCheckBlockHeader(block, state, chainparams.GetConsensus(), pindexPrev, GetAdjustedTime()))
        return error("%s: Consensus::ContextualCheckBlockHeader: %s", "TestBlockValidity", FormatStateMessage(state));
    if (!CheckBlock(block, state, chainparams.GetConsensus(), fCheckPOW, fCheckMerkleRoot))
        return error("%s: Consensus::CheckBlock: %s", "TestBlockValidity", FormatStateMessage(state));
    if (!ContextualCheckBlock(block, state, chainparams.GetConsensus(), pindexPrev))
        return error("%s: Consensus::ContextualCheckBlock: %s", "TestBlockValidity", FormatStateMessage(state));
    if (!ConnectBlock(block, state, &indexDummy, viewNew, chainparams, true)) return false;
    assert(state.IsValid());

    return true;
}
