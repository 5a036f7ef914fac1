// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Merging unlocking data that callers of the raw-transaction signer supply,
// classifying output scripts seen in blocks, and placeholder signing of
// them: none may crash on any script, stack or key-store content.

#include <key/pubkey.h>
#include <script/interpreter.h>
#include <script/ismine.h>
#include <script/keystore.h>
#include <script/sign.h>

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// Parts of the input, each a 2-byte little-endian length (cut to what is
// left) and that many bytes.
class Reader
{
    const uint8_t* p;
    size_t left;

public:
    Reader(const uint8_t* data, size_t size) : p(data), left(size) {}

    std::vector<unsigned char> Bytes()
    {
        if (left < 2) {
            left = 0;
            return {};
        }
        size_t n = p[0] | (size_t(p[1]) << 8);
        p += 2;
        left -= 2;
        if (n > left) n = left;
        std::vector<unsigned char> out(p, p + n);
        p += n;
        left -= n;
        return out;
    }

    CScript Script()
    {
        std::vector<unsigned char> b = Bytes();
        return CScript(b.begin(), b.end());
    }

    std::vector<std::vector<unsigned char>> Stack()
    {
        std::vector<unsigned char> count = Bytes();
        std::vector<std::vector<unsigned char>> stack;
        for (size_t i = 0; i < count.size() && i < 8; i++) stack.push_back(Bytes());
        return stack;
    }
};

// Public-key parsing needs the verification context.
const ECCVerifyHandle* const verifyHandle = new ECCVerifyHandle();

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Reader r(data, size);
    const CScript spk = r.Script();
    SignatureData a(r.Script()), b(r.Script());
    a.scriptWitness.stack = r.Stack();
    b.scriptWitness.stack = r.Stack();

    CBasicKeyStore store;
    for (const std::vector<unsigned char>& s : r.Stack()) store.AddCScript(CScript(s.begin(), s.end()));
    for (const std::vector<unsigned char>& s : r.Stack()) store.AddWatchOnly(CScript(s.begin(), s.end()));
    if (!r.Bytes().empty()) store.AddWatchOnly(spk);

    const SignatureData merged = CombineSignatures(spk, BaseSignatureChecker(), a, b);
    CombineSignatures(spk, BaseSignatureChecker(), merged, a);

    for (SigVersion v : {SIGVERSION_BASE, SIGVERSION_WITNESS_V0}) {
        bool invalid = false;
        const isminetype mine = IsMine(store, spk, invalid, v);
        assert(mine == ISMINE_NO || mine == ISMINE_WATCH_UNSOLVABLE || mine == ISMINE_WATCH_SOLVABLE ||
               mine == ISMINE_SPENDABLE);
        // No private keys here, and an invalid verdict is always "no".
        assert(mine != ISMINE_SPENDABLE);
        assert(!invalid || mine == ISMINE_NO);
    }

    SignatureData placeholder;
    ProduceSignature(DummySignatureCreator(&store), spk, placeholder);
    return 0;
}
