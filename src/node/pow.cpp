// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <node/pow.h>

#include <consensus/arith_uint256.h>
#include <node/chain.h>
#include <primitives/block.h>
#include <util/uint256.h>

#include <cassert>

unsigned int GetNextWorkRequired(const CBlockIndex* pindexLast, const CBlockHeader* pblock,
                                 const Consensus::Params& params)
{
    const unsigned int nProofOfWorkLimit = UintToArith256(params.powLimit).GetCompact();

    // The genesis block.
    if (pindexLast == nullptr) return nProofOfWorkLimit;

    const int64_t nInterval = params.DifficultyAdjustmentInterval();

    // Only change once per interval.
    if ((pindexLast->nHeight + 1) % nInterval != 0) {
        if (!params.fPowAllowMinDifficultyBlocks) return pindexLast->nBits;
        // A block more than twice the spacing after its parent may be mined
        // at the minimum difficulty.
        if (int64_t(pblock->nTime) > int64_t(pindexLast->nTime) + params.nPowTargetSpacing * 2)
            return nProofOfWorkLimit;
        // Otherwise it carries the last target that was not such an
        // exception (or the one at the last window boundary).
        const CBlockIndex* pindex = pindexLast;
        while (pindex->pprev && pindex->nHeight % nInterval != 0 && pindex->nBits == nProofOfWorkLimit)
            pindex = pindex->pprev;
        return pindex->nBits;
    }

    // The first retarget looks back one block less, since there is no block
    // before genesis; later windows overlap the previous one by a block.
    int64_t nBlocksBack = nInterval;
    if (pindexLast->nHeight + 1 == nInterval) nBlocksBack = nInterval - 1;

    const CBlockIndex* pindexFirst = pindexLast;
    for (int64_t i = 0; pindexFirst && i < nBlocksBack; i++)
        pindexFirst = pindexFirst->pprev;
    assert(pindexFirst);

    return CalculateNextWorkRequired(pindexLast, pindexFirst->GetBlockTime(), params);
}

unsigned int CalculateNextWorkRequired(const CBlockIndex* pindexLast, int64_t nFirstBlockTime,
                                       const Consensus::Params& params)
{
    if (params.fPowNoRetargeting) return pindexLast->nBits;

    // Limit the adjustment step to a factor of four either way.
    int64_t nActualTimespan = pindexLast->GetBlockTime() - nFirstBlockTime;
    if (nActualTimespan < params.nPowTargetTimespan / 4) nActualTimespan = params.nPowTargetTimespan / 4;
    if (nActualTimespan > params.nPowTargetTimespan * 4) nActualTimespan = params.nPowTargetTimespan * 4;

    const arith_uint256 bnPowLimit = UintToArith256(params.powLimit);
    arith_uint256 bnNew;
    bnNew.SetCompact(pindexLast->nBits);
    // A target as long as the limit could overflow 256 bits when multiplied
    // by the timespan; shift it down first and back up afterwards (losing
    // its lowest bit).
    const bool fShift = bnNew.bits() > bnPowLimit.bits() - 1;
    if (fShift) bnNew >>= 1;
    bnNew *= uint32_t(nActualTimespan);
    bnNew /= arith_uint256(uint64_t(params.nPowTargetTimespan));
    if (fShift) bnNew <<= 1;

    if (bnNew > bnPowLimit) bnNew = bnPowLimit;

    return bnNew.GetCompact();
}

bool CheckProofOfWork(const uint256& hash, unsigned int nBits, const Consensus::Params& params)
{
    bool fNegative;
    bool fOverflow;
    arith_uint256 bnTarget;
    bnTarget.SetCompact(nBits, &fNegative, &fOverflow);

    if (fNegative || bnTarget == 0 || fOverflow || bnTarget > UintToArith256(params.powLimit)) return false;

    return UintToArith256(hash) <= bnTarget;
}
