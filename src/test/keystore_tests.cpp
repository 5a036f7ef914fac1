// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <script/keystore.h>

#include <key/key.h>
#include <key/pubkey.h>
#include <script/standard.h>
#include <util/logging.h>
#include <util/strencodings.h>

#include <test/helpers/ecc.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

CKey KeyFromHex(const std::string& hex, bool compressed)
{
    std::vector<unsigned char> v = ParseHex(hex);
    CKey key;
    key.Set(v.begin(), v.end(), compressed);
    EXPECT_TRUE(key.IsValid());
    return key;
}

const char* const SECRET_A = "4c0883a69102937d6231471b5dbb6204fe5129617082792ae468d01a3f362318";
const char* const SECRET_B = "1b4d2a7c8e9f0a3b5c6d7e8f9a0b1c2d3e4f5a6b7c8d9e0f1a2b3c4d5e6f7a8b";

CScript P2PK(const std::vector<unsigned char>& keyBytes)
{
    CScript s;
    s << keyBytes << OP_CHECKSIG;
    return s;
}

// The same script with the key pushed by OP_PUSHDATA1 (not minimal).
CScript PushData1P2PK(const std::vector<unsigned char>& keyBytes)
{
    std::vector<unsigned char> raw = {OP_PUSHDATA1, (unsigned char)keyBytes.size()};
    raw.insert(raw.end(), keyBytes.begin(), keyBytes.end());
    raw.push_back(OP_CHECKSIG);
    return CScript(raw.begin(), raw.end());
}

// Logged text of f, with the console as log target and no timestamps.
template <typename F>
std::string CaptureLog(F f)
{
    const bool oldConsole = fPrintToConsole, oldStamps = fLogTimestamps;
    fPrintToConsole = true;
    fLogTimestamps = false;
    testing::internal::CaptureStdout();
    f();
    std::string out = testing::internal::GetCapturedStdout();
    fPrintToConsole = oldConsole;
    fLogTimestamps = oldStamps;
    return out;
}

TEST(KeyStoreTest, KeysReplaceUnderTheSameId)
{
    CBasicKeyStore store;
    CKey a = KeyFromHex(SECRET_A, true);
    CKey b = KeyFromHex(SECRET_B, true);
    const CKeyID idA = a.GetPubKey().GetID();

    EXPECT_FALSE(store.HaveKey(idA));
    CKey untouched = b;
    EXPECT_FALSE(store.GetKey(idA, untouched));
    EXPECT_TRUE(untouched == b);

    EXPECT_TRUE(store.AddKey(a));
    EXPECT_TRUE(store.AddKey(a));
    // The pair is not checked: b is filed under a's id and replaces a.
    EXPECT_TRUE(store.AddKeyPubKey(b, a.GetPubKey()));

    std::set<CKeyID> ids;
    ids.insert(CKeyID()); // GetKeys empties its output first
    store.GetKeys(ids);
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(*ids.begin(), idA);
    CKey out;
    ASSERT_TRUE(store.GetKey(idA, out));
    EXPECT_TRUE(out == b);
    // The public key is derived afresh from the stored private key.
    CPubKey pub;
    ASSERT_TRUE(store.GetPubKey(idA, pub));
    EXPECT_EQ(pub, b.GetPubKey());
}

TEST(KeyStoreTest, RedeemScriptSizeLimit)
{
    struct Case {
        size_t size;
        bool accepted;
        std::string log;
    };
    const std::vector<Case> cases = {
        {520, true, ""},
        {521, false, "ERROR: CBasicKeyStore::AddCScript(): redeemScripts > 520 bytes are invalid\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        CBasicKeyStore store;
        // OP_1 bytes: a script of exactly the wanted length.
        const std::vector<unsigned char> bytes(c.size, OP_1);
        CScript script(bytes.begin(), bytes.end());
        ASSERT_EQ(script.size(), c.size);
        bool result = true;
        EXPECT_EQ(CaptureLog([&] { result = store.AddCScript(script); }), c.log);
        EXPECT_EQ(result, c.accepted);
        EXPECT_EQ(store.HaveCScript(CScriptID(script)), c.accepted);
        CScript out;
        EXPECT_EQ(store.GetCScript(CScriptID(script), out), c.accepted);
        EXPECT_EQ(out, c.accepted ? script : CScript());
    }
}

TEST(KeyStoreTest, WatchedPayToPubKeyScripts)
{
    const CKey key = KeyFromHex(SECRET_A, true);
    const CPubKey pub = key.GetPubKey();
    const std::vector<unsigned char> good(pub.begin(), pub.end());
    std::vector<unsigned char> offCurve(33, 0x00);
    offCurve[0] = 0x02;
    offCurve[32] = 0x05; // x = 5 is not on the curve
    CPubKey offCurveKey(offCurve);
    ASSERT_FALSE(offCurveKey.IsFullyValid());

    CScript nonMinimalPush = PushData1P2PK(good);
    CScript trailing = P2PK(good);
    trailing << OP_NOP;
    CScript keyHash = GetScriptForDestination(pub.GetID());
    // push(key) OP_CHECKSIG followed by a push that runs past the end: the
    // script does not end at OP_CHECKSIG, whatever the push opcode.
    auto truncated = [&](unsigned char op) {
        CScript s = P2PK(good);
        s.push_back(op);
        return s;
    };

    struct Case {
        const char* name;
        CScript script;
        CKeyID id;      // where the public key would be filed
        bool yieldsKey; // whether watching makes the key known
    };
    const std::vector<Case> cases = {
        {"push(key) OP_CHECKSIG", P2PK(good), pub.GetID(), true},
        {"any push form", nonMinimalPush, pub.GetID(), true},
        {"key not on the curve", P2PK(offCurve), CKeyID(Hash160(offCurve)), false},
        {"trailing byte", trailing, pub.GetID(), false},
        {"key-hash script", keyHash, pub.GetID(), false},
        {"truncated 1-byte push after", truncated(0x01), pub.GetID(), false},
        {"truncated 75-byte push after", truncated(0x4b), pub.GetID(), false},
        {"truncated OP_PUSHDATA1 after", truncated(OP_PUSHDATA1), pub.GetID(), false},
        {"truncated OP_PUSHDATA2 after", truncated(OP_PUSHDATA2), pub.GetID(), false},
        {"truncated OP_PUSHDATA4 after", truncated(OP_PUSHDATA4), pub.GetID(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBasicKeyStore store;
        EXPECT_FALSE(store.HaveWatchOnly());
        EXPECT_TRUE(store.AddWatchOnly(c.script));
        EXPECT_TRUE(store.AddWatchOnly(c.script));
        EXPECT_TRUE(store.HaveWatchOnly());
        EXPECT_TRUE(store.HaveWatchOnly(c.script));
        CScript other = c.script;
        other << OP_NOP;
        EXPECT_FALSE(store.HaveWatchOnly(other));

        CPubKey out;
        EXPECT_EQ(store.GetPubKey(c.id, out), c.yieldsKey);
        if (c.yieldsKey) {
            EXPECT_EQ(out, pub);
        }
        // Watching never makes a private key.
        EXPECT_FALSE(store.HaveKey(c.id));
        std::set<CKeyID> ids;
        store.GetKeys(ids);
        EXPECT_TRUE(ids.empty());

        // Removing something never watched changes nothing.
        EXPECT_TRUE(store.RemoveWatchOnly(other));
        EXPECT_TRUE(store.HaveWatchOnly(c.script));
        EXPECT_EQ(store.GetPubKey(c.id, out), c.yieldsKey);

        EXPECT_TRUE(store.RemoveWatchOnly(c.script));
        EXPECT_FALSE(store.HaveWatchOnly(c.script));
        EXPECT_FALSE(store.HaveWatchOnly());
        EXPECT_FALSE(store.GetPubKey(c.id, out));
    }
}

TEST(KeyStoreTest, RemovingOneWatchedFormForgetsTheSharedKey)
{
    // Two watched scripts yield the same key; removing either forgets it.
    const CPubKey pub = KeyFromHex(SECRET_A, true).GetPubKey();
    const std::vector<unsigned char> bytes(pub.begin(), pub.end());
    CScript plain = P2PK(bytes);
    CScript pushdata = PushData1P2PK(bytes);

    CBasicKeyStore store;
    store.AddWatchOnly(plain);
    store.AddWatchOnly(pushdata);
    store.RemoveWatchOnly(pushdata);
    CPubKey out;
    EXPECT_TRUE(store.HaveWatchOnly(plain));
    EXPECT_FALSE(store.GetPubKey(pub.GetID(), out));
}

TEST(KeyStoreTest, PrivateKeyWinsOverWatchedKey)
{
    // A watched uncompressed form and a compressed private key of the same
    // secret have different ids; file the watched one under the private
    // key's id to see which GetPubKey prefers.
    const CKey key = KeyFromHex(SECRET_A, true);
    const CKey uncompressed = KeyFromHex(SECRET_A, false);
    const CPubKey watched = uncompressed.GetPubKey();

    CBasicKeyStore store;
    store.AddWatchOnly(P2PK(std::vector<unsigned char>(watched.begin(), watched.end())));
    EXPECT_TRUE(store.AddKeyPubKey(key, watched)); // filed under watched's id
    CPubKey out;
    ASSERT_TRUE(store.GetPubKey(watched.GetID(), out));
    EXPECT_EQ(out, key.GetPubKey()); // derived from the private key
    EXPECT_TRUE(out.IsCompressed());
}

// A store whose GetKey is overridden: AddKey and GetPubKey must go through
// the virtual slots.
class CountingStore : public CBasicKeyStore
{
public:
    mutable int getKeyCalls = 0;
    int addCalls = 0;
    bool AddKeyPubKey(const CKey& key, const CPubKey& pubkey) override
    {
        ++addCalls;
        return CBasicKeyStore::AddKeyPubKey(key, pubkey);
    }
    bool GetKey(const CKeyID& address, CKey& keyOut) const override
    {
        ++getKeyCalls;
        return CBasicKeyStore::GetKey(address, keyOut);
    }
};

TEST(KeyStoreTest, DerivedStoreOverridesAreUsed)
{
    CountingStore store;
    const CKey key = KeyFromHex(SECRET_B, false);
    EXPECT_TRUE(store.AddKey(key));
    EXPECT_EQ(store.addCalls, 1);
    CPubKey out;
    EXPECT_TRUE(store.GetPubKey(key.GetPubKey().GetID(), out));
    EXPECT_EQ(store.getKeyCalls, 1);
    EXPECT_EQ(out, key.GetPubKey());
    EXPECT_FALSE(out.IsCompressed());
}

} // namespace
