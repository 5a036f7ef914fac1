// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <node/compressor.h>

#include <key/pubkey.h>
#include <script/standard.h>

#include <cassert>
#include <cstring>

// Turns scripts and amounts into compact stored codes and back. CompressTo tries the three
// matchers in turn and writes a kind byte and payload for the one that fits, while Compress wraps
// that result in a vector. Decompress reverses it by kind, once GetSpecialSize has told it how
// long the payload must be. The fixed bytes tested by a matcher are not stored, so Decompress must
// put back exactly those bytes. The amount functions are separate, plain arithmetic and mirror
// each other step by step.
bool CScriptCompressor::IsToKeyID(CKeyID& hash) const
{
    // The size test comes first, so the fixed indexes after it are in range. 25 is three leading
    // bytes, the 20-byte hash and two closing opcodes.
    if (script.size() == 25 && script[0] == OP_DUP && script[1] == OP_HASH160 && script[2] == 20 &&
        script[23] == OP_EQUALVERIFY && script[24] == OP_CHECKSIG) {
        std::memcpy(hash.begin(), &script[3], 20);
        return true;
    }
    return false;
}

bool CScriptCompressor::IsToScriptID(CScriptID& hash) const
{
    if (script.size() == 23 && script[0] == OP_HASH160 && script[1] == 20 && script[22] == OP_EQUAL) {
        std::memcpy(hash.begin(), &script[2], 20);
        return true;
    }
    return false;
}

bool CScriptCompressor::IsToPubKey(CPubKey& pubkey) const
{
    // 35 is a length byte, the 33-byte key and OP_CHECKSIG. No curve check is needed here:
    // Decompress copies prefix and x straight back, so even an off-curve key survives the round
    // trip.
    if (script.size() == 35 && script[0] == 33 && script[34] == OP_CHECKSIG && (script[1] == 0x02 || script[1] == 0x03)) {
        pubkey.Set(&script[1], &script[34]);
        return true;
    }
    // Only prefix 0x04 matches, because that is the only 65-byte form Decompress rebuilds; other
    // 65-byte keys stay plain scripts.
    if (script.size() == 67 && script[0] == 65 && script[66] == OP_CHECKSIG && script[1] == 0x04) {
        pubkey.Set(&script[1], &script[66]);
        // An invalid point could not be rebuilt from its x coordinate.
        return pubkey.IsFullyValid();
    }
    return false;
}

namespace {

// The compressed form of a special kind: its code byte, then the payload.
unsigned int SetSpecial(unsigned char* out, unsigned char kind, const unsigned char* payload, unsigned int len)
{
    out[0] = kind;
    std::memcpy(out + 1, payload, len);
    return 1 + len;
}

} // namespace

unsigned int CScriptCompressor::CompressTo(unsigned char* out) const
{
    // The order of the tests does not affect the result, since the shapes have different lengths
    // (25, 23, and 35 or 67 bytes).
    CKeyID keyID;
    if (IsToKeyID(keyID)) return SetSpecial(out, 0x00, keyID.begin(), 20);
    CScriptID scriptID;
    if (IsToScriptID(scriptID)) return SetSpecial(out, 0x01, scriptID.begin(), 20);
    CPubKey pubkey;
    if (IsToPubKey(pubkey)) {
        // x follows the prefix byte in both key forms; the code carries the
        // prefix, or for an uncompressed key the parity of y.
        const unsigned char kind = (pubkey[0] == 0x02 || pubkey[0] == 0x03) ? pubkey[0] : (unsigned char)(0x04 | (pubkey[64] & 0x01));
        // For an uncompressed key y is dropped. If its last byte is 0x37, the kind is 0x04 | 1 =
        // 5.
        return SetSpecial(out, kind, pubkey.begin() + 1, 32);
    }
    return 0;
}

bool CScriptCompressor::Compress(std::vector<unsigned char>& out) const
{
    unsigned char buf[33];
    const unsigned int n = CompressTo(buf);
    if (n == 0) return false;
    out.assign(buf, buf + n);
    return true;
}

unsigned int CScriptCompressor::GetSpecialSize(unsigned int nSize)
{
    if (nSize == 0 || nSize == 1) return 20;
    if (nSize >= 2 && nSize <= 5) return 32;
    return 0;
}

bool CScriptCompressor::Decompress(unsigned int nSize, const std::vector<unsigned char>& in)
{
    // The second test is needed because a size of 0 would pass the first for any input. Bytes
    // beyond the payload are ignored.
    if (in.size() < GetSpecialSize(nSize) || GetSpecialSize(nSize) == 0) return false;
    switch (nSize) {
    case 0x00:
        script.resize(25);
        script[0] = OP_DUP;
        script[1] = OP_HASH160;
        script[2] = 20;
        std::memcpy(&script[3], in.data(), 20);
        script[23] = OP_EQUALVERIFY;
        script[24] = OP_CHECKSIG;
        return true;
    case 0x01:
        script.resize(23);
        script[0] = OP_HASH160;
        script[1] = 20;
        std::memcpy(&script[2], in.data(), 20);
        script[22] = OP_EQUAL;
        return true;
    case 0x02:
    case 0x03:
        script.resize(35);
        script[0] = 33;
        script[1] = (unsigned char)nSize;
        std::memcpy(&script[2], in.data(), 32);
        script[34] = OP_CHECKSIG;
        return true;
    case 0x04:
    case 0x05: {
        unsigned char vch[33] = {};
        // Maps the parity back to a compressed-key prefix: kind 4 gives 0x02 (even y) and kind 5
        // gives 0x03 (odd y).
        vch[0] = (unsigned char)(nSize - 2);
        std::memcpy(&vch[1], in.data(), 32);
        CPubKey pubkey(&vch[0], &vch[33]);
        // Recovers y from x. This must come before the resize, so that a failure leaves the script
        // unchanged.
        if (!pubkey.Decompress()) return false;
        assert(pubkey.size() == 65);
        script.resize(67);
        script[0] = 65;
        std::memcpy(&script[1], pubkey.begin(), 65);
        script[66] = OP_CHECKSIG;
        return true;
    }
    }
    return false;
}

// Amount code: with e trailing decimal zeros (at most 9) removed and n the
// rest, e < 9 gives 1 + 10 * (9 * (n / 10) + (n % 10) - 1) + e (the last
// digit is never 0 then), e = 9 gives 1 + 10 * (n - 1) + 9.
uint64_t CTxOutCompressor::CompressAmount(uint64_t n)
{
    // Zero needs its own code: the loop would strip nine zeros from it and n - 1 below would then
    // wrap round.
    if (n == 0) return 0;
    int e = 0;
    while (((n % 10) == 0) && e < 9) {
        n /= 10;
        e++;
    }
    if (e < 9) {
        const int d = int(n % 10);
        assert(d >= 1 && d <= 9);
        n /= 10;
        // 1230 gives e = 1, d = 3 and n = 12, so the code is 1 + (108 + 3 - 1) * 10 + 1 = 1102.
        return 1 + (n * 9 + uint64_t(d) - 1) * 10 + uint64_t(e);
    }
    // 5000000000 leaves n = 5, so the code is 1 + 40 + 9 = 50.
    return 1 + (n - 1) * 10 + 9;
}

uint64_t CTxOutCompressor::DecompressAmount(uint64_t x)
{
    if (x == 0) return 0;
    x--;
    int e = int(x % 10);
    x /= 10;
    uint64_t n = 0;
    // Code 1102 becomes 1101, so e = 1 and x = 110; then d = 110 % 9 + 1 = 3 and x = 12, giving
    // 123 and, after one multiplication, 1230.
    if (e < 9) {
        const uint64_t d = (x % 9) + 1;
        x /= 9;
        n = x * 10 + d;
    } else {
        n = x + 1;
    }
    while (e) {
        n *= 10;
        e--;
    }
    return n;
}
