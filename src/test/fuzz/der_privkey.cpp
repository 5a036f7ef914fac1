// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// DER private keys come from wallet files. Import must answer true or false
// (never crash); an accepted key must export and import back to itself, and
// loading without the public-key check must accept exactly the same inputs.

#include <key/key.h>
#include <key/pubkey.h>

#include <cassert>
#include <cstdint>
#include <vector>

namespace {

struct Setup {
    ECCVerifyHandle handle;
    Setup() { ECC_Start(); }
};

void Check(const CPrivKey& der)
{
    for (bool compressed : {false, true}) {
        CKey key;
        bool ok = key.SetPrivKey(der, compressed);
        assert(ok == key.IsValid());

        CKey loaded;
        CPubKey hint;
        if (ok) hint = key.GetPubKey();
        assert(loaded.Load(der, hint, true) == ok);
        if (!ok) continue;
        assert(loaded == key);
        assert(loaded.VerifyPubKey(hint));

        CPrivKey exported = key.GetPrivKey();
        assert(exported.size() == CKey::PRIVATE_KEY_SIZE);
        CKey back;
        assert(back.SetPrivKey(exported, compressed));
        assert(back == key);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    Check(CPrivKey(data, data + size));
    // The same bytes as the secret of a well-formed header, so that the
    // accepting path is reached as often as the refusing one.
    if (size < 250) {
        CPrivKey der = {0x30, 0x81, (unsigned char)(size + 5), 0x02, 0x01, 0x01, 0x04, (unsigned char)size};
        der.insert(der.end(), data, data + size);
        Check(der);
    }
    return 0;
}
