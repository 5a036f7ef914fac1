// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Compact blocks and block transactions from a peer. The first byte picks
// the payload: a "cmpctblock" (then rebuilt from an extra-transaction ring
// and completed with a "blocktxn" read from the rest of the input), a
// "getblocktxn" or a "blocktxn". Reading either succeeds or throws a stream
// failure; what was read writes again and reads back to the same bytes;
// reconstruction keeps its counts within the block and never fills a slot
// twice.

#include <common/chainparams.h>
#include <consensus/consensus.h>
#include <net/blockencodings.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <util/logging.h>
#include <util/streams.h>
#include <util/sync.h>
#include <util/version.h>

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <ios>
#include <string>
#include <utility>
#include <vector>

// A transaction without inputs is written in the plain form, whose empty
// input count a reader takes for the witness marker: such a payload cannot
// read back, and none is checked.
static bool AnyWithoutInputs(const std::vector<SharedTransaction>& txs)
{
    for (const SharedTransaction& tx : txs)
        if (tx->vin.empty()) return true;
    return false;
}
static bool AnyWithoutInputs(const CBlockHeaderAndShortTxIDs& cmpct)
{
    for (const PrefilledTransaction& p : cmpct.Prefilled())
        if (p.tx->vin.empty()) return true;
    return false;
}

template <typename T>
static void RoundTrip(const T& value)
{
    CDataStream first(SERTYPE_NETWORK, PROTOCOL_VERSION);
    first << value;
    T again;
    CDataStream copy(first.begin(), first.end(), SERTYPE_NETWORK, PROTOCOL_VERSION);
    copy >> again;
    assert(copy.empty());
    CDataStream second(SERTYPE_NETWORK, PROTOCOL_VERSION);
    second << again;
    assert(first.str() == second.str());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool init = (SelectParams("regtest"), fPrintToDebugLog = false, true);
    (void)init;
    static CTxMemPool pool(CFeeRate(0));
    if (size == 0) return 0;
    const uint8_t kind = data[0];
    CDataStream ss(data + 1, data + size, SERTYPE_NETWORK, PROTOCOL_VERSION);
    try {
        switch (kind % 3) {
        case 0: {
            CBlockHeaderAndShortTxIDs cmpct;
            ss >> cmpct;
            assert(cmpct.BlockTxCount() == cmpct.ShortIDs().size() + cmpct.Prefilled().size());
            // Transactions the node saw before, then the peer's answer.
            std::vector<std::pair<uint256, SharedTransaction>> extra;
            const uint64_t nExtra = ReadCompactSize(ss) % 8;
            for (uint64_t i = 0; i < nExtra; i++) {
                SharedTransaction tx;
                ss >> tx;
                extra.emplace_back(tx->GetWitnessHash(), tx);
            }
            if (!AnyWithoutInputs(cmpct)) RoundTrip(cmpct);
            PartiallyDownloadedBlock partial(&pool);
            ReadStatus status;
            {
                LOCK(cs_main);
                status = partial.InitData(cmpct, extra);
            }
            if (status != READ_OK) return 0;
            assert(partial.CountFromExtra() <= extra.size());
            assert(partial.CountPrefilled() + partial.CountFromPool() <= cmpct.BlockTxCount());
            size_t missing = 0;
            for (size_t i = 0; i < cmpct.BlockTxCount(); i++) missing += !partial.IsTxAvailable(i);
            assert(missing == cmpct.BlockTxCount() - partial.CountPrefilled() - partial.CountFromPool());
            BlockTransactions answer;
            ss >> answer;
            CBlock block;
            const ReadStatus filled = partial.FillBlock(block, answer.txs);
            if (filled == READ_OK) {
                assert(block.vtx.size() == cmpct.BlockTxCount());
                assert(block.GetHash() == cmpct.header.GetHash());
                assert(answer.txs.size() == missing);
            }
            break;
        }
        case 1: {
            BlockTransactionsRequest req;
            ss >> req;
            for (size_t i = 1; i < req.indexes.size(); i++) assert(req.indexes[i] > req.indexes[i - 1]);
            RoundTrip(req);
            break;
        }
        case 2: {
            BlockTransactions txn;
            ss >> txn;
            if (!AnyWithoutInputs(txn.txs)) RoundTrip(txn);
            break;
        }
        }
    } catch (const std::ios_base::failure&) {
    }
    return 0;
}
