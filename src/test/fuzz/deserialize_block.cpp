// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Block headers, blocks and locators from untrusted bytes, in the wire form
// with and without witness data. What reads must write back to the bytes it
// consumed for headers; blocks are measured, hashed and printed.

#include <consensus/merkle.h>
#include <primitives/block.h>
#include <util/streams.h>
#include <util/version.h>

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (int version : {PROTOCOL_VERSION, PROTOCOL_VERSION | SERFLAG_NO_WITNESS}) {
        CDataStream ss(data, data + size, SERTYPE_NETWORK, version);
        try {
            CBlockHeader header;
            CDataStream hs(data, data + size, SERTYPE_NETWORK, version);
            hs >> header;
            CDataStream out(SERTYPE_NETWORK, version);
            out << header;
            assert(out.size() == 80 && std::memcmp(out.data(), data, 80) == 0);
            (void)header.GetHash();
        } catch (const std::ios_base::failure&) {
        }
        try {
            CBlock block;
            ss >> block;
            // A transaction list may not write back byte for byte (a
            // witness flag with empty stacks reads but is not written), so
            // only the measures are exercised here.
            (void)GetSerializeSize(block, SERTYPE_NETWORK, version);
            (void)GetBlockWeight(block);
            bool mutated = false;
            (void)BlockMerkleRoot(block, &mutated);
            if (!block.vtx.empty()) (void)BlockWitnessMerkleRoot(block, &mutated);
            (void)block.ToString();
        } catch (const std::ios_base::failure&) {
        }
        try {
            CBlockLocator locator;
            CDataStream ls(data, data + size, SERTYPE_NETWORK, version);
            ls >> locator;
        } catch (const std::ios_base::failure&) {
        }
    }
    return 0;
}
