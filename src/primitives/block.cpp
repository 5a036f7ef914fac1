// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <primitives/block.h>

#include <crypto/common.h>
#include <crypto/scrypt.h>
#include <util/hash.h>
#include <util/strformat.h>
#include <util/version.h>

#include <cstring>

// Hashes a block header in two ways, prints a block and weighs it. The id covers the header alone
// even when called on a CBlock, since GetHash belongs to the header class. The proof-of-work hash
// runs over bytes laid out by hand, and neither hash is cached.
uint256 CBlockHeader::GetHash() const
{
    return SerializeHash(*this, SERTYPE_HASH, PROTOCOL_VERSION);
}

uint256 CBlockHeader::GetPoWHash() const
{
    // The 80 header bytes, laid out as the header serializes.
    unsigned char header[80];
    // Offsets add up the field sizes: 4, 4 + 32 = 36, 36 + 32 = 68. WriteLE32 gives the same bytes
    // on big-endian hosts.
    WriteLE32(header, static_cast<uint32_t>(nVersion));
    std::memcpy(header + 4, hashPrevBlock.begin(), 32);
    std::memcpy(header + 36, hashMerkleRoot.begin(), 32);
    WriteLE32(header + 68, nTime);
    WriteLE32(header + 72, nBits);
    WriteLE32(header + 76, nNonce);
    uint256 thash;
    scrypt_1024_1_1_256(reinterpret_cast<const char*>(header), reinterpret_cast<char*>(thash.begin()));
    return thash;
}

std::string CBlock::ToString() const
{
    std::string s = strprintf("CBlock(hash=%s, ver=0x%08x, hashPrevBlock=%s, hashMerkleRoot=%s, nTime=%u, nBits=%08x, nNonce=%u, vtx=%u)\n",
                              GetHash().ToString(), nVersion, hashPrevBlock.ToString(), hashMerkleRoot.ToString(),
                              nTime, nBits, nNonce, vtx.size());
    for (const auto& tx : vtx) {
        s += "  " + tx->ToString() + "\n";
    }
    return s;
}

int64_t GetBlockWeight(const CBlock& block)
{
    const int64_t stripped = GetSerializeSize(block, SERTYPE_NETWORK, PROTOCOL_VERSION | SERFLAG_NO_WITNESS);
    const int64_t total = GetSerializeSize(block, SERTYPE_NETWORK, PROTOCOL_VERSION);
    // With 200 bytes outside the witness and 50 inside: 200 * 3 + 250 = 850, which equals 4 * 200
    // + 50.
    return stripped * (WITNESS_SCALE_FACTOR - 1) + total;
}
