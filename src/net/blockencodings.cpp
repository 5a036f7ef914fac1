// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <net/blockencodings.h>

#include <common/chainparams.h>
#include <consensus/validationstate.h>
#include <crypto/sha256.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <util/hash.h>
#include <util/logging.h>
#include <util/random.h>
#include <util/streams.h>
#include <util/version.h>

#include <unordered_map>

// Builds the compact form of a block and turns a received one back into a full block. The
// constructor derives hash keys from header and nonce, then reduces each non-coinbase transaction
// to a short id. On the receiving side InitData lays out one slot per transaction, places the
// prefilled ones and matches pool and extra transactions through the same keyed hash.
// IsTxAvailable tells which slots stayed empty, and FillBlock plugs those with the requested
// transactions and checks the result. A fresh object needs the calls in that order.
CBlockHeaderAndShortTxIDs::CBlockHeaderAndShortTxIDs(const CBlock& block, bool fUseWTXID)
    : nonce(GetRand(std::numeric_limits<uint64_t>::max())), shortIds(block.vtx.size() - 1),
      prefilled(1), header(block.GetBlockHeader())
{
    // The keys must exist before the first GetShortID call below; nonce and header, which they
    // derive from, are already set by the initializer list.
    FillShortTxIDSelector();
    prefilled[0] = {0, block.vtx[0]};
    for (size_t i = 1; i < block.vtx.size(); i++) {
        const CTransaction& tx = *block.vtx[i];
        shortIds[i - 1] = GetShortID(fUseWTXID ? tx.GetWitnessHash() : tx.GetHash());
    }
}

void CBlockHeaderAndShortTxIDs::FillShortTxIDSelector() const
{
    // Both ends hash the same serialized bytes, so the receiver arrives at the sender's keys
    // without their being sent.
    CDataStream stream(SERTYPE_NETWORK, PROTOCOL_VERSION);
    stream << header << nonce;
    unsigned char digest[CSHA256::OUTPUT_SIZE];
    CSHA256().Write((const unsigned char*)stream.data(), stream.size()).Finalize(digest);
    shortIdKey0 = ReadLE64(digest);
    shortIdKey1 = ReadLE64(digest + 8);
}

uint64_t CBlockHeaderAndShortTxIDs::GetShortID(const uint256& txhash) const
{
    // Twelve hex digits keep 48 bits, matching the 4 + 2 bytes Serialize writes per id; with
    // higher bits left in, a local id could differ from the one read off the wire.
    return SipHashUint256(shortIdKey0, shortIdKey1, txhash) & 0xffffffffffffULL;
}

namespace {
// The short id is already a uniformly spread hash.
struct ShortIdHasher {
    size_t operator()(uint64_t id) const { return size_t(id); }
};
} // namespace

ReadStatus PartiallyDownloadedBlock::InitData(const CBlockHeaderAndShortTxIDs& cmpctblock,
                                              const std::vector<std::pair<uint256, SharedTransaction>>& extra_txn)
{
    if (cmpctblock.header.IsNull() || (cmpctblock.shortIds.empty() && cmpctblock.prefilled.empty()))
        return READ_INVALID;
    // Checked before the slots are allocated, which bounds the resize below.
    if (cmpctblock.shortIds.size() + cmpctblock.prefilled.size() > MAX_COMPACT_BLOCK_TXN) return READ_INVALID;

    // Once header is set, even a failed InitData leaves the object unfit for a second try: this
    // assert would abort.
    assert(header.IsNull() && txn_available.empty());
    header = cmpctblock.header;
    txn_available.resize(cmpctblock.BlockTxCount());

    // Starting at -1 makes the first index absolute. Differential indexes 0 and 1 give positions
    // -1 + 0 + 1 = 0 and 0 + 1 + 1 = 2. Positions strictly increase, so no slot is prefilled
    // twice.
    int32_t lastprefilledindex = -1;
    for (size_t i = 0; i < cmpctblock.prefilled.size(); i++) {
        const PrefilledTransaction& p = cmpctblock.prefilled[i];
        if (p.tx->vin.empty() && p.tx->vout.empty()) return READ_INVALID;
        lastprefilledindex += p.index + 1;
        if (lastprefilledindex > 0xffff) return READ_INVALID;
        // At most all short ids and the i earlier prefilled entries can precede this one: with 2
        // short ids, the second entry (i = 1) may sit no further than position 3. This keeps the
        // write in range and leaves one free slot per short id for the mapping loop.
        if (uint32_t(lastprefilledindex) > cmpctblock.shortIds.size() + i) return READ_INVALID;
        txn_available[lastprefilledindex] = p.tx;
    }
    count_prefilled = cmpctblock.prefilled.size();

    // Map short ids to slots, skipping the prefilled ones. The table is
    // sized up front and a crowded bucket aborts, so crafted ids cannot
    // make the lookups slow. Slots are 32-bit: a compact block may hold more
    // than 65,536 transactions.
    std::unordered_map<uint64_t, uint32_t, ShortIdHasher> shorttxids(cmpctblock.shortIds.size());
    size_t index_offset = 0;
    for (size_t i = 0; i < cmpctblock.shortIds.size(); i++) {
        while (txn_available[i + index_offset]) index_offset++;
        // With slots 0 and 2 prefilled, the first two ids land in slots 1 and 3, as the offset
        // grows to 1 and then 2.
        shorttxids[cmpctblock.shortIds[i]] = uint32_t(i + index_offset);
        if (shorttxids.bucket_size(shorttxids.bucket(cmpctblock.shortIds[i])) > MAX_SHORTID_BUCKET)
            return READ_COLLISION;
    }
    // A repeated id overwrites its earlier entry, leaving the table smaller than the list.
    if (shorttxids.size() != cmpctblock.shortIds.size()) return READ_COLLISION;

    // A flag stays set after its slot is cleared for a collision, so a third match cannot refill
    // the slot with a guess.
    std::vector<bool> have_txn(txn_available.size());
    if (pool) {
        LOCK(pool->cs);
        for (const CTxMemPoolEntry& entry : pool->mapTx) {
            if (count_from_pool == shorttxids.size()) break;
            auto it = shorttxids.find(cmpctblock.GetShortID(entry.GetTx().GetWitnessHash()));
            if (it == shorttxids.end()) continue;
            if (!have_txn[it->second]) {
                txn_available[it->second] = entry.GetTxRef();
                have_txn[it->second] = true;
                count_from_pool++;
            } else if (txn_available[it->second]) {
                // Two pool transactions share the short id: ask for it.
                txn_available[it->second].reset();
                count_from_pool--;
            }
        }
    }
    // count_from_pool includes the matches made here, so it is the total to hold against the
    // number of ids.
    for (size_t i = 0; i < extra_txn.size() && count_from_pool < shorttxids.size(); i++) {
        if (!extra_txn[i].second) continue;
        auto it = shorttxids.find(cmpctblock.GetShortID(extra_txn[i].first));
        if (it == shorttxids.end()) continue;
        // Unlike in the pool scan, a second match may be the same transaction again, so the slot
        // is cleared only when the witness hashes differ.
        if (!have_txn[it->second]) {
            txn_available[it->second] = extra_txn[i].second;
            have_txn[it->second] = true;
            count_from_pool++;
            count_from_extra++;
        } else if (txn_available[it->second] &&
                   txn_available[it->second]->GetWitnessHash() != extra_txn[i].second->GetWitnessHash()) {
            txn_available[it->second].reset();
            count_from_pool--;
            count_from_extra--;
        }
    }

    LogPrint("cmpctblock", "Initialized PartiallyDownloadedBlock for block %s using a cmpctblock of size %lu\n",
             cmpctblock.header.GetHash().ToString(),
             (unsigned long)GetSerializeSize(cmpctblock, SERTYPE_NETWORK, PROTOCOL_VERSION));
    return READ_OK;
}

bool PartiallyDownloadedBlock::IsTxAvailable(size_t index) const
{
    assert(!header.IsNull());
    assert(index < txn_available.size());
    return bool(txn_available[index]);
}

ReadStatus PartiallyDownloadedBlock::FillBlock(CBlock& block, const std::vector<SharedTransaction>& vtx_missing)
{
    assert(!header.IsNull());
    uint256 hash = header.GetHash();
    block = CBlock(header);
    block.vtx.resize(txn_available.size());

    size_t tx_missing_offset = 0;
    for (size_t i = 0; i < txn_available.size(); i++) {
        // Empty slots consume vtx_missing in block order, the order in which the positions were
        // requested; running out means too few were supplied.
        if (!txn_available[i]) {
            if (vtx_missing.size() <= tx_missing_offset) return READ_INVALID;
            block.vtx[i] = vtx_missing[tx_missing_offset++];
        } else {
            block.vtx[i] = std::move(txn_available[i]);
        }
    }

    // The object is spent whatever follows.
    header.SetNull();
    txn_available.clear();

    // Leftover transactions were not asked for, so the reply does not fit the request.
    if (vtx_missing.size() != tx_missing_offset) return READ_INVALID;

    CValidationState state;
    if (!CheckBlock(block, state, Params().GetConsensus())) {
        // A mismatched transaction can explain a corruption failure (such
        // as a wrong merkle root): fetch the full block instead.
        return state.CorruptionPossible() ? READ_COLLISION : READ_CHECK_FAILED;
    }

    LogPrint("cmpctblock",
             "Successfully reconstructed block %s with %lu txn prefilled, %lu txn from mempool (incl at least %lu "
             "from extra pool) and %lu txn requested\n",
             hash.ToString(), (unsigned long)count_prefilled, (unsigned long)count_from_pool,
             (unsigned long)count_from_extra, (unsigned long)vtx_missing.size());
    if (vtx_missing.size() < 5) {
        for (const SharedTransaction& tx : vtx_missing)
            LogPrint("cmpctblock", "Reconstructed block %s required tx %s\n", hash.ToString(), tx->GetHash().ToString());
    }
    return READ_OK;
}
