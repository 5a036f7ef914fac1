// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_BLOCKENCODINGS_H
#define VESTRALON_BLOCKENCODINGS_H

// Compact blocks: a block sent as its header plus a 48-bit short id per
// transaction, rebuilt by the receiver from its memory pool and the ring of
// recently seen extra transactions, with only the missing transactions
// requested ("getblocktxn") and supplied ("blocktxn").
//
// The records are plain values. Transactions are shared, immutable
// (SharedTransaction), so one can sit in the pool, a compact block and a
// rebuilt block at once. Malformed payloads throw stream_failure while being
// read; every vector read from the wire grows in steps of at most 1000
// entries, so a large count without data cannot force a large allocation.
//
// Not thread-safe: each object is used by one thread. InitData needs
// cs_main held by the caller (it guards the extra-transaction ring) and
// takes the pool's lock for the pool scan.

#include <primitives/block.h>
#include <primitives/transaction.h>
#include <util/serialize.h>
#include <util/streamfailure.h>
#include <util/uint256.h>

#include <cstdint>
#include <utility>
#include <vector>

class CTxMemPool;

// Entries added to a vector read from the wire before the data for them
// has been read.
static const size_t COMPACT_READ_STEP = 1000;
// Most transactions a compact block may describe.
static const size_t MAX_COMPACT_BLOCK_TXN = 100000;
// A short-id bucket holding more entries than this aborts reconstruction.
static const size_t MAX_SHORTID_BUCKET = 12;

// "getblocktxn": the block and the positions wanted (absolute in memory,
// differential on the wire; strictly increasing).
class BlockTransactionsRequest
{
public:
    uint256 blockHash;
    std::vector<uint16_t> indexes;

    template <typename Stream>
    void Serialize(Stream& s) const
    {
        s << blockHash;
        WriteCompactSize(s, indexes.size());
        for (size_t i = 0; i < indexes.size(); i++) {
            uint64_t v = i == 0 ? indexes[0] : uint64_t(indexes[i]) - indexes[i - 1] - 1;
            WriteCompactSize(s, v);
        }
    }

    template <typename Stream>
    void Unserialize(Stream& s)
    {
        s >> blockHash;
        uint64_t n = ReadCompactSize(s);
        indexes.clear();
        while (indexes.size() < n) {
            size_t step = std::min<uint64_t>(n - indexes.size(), COMPACT_READ_STEP);
            for (size_t k = 0; k < step; k++) {
                uint64_t v = ReadCompactSize(s);
                if (v > 0xffff) throw stream_failure("index overflowed 16 bits");
                indexes.push_back(uint16_t(v));
            }
        }
        uint64_t offset = 0;
        for (size_t i = 0; i < indexes.size(); i++) {
            uint64_t pos = uint64_t(indexes[i]) + offset;
            if (pos > 0xffff) throw stream_failure("indexes overflowed 16 bits");
            indexes[i] = uint16_t(pos);
            offset = pos + 1;
        }
    }
};

// "blocktxn": the block and the transactions asked for, in request order.
class BlockTransactions
{
public:
    uint256 blockHash;
    std::vector<SharedTransaction> txs;

    BlockTransactions() {}
    explicit BlockTransactions(const BlockTransactionsRequest& req) : blockHash(req.blockHash), txs(req.indexes.size()) {}

    template <typename Stream>
    void Serialize(Stream& s) const
    {
        s << blockHash;
        WriteCompactSize(s, txs.size());
        for (const SharedTransaction& tx : txs) s << tx;
    }

    template <typename Stream>
    void Unserialize(Stream& s)
    {
        s >> blockHash;
        uint64_t n = ReadCompactSize(s);
        txs.clear();
        while (txs.size() < n) {
            size_t step = std::min<uint64_t>(n - txs.size(), COMPACT_READ_STEP);
            for (size_t k = 0; k < step; k++) {
                SharedTransaction tx;
                s >> tx;
                txs.push_back(std::move(tx));
            }
        }
    }
};

// A transaction sent in full inside a compact block. `index` is
// differential: the first entry's block position, then each position minus
// the previous one minus 1.
struct PrefilledTransaction {
    uint16_t index;
    SharedTransaction tx;

    template <typename Stream>
    void Serialize(Stream& s) const
    {
        WriteCompactSize(s, index);
        s << tx;
    }

    template <typename Stream>
    void Unserialize(Stream& s)
    {
        uint64_t v = ReadCompactSize(s);
        if (v > 0xffff) throw stream_failure("index overflowed 16-bits");
        index = uint16_t(v);
        s >> tx;
    }
};

enum ReadStatus {
    READ_OK = 0,
    READ_INVALID = 1,      // malformed compact block or transactions: the sender is at fault
    READ_COLLISION = 2,    // short ids do not identify the transactions: fetch the full block
    READ_CHECK_FAILED = 3, // the rebuilt block fails a context-free check other than corruption
};

// "cmpctblock": header, nonce, short ids and prefilled transactions.
class CBlockHeaderAndShortTxIDs
{
    // Cache of the SipHash keys, derived from header and nonce.
    mutable uint64_t shortIdKey0, shortIdKey1;

protected:
    uint64_t nonce;
    std::vector<uint64_t> shortIds;
    std::vector<PrefilledTransaction> prefilled;

public:
    CBlockHeader header;

    // Only for reading from a stream.
    CBlockHeaderAndShortTxIDs() : shortIdKey0(0), shortIdKey1(0), nonce(0) {}
    // The compact form of `block` (which holds at least its coinbase): a
    // random nonce, the coinbase prefilled at position 0 and the short id
    // of every other transaction's witness id (fUseWTXID) or id.
    CBlockHeaderAndShortTxIDs(const CBlock& block, bool fUseWTXID);

    // Derives the keys: the first 16 bytes of SHA-256(header || nonce),
    // as two little-endian 64-bit numbers.
    void FillShortTxIDSelector() const;
    // SipHash-2-4 of the id under the keys, low 48 bits.
    uint64_t GetShortID(const uint256& txhash) const;
    size_t BlockTxCount() const { return shortIds.size() + prefilled.size(); }
    size_t TransactionCount() const { return BlockTxCount(); }

    const std::vector<uint64_t>& ShortIDs() const { return shortIds; }
    const std::vector<PrefilledTransaction>& Prefilled() const { return prefilled; }
    uint64_t Nonce() const { return nonce; }
    uint64_t Key0() const { return shortIdKey0; }
    uint64_t Key1() const { return shortIdKey1; }

    template <typename Stream>
    void Serialize(Stream& s) const
    {
        s << header << nonce;
        WriteCompactSize(s, shortIds.size());
        for (uint64_t id : shortIds) {
            uint32_t lsb = uint32_t(id & 0xffffffff);
            uint16_t msb = uint16_t((id >> 32) & 0xffff);
            s << lsb << msb;
        }
        WriteCompactSize(s, prefilled.size());
        for (const PrefilledTransaction& p : prefilled) s << p;
    }

    template <typename Stream>
    void Unserialize(Stream& s)
    {
        s >> header >> nonce;
        uint64_t n = ReadCompactSize(s);
        shortIds.clear();
        while (shortIds.size() < n) {
            size_t step = std::min<uint64_t>(n - shortIds.size(), COMPACT_READ_STEP);
            for (size_t k = 0; k < step; k++) {
                uint32_t lsb;
                uint16_t msb;
                s >> lsb >> msb;
                shortIds.push_back((uint64_t(msb) << 32) | lsb);
            }
        }
        uint64_t np = ReadCompactSize(s);
        prefilled.clear();
        while (prefilled.size() < np) {
            size_t step = std::min<uint64_t>(np - prefilled.size(), COMPACT_READ_STEP);
            for (size_t k = 0; k < step; k++) {
                PrefilledTransaction p;
                s >> p;
                prefilled.push_back(std::move(p));
            }
        }
        FillShortTxIDSelector();
    }

    friend class PartiallyDownloadedBlock;
};

// A block under reconstruction: filled once by InitData, queried with
// IsTxAvailable, consumed once by FillBlock. After a READ_INVALID from
// FillBlock, or any FillBlock at all, the object is spent.
class PartiallyDownloadedBlock
{
protected:
    std::vector<SharedTransaction> txn_available;
    size_t count_prefilled = 0, count_from_pool = 0, count_from_extra = 0;
    CTxMemPool* pool;

public:
    CBlockHeader header;
    explicit PartiallyDownloadedBlock(CTxMemPool* poolIn) : pool(poolIn) {}

    // Caller holds cs_main (guarding extra_txn); takes the pool's lock.
    ReadStatus InitData(const CBlockHeaderAndShortTxIDs& cmpctblock,
                        const std::vector<std::pair<uint256, SharedTransaction>>& extra_txn);
    bool IsTxAvailable(size_t index) const;
    // Fills `block` from the slots and `vtx_missing` (block order) and
    // checks it (proof of work and merkle root).
    ReadStatus FillBlock(CBlock& block, const std::vector<SharedTransaction>& vtx_missing);

    size_t CountPrefilled() const { return count_prefilled; }
    size_t CountFromPool() const { return count_from_pool; }
    size_t CountFromExtra() const { return count_from_extra; }
};

#endif // VESTRALON_BLOCKENCODINGS_H
