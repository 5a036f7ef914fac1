// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The checks of headers and blocks, context-free and against their parent,
// the block subsidy and the text form of a validation state.

#include <node/validation.h>

#include <common/chainparams.h>
#include <consensus/consensus.h>
#include <consensus/merkle.h>
#include <consensus/validationstate.h>
#include <node/checkpoints.h>
#include <node/pow.h>
#include <node/powrecord.h>
#include <node/tx_verify.h>
#include <primitives/block.h>
#include <util/hash.h>
#include <util/logging.h>
#include <util/strformat.h>
#include <util/version.h>

#include <algorithm>
#include <cstring>

namespace {

// pHash, when not null, is the block's id (block.GetHash()) known already.
bool CheckBlockHeaderWithId(const CBlockHeader& block, const uint256* pHash, CValidationState& state,
                            const Consensus::Params& consensusParams, bool fCheckPOW)
{
    // Proof of work is judged on the scrypt hash, never on the block id (the
    // id only finds a header already checked in the record).
    if (fCheckPOW && !(pHash ? CheckHeaderProofOfWork(block, *pHash, consensusParams)
                             : CheckHeaderProofOfWork(block, consensusParams)))
        return state.DoS(50, false, REJECT_INVALID, "high-hash", false, "proof of work failed");
    return true;
}

bool CheckBlockWithId(const CBlock& block, const uint256* pHash, CValidationState& state,
                      const Consensus::Params& consensusParams, bool fCheckPOW, bool fCheckMerkleRoot)
{
    if (block.fChecked) return true;

    if (!CheckBlockHeaderWithId(block, pHash, state, consensusParams, fCheckPOW)) return false;

    if (fCheckMerkleRoot) {
        bool mutated;
        const uint256 hashMerkleRoot2 = BlockMerkleRoot(block, &mutated);
        if (block.hashMerkleRoot != hashMerkleRoot2)
            return state.DoS(100, false, REJECT_INVALID, "bad-txnmrklroot", true, "hashMerkleRoot mismatch");

        // A tree with a duplicated subtree has the same root as the block
        // without the duplicate: the transactions, not the header, are at
        // fault, so the header must stay acceptable.
        if (mutated) return state.DoS(100, false, REJECT_INVALID, "bad-txns-duplicate", true, "duplicate transaction");
    }

    // Size limits. The transaction count is tested first, so that an absurd
    // count costs nothing to refuse.
    if (block.vtx.empty() || block.vtx.size() * WITNESS_SCALE_FACTOR > MAX_BLOCK_WEIGHT ||
        ::GetSerializeSize(block, SERTYPE_NETWORK, PROTOCOL_VERSION | SERFLAG_NO_WITNESS) * WITNESS_SCALE_FACTOR >
            MAX_BLOCK_WEIGHT)
        return state.DoS(100, false, REJECT_INVALID, "bad-blk-length", false, "size limits failed");

    if (!block.vtx[0]->IsCoinBase())
        return state.DoS(100, false, REJECT_INVALID, "bad-cb-missing", false, "first tx is not coinbase");
    for (size_t i = 1; i < block.vtx.size(); i++)
        if (block.vtx[i]->IsCoinBase())
            return state.DoS(100, false, REJECT_INVALID, "bad-cb-multiple", false, "more than one coinbase");

    for (const SharedTransaction& tx : block.vtx)
        if (!CheckTransaction(*tx, state))
            return state.Invalid(false, state.GetRejectCode(), state.GetRejectReason(),
                                 strprintf("Transaction check failed (tx hash %s) %s", tx->GetHash().ToString(),
                                           state.GetDebugMessage()));

    uint64_t nSigOps = 0;
    for (const SharedTransaction& tx : block.vtx)
        nSigOps += GetLegacySigOpCount(*tx);
    if (nSigOps * WITNESS_SCALE_FACTOR > uint64_t(MAX_BLOCK_SIGOPS_COST))
        return state.DoS(100, false, REJECT_INVALID, "bad-blk-sigops", false, "out-of-bounds SigOpCount");

    if (fCheckPOW && fCheckMerkleRoot) block.fChecked = true;

    return true;
}

} // namespace

bool CheckBlockHeader(const CBlockHeader& block, CValidationState& state, const Consensus::Params& consensusParams,
                      bool fCheckPOW)
{
    return CheckBlockHeaderWithId(block, nullptr, state, consensusParams, fCheckPOW);
}

bool CheckBlockHeader(const CBlockHeader& block, const uint256& hash, CValidationState& state,
                      const Consensus::Params& consensusParams, bool fCheckPOW)
{
    return CheckBlockHeaderWithId(block, &hash, state, consensusParams, fCheckPOW);
}

bool CheckBlock(const CBlock& block, CValidationState& state, const Consensus::Params& consensusParams,
                bool fCheckPOW, bool fCheckMerkleRoot)
{
    return CheckBlockWithId(block, nullptr, state, consensusParams, fCheckPOW, fCheckMerkleRoot);
}

bool CheckBlock(const CBlock& block, const uint256& hash, CValidationState& state,
                const Consensus::Params& consensusParams, bool fCheckPOW, bool fCheckMerkleRoot)
{
    return CheckBlockWithId(block, &hash, state, consensusParams, fCheckPOW, fCheckMerkleRoot);
}

bool ContextualCheckBlockHeader(const CBlockHeader& block, CValidationState& state,
                                const Consensus::Params& consensusParams, const CBlockIndex* pindexPrev,
                                int64_t nAdjustedTime)
{
    const int nHeight = pindexPrev->nHeight + 1;

    if (block.nBits != GetNextWorkRequired(pindexPrev, &block, consensusParams))
        return state.DoS(100, false, REJECT_INVALID, "bad-diffbits", false, "incorrect proof of work");

    // Early or late headers are refused without blaming the sender.
    if (block.GetBlockTime() <= pindexPrev->GetMedianTimePast())
        return state.Invalid(false, REJECT_INVALID, "time-too-old", "block's timestamp is too early");
    if (block.GetBlockTime() > nAdjustedTime + MAX_FUTURE_BLOCK_TIME)
        return state.Invalid(false, REJECT_INVALID, "time-too-new", "block timestamp too far in the future");

    // Versions made obsolete by height, then (only for versions that pass
    // those) by segregated witness, which needs version-bits blocks.
    if ((block.nVersion < 2 && nHeight >= consensusParams.QEP34Height) ||
        (block.nVersion < 3 && nHeight >= consensusParams.QEP66Height) ||
        (block.nVersion < 4 && nHeight >= consensusParams.QEP65Height) ||
        (block.nVersion < VERSIONBITS_TOP_BITS && IsWitnessEnabled(pindexPrev, consensusParams)))
        return state.Invalid(false, REJECT_OBSOLETE, strprintf("bad-version(0x%08x)", block.nVersion),
                             strprintf("rejected nVersion=0x%08x block", block.nVersion));

    return true;
}

bool CheckIndexAgainstCheckpoint(const CBlockIndex* pindexPrev, CValidationState& state,
                                 const CChainParams& chainparams)
{
    if (*pindexPrev->pBlockHash == chainparams.GetConsensus().hashGenesisBlock) return true;

    const int nHeight = pindexPrev->nHeight + 1;
    // Refuse forks below the newest checkpoint we have reached.
    const CBlockIndex* pcheckpoint = Checkpoints::GetLastCheckpoint(chainparams.Checkpoints());
    if (pcheckpoint && nHeight < pcheckpoint->nHeight)
        return state.DoS(100, error("%s: forked chain older than last checkpoint (height %d)",
                                    "CheckIndexAgainstCheckpoint", nHeight));

    return true;
}

bool ContextualCheckBlock(const CBlock& block, CValidationState& state, const Consensus::Params& consensusParams,
                          const CBlockIndex* pindexPrev)
{
    const int nHeight = pindexPrev == nullptr ? 0 : pindexPrev->nHeight + 1;

    // With the CSV rules in force, finality is judged by the parent's
    // median time past instead of the block's own time.
    int64_t nLockTimeCutoff = block.GetBlockTime();
    if (VersionBitsState(pindexPrev, consensusParams, Consensus::DEPLOYMENT_CSV, versionbitscache) ==
        THRESHOLD_ACTIVE)
        nLockTimeCutoff = pindexPrev->GetMedianTimePast();

    for (const SharedTransaction& tx : block.vtx) {
        if (!IsFinalTx(*tx, nHeight, nLockTimeCutoff))
            return state.DoS(10, false, REJECT_INVALID, "bad-txns-nonfinal", false, "non-final transaction");
    }

    // Every block with a parent starts its coinbase with its height. The
    // genesis block does not, which matters when block files are re-read.
    if (pindexPrev != nullptr && nHeight >= consensusParams.QEP34Height) {
        const CScript expect = CScript() << int64_t(nHeight);
        const CScript& scriptSig = block.vtx[0]->vin[0].scriptSig;
        if (scriptSig.size() < expect.size() || !std::equal(expect.begin(), expect.end(), scriptSig.begin()))
            return state.DoS(100, false, REJECT_INVALID, "bad-cb-height", false, "block height mismatch in coinbase");
    }

    // Witness data is allowed only in a block that commits to it while
    // segwit is active. Its failures may come from witness data swapped in
    // transit (it is not covered by the block hash), hence the corruption
    // flag.
    bool fHaveWitness = false;
    if (VersionBitsState(pindexPrev, consensusParams, Consensus::DEPLOYMENT_SEGWIT, versionbitscache) ==
        THRESHOLD_ACTIVE) {
        const int commitpos = GetWitnessCommitmentIndex(block);
        if (commitpos != -1) {
            const char* fault = WitnessCommitmentFault(block, commitpos);
            if (fault != nullptr)
                return state.DoS(100, false, REJECT_INVALID, fault, true,
                                 strprintf("%s : %s", "ContextualCheckBlock",
                                           std::strcmp(fault, "bad-witness-nonce-size") == 0
                                               ? "invalid witness nonce size"
                                               : "witness merkle commitment mismatch"));
            fHaveWitness = true;
        }
    }

    if (!fHaveWitness) {
        for (const SharedTransaction& tx : block.vtx) {
            if (tx->HasWitness())
                return state.DoS(100, false, REJECT_INVALID, "unexpected-witness", true,
                                 strprintf("%s : unexpected witness data found", "ContextualCheckBlock"));
        }
    }

    // Only after the witness checks: witness data can be swapped without
    // changing the block hash.
    if (GetBlockWeight(block) > MAX_BLOCK_WEIGHT)
        return state.DoS(100, false, REJECT_INVALID, "bad-blk-weight", false,
                         strprintf("%s : weight limit failed", "ContextualCheckBlock"));

    return true;
}

CAmount GetBlockSubsidy(int nHeight, const Consensus::Params& consensusParams)
{
    const int halvings = nHeight / consensusParams.nSubsidyHalvingInterval;
    // A shift by 64 or more bits is undefined; the reward is long gone then.
    if (halvings >= 64 || nHeight == 0) return 0;

    CAmount nSubsidy;
    if (nHeight == 1) {
        nSubsidy = 2250000 * DORNIELS_PER_COIN; // the one-time premine of the first block
    } else if (nHeight <= 131039) {
        nSubsidy = 23 * DORNIELS_PER_COIN;
    } else {
        nSubsidy = 10 * DORNIELS_PER_COIN;
    }
    return nSubsidy >> halvings;
}

std::string FormatStateMessage(const CValidationState& state)
{
    return strprintf("%s%s (code %i)", state.GetRejectReason(),
                     state.GetDebugMessage().empty() ? "" : ", " + state.GetDebugMessage(), state.GetRejectCode());
}
