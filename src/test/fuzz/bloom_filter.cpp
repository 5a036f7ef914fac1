// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Bloom filter messages from untrusted bytes: a "filterload" payload, then
// "filteradd" items and transactions to match, as a peer would send them;
// and a rolling filter fed the same items. Nothing may crash; an inserted
// item is always found afterwards.

#include <common/bloom.h>
#include <primitives/transaction.h>
#include <util/streams.h>
#include <util/version.h>

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CDataStream ss(data, data + size, SERTYPE_NETWORK, PROTOCOL_VERSION);
    CBloomFilter filter;
    CRollingBloomFilter rolling(16, 0.01);
    try {
        ss >> filter;
        if (!filter.IsWithinSizeConstraints()) return 0; // "filterload" refuses it
        filter.UpdateEmptyFull();
        for (int round = 0; round < 32 && !ss.empty(); round++) {
            uint8_t op;
            ss >> op;
            if (op & 1) {
                std::vector<unsigned char> item; // "filteradd"
                ss >> item;
                filter.insert(item);
                assert(filter.contains(item));
                rolling.insert(item);
                assert(rolling.contains(item));
            } else if (op & 2) {
                COutPoint outpoint;
                ss >> outpoint;
                filter.insert(outpoint);
                assert(filter.contains(outpoint));
            } else {
                CMutableTransaction mtx;
                ss >> mtx;
                const CTransaction tx(mtx);
                const bool first = filter.IsRelevantAndUpdate(tx);
                // Matching only ever adds to the filter.
                if (first) assert(filter.IsRelevantAndUpdate(tx));
            }
            if (op == 0xFF) rolling.reset();
        }
    } catch (const std::ios_base::failure&) {
    }
    return 0;
}
