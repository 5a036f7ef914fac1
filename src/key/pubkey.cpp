// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <key/pubkey.h>

#include <crypto/common.h>

#include <secp256k1.h>
#include <secp256k1_recovery.h>

#include <cassert>

namespace {

// Shared by every public-key operation; see ECCVerifyHandle.
secp256k1_context* secp256k1_context_verify = nullptr;

// The CPubKey methods fetch their context here, so a call made while no ECCVerifyHandle is alive
// stops at the assert instead of passing a null pointer to the library.
const secp256k1_context* VerifyContext()
{
    assert(secp256k1_context_verify != nullptr);
    return secp256k1_context_verify;
}

// Reads the length byte(s) of an INTEGER at input[pos] in the lax manner:
// a long-form length may carry leading zero bytes and then at most 7
// significant bytes. Returns false when the length bytes are missing or too
// many.
bool ReadLaxLength(const unsigned char* input, size_t inputlen, size_t& pos, size_t& len)
{
    if (pos == inputlen) return false;
    size_t lenbyte = input[pos++];
    // Below 0x80 the byte is itself the length. Otherwise its low seven bits count the length
    // bytes that follow: 0x83 0x00 0x01 0x05 announces three, the zero is skipped, and the rest
    // give 0x0105 = 261. A bare 0x80 gives length 0.
    if (!(lenbyte & 0x80)) {
        len = lenbyte;
        return true;
    }
    lenbyte -= 0x80;
    // pos never exceeds inputlen, so the subtraction cannot wrap, and passing this test keeps both
    // loops below inside the input.
    if (lenbyte > inputlen - pos) return false;
    while (lenbyte > 0 && input[pos] == 0) {
        pos++;
        lenbyte--;
    }
    if (lenbyte >= 8) return false;
    len = 0;
    while (lenbyte > 0) {
        len = (len << 8) + input[pos];
        pos++;
        lenbyte--;
    }
    return true;
}

} // namespace

// Works in two passes: the first walks tags and lengths and only notes where R and S lie, the
// second strips leading zeros and right-aligns both numbers in the 64-byte compact form that the
// library parses.
int ecdsa_signature_parse_der_lax(const secp256k1_context* ctx, secp256k1_ecdsa_signature* sig,
                                  const unsigned char* input, size_t inputlen)
{
    // The zeros also serve later as the left padding of an R or S shorter than 32 bytes.
    unsigned char tmpsig[64] = {0};
    size_t pos = 0;

    // Start from a signature that parses but can never verify, so that every
    // return leaves sig defined.
    secp256k1_ecdsa_signature_parse_compact(ctx, sig, tmpsig);

    // Sequence tag and length; the length's value is not checked, only that
    // its bytes are present.
    if (pos == inputlen || input[pos] != 0x30) return 0;
    pos++;
    if (pos == inputlen) return 0;
    size_t lenbyte = input[pos++];
    // A short-form length is a single byte and is already consumed. In long form the low seven
    // bits say how many more bytes to step over, so 0x81 0x45 skips one.
    if (lenbyte & 0x80) {
        lenbyte -= 0x80;
        if (lenbyte > inputlen - pos) return 0;
        pos += lenbyte;
    }

    // R
    if (pos == inputlen || input[pos] != 0x02) return 0;
    pos++;
    size_t rlen;
    if (!ReadLaxLength(input, inputlen, pos, rlen)) return 0;
    // Bounds the later reads of R, and keeps pos within the input for the S tag check.
    if (rlen > inputlen - pos) return 0;
    size_t rpos = pos;
    pos += rlen;

    // S
    if (pos == inputlen || input[pos] != 0x02) return 0;
    pos++;
    size_t slen;
    if (!ReadLaxLength(input, inputlen, pos, slen)) return 0;
    if (slen > inputlen - pos) return 0;
    size_t spos = pos;
    // Anything after S is ignored.

    bool overflow = false;
    // DER puts a zero byte before a number whose top bit is set, so a full-size R often has 33
    // bytes. Only what remains after stripping is held to 32 bytes; a 31-byte R is copied to
    // offset 1, and a 31-byte S to offset 33.
    while (rlen > 0 && input[rpos] == 0) {
        rlen--;
        rpos++;
    }
    if (rlen > 32) {
        overflow = true;
    } else if (rlen) {
        std::memcpy(tmpsig + 32 - rlen, input + rpos, rlen);
    }
    while (slen > 0 && input[spos] == 0) {
        slen--;
        spos++;
    }
    if (slen > 32) {
        overflow = true;
    } else if (slen) {
        std::memcpy(tmpsig + 64 - slen, input + spos, slen);
    }

    // A value at or above the group order fails the compact parse: that is
    // an overflow too.
    if (!overflow) overflow = !secp256k1_ecdsa_signature_parse_compact(ctx, sig, tmpsig);
    if (overflow) {
        // R may already have been copied in, so the buffer is cleared before sig is reset to the
        // zero signature. The result is still 1, because the structure was sound; the failure
        // shows up when the signature is verified.
        std::memset(tmpsig, 0, 64);
        secp256k1_ecdsa_signature_parse_compact(ctx, sig, tmpsig);
    }
    return 1;
}

bool CPubKey::Verify(const uint256& hash, const std::vector<unsigned char>& vchSig) const
{
    if (!IsValid()) return false;
    const secp256k1_context* ctx = VerifyContext();
    secp256k1_pubkey pubkey;
    secp256k1_ecdsa_signature sig;
    if (!secp256k1_ec_pubkey_parse(ctx, &pubkey, vch, size())) return false;
    if (vchSig.empty()) return false;
    if (!ecdsa_signature_parse_der_lax(ctx, &sig, vchSig.data(), vchSig.size())) return false;
    // The library only accepts low-S signatures; the chain holds both forms.
    secp256k1_ecdsa_signature_normalize(ctx, &sig, &sig);
    return secp256k1_ecdsa_verify(ctx, &sig, hash.begin(), &pubkey);
}

bool CPubKey::CheckLowS(const std::vector<unsigned char>& vchSig)
{
    const secp256k1_context* ctx = VerifyContext();
    secp256k1_ecdsa_signature sig;
    if (!ecdsa_signature_parse_der_lax(ctx, &sig, vchSig.data(), vchSig.size())) return false;
    // With a null output the library only reports whether S was high. An R or S that overflowed in
    // the parser left a zero signature, which counts as low.
    return !secp256k1_ecdsa_signature_normalize(ctx, nullptr, &sig);
}

bool CPubKey::RecoverCompact(const uint256& hash, const std::vector<unsigned char>& vchSig)
{
    if (vchSig.size() != 65) return false;
    const secp256k1_context* ctx = VerifyContext();
    // A header of 32 gives 5: recovery id 1 with the compressed bit set. The mask keeps recid
    // within the 0 to 3 that the library requires.
    int recid = (vchSig[0] - 27) & 3;
    bool fComp = ((vchSig[0] - 27) & 4) != 0;
    secp256k1_pubkey pubkey;
    secp256k1_ecdsa_recoverable_signature sig;
    if (!secp256k1_ecdsa_recoverable_signature_parse_compact(ctx, &sig, &vchSig[1], recid)) return false;
    if (!secp256k1_ecdsa_recover(ctx, &pubkey, &sig, hash.begin())) return false;
    unsigned char pub[PUBLIC_KEY_SIZE];
    size_t publen = PUBLIC_KEY_SIZE;
    secp256k1_ec_pubkey_serialize(ctx, pub, &publen, &pubkey, fComp ? SECP256K1_EC_COMPRESSED : SECP256K1_EC_UNCOMPRESSED);
    // The key is overwritten only here, after parsing and recovery have both succeeded.
    Set(pub, pub + publen);
    return true;
}

bool CPubKey::IsFullyValid() const
{
    if (!IsValid()) return false;
    secp256k1_pubkey pubkey;
    return secp256k1_ec_pubkey_parse(VerifyContext(), &pubkey, vch, size());
}

bool CPubKey::Decompress()
{
    if (!IsValid()) return false;
    const secp256k1_context* ctx = VerifyContext();
    secp256k1_pubkey pubkey;
    if (!secp256k1_ec_pubkey_parse(ctx, &pubkey, vch, size())) return false;
    unsigned char pub[PUBLIC_KEY_SIZE];
    size_t publen = PUBLIC_KEY_SIZE;
    // The point is written out afresh, so a hybrid key (0x06 or 0x07) also comes out with first
    // byte 0x04.
    secp256k1_ec_pubkey_serialize(ctx, pub, &publen, &pubkey, SECP256K1_EC_UNCOMPRESSED);
    Set(pub, pub + publen);
    return true;
}

bool CPubKey::Derive(CPubKey& pubkeyChild, ChainCode& ccChild, unsigned int nChild, const ChainCode& cc) const
{
    assert(IsValid());
    // Hardened children are hashed from the private key, so they cannot be derived from a public
    // one.
    assert((nChild >> 31) == 0);
    assert(size() == COMPRESSED_PUBLIC_KEY_SIZE);
    unsigned char out[64];
    // The header byte and the 32 X bytes are passed separately. The first half of out becomes the
    // tweak, the second half the child's chain code.
    QEP32Hash(cc, nChild, *begin(), begin() + 1, out);
    // cc has been hashed by now, so ccChild may be the same object. It is written before the steps
    // that can fail, so after a false return it has changed while pubkeyChild has not.
    std::memcpy(ccChild.begin(), out + 32, 32);
    const secp256k1_context* ctx = VerifyContext();
    secp256k1_pubkey pubkey;
    if (!secp256k1_ec_pubkey_parse(ctx, &pubkey, vch, size())) return false;
    // Adds out times the generator to the parent point, reading only the first 32 bytes. Fails
    // when the tweak is not below the group order or the sum is the point at infinity.
    if (!secp256k1_ec_pubkey_tweak_add(ctx, &pubkey, out)) return false;
    unsigned char pub[COMPRESSED_PUBLIC_KEY_SIZE];
    size_t publen = COMPRESSED_PUBLIC_KEY_SIZE;
    secp256k1_ec_pubkey_serialize(ctx, pub, &publen, &pubkey, SECP256K1_EC_COMPRESSED);
    pubkeyChild.Set(pub, pub + publen);
    return true;
}

void CExtPubKey::Encode(unsigned char code[QEP32_EXTKEY_SIZE]) const
{
    // Layout: depth at 0, fingerprint at 1, child number at 5 (big-endian), chain code at 9, key
    // at 41; 1 + 4 + 4 + 32 + 33 = 74 bytes.
    code[0] = nDepth;
    std::memcpy(code + 1, vchFingerprint, 4);
    WriteBE32(code + 5, nChild);
    std::memcpy(code + 9, chaincode.begin(), 32);
    assert(pubkey.size() == 33);
    std::memcpy(code + 41, pubkey.begin(), CPubKey::COMPRESSED_PUBLIC_KEY_SIZE);
}

void CExtPubKey::Decode(const unsigned char code[QEP32_EXTKEY_SIZE])
{
    nDepth = code[0];
    std::memcpy(vchFingerprint, code + 1, 4);
    nChild = ReadBE32(code + 5);
    std::memcpy(chaincode.begin(), code + 9, 32);
    // Nothing is returned, so a caller learns of a bad key from pubkey.IsValid().
    pubkey.Set(code + 41, code + QEP32_EXTKEY_SIZE);
}

bool CExtPubKey::Derive(CExtPubKey& out, unsigned int _nChild) const
{
    out.nDepth = nDepth + 1;
    // The fingerprint is the first four bytes of the parent's id, not the child's. The fields of
    // out are filled before the key derivation, so out must not be used when this returns false.
    CKeyID id = pubkey.GetID();
    std::memcpy(out.vchFingerprint, id.begin(), 4);
    out.nChild = _nChild;
    return pubkey.Derive(out.pubkey, out.chaincode, _nChild, chaincode);
}

int ECCVerifyHandle::refcount = 0;

ECCVerifyHandle::ECCVerifyHandle()
{
    if (refcount == 0) {
        // The pointer is null whenever the count is zero; the destructor restores this, so a later
        // first handle can create the context again.
        assert(secp256k1_context_verify == NULL);
        secp256k1_context_verify = secp256k1_context_create(SECP256K1_CONTEXT_VERIFY);
        assert(secp256k1_context_verify != NULL);
    }
    refcount++;
}

ECCVerifyHandle::~ECCVerifyHandle()
{
    refcount--;
    if (refcount == 0) {
        assert(secp256k1_context_verify != nullptr);
        secp256k1_context_destroy(secp256k1_context_verify);
        secp256k1_context_verify = nullptr;
    }
}
