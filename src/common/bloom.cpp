// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <common/bloom.h>

#include <crypto/common.h>
#include <primitives/transaction.h>
#include <script/script.h>
#include <script/standard.h>
#include <util/hash.h>
#include <util/random.h>
#include <util/uint256.h>

#include <algorithm>
#include <cassert>
#include <cmath>

namespace {

// Hash function nHashNum of a key, shared by both filter kinds: the seed
// spaces the functions far apart and mixes in the filter's tweak.
inline uint32_t BloomHash(unsigned int nHashNum, uint32_t nTweak, const std::vector<unsigned char>& vKey)
{
    return MurmurHash3(nHashNum * 0xFBA4C795 + nTweak, vKey);
}

// The network form of an outpoint: the transaction hash, then the index as
// 32-bit little-endian.
std::vector<unsigned char> OutPointKey(const COutPoint& outpoint)
{
    std::vector<unsigned char> key(36);
    std::copy(outpoint.hash.begin(), outpoint.hash.end(), key.begin());
    WriteLE32(key.data() + 32, outpoint.n);
    return key;
}

} // namespace

CBloomFilter::CBloomFilter() : isFull(true), isEmpty(false), nHashFuncs(0), nTweak(0), nFlags(0) {}

unsigned int CBloomFilter::Hash(unsigned int nHashNum, const std::vector<unsigned char>& vDataToHash) const
{
    return BloomHash(nHashNum, nTweak, vDataToHash) % (vData.size() * 8);
}

void CBloomFilter::insert(const std::vector<unsigned char>& vKey)
{
    // A full filter has nothing to set; this also covers a filter without
    // data, whose bit count would be 0.
    if (isFull || vData.empty()) return;
    for (unsigned int i = 0; i < nHashFuncs; i++) {
        const unsigned int nIndex = Hash(i, vKey);
        vData[nIndex >> 3] |= (1 << (7 & nIndex));
    }
    isEmpty = false;
}

void CBloomFilter::insert(const COutPoint& outpoint) { insert(OutPointKey(outpoint)); }

void CBloomFilter::insert(const uint256& hash) { insert(std::vector<unsigned char>(hash.begin(), hash.end())); }

bool CBloomFilter::contains(const std::vector<unsigned char>& vKey) const
{
    if (isFull) return true;
    if (isEmpty || vData.empty()) return false;
    for (unsigned int i = 0; i < nHashFuncs; i++) {
        const unsigned int nIndex = Hash(i, vKey);
        if (!(vData[nIndex >> 3] & (1 << (7 & nIndex)))) return false;
    }
    return true;
}

bool CBloomFilter::contains(const COutPoint& outpoint) const { return contains(OutPointKey(outpoint)); }

bool CBloomFilter::contains(const uint256& hash) const
{
    return contains(std::vector<unsigned char>(hash.begin(), hash.end()));
}

bool CBloomFilter::IsWithinSizeConstraints() const
{
    return vData.size() <= MAX_BLOOM_FILTER_SIZE && nHashFuncs <= MAX_HASH_FUNCS;
}

bool CBloomFilter::IsRelevantAndUpdate(const CTransaction& tx)
{
    if (isFull) return true;
    if (isEmpty) return false;

    const uint256& hash = tx.GetHash();
    bool fFound = contains(hash);

    // Any non-empty data push of an output script that the filter holds
    // (a key, a key hash, a script hash, data) matches the transaction.
    // Outputs matched so are added as outpoints, so a later transaction that
    // spends one matches as well, even in the same block.
    for (unsigned int i = 0; i < tx.vout.size(); i++) {
        const CScript& scriptPubKey = tx.vout[i].scriptPubKey;
        CScript::const_iterator pc = scriptPubKey.begin();
        std::vector<unsigned char> data;
        while (pc < scriptPubKey.end()) {
            opcodetype opcode;
            if (!scriptPubKey.GetOp(pc, opcode, data)) break;
            if (data.empty() || !contains(data)) continue;
            fFound = true;
            const unsigned char update = nFlags & BLOOM_UPDATE_MASK;
            if (update == BLOOM_UPDATE_ALL) {
                insert(COutPoint(hash, i));
            } else if (update == BLOOM_UPDATE_P2PUBKEY_ONLY) {
                txnouttype type;
                std::vector<std::vector<unsigned char>> vSolutions;
                if (Solver(scriptPubKey, type, vSolutions) && (type == TX_PUBKEY || type == TX_MULTISIG)) {
                    insert(COutPoint(hash, i));
                }
            }
            break;
        }
    }
    if (fFound) return true;

    for (const CTxIn& txin : tx.vin) {
        if (contains(txin.prevout)) return true;
        // A non-empty push of the input script: a signature or a key.
        CScript::const_iterator pc = txin.scriptSig.begin();
        std::vector<unsigned char> data;
        while (pc < txin.scriptSig.end()) {
            opcodetype opcode;
            if (!txin.scriptSig.GetOp(pc, opcode, data)) break;
            if (!data.empty() && contains(data)) return true;
        }
    }
    return false;
}

void CBloomFilter::UpdateEmptyFull()
{
    bool full = true;
    bool empty = true;
    for (unsigned char b : vData) {
        full &= b == 0xff;
        empty &= b == 0;
    }
    isFull = full;
    isEmpty = empty;
}

// ---------------------------------------------------------------------------

CRollingBloomFilter::CRollingBloomFilter(unsigned int nElements, double fpRate)
{
    assert(fpRate > 0 && fpRate < 1);
    const double logFpRate = std::log(fpRate);
    // The number of hash functions that minimises the size for this rate.
    nHashFuncs = std::max(1, std::min((int)std::round(logFpRate / std::log(0.5)), 50));
    // Three generations of half the elements each: at least nElements are
    // always remembered.
    nEntriesPerGeneration = (nElements + 1) / 2;
    const uint32_t nMaxElements = nEntriesPerGeneration * 3;
    // From fpRate = (1 - exp(-k * n / m))^k, solved for the bit count m.
    const uint32_t nFilterBits =
        (uint32_t)std::ceil(-1.0 * nHashFuncs * nMaxElements / std::log(1.0 - std::exp(logFpRate / nHashFuncs)));
    // Words come in pairs (low and high bit of each position); at least one
    // pair, so a filter sized for no elements still has a position to use.
    data.clear();
    data.resize(std::max<size_t>(2, ((nFilterBits + 63) / 64) << 1));
    reset();
}

void CRollingBloomFilter::insert(const std::vector<unsigned char>& vKey)
{
    if (nEntriesThisGeneration == nEntriesPerGeneration) {
        nEntriesThisGeneration = 0;
        nGeneration++;
        if (nGeneration == 4) nGeneration = 1;
        // Clear every position that holds the generation about to be reused.
        const uint64_t nGenerationMask1 = 0 - (uint64_t)(nGeneration & 1);
        const uint64_t nGenerationMask2 = 0 - (uint64_t)(nGeneration >> 1);
        for (size_t p = 0; p < data.size(); p += 2) {
            const uint64_t p1 = data[p], p2 = data[p + 1];
            const uint64_t mask = (p1 ^ nGenerationMask1) | (p2 ^ nGenerationMask2);
            data[p] = p1 & mask;
            data[p + 1] = p2 & mask;
        }
    }
    nEntriesThisGeneration++;

    for (int n = 0; n < nHashFuncs; n++) {
        const uint32_t h = BloomHash(n, nTweak, vKey);
        const int bit = h & 0x3F;
        const size_t pos = (h >> 6) % data.size();
        // The position's two bits get the current generation number.
        data[pos & ~size_t(1)] = (data[pos & ~size_t(1)] & ~(uint64_t(1) << bit)) | (uint64_t(nGeneration & 1) << bit);
        data[pos | 1] = (data[pos | 1] & ~(uint64_t(1) << bit)) | (uint64_t(nGeneration >> 1) << bit);
    }
}

void CRollingBloomFilter::insert(const uint256& hash)
{
    insert(std::vector<unsigned char>(hash.begin(), hash.end()));
}

bool CRollingBloomFilter::contains(const std::vector<unsigned char>& vKey) const
{
    for (int n = 0; n < nHashFuncs; n++) {
        const uint32_t h = BloomHash(n, nTweak, vKey);
        const int bit = h & 0x3F;
        const size_t pos = (h >> 6) % data.size();
        if (!(((data[pos & ~size_t(1)] | data[pos | 1]) >> bit) & 1)) return false;
    }
    return true;
}

bool CRollingBloomFilter::contains(const uint256& hash) const
{
    return contains(std::vector<unsigned char>(hash.begin(), hash.end()));
}

void CRollingBloomFilter::reset()
{
    nTweak = GetRand(0xFFFFFFFF);
    nEntriesThisGeneration = 0;
    nGeneration = 1;
    std::fill(data.begin(), data.end(), 0);
}
