// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Key encryption against independent references: the passphrase derivation
// against Python's hashlib.sha512 iterated, AES-256-CBC in both directions
// against the openssl command-line tool, private keys encrypted under the
// IV taken from their public key's hash. Then a wrong passphrase and every
// tampered ciphertext byte, the store's plain / locked / unlocked
// transitions as one table, and a store where only some keys decrypt.

#include <key/key.h>
#include <test/helpers/ecc.h>
#include <test/helpers/logcapture.h>
#include <test/helpers/python.h>
#include <util/shutdown.h>
#include <util/strencodings.h>
#include <wallet/crypter.h>

#include <gtest/gtest.h>

#include <sstream>

namespace {

std::vector<unsigned char> Bytes(const std::string& s) { return std::vector<unsigned char>(s.begin(), s.end()); }

CKeyingMaterial Material(size_t n, unsigned char seed)
{
    CKeyingMaterial m(n);
    for (size_t i = 0; i < n; i++) m[i] = static_cast<unsigned char>(seed + i * 7);
    return m;
}

std::string Hex(const CKeyingMaterial& m) { return HexStr(m.begin(), m.end()); }

TEST(WalletCrypter, DerivationMatchesIteratedSHA512)
{
    struct Case {
        std::string pass, salt;
        int count;
    };
    const Case cases[] = {
        {"passphrase", "\x01\x02\x03\x04\x05\x06\x07\x08", 1},
        {"passphrase", "\x01\x02\x03\x04\x05\x06\x07\x08", 2},
        {"", "saltsalt", 3},
        {"a long passphrase with spaces and \xc3\xa9", "\xff\xfe\xfd\xfc\xfb\xfa\xf9\xf8", 25000},
        {"no salt at all", "", 7},
    };
    std::string input;
    auto field = [](const std::string& s) { return s.empty() ? std::string("-") : HexStr(Bytes(s)); };
    for (const Case& c : cases) input += "kdf " + field(c.pass) + " " + field(c.salt) + " " + std::to_string(c.count) + "\n";
    const std::vector<std::string> want = SplitLines(RunPython("wallet_crypto.py", input));
    ASSERT_EQ(want.size(), std::size(cases));
    CCrypter crypter;
    for (size_t i = 0; i < std::size(cases); i++) {
        unsigned char key[32], iv[16];
        const SecureString pass(cases[i].pass.begin(), cases[i].pass.end());
        ASSERT_EQ(crypter.BytesToKeySHA512AES(Bytes(cases[i].salt), pass, cases[i].count, key, iv), 32);
        EXPECT_EQ(HexStr(key, key + 32) + " " + HexStr(iv, iv + 16), want[i]) << i;
    }
    unsigned char key[32], iv[16];
    EXPECT_EQ(crypter.BytesToKeySHA512AES(Bytes("saltsalt"), SecureString("p"), 0, key, iv), 0);
    EXPECT_EQ(crypter.BytesToKeySHA512AES(Bytes("saltsalt"), SecureString("p"), 1, nullptr, iv), 0);

    // The salt must be 8 bytes and the rounds at least 1 for the crypter.
    EXPECT_FALSE(crypter.SetKeyFromPassphrase(SecureString("p"), {}, 10, 0));
    EXPECT_FALSE(crypter.SetKeyFromPassphrase(SecureString("p"), Bytes("saltsalt"), 0, 0));
    EXPECT_FALSE(crypter.SetKeyFromPassphrase(SecureString("p"), Bytes("saltsalt"), 10, 1));
    std::vector<unsigned char> ct;
    EXPECT_FALSE(crypter.Encrypt(Material(32, 1), ct)); // no key set yet
    EXPECT_TRUE(crypter.SetKeyFromPassphrase(SecureString("p"), Bytes("saltsalt"), 10, 0));
}

TEST(WalletCrypter, AesCbcMatchesOpenSSL)
{
    const CKeyingMaterial key = Material(32, 3);
    const std::vector<unsigned char> iv(16, 0x5a);
    const size_t lengths[] = {1, 15, 16, 17, 32, 48, 100};
    std::string input;
    for (size_t n : lengths) input += "enc " + Hex(key) + " " + HexStr(iv) + " " + Hex(Material(n, 9)) + "\n";
    const std::vector<std::string> want = SplitLines(RunPython("wallet_crypto.py", input));
    ASSERT_EQ(want.size(), std::size(lengths));

    CCrypter crypter;
    ASSERT_TRUE(crypter.SetKey(key, iv));
    std::string decInput;
    for (size_t i = 0; i < std::size(lengths); i++) {
        std::vector<unsigned char> ct;
        ASSERT_TRUE(crypter.Encrypt(Material(lengths[i], 9), ct));
        EXPECT_EQ(HexStr(ct), want[i]) << lengths[i];
        EXPECT_EQ(ct.size(), (lengths[i] / 16 + 1) * 16);
        CKeyingMaterial pt;
        ASSERT_TRUE(crypter.Decrypt(ParseHex(want[i]), pt));
        EXPECT_EQ(Hex(pt), Hex(Material(lengths[i], 9)));
    }
    // What openssl refuses to decrypt, the crypter refuses too.
    const std::vector<std::vector<unsigned char>> bad = {{}, std::vector<unsigned char>(15, 1), std::vector<unsigned char>(32, 0)};
    for (const auto& ct : bad) decInput += "dec " + Hex(key) + " " + HexStr(iv) + " " + HexStr(ct) + "\n";
    const std::vector<std::string> refused = SplitLines(RunPython("wallet_crypto.py", decInput));
    for (size_t i = 0; i < bad.size(); i++) {
        CKeyingMaterial pt;
        EXPECT_FALSE(crypter.Decrypt(bad[i], pt)) << i;
        EXPECT_TRUE(refused[i] == "FAIL" || refused[i] == "-") << refused[i];
    }
    // Key and IV must have their sizes.
    EXPECT_FALSE(crypter.SetKey(Material(31, 1), iv));
    EXPECT_FALSE(crypter.SetKey(key, std::vector<unsigned char>(15)));
}

TEST(WalletCrypter, PrivateKeysUnderThePublicKeyHash)
{
    const CKeyingMaterial master = Material(32, 77);
    CKey key;
    key.MakeNewKey(true);
    CKey ukey;
    ukey.Set(key.begin(), key.end(), false);
    const CKeyingMaterial secret(key.begin(), key.end());

    std::string input;
    for (const CKey* k : {&key, &ukey}) {
        const uint256 h = k->GetPubKey().GetHash();
        input += "enc " + Hex(master) + " " + HexStr(h.begin(), h.begin() + 16) + " " + Hex(secret) + "\n";
    }
    const std::vector<std::string> want = SplitLines(RunPython("wallet_crypto.py", input));
    ASSERT_EQ(want.size(), 2u);
    EXPECT_NE(want[0], want[1]); // same secret, other IV

    size_t i = 0;
    for (const CKey* k : {&key, &ukey}) {
        const CPubKey pub = k->GetPubKey();
        std::vector<unsigned char> ct;
        ASSERT_TRUE(EncryptSecret(master, secret, pub.GetHash(), ct));
        EXPECT_EQ(ct.size(), 48u);
        EXPECT_EQ(HexStr(ct), want[i++]);
        CKey back;
        ASSERT_TRUE(DecryptKey(master, ct, pub, back));
        EXPECT_TRUE(back == *k);

        // Every tampered byte, and a wrong master key, fail.
        for (size_t pos = 0; pos < ct.size(); pos++) {
            std::vector<unsigned char> t = ct;
            t[pos] ^= 0x01;
            EXPECT_FALSE(DecryptKey(master, t, pub, back)) << pos;
        }
        EXPECT_FALSE(DecryptKey(Material(32, 78), ct, pub, back));
        EXPECT_FALSE(DecryptKey(CKeyingMaterial(), ct, pub, back));
    }
    // A ciphertext of something other than 32 bytes is no key.
    std::vector<unsigned char> ct16;
    ASSERT_TRUE(EncryptSecret(master, Material(16, 1), key.GetPubKey().GetHash(), ct16));
    CKey back;
    EXPECT_FALSE(DecryptKey(master, ct16, key.GetPubKey(), back));
}

TEST(WalletCrypter, MasterKeyUnderAPassphrase)
{
    const CKeyingMaterial master = Material(32, 5);
    CMasterKey mk;
    mk.vchDeriveSalt = Bytes("8bytesal");
    CCrypter crypter;
    ASSERT_TRUE(crypter.SetKeyFromPassphrase(SecureString("right"), mk.vchDeriveSalt, mk.nDeriveIterations, mk.nDeriveMethod));
    ASSERT_TRUE(crypter.Encrypt(master, mk.vchEncryptedKey));
    EXPECT_EQ(mk.vchEncryptedKey.size(), 48u);

    CCrypter right, wrong;
    ASSERT_TRUE(right.SetKeyFromPassphrase(SecureString("right"), mk.vchDeriveSalt, mk.nDeriveIterations, 0));
    ASSERT_TRUE(wrong.SetKeyFromPassphrase(SecureString("wrong"), mk.vchDeriveSalt, mk.nDeriveIterations, 0));
    CKeyingMaterial out;
    ASSERT_TRUE(right.Decrypt(mk.vchEncryptedKey, out));
    EXPECT_EQ(Hex(out), Hex(master));
    // A wrong passphrase gives bad padding or another key, never the master key.
    CKeyingMaterial other;
    if (wrong.Decrypt(mk.vchEncryptedKey, other)) {
        EXPECT_NE(Hex(other), Hex(master));
    }
}

// The store with its protected operations reachable.
class TestStore : public CCryptoKeyStore
{
public:
    using CCryptoKeyStore::EncryptKeys;
    using CCryptoKeyStore::Unlock;
    int signals = 0;
    TestStore()
    {
        NotifyStatusChanged.connect([this](CCryptoKeyStore*) { signals++; });
    }
};

TEST(WalletCryptoKeyStore, Transitions)
{
    TestStore store;
    CKey k1, k2;
    k1.MakeNewKey(true);
    k2.MakeNewKey(false);
    const CKeyID id1 = k1.GetPubKey().GetID(), id2 = k2.GetPubKey().GetID();
    CKeyingMaterial master = Material(32, 40);
    const CKeyingMaterial wrong = Material(32, 41);

    enum Op { ADD_K1, LOCK, ENCRYPT, UNLOCK_WRONG, UNLOCK, ADD_K2, GET_K1, GET_K2 };
    struct Row {
        Op op;
        bool result;
        bool encrypted, locked;
        int signals; // raised so far
    };
    const Row rows[] = {
        {ADD_K1, true, false, false, 0},
        {LOCK, false, false, false, 0},        // plain keys present
        {GET_K1, true, false, false, 0},
        {ENCRYPT, true, true, true, 0},
        {ENCRYPT, false, true, true, 0},       // already encrypted
        {GET_K1, false, true, true, 0},        // locked
        {ADD_K2, false, true, true, 0},        // locked
        {UNLOCK_WRONG, false, true, true, 0},
        {UNLOCK, true, true, false, 1},        // checks every key
        {GET_K1, true, true, false, 1},
        {ADD_K2, true, true, false, 1},        // encrypted on the way in
        {GET_K2, true, true, false, 1},
        {LOCK, true, true, true, 2},
        {LOCK, true, true, true, 3},           // again: still signals
        {GET_K2, false, true, true, 3},
        {UNLOCK_WRONG, false, true, true, 3},
        {UNLOCK, true, true, false, 4},        // checks only the first key now
    };
    for (size_t i = 0; i < std::size(rows); i++) {
        const Row& r = rows[i];
        bool got = false;
        CKey out;
        switch (r.op) {
        case ADD_K1: got = store.AddKey(k1); break;
        case ADD_K2: got = store.AddKey(k2); break;
        case LOCK: got = store.Lock(); break;
        case ENCRYPT: got = store.EncryptKeys(master); break;
        case UNLOCK_WRONG: got = store.Unlock(wrong); break;
        case UNLOCK: got = store.Unlock(master); break;
        case GET_K1: got = store.GetKey(id1, out) && out == k1; break;
        case GET_K2: got = store.GetKey(id2, out) && out == k2; break;
        }
        EXPECT_EQ(got, r.result) << "row " << i;
        EXPECT_EQ(store.IsEncrypted(), r.encrypted) << "row " << i;
        EXPECT_EQ(store.IsWalletLocked(), r.locked) << "row " << i;
        EXPECT_EQ(store.signals, r.signals) << "row " << i;
    }
    // Public keys and ids stay available while locked.
    EXPECT_TRUE(store.HaveKey(id1));
    CPubKey pub;
    EXPECT_TRUE(store.GetPubKey(id2, pub));
    EXPECT_EQ(pub, k2.GetPubKey());
    std::set<CKeyID> ids;
    store.GetKeys(ids);
    EXPECT_EQ(ids, (std::set<CKeyID>{id1, id2}));

    // An empty plain store: Lock turns on encryption, and with no key to
    // check it can never be unlocked.
    TestStore empty;
    EXPECT_TRUE(empty.Lock());
    EXPECT_TRUE(empty.IsEncrypted());
    EXPECT_FALSE(empty.Unlock(master));
}

TEST(WalletCryptoKeyStore, SomeKeysDecryptButNotAll)
{
    CKey a, b;
    a.MakeNewKey(true);
    b.MakeNewKey(true);
    if (b.GetPubKey().GetID() < a.GetPubKey().GetID()) std::swap(a, b); // a has the lowest id
    const CKeyingMaterial m1 = Material(32, 1), m2 = Material(32, 2);
    TestStore store;
    for (const auto& [key, master] : {std::make_pair(a, m1), std::make_pair(b, m2)}) {
        std::vector<unsigned char> ct;
        ASSERT_TRUE(EncryptSecret(master, CKeyingMaterial(key.begin(), key.end()), key.GetPubKey().GetHash(), ct));
        ASSERT_TRUE(store.AddCryptedKey(key.GetPubKey(), ct));
    }
    EXPECT_TRUE(store.IsWalletLocked());

    // The first key fails: a plain wrong key, the node goes on.
    EXPECT_FALSE(store.Unlock(m2));
    EXPECT_FALSE(ShutdownRequested());
    // The first decrypts, the second does not: a damaged wallet.
    bool ok = true;
    const std::string log = CaptureLog([&] { ok = store.Unlock(m1); });
    EXPECT_FALSE(ok);
    EXPECT_TRUE(store.IsWalletLocked());
    EXPECT_EQ(store.signals, 0);
    EXPECT_NE(log.find("The wallet is probably corrupted: Some keys decrypt but not all.\n"), std::string::npos) << log;
    EXPECT_TRUE(ShutdownRequested());
}

} // namespace
