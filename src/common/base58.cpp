// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <common/base58.h>

#include <support/cleanse.h>
#include <util/hash.h>
#include <util/uint256.h>

#include <algorithm>
#include <cassert>
#include <cstring>

namespace {

// Converts bytes to base-58 text and back by long multiplication with carry, and builds address
// and private-key texts on top of that. On the way out, a Set method takes a prefix from Params(),
// SetData stores it beside the payload, and ToString joins both and has EncodeBase58Check add the
// checksum. On the way in, SetString decodes, verifies the checksum and splits the bytes again;
// whether the prefix and length suit an address or a key is a separate question, answered by
// IsValid. The methods that use Params() need a chain to have been selected first.
const char* const pszBase58 = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";

// Digit value of each byte, -1 outside the alphabet.
struct Base58Map {
    int8_t value[256];
    Base58Map()
    {
        std::fill(value, value + 256, -1);
        // The cast keeps the index non-negative where char is signed. 'A' stands at position 9 of
        // the alphabet, so value['A'] becomes 9.
        for (int i = 0; i < 58; i++) value[(unsigned char)pszBase58[i]] = (int8_t)i;
    }
};
const Base58Map mapBase58;

// White space as the "C" locale defines it. Addresses are machine text; a
// process locale must not change what decodes.
bool IsBase58Space(char c)
{
    // NUL is not in this set, so a loop that skips white space stops at the end of the string.
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

// Reads the digits left to right into a big-endian byte buffer filled from its end. vch is written
// only after the whole text has been accepted, so a failure leaves it as it was. An empty text
// succeeds with no bytes.
bool DecodeBase58(const char* psz, std::vector<unsigned char>& vch)
{
    while (*psz && IsBase58Space(*psz)) psz++;
    // Each leading '1' stands for one leading zero byte.
    size_t zeroes = 0;
    while (*psz == '1') {
        zeroes++;
        psz++;
    }
    // log(58) / log(256) is below 0.733, so this many bytes always suffice.
    size_t size = std::strlen(psz) * 733 / 1000 + 1;
    // A secret's text decodes here: the scratch buffer is wiped when freed.
    std::vector<unsigned char, zero_after_free_allocator<unsigned char>> b256(size);
    size_t length = 0; // number of significant bytes of b256 in use
    while (*psz && !IsBase58Space(*psz)) {
        int carry = mapBase58.value[(unsigned char)*psz];
        if (carry == -1) return false;
        size_t i = 0;
        // Multiplies the number so far by 58 and adds the new digit. The loop must cover all bytes
        // in use even when the carry is 0, as each has to be multiplied. For "5R", '5' stores 4;
        // 'R' is 24, and 24 + 58 * 4 = 256 leaves byte 0 and carry 1, giving 01 00.
        for (auto it = b256.rbegin(); (carry != 0 || i < length) && it != b256.rend(); ++it, ++i) {
            carry += 58 * (*it);
            *it = carry % 256;
            carry /= 256;
        }
        // A carry left over would mean that the buffer was too small and high bytes were lost.
        assert(carry == 0);
        length = i;
        psz++;
    }
    while (IsBase58Space(*psz)) psz++;
    // Catches text after inner white space: "2 2" stops at the second digit.
    if (*psz != 0) return false;
    // Skips the unused front of the buffer. For "11" no digits remain after the leading ones,
    // length is 0, and the result is just two zero bytes.
    auto it = b256.begin() + (size - length);
    while (it != b256.end() && *it == 0) it++;
    vch.clear();
    // Reserving the final size first keeps the next two steps from reallocating, which would leave
    // a copy of the bytes in freed memory. SetString relies on this when it wipes its buffer.
    vch.reserve(zeroes + (b256.end() - it));
    vch.assign(zeroes, 0x00);
    vch.insert(vch.end(), it, b256.end());
    return true;
}

bool DecodeBase58(const std::string& str, std::vector<unsigned char>& vchRet)
{
    // The C-string decoder would stop at an embedded NUL and accept whatever
    // came before it as the whole text.
    if (str.find('\0') != std::string::npos) return false;
    return DecodeBase58(str.c_str(), vchRet);
}

// The reverse of the decoder: each byte multiplies the number so far by 256, and the buffer holds
// base-58 digits. For 01 00 the second step has carry 256, which leaves digit 24 ('R') and carry 4
// ('5'), so the text is "5R". Leading zero bytes are counted apart, because they would vanish from
// the number.
std::string EncodeBase58(const unsigned char* pbegin, const unsigned char* pend)
{
    size_t zeroes = 0;
    while (pbegin != pend && *pbegin == 0) {
        pbegin++;
        zeroes++;
    }
    // log(256) / log(58) is below 1.38, so this many digits always suffice.
    size_t size = (pend - pbegin) * 138 / 100 + 1;
    std::vector<unsigned char, zero_after_free_allocator<unsigned char>> b58(size);
    size_t length = 0; // number of significant digits of b58 in use
    while (pbegin != pend) {
        int carry = *pbegin;
        size_t i = 0;
        for (auto it = b58.rbegin(); (carry != 0 || i < length) && it != b58.rend(); ++it, ++i) {
            carry += 256 * (*it);
            *it = carry % 58;
            carry /= 58;
        }
        assert(carry == 0);
        length = i;
        pbegin++;
    }
    // The size is an upper estimate, so the front of the buffer may hold unused zeros that must
    // not be printed as '1'.
    auto it = b58.begin() + (size - length);
    while (it != b58.end() && *it == 0) it++;
    std::string str;
    str.reserve(zeroes + (b58.end() - it));
    str.assign(zeroes, '1');
    while (it != b58.end()) str += pszBase58[*(it++)];
    return str;
}

std::string EncodeBase58(const std::vector<unsigned char>& vch)
{
    return EncodeBase58(vch.data(), vch.data() + vch.size());
}

std::string EncodeBase58Check(const std::vector<unsigned char>& vchIn)
{
    // The bytes may be a private key's payload: the working copy is wiped
    // when freed.
    std::vector<unsigned char, zero_after_free_allocator<unsigned char>> vch(vchIn.begin(), vchIn.end());
    uint256 hash = Hash(vch.begin(), vch.end());
    // The hash is taken before the append, so the checksum covers only the bytes passed in.
    vch.insert(vch.end(), hash.begin(), hash.begin() + 4);
    return EncodeBase58(vch.data(), vch.data() + vch.size());
}

CBase58Data::CBase58Data()
{
    vchVersion.clear();
    vchData.clear();
}

void CBase58Data::SetData(const std::vector<unsigned char>& vchVersionIn, const void* pdata, size_t nSize)
{
    vchVersion = vchVersionIn;
    vchData.resize(nSize);
    // The guard allows a null pdata for an empty payload, which memcpy does not permit even for
    // zero bytes.
    if (nSize) std::memcpy(vchData.data(), pdata, nSize);
}

void CBase58Data::SetData(const std::vector<unsigned char>& vchVersionIn, const unsigned char* pbegin, const unsigned char* pend)
{
    SetData(vchVersionIn, (const void*)pbegin, pend - pbegin);
}

// Accepts the text only if it decodes, its checksum matches and it has room for the prefix, in
// that order. The prefix value itself is not judged here.
bool CBase58Data::SetString(const char* psz, unsigned int nVersionBytes)
{
    // The decoded bytes of a secret text hold the key: the temporary buffer
    // (allocated once, at its final size) is wiped explicitly on every path.
    std::vector<unsigned char> vchTemp;
    // At least 4 bytes are needed before the checksum can be split off; the subtractions of 4
    // below depend on it.
    bool ok = DecodeBase58(psz, vchTemp) && vchTemp.size() >= 4;
    if (ok) {
        uint256 hash = Hash(vchTemp.begin(), vchTemp.end() - 4);
        ok = std::memcmp(hash.begin(), vchTemp.data() + vchTemp.size() - 4, 4) == 0;
    }
    if (ok) ok = vchTemp.size() - 4 >= nVersionBytes;
    if (!ok) {
        vchData.clear();
        vchVersion.clear();
        if (!vchTemp.empty()) memory_cleanse(vchTemp.data(), vchTemp.size());
        return false;
    }
    size_t nPayload = vchTemp.size() - 4;
    // For an address of 25 decoded bytes this gives 1 prefix byte and 20 payload bytes, with the 4
    // checksum bytes dropped.
    vchVersion.assign(vchTemp.begin(), vchTemp.begin() + nVersionBytes);
    vchData.resize(nPayload - nVersionBytes);
    if (!vchData.empty()) std::memcpy(vchData.data(), vchTemp.data() + nVersionBytes, vchData.size());
    memory_cleanse(vchTemp.data(), vchTemp.size());
    return true;
}

bool CBase58Data::SetString(const std::string& str)
{
    // Same guard as DecodeBase58's string form: the text is the whole string.
    if (str.find('\0') != std::string::npos) {
        vchData.clear();
        vchVersion.clear();
        return false;
    }
    return SetString(str.c_str());
}

std::string CBase58Data::ToString() const
{
    std::vector<unsigned char> vch = vchVersion;
    vch.insert(vch.end(), vchData.begin(), vchData.end());
    std::string ret = EncodeBase58Check(vch);
    // vch uses the ordinary allocator, so its copy of a possibly secret payload has to be wiped by
    // hand.
    memory_cleanse(vch.data(), vch.size());
    return ret;
}

int CBase58Data::CompareTo(const CBase58Data& b58) const
{
    if (vchVersion < b58.vchVersion) return -1;
    if (vchVersion > b58.vchVersion) return 1;
    if (vchData < b58.vchData) return -1;
    if (vchData > b58.vchData) return 1;
    return 0;
}

namespace {

// Picks the Set overload that matches the type held by a CTxDestination. The script prefix travels
// in the visitor because only the script id case needs it.
class CKorvaneAddressVisitor : public boost::static_visitor<bool>
{
    CKorvaneAddress* addr;
    CChainParams::Base58Type script_type;

public:
    CKorvaneAddressVisitor(CKorvaneAddress* addrIn, CChainParams::Base58Type script_typeIn)
        : addr(addrIn), script_type(script_typeIn)
    {
        assert(script_type == CChainParams::SCRIPT_ADDRESS || script_type == CChainParams::SCRIPT_ADDRESS2);
    }

    bool operator()(const CKeyID& id) const { return addr->Set(id); }
    bool operator()(const CScriptID& id) const { return addr->Set(id, script_type); }
    bool operator()(const CNoDestination&) const { return false; }
};

} // namespace

bool CKorvaneAddress::Set(const CKeyID& id)
{
    SetData(Params().Base58Prefix(CChainParams::PUBKEY_ADDRESS), id.begin(), id.end());
    return true;
}

bool CKorvaneAddress::Set(const CScriptID& id, CChainParams::Base58Type type)
{
    assert(type == CChainParams::SCRIPT_ADDRESS || type == CChainParams::SCRIPT_ADDRESS2);
    SetData(Params().Base58Prefix(type), id.begin(), id.end());
    return true;
}

bool CKorvaneAddress::Set(const CTxDestination& dest, CChainParams::Base58Type type)
{
    assert(type == CChainParams::SCRIPT_ADDRESS || type == CChainParams::SCRIPT_ADDRESS2);
    return boost::apply_visitor(CKorvaneAddressVisitor(this, type), dest);
}

// Judges by the currently selected chain, so the same object can become invalid after
// SelectParams.
bool CKorvaneAddress::IsValid() const
{
    return IsValid(Params());
}

bool CKorvaneAddress::IsValid(const CChainParams& params) const
{
    if (vchData.size() != 20) return false;
    return vchVersion == params.Base58Prefix(CChainParams::PUBKEY_ADDRESS) ||
           vchVersion == params.Base58Prefix(CChainParams::SCRIPT_ADDRESS) ||
           vchVersion == params.Base58Prefix(CChainParams::SCRIPT_ADDRESS2);
}

CTxDestination CKorvaneAddress::Get() const
{
    // Also guarantees the 20 bytes that the memcpy below reads.
    if (!IsValid()) return CNoDestination();
    uint160 id;
    std::memcpy(id.begin(), vchData.data(), 20);
    if (vchVersion == Params().Base58Prefix(CChainParams::PUBKEY_ADDRESS)) return CKeyID(id);
    // Only the two script prefixes remain here, and the result does not record which one it was. A
    // main network address with prefix 5 therefore comes back with prefix 50 when rebuilt from its
    // destination.
    return CScriptID(id);
}

// keyID is assigned only on success.
bool CKorvaneAddress::GetKeyID(CKeyID& keyID) const
{
    if (!IsValid() || vchVersion != Params().Base58Prefix(CChainParams::PUBKEY_ADDRESS)) return false;
    uint160 id;
    std::memcpy(id.begin(), vchData.data(), 20);
    keyID = CKeyID(id);
    return true;
}

bool CKorvaneAddress::IsScript() const
{
    return IsValid() && (vchVersion == Params().Base58Prefix(CChainParams::SCRIPT_ADDRESS) ||
                         vchVersion == Params().Base58Prefix(CChainParams::SCRIPT_ADDRESS2));
}

void CKorvaneSecret::SetKey(const CKey& vchSecret)
{
    assert(vchSecret.IsValid());
    SetData(Params().Base58Prefix(CChainParams::SECRET_KEY), vchSecret.begin(), vchSecret.end());
    // Has to follow SetData, which replaces the whole payload. The length, 33 instead of 32, then
    // marks a compressed key.
    if (vchSecret.IsCompressed()) vchData.push_back(1);
}

CKey CKorvaneSecret::GetKey() const
{
    CKey ret;
    assert(vchData.size() >= 32);
    // The size test comes first because byte 32 exists only in the longer form. The prefix is not
    // looked at here.
    ret.Set(vchData.begin(), vchData.begin() + 32, vchData.size() > 32 && vchData[32] == 1);
    return ret;
}

bool CKorvaneSecret::IsValid() const
{
    bool fExpectedFormat = vchData.size() == 32 || (vchData.size() == 33 && vchData[32] == 1);
    bool fCorrectVersion = vchVersion == Params().Base58Prefix(CChainParams::SECRET_KEY);
    return fExpectedFormat && fCorrectVersion;
}

// If the text decodes but is not a key of this chain, the result is false while the decoded bytes
// stay in the object, so callers must heed the return value.
bool CKorvaneSecret::SetString(const char* pszSecret)
{
    return CBase58Data::SetString(pszSecret) && IsValid();
}

bool CKorvaneSecret::SetString(const std::string& strSecret)
{
    return CBase58Data::SetString(strSecret) && IsValid();
}
