// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <node/chain.h>

#include <consensus/params.h>
#include <util/strformat.h>
#include <util/time.h>

#include <algorithm>
#include <cassert>
#include <limits>

// Links block index entries so that ancestors are found quickly, turns compact targets into work
// and time, and keeps one branch as a vector indexed by height. BuildSkip and GetAncestor both
// rely on GetSkipHeight, so a stored skip pointer lands at the height later walks compute for it.
// An entry needs pprev and nHeight set before BuildSkip or SetTip uses it. SetTip writes the
// vector; GetLocator and FindFork compare entries with it and follow ancestors where a branch has
// left it.
std::string CDiskBlockPos::ToString() const
{
    return strprintf("CBlockDiskPos(nFile=%i, nPos=%i)", nFile, nPos);
}

std::string CBlockFileInfo::ToString() const
{
    return strprintf("CBlockFileInfo(blocks=%u, size=%u, heights=%u...%u, time=%s...%s)", nBlocks, nSize,
                     nHeightFirst, nHeightLast, DateTimeStrFormat("%Y-%m-%d", int64_t(nTimeFirst)),
                     DateTimeStrFormat("%Y-%m-%d", int64_t(nTimeLast)));
}

std::string CBlockIndex::ToString() const
{
    return strprintf("CBlockIndex(pprev=%s, nHeight=%d, merkle=%s, hashBlock=%s)",
                     static_cast<const void*>(pprev), nHeight, hashMerkleRoot.ToString(),
                     GetBlockHash().ToString());
}

// Clears the lowest set bit.
static inline int InvertLowestOne(int n) { return n & (n - 1); }

// Height 12 (binary 1100) gives 8. For 13, clearing two bits of 12 leaves 0, and adding 1 gives 1.
int GetSkipHeight(int height)
{
    if (height < 2) return 0;
    // Odd heights jump further back than even ones, so that walks from any
    // height reach every target in O(log n) steps.
    return (height & 1) ? InvertLowestOne(InvertLowestOne(height - 1)) + 1 : InvertLowestOne(height);
}

const CBlockIndex* CBlockIndex::GetAncestor(int height) const
{
    if (height > nHeight || height < 0) return nullptr;

    const CBlockIndex* pindexWalk = this;
    int heightWalk = nHeight;
    while (heightWalk > height) {
        const int heightSkip = GetSkipHeight(heightWalk);
        const int heightSkipPrev = GetSkipHeight(heightWalk - 1);
        // Walking from 14 to 1, the skip to 12 is declined: the parent, 13, skips straight to 1.
        // An entry without pskip still works, one parent at a time.
        if (pindexWalk->pskip != nullptr &&
            (heightSkip == height ||
             (heightSkip > height && !(heightSkipPrev < heightSkip - 2 && heightSkipPrev >= height)))) {
            // Take the skip unless the parent's skip is a strictly better
            // jump that still does not overshoot.
            pindexWalk = pindexWalk->pskip;
            heightWalk = heightSkip;
        } else {
            assert(pindexWalk->pprev);
            pindexWalk = pindexWalk->pprev;
            heightWalk--;
        }
    }
    return pindexWalk;
}

CBlockIndex* CBlockIndex::GetAncestor(int height)
{
    return const_cast<CBlockIndex*>(static_cast<const CBlockIndex*>(this)->GetAncestor(height));
}

void CBlockIndex::BuildSkip()
{
    // The search starts at the parent, so its own skip pointer should already be built to keep
    // this fast.
    if (pprev) pskip = pprev->GetAncestor(GetSkipHeight(nHeight));
}

arith_uint256 GetBlockProof(const CBlockIndex& block)
{
    arith_uint256 bnTarget;
    bool fNegative;
    bool fOverflow;
    bnTarget.SetCompact(block.nBits, &fNegative, &fOverflow);
    // A compact target has too few significant bits to be all ones, so the divisor below cannot
    // wrap to zero.
    if (fNegative || fOverflow || bnTarget == 0) return 0;
    // 2^256 / (target + 1) does not fit in 256 bits; it equals
    // ~target / (target + 1) + 1.
    return (~bnTarget / (bnTarget + 1)) + 1;
}

int64_t GetBlockProofEquivalentTime(const CBlockIndex& to, const CBlockIndex& from, const CBlockIndex& tip,
                                    const Consensus::Params& params)
{
    arith_uint256 r;
    int sign = 1;
    // The work values are unsigned, so the smaller is subtracted from the larger and the sign kept
    // apart.
    if (to.nChainWork > from.nChainWork) {
        r = to.nChainWork - from.nChainWork;
    } else {
        r = from.nChainWork - to.nChainWork;
        sign = -1;
    }
    // Multiplying first keeps the fraction: a difference of 150 at spacing 600 and proof 100 gives
    // 900 seconds. The tip's proof is the divisor and must not be zero.
    r = r * arith_uint256(uint64_t(params.nPowTargetSpacing)) / GetBlockProof(tip);
    if (r.bits() > 63) return sign * std::numeric_limits<int64_t>::max();
    return sign * int64_t(r.GetLow64());
}

void CChain::SetTip(CBlockIndex* pindex)
{
    if (pindex == nullptr) {
        vChain.clear();
        return;
    }
    vChain.resize(pindex->nHeight + 1);
    // Slots added by the resize are null and so get filled. The first match ends the loop, because
    // equal entries share all their ancestors.
    while (pindex && vChain[pindex->nHeight] != pindex) {
        vChain[pindex->nHeight] = pindex;
        pindex = pindex->pprev;
    }
}

CBlockLocator CChain::GetLocator(const CBlockIndex* pindex) const
{
    int nStep = 1;
    std::vector<uint256> vHave;
    vHave.reserve(32);

    if (!pindex) pindex = Tip();
    while (pindex) {
        vHave.push_back(pindex->GetBlockHash());
        // Without this exit the clamp to 0 below would add genesis forever.
        if (pindex->nHeight == 0) break;
        const int nHeight = std::max(pindex->nHeight - nStep, 0);
        if (Contains(pindex)) {
            // On this chain the vector gives the entry directly.
            pindex = (*this)[nHeight];
        } else {
            pindex = pindex->GetAncestor(nHeight);
        }
        // From height 100 the locator holds 100 down to 89, then 87, 83, 75, 59, 27 and 0.
        if (vHave.size() > 10) nStep *= 2;
    }
    return CBlockLocator(vHave);
}

const CBlockIndex* CChain::FindFork(const CBlockIndex* pindex) const
{
    if (pindex == nullptr) return nullptr;
    // An empty chain has height -1, for which GetAncestor returns null, and so does this method.
    if (pindex->nHeight > Height()) pindex = pindex->GetAncestor(Height());
    while (pindex && !Contains(pindex))
        pindex = pindex->pprev;
    return pindex;
}

// Block times may fall from one block to the next, so running maxima are searched: times 10, 30,
// 20, 40 have maxima 10, 30, 30, 40, and nTime 35 finds height 3.
CBlockIndex* CChain::FindEarliestAtLeast(int64_t nTime) const
{
    // nChainTimeMax never decreases along a chain, so a binary search holds.
    std::vector<CBlockIndex*>::const_iterator lower =
        std::lower_bound(vChain.begin(), vChain.end(), nTime,
                         [](const CBlockIndex* pBlock, const int64_t& time) { return pBlock->GetBlockTimeMax() < time; });
    return (lower == vChain.end() ? nullptr : *lower);
}
