// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <key/key.h>

#include <crypto/common.h>
#include <crypto/hmac_sha512.h>
#include <support/cleanse.h>
#include <util/hash.h>
#include <util/random.h>

#include <secp256k1.h>
#include <secp256k1_recovery.h>

#include <cassert>

namespace {

// Shared by every private-key operation; created and randomised by
// ECC_Start.
secp256k1_context* secp256k1_context_sign = nullptr;

// Using a key before ECC_Start or after ECC_Stop aborts here instead of passing a null context to
// the library.
const secp256k1_context* SignContext()
{
    assert(secp256k1_context_sign != nullptr);
    return secp256k1_context_sign;
}

typedef std::vector<unsigned char, secure_allocator<unsigned char>> SecureBytes;

// The fixed parts of the DER private-key form: SEC 1 "ECPrivateKey" with the
// explicit SEC 2 parameters of secp256k1. Older wallets wrote exactly these
// 214 bytes, so the layout is kept byte for byte.
const unsigned char DER_BEGIN[8] = {
    0x30, 0x81, 0xD3,       // SEQUENCE, 211 bytes
    0x02, 0x01, 0x01,       // version 1
    0x04, 0x20,             // OCTET STRING, 32 bytes: the secret follows
};
const unsigned char DER_PARAMS[141] = {
    0xA0, 0x81, 0x85,       // [0], 133 bytes
    0x30, 0x81, 0x82,       // ECParameters SEQUENCE, 130 bytes
    0x02, 0x01, 0x01,       // version 1
    // fieldID: prime-field (1.2.840.10045.1.1) and p
    0x30, 0x2C, 0x06, 0x07, 0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x01, 0x01, 0x02, 0x21, 0x00,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFC, 0x2F,
    // curve: a = 0, b = 7
    0x30, 0x06, 0x04, 0x01, 0x00, 0x04, 0x01, 0x07,
    // base point G, compressed
    0x04, 0x21, 0x02,
    0x79, 0xBE, 0x66, 0x7E, 0xF9, 0xDC, 0xBB, 0xAC, 0x55, 0xA0, 0x62, 0x95, 0xCE, 0x87, 0x0B, 0x07,
    0x02, 0x9B, 0xFC, 0xDB, 0x2D, 0xCE, 0x28, 0xD9, 0x59, 0xF2, 0x81, 0x5B, 0x16, 0xF8, 0x17, 0x98,
    // order n
    0x02, 0x21, 0x00,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE,
    0xBA, 0xAE, 0xDC, 0xE6, 0xAF, 0x48, 0xA0, 0x3B, 0xBF, 0xD2, 0x5E, 0x8C, 0xD0, 0x36, 0x41, 0x41,
    // cofactor 1
    0x02, 0x01, 0x01,
    // [1] BIT STRING, 34 bytes, no unused bits: the compressed public key follows
    0xA1, 0x24, 0x03, 0x22, 0x00,
};
// The sum is 8 + 32 + 141 + 33 = 214; the outer SEQUENCE length of 211 is that without its own
// three header bytes.
static_assert(sizeof(DER_BEGIN) + 32 + sizeof(DER_PARAMS) + 33 == CKey::PRIVATE_KEY_SIZE, "DER private key layout");

// Reads the secret from the start of a DER private key. Only the structure up
// to the secret's OCTET STRING is checked; the secret may be written in fewer
// than 32 bytes. out32 is zero unless the result is 1.
int ec_privkey_import_der(const secp256k1_context* ctx, unsigned char* out32, const unsigned char* privkey, size_t privkeylen)
{
    const unsigned char* end = privkey + privkeylen;
    // Zeroed first, so that every early return leaves zeros and a short secret is already padded.
    std::memset(out32, 0, 32);
    // SEQUENCE with a long-form length of 1 or 2 bytes
    if (end - privkey < 1 || *privkey != 0x30) return 0;
    privkey++;
    if (end - privkey < 1 || !(*privkey & 0x80)) return 0;
    // The low seven bits count the length bytes that follow: 0x81 0xD3 gives lenb 1 and len 211,
    // and 0x82 0x01 0x13 gives lenb 2 and len 256 + 19 = 275.
    size_t lenb = *privkey & ~0x80;
    privkey++;
    if (lenb < 1 || lenb > 2) return 0;
    if (end - privkey < (ptrdiff_t)lenb) return 0;
    size_t len = privkey[lenb - 1] | (lenb > 1 ? privkey[lenb - 2] << 8 : 0);
    privkey += lenb;
    if (end - privkey < (ptrdiff_t)len) return 0;
    // version 1
    if (end - privkey < 3 || privkey[0] != 0x02 || privkey[1] != 0x01 || privkey[2] != 0x01) return 0;
    privkey += 3;
    // OCTET STRING of at most 32 bytes
    if (end - privkey < 2 || privkey[0] != 0x04) return 0;
    size_t oslen = privkey[1];
    privkey += 2;
    if (oslen > 32 || end - privkey < (ptrdiff_t)oslen) return 0;
    // The secret is a big-endian number, so it is aligned to the right: 31 bytes land at offset 1,
    // after one zero byte.
    std::memcpy(out32 + (32 - oslen), privkey, oslen);
    // Refuses zero and numbers not below the group order, which the structure checks cannot
    // detect.
    if (!secp256k1_ec_seckey_verify(ctx, out32)) {
        std::memset(out32, 0, 32);
        return 0;
    }
    return 1;
}

} // namespace

bool CKey::Check(const unsigned char* vch)
{
    return secp256k1_ec_seckey_verify(SignContext(), vch);
}

void CKey::MakeNewKey(bool fCompressedIn)
{
    // Drawing again until the number is in range keeps the choice uniform, which reducing it
    // modulo the order would not.
    do {
        GetStrongRandBytes(keydata.data(), keydata.size());
    } while (!Check(keydata.data()));
    fValid = true;
    fCompressed = fCompressedIn;
}

// The caller supplies the compression flag because the DER form does not tell it: GetPrivKey
// writes a compressed public key in either case.
bool CKey::SetPrivKey(const CPrivKey& privkey, bool fCompressedIn)
{
    if (!ec_privkey_import_der(SignContext(), keydata.data(), privkey.data(), privkey.size())) {
        // The import has zeroed the secret; a key still marked valid would
        // later fail to sign.
        fValid = false;
        return false;
    }
    fCompressed = fCompressedIn;
    fValid = true;
    return true;
}

// Joins header, secret, parameters and public key; ptr moves by 8, 32 and 141 bytes to offset 181,
// where the last 33 bytes go. The public key is compressed whatever fCompressed says, as the fixed
// layout has room for no other form.
CPrivKey CKey::GetPrivKey() const
{
    assert(fValid);
    const secp256k1_context* ctx = SignContext();
    secp256k1_pubkey pubkey;
    int ret = secp256k1_ec_pubkey_create(ctx, &pubkey, keydata.data());
    assert(ret);
    CPrivKey privkey(PRIVATE_KEY_SIZE);
    unsigned char* ptr = privkey.data();
    std::memcpy(ptr, DER_BEGIN, sizeof(DER_BEGIN));
    ptr += sizeof(DER_BEGIN);
    std::memcpy(ptr, keydata.data(), 32);
    ptr += 32;
    std::memcpy(ptr, DER_PARAMS, sizeof(DER_PARAMS));
    ptr += sizeof(DER_PARAMS);
    size_t pubkeylen = CPubKey::COMPRESSED_PUBLIC_KEY_SIZE;
    secp256k1_ec_pubkey_serialize(ctx, ptr, &pubkeylen, &pubkey, SECP256K1_EC_COMPRESSED);
    assert(pubkeylen == CPubKey::COMPRESSED_PUBLIC_KEY_SIZE);
    return privkey;
}

CPubKey CKey::GetPubKey() const
{
    assert(fValid);
    const secp256k1_context* ctx = SignContext();
    secp256k1_pubkey pubkey;
    unsigned char pub[CPubKey::PUBLIC_KEY_SIZE];
    // Passed in as the room available and changed by the library to the length written, 33 or 65
    // bytes.
    size_t publen = CPubKey::PUBLIC_KEY_SIZE;
    int ret = secp256k1_ec_pubkey_create(ctx, &pubkey, keydata.data());
    assert(ret);
    secp256k1_ec_pubkey_serialize(ctx, pub, &publen, &pubkey, fCompressed ? SECP256K1_EC_COMPRESSED : SECP256K1_EC_UNCOMPRESSED);
    assert(publen == (fCompressed ? CPubKey::COMPRESSED_PUBLIC_KEY_SIZE : CPubKey::PUBLIC_KEY_SIZE));
    CPubKey result(pub, pub + publen);
    assert(result.IsValid());
    return result;
}

bool CKey::Sign(const uint256& hash, std::vector<unsigned char>& vchSig, uint32_t test_case) const
{
    if (!fValid) return false;
    const secp256k1_context* ctx = SignContext();
    // A DER signature takes at most 6 + 33 + 33 = 72 bytes; the vector is cut to the real length
    // after serialising.
    vchSig.resize(72);
    size_t nSigLen = 72;
    unsigned char extra_entropy[32] = {0};
    WriteLE32(extra_entropy, test_case);
    secp256k1_ecdsa_signature sig;
    // With test_case 0 the nonce follows from key and hash alone, so signing again gives the same
    // signature. Any other value is mixed in as extra entropy and gives a different one.
    int ret = secp256k1_ecdsa_sign(ctx, &sig, hash.begin(), keydata.data(), secp256k1_nonce_function_rfc6979,
                                   test_case ? extra_entropy : nullptr);
    assert(ret);
    secp256k1_ecdsa_signature_serialize_der(ctx, vchSig.data(), &nSigLen, &sig);
    vchSig.resize(nSigLen);
    return true;
}

bool CKey::SignCompact(const uint256& hash, std::vector<unsigned char>& vchSig) const
{
    if (!fValid) return false;
    const secp256k1_context* ctx = SignContext();
    vchSig.resize(65);
    int rec = -1;
    secp256k1_ecdsa_recoverable_signature sig;
    int ret = secp256k1_ecdsa_sign_recoverable(ctx, &sig, hash.begin(), keydata.data(), secp256k1_nonce_function_rfc6979, nullptr);
    assert(ret);
    secp256k1_ecdsa_recoverable_signature_serialize_compact(ctx, &vchSig[1], &rec, &sig);
    assert(rec >= 0 && rec <= 3);
    // One byte carries the recovery id and the compression flag: 27 to 30 for uncompressed keys,
    // 31 to 34 for compressed ones. A compressed key with rec 1 gives 27 + 1 + 4 = 32.
    vchSig[0] = 27 + rec + (fCompressed ? 4 : 0);
    return true;
}

bool CKey::VerifyPubKey(const CPubKey& pubkey) const
{
    // Needs its own test because both encodings stand for the same point, so the signature check
    // below would accept the wrong one.
    if (pubkey.IsCompressed() != fCompressed) return false;
    static const unsigned char strMsg[] = "Korvane key verification\n";
    unsigned char rnd[8];
    GetRandBytes(rnd, sizeof(rnd));
    // The random bytes make each test message different; the - 1 leaves out the terminating zero
    // of the text.
    uint256 hash = Hash(strMsg, strMsg + sizeof(strMsg) - 1, rnd, rnd + sizeof(rnd));
    std::vector<unsigned char> vchSig;
    Sign(hash, vchSig);
    return pubkey.Verify(hash, vchSig);
}

// Takes the compression flag from the public key. With fSkipCheck the cost of a signature and its
// verification is saved, but nothing then shows that the two keys belong together.
bool CKey::Load(const CPrivKey& privkey, const CPubKey& vchPubKey, bool fSkipCheck)
{
    if (!ec_privkey_import_der(SignContext(), keydata.data(), privkey.data(), privkey.size())) {
        fValid = false;
        return false;
    }
    fCompressed = vchPubKey.IsCompressed();
    fValid = true;
    if (fSkipCheck) return true;
    return VerifyPubKey(vchPubKey);
}

// A single 64-byte hash yields both results: its left half is added to this secret to make the
// child's, and its right half becomes the child's chain code. An invalid or uncompressed parent
// aborts.
bool CKey::Derive(CKey& keyChild, ChainCode& ccChild, unsigned int nChild, const ChainCode& cc) const
{
    assert(IsValid());
    assert(IsCompressed());
    SecureBytes vout(64);
    // Bit 31 selects the kind of child. Index 5 hashes the public key, so the child's public key
    // can also be derived without the secret; 0x80000005 hashes a zero byte and the secret, so
    // only the private key leads there.
    if ((nChild >> 31) == 0) {
        CPubKey pubkey = GetPubKey();
        assert(pubkey.size() == CPubKey::COMPRESSED_PUBLIC_KEY_SIZE);
        QEP32Hash(cc, nChild, *pubkey.begin(), pubkey.begin() + 1, vout.data());
    } else {
        assert(size() == 32);
        QEP32Hash(cc, nChild, 0, keydata.data(), vout.data());
    }
    std::memcpy(ccChild.begin(), vout.data() + 32, 32);
    std::memcpy(keyChild.keydata.data(), keydata.data(), 32);
    // Adds in place modulo the group order, which is why the parent's secret was copied first. It
    // fails when the left half is not below the order or the sum is zero; the child is then marked
    // invalid.
    bool ret = secp256k1_ec_seckey_tweak_add(SignContext(), keyChild.keydata.data(), vout.data());
    keyChild.fCompressed = true;
    keyChild.fValid = ret;
    return ret;
}

// The layout is depth at 0, fingerprint at 1, big-endian index at 5, chain code at 9, a zero byte
// at 41 and the secret at 42, 74 bytes in all. The zero byte widens the secret to the 33 bytes of
// a compressed public key.
void CExtKey::Encode(unsigned char code[QEP32_EXTKEY_SIZE]) const
{
    code[0] = nDepth;
    std::memcpy(code + 1, vchFingerprint, 4);
    WriteBE32(code + 5, nChild);
    std::memcpy(code + 9, chaincode.begin(), 32);
    code[41] = 0;
    assert(key.size() == 32);
    std::memcpy(code + 42, key.begin(), 32);
}

void CExtKey::Decode(const unsigned char code[QEP32_EXTKEY_SIZE])
{
    nDepth = code[0];
    std::memcpy(vchFingerprint, code + 1, 4);
    nChild = ReadBE32(code + 5);
    std::memcpy(chaincode.begin(), code + 9, 32);
    // No compression flag is stored; it is always true here, since CKey::Derive accepts compressed
    // keys only.
    key.Set(code + 42, code + QEP32_EXTKEY_SIZE, true);
}

bool CExtKey::Derive(CExtKey& out, unsigned int _nChild) const
{
    out.nDepth = nDepth + 1;
    // The fingerprint identifies the parent, so it comes from this key and not from the child.
    CKeyID id = key.GetPubKey().GetID();
    std::memcpy(out.vchFingerprint, id.begin(), 4);
    out.nChild = _nChild;
    return key.Derive(out.key, out.chaincode, _nChild, chaincode);
}

// The chain code is copied unchanged, so children below index 0x80000000 can be derived from the
// result and match the public keys of those derived from the private side.
CExtPubKey CExtKey::Neuter() const
{
    CExtPubKey ret;
    ret.nDepth = nDepth;
    std::memcpy(ret.vchFingerprint, vchFingerprint, 4);
    ret.nChild = nChild;
    ret.pubkey = key.GetPubKey();
    ret.chaincode = chaincode;
    return ret;
}

void CExtKey::SetMaster(const unsigned char* seed, unsigned int nSeedLen)
{
    // Written as single characters so that no terminating zero joins the 12-byte HMAC key.
    // Changing a byte would give every seed a different master key.
    static const unsigned char hashkey[] = {'K', 'o', 'r', 'v', 'a', 'n', 'e', ' ', 's', 'e', 'e', 'd'};
    SecureBytes vout(64);
    {
        CHMAC_SHA512 hmac(hashkey, sizeof(hashkey));
        hmac.Write(seed, nSeedLen).Finalize(vout.data());
        // The inner hash state has absorbed the seed.
        memory_cleanse(&hmac, sizeof(hmac));
    }
    key.Set(vout.data(), vout.data() + 32, true);
    std::memcpy(chaincode.begin(), vout.data() + 32, 32);
    // Zero depth, index and fingerprint mark a key without a parent.
    nDepth = 0;
    nChild = 0;
    std::memset(vchFingerprint, 0, sizeof(vchFingerprint));
}

void ECC_Start()
{
    // A second start without ECC_Stop in between would lose the first context, so it aborts.
    assert(secp256k1_context_sign == NULL);
    secp256k1_context* ctx = secp256k1_context_create(SECP256K1_CONTEXT_SIGN);
    assert(ctx != nullptr);
    {
        // Blinding of the signing context against side channels.
        SecureBytes vseed(32);
        GetRandBytes(vseed.data(), 32);
        bool ret = secp256k1_context_randomize(ctx, vseed.data());
        assert(ret);
        memory_cleanse(vseed.data(), vseed.size());
    }
    // Stored last, so SignContext cannot hand out a context that is not yet randomised.
    secp256k1_context_sign = ctx;
}

// Does nothing without a context, so Shutdown can call it after a start-up that ended early. The
// pointer is cleared before the context is destroyed, so later use meets the assertion in
// SignContext.
void ECC_Stop()
{
    secp256k1_context* ctx = secp256k1_context_sign;
    secp256k1_context_sign = nullptr;
    if (ctx) secp256k1_context_destroy(ctx);
}

// Needs ECC_Start first. Takes a fresh key through public-key computation, signing and
// verification, so false means that the library does not work on this machine.
bool ECC_InitSanityCheck()
{
    CKey key;
    key.MakeNewKey(true);
    CPubKey pubkey = key.GetPubKey();
    return key.VerifyPubKey(pubkey);
}
