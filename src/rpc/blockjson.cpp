// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <rpc/blockjson.h>

#include <common/core_io.h>
#include <node/chain.h>
#include <node/validation.h>
#include <primitives/block.h>
#include <primitives/transaction.h>
#include <rpc/parameters.h>
#include <util/serialize.h>
#include <util/strencodings.h>
#include <util/strformat.h>
#include <util/version.h>

#include <algorithm>
#include <vector>

// Turns block-index entries, blocks and transactions into ordered JSON objects. What depends on
// the active chain is gathered first by GetBlockChainFacts; the overloads without facts call it
// and pass the result to the overloads that do the writing. Header and block objects push their
// own leading keys and then share PushHeaderTail, so their closing keys stay identical. A detailed
// block listing runs each transaction through TxToJSON, which looks at mapBlockIndex and
// chainActive only when it is given a block hash.
double GetDifficultyFromBits(unsigned int nBits)
{
    int nShift = (nBits >> 24) & 0xff;
    double dDiff = double(0x0000ffff) / double(nBits & 0x00ffffff);
    // At most one of the two loops runs. For 0x1b0404cb the exponent is 27 and the mantissa
    // 263371, so about 0.24883 is multiplied by 256 twice, giving about 16307.42; 0x1e00ffff is
    // divided once, giving 1/256.
    while (nShift < 29) {
        dDiff *= 256.0;
        nShift++;
    }
    while (nShift > 29) {
        dDiff /= 256.0;
        nShift--;
    }
    return dDiff;
}

double GetDifficulty(const CBlockIndex* blockindex)
{
    if (blockindex == nullptr) blockindex = chainActive.Tip();
    if (blockindex == nullptr) return 1.0;
    return GetDifficultyFromBits(blockindex->nBits);
}

int ComputeConfirmations(const CBlockIndex* blockindex)
{
    // Tested before the subtraction because a block on a side branch also has a height and would
    // otherwise get a plausible count. With the tip at 100, an active block at 98 gives 3 and the
    // tip itself 1.
    if (!chainActive.Contains(blockindex)) return -1;
    return chainActive.Height() - blockindex->nHeight + 1;
}

int64_t MedianTimeOf(const CBlockIndex* blockindex)
{
    std::vector<int64_t> times;
    // Near the start of the chain the walk ends early at the entry without a predecessor. The
    // entry must not be null, since the median needs at least one time.
    for (const CBlockIndex* p = blockindex; p != nullptr && times.size() < 11; p = p->pprev) {
        times.push_back(p->GetBlockTime());
    }
    // Header times need not rise with height, so chain order is not time order. Eleven times pick
    // index 5; four pick index 2, the third smallest.
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

BlockChainFacts GetBlockChainFacts(const CBlockIndex* blockindex)
{
    BlockChainFacts facts;
    facts.confirmations = ComputeConfirmations(blockindex);
    const CBlockIndex* pnext = chainActive.Next(blockindex);
    if (pnext) facts.hashNext = pnext->GetBlockHash();
    return facts;
}

// The keys both object forms share after their own leading keys.
static void PushHeaderTail(UniValue& result, const CBlockIndex* blockindex, const BlockChainFacts& facts)
{
    result.pushKV("mediantime", MedianTimeOf(blockindex));
    result.pushKV("nonce", uint64_t(blockindex->nNonce));
    result.pushKV("bits", strprintf("%08x", blockindex->nBits));
    // The entry is non-null here, so GetDifficulty never falls back to the active tip and this
    // needs no cs_main.
    result.pushKV("difficulty", GetDifficulty(blockindex));
    result.pushKV("chainwork", blockindex->nChainWork.GetHex());
    if (blockindex->pprev) result.pushKV("previousblockhash", blockindex->pprev->GetBlockHash().GetHex());
    if (!facts.hashNext.IsNull()) result.pushKV("nextblockhash", facts.hashNext.GetHex());
}

UniValue blockheaderToJSON(const CBlockIndex* blockindex)
{
    // Facts and object are produced in one call, so cs_main stays held while the JSON is built;
    // the other overload lets a caller release it earlier.
    return blockheaderToJSON(blockindex, GetBlockChainFacts(blockindex));
}

UniValue blockheaderToJSON(const CBlockIndex* blockindex, const BlockChainFacts& facts)
{
    UniValue result(UniValue::VOBJ);
    result.pushKV("hash", blockindex->GetBlockHash().GetHex());
    result.pushKV("confirmations", facts.confirmations);
    result.pushKV("height", blockindex->nHeight);
    result.pushKV("version", blockindex->nVersion);
    result.pushKV("versionHex", strprintf("%08x", blockindex->nVersion));
    result.pushKV("merkleroot", blockindex->hashMerkleRoot.GetHex());
    result.pushKV("time", int64_t(blockindex->nTime));
    PushHeaderTail(result, blockindex, facts);
    return result;
}

UniValue blockToJSON(const CBlock& block, const CBlockIndex* blockindex, bool txDetails)
{
    return blockToJSON(block, blockindex, GetBlockChainFacts(blockindex), txDetails);
}

UniValue blockToJSON(const CBlock& block, const CBlockIndex* blockindex, const BlockChainFacts& facts, bool txDetails)
{
    UniValue result(UniValue::VOBJ);
    result.pushKV("hash", blockindex->GetBlockHash().GetHex());
    result.pushKV("confirmations", facts.confirmations);
    // The no-witness flag leaves witness data out of this count; it equals "size" when no
    // transaction carries any.
    result.pushKV("strippedsize",
                  int64_t(::GetSerializeSize(block, SERTYPE_NETWORK, PROTOCOL_VERSION | SERFLAG_NO_WITNESS)));
    result.pushKV("size", int64_t(::GetSerializeSize(block, SERTYPE_NETWORK, PROTOCOL_VERSION)));
    result.pushKV("weight", GetBlockWeight(block));
    result.pushKV("height", blockindex->nHeight);
    result.pushKV("version", block.nVersion);
    result.pushKV("versionHex", strprintf("%08x", block.nVersion));
    result.pushKV("merkleroot", block.hashMerkleRoot.GetHex());
    UniValue txs(UniValue::VARR);
    for (const auto& tx : block.vtx) {
        if (txDetails) {
            UniValue objTx(UniValue::VOBJ);
            // The null hash keeps block keys out of the entry and also keeps TxToJSON away from
            // the chain state, so this loop can run without cs_main.
            TxToJSON(*tx, uint256(), objTx);
            txs.push_back(objTx);
        } else {
            txs.push_back(tx->GetHash().GetHex());
        }
    }
    result.pushKV("tx", txs);
    result.pushKV("time", block.GetBlockTime());
    // The entry's header fields are the block's own: the block was read for
    // it and checked against its hash.
    PushHeaderTail(result, blockindex, facts);
    return result;
}

void TxToJSON(const CTransaction& tx, const uint256 hashBlock, UniValue& entry)
{
    entry.pushKV("txid", tx.GetHash().GetHex());
    entry.pushKV("hash", tx.GetWitnessHash().GetHex());
    entry.pushKV("size", int64_t(::GetSerializeSize(tx, SERTYPE_NETWORK, PROTOCOL_VERSION)));
    // Adding 3 rounds the division up: a weight of 561 gives 141, while 560 gives exactly 140.
    entry.pushKV("vsize", (GetTransactionWeight(tx) + 3) / 4);
    entry.pushKV("version", tx.nVersion);
    entry.pushKV("locktime", int64_t(tx.nLockTime));

    TxInputsOutputsToUniv(tx, TxWitnessKeys::ALL_WHEN_ANY, &ValueFromAmount, entry);

    if (!hashBlock.IsNull()) {
        entry.pushKV("blockhash", hashBlock.GetHex());
        // A lookup with find does not insert an entry for an unknown hash, as operator[] would;
        // such a hash yields "blockhash" alone.
        BlockMap::iterator mi = mapBlockIndex.find(hashBlock);
        if (mi != mapBlockIndex.end() && mi->second) {
            const CBlockIndex* pindex = mi->second;
            if (chainActive.Contains(pindex)) {
                entry.pushKV("confirmations", 1 + chainActive.Height() - pindex->nHeight);
                entry.pushKV("time", pindex->GetBlockTime());
                entry.pushKV("blocktime", pindex->GetBlockTime());
            } else {
                // Unlike ComputeConfirmations, which gives -1 here, a known block off the active
                // chain counts as 0 and gets no time keys.
                entry.pushKV("confirmations", 0);
            }
        }
    }
}

void ScriptPubKeyToJSON(const CScript& scriptPubKey, UniValue& out, bool fIncludeHex)
{
    // The shared writer already has this layout and the second script prefix.
    ScriptPubKeyToUniv(scriptPubKey, out, fIncludeHex);
}
