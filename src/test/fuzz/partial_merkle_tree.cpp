// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Partial merkle trees and merkle blocks from untrusted bytes ("merkleblock",
// verifytxoutproof): extraction never crashes or throws, a tree it accepts
// lists strictly increasing positions inside the block and writes back to
// the bytes it came from. The first byte also chooses a tree to build from
// the rest, which must extract to its merkle root with exactly its matches.

#include <common/merkleblock.h>
#include <consensus/merkle.h>
#include <util/streams.h>
#include <util/version.h>

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const bool asBlock = data[0] & 1;
    CDataStream ss(data + 1, data + size, SERTYPE_NETWORK, PROTOCOL_VERSION);
    try {
        CMerkleBlock mb;
        if (asBlock) {
            ss >> mb;
        } else {
            ss >> mb.txn;
        }
        const size_t consumed = size - 1 - ss.size();
        std::vector<uint256> matched;
        std::vector<unsigned int> positions;
        const uint256 root = mb.txn.ExtractMatches(matched, positions);
        if (!root.IsNull()) {
            assert(matched.size() == positions.size());
            for (size_t i = 0; i < positions.size(); i++) {
                assert(positions[i] < mb.txn.GetNumTransactions());
                assert(i == 0 || positions[i] > positions[i - 1]);
            }
            CDataStream out(SERTYPE_NETWORK, PROTOCOL_VERSION);
            if (asBlock) {
                out << mb;
            } else {
                out << mb.txn;
            }
            assert(out.size() == consumed && std::memcmp(out.data(), data + 1, consumed) == 0);
        }
    } catch (const std::ios_base::failure&) {
    }

    // Build: leaf count and match flags from the input, ids from its bytes.
    const size_t n = 1 + data[0] % 80;
    std::vector<uint256> ids(n);
    std::vector<bool> match(n);
    for (size_t i = 0; i < n; i++) {
        for (int b = 0; b < 32; b++) ids[i].begin()[b] = data[(i * 31 + b) % size] ^ uint8_t(i);
        match[i] = (data[(i * 7) % size] >> (i % 8)) & 1;
    }
    bool mutated = false;
    const uint256 expected = ComputeMerkleRoot(ids, &mutated);
    CPartialMerkleTree tree(ids, match);
    std::vector<uint256> matched;
    std::vector<unsigned int> positions;
    const uint256 root = tree.ExtractMatches(matched, positions);
    if (!root.IsNull()) {
        assert(root == expected);
        size_t k = 0;
        for (size_t i = 0; i < n; i++) {
            if (!match[i]) continue;
            assert(k < positions.size() && positions[k] == i && matched[k] == ids[i]);
            k++;
        }
        assert(k == positions.size());
    } else {
        // Refused only where equal neighbours make the list ambiguous (or
        // the root happens to be the zero hash that stands for failure).
        assert(mutated || expected.IsNull());
    }
    return 0;
}
