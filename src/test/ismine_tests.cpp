// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <script/ismine.h>

#include <crypto/sha256.h>
#include <key/key.h>
#include <key/pubkey.h>
#include <script/keystore.h>
#include <script/sign.h>
#include <script/standard.h>
#include <util/strencodings.h>

#include <test/helpers/ecc.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

typedef std::vector<unsigned char> Bytes;


CKey MakeKey(const char* hex, bool compressed)
{
    Bytes v = ParseHex(hex);
    CKey key;
    key.Set(v.begin(), v.end(), compressed);
    EXPECT_TRUE(key.IsValid());
    return key;
}

// The program is OP_0 followed by the single SHA-256 of the script as a 32-byte push, 34 bytes in
// all. GetScriptForWitness would not do here, since it turns a key-hash script into the 20-byte
// key program.
CScript WitnessScriptHashProgram(const CScript& witnessScript)
{
    uint256 hash;
    CSHA256().Write(witnessScript.data(), witnessScript.size()).Finalize(hash.begin());
    return CScript() << OP_0 << Bytes(hash.begin(), hash.end());
}

CScript P2SH(const CScript& redeem)
{
    return GetScriptForDestination(CScriptID(redeem));
}

// Each row describes a store and one script. The loop builds that store, classifies the script and
// compares both the result and the invalid flag. Many neighbouring rows differ in one ingredient,
// so a failing row points at the rule that broke.
TEST(IsMineTest, Matrix)
{
    // Keys 0 to 2 compressed; U is key 0's secret in uncompressed form.
    const std::vector<CKey> keys = {
        MakeKey("4c0883a69102937d6231471b5dbb6204fe5129617082792ae468d01a3f362318", true),
        MakeKey("1b4d2a7c8e9f0a3b5c6d7e8f9a0b1c2d3e4f5a6b7c8d9e0f1a2b3c4d5e6f7a8b", true),
        MakeKey("e8f32e723decf4051aefac8e2c93c9c5b214313817cdb01a1494b917c8436b35", true),
        MakeKey("4c0883a69102937d6231471b5dbb6204fe5129617082792ae468d01a3f362318", false),
    };
    // pubs is filled in the order of keys, so one index picks a private key and its public key.
    // Inserting a key before this one means changing U and the plain numbers in the rows.
    const int U = 3;
    std::vector<CPubKey> pubs;
    for (const CKey& k : keys) pubs.push_back(k.GetPubKey());

    const CScript p2pk = GetScriptForRawPubKey(pubs[0]);
    const CScript p2pkh = GetScriptForDestination(pubs[0].GetID());
    const CScript p2pkU = GetScriptForRawPubKey(pubs[U]);
    const CScript p2pkhU = GetScriptForDestination(pubs[U].GetID());
    // Two signatures would do, yet holding keys 0 and 1 gives ISMINE_NO: a bare multisig is
    // spendable only when all its keys are in the store, since otherwise another holder could move
    // the coins too.
    const CScript multi = GetScriptForMultisig(2, {pubs[0], pubs[1], pubs[2]});
    // One uncompressed key spoils the whole script under witness rules. Key 1 is compressed and
    // could sign this 1-of-2 alone, but the row still expects ISMINE_NO with the invalid flag.
    const CScript multiU = GetScriptForMultisig(1, {pubs[1], pubs[U]});
    const CScript p2wpkh = GetScriptForWitness(p2pkh);
    const CScript p2wpkhU = GetScriptForWitness(p2pkhU);
    const CScript p2wsh = WitnessScriptHashProgram(p2pkh);
    const CScript p2wshPkU = WitnessScriptHashProgram(p2pkU);
    const CScript p2wshMultiU = WitnessScriptHashProgram(multiU);
    const CScript nulldata = CScript() << OP_RETURN << Bytes{1, 2, 3};
    const CScript v1 = CScript() << OP_1 << Bytes(32, 7);
    // p2pk with a truncated push after OP_CHECKSIG: not a pay-to-key script,
    // so watching it makes no key known.
    CScript p2pkTruncated = p2pk;
    // The byte 0x01 announces one byte of data and none follows, so the script cannot be parsed to
    // its end.
    p2pkTruncated.push_back(0x01);
    CScript cltv;
    // Key 0 is held in both rows that use this script, but the lock-time prefix matches no
    // standard template, so watching it gives unsolvable and not solvable.
    cltv << CScriptNum(100) << OP_CHECKLOCKTIMEVERIFY << OP_DROP << ToByteVector(pubs[0]) << OP_CHECKSIG;

    const isminetype NO = ISMINE_NO, UNSOLVABLE = ISMINE_WATCH_UNSOLVABLE, SOLVABLE = ISMINE_WATCH_SOLVABLE,
                     SPENDABLE = ISMINE_SPENDABLE;
    const SigVersion BASE = SIGVERSION_BASE, W0 = SIGVERSION_WITNESS_V0;

    struct Case {
        const char* name;
        std::vector<int> privkeys;
        std::vector<CScript> scripts; // redeem and witness scripts
        // Watching does more than mark a script: a watched p2pk also makes its public key known to
        // the store, which lifts a watched p2pkh from unsolvable to solvable.
        std::vector<CScript> watched;
        CScript spk;
        SigVersion sigversion;
        isminetype expected;
        // True in just those rows where an uncompressed key meets witness rules, through a witness
        // program or through SIGVERSION_WITNESS_V0. They expect ISMINE_NO even when the script is
        // watched.
        bool invalid;
    };
    // Unless it is watched, a witness program must itself be among the known scripts. Key 0 and
    // p2pkh alone leave p2wsh at ISMINE_NO, and adding p2wsh makes it spendable. In P2SH(p2wpkh)
    // the program is also the redeem script, so one entry serves both needs.
    const std::vector<Case> cases = {
        {"p2pkh, key held", {0}, {}, {}, p2pkh, BASE, SPENDABLE, false},
        {"p2pkh watched, public key from watched p2pk", {}, {}, {p2pk, p2pkh}, p2pkh, BASE, SOLVABLE, false},
        {"p2pkh watched, public key unknown", {}, {}, {p2pkh}, p2pkh, BASE, UNSOLVABLE, false},
        {"p2pkh watched, p2pk with truncated push watched", {}, {}, {p2pkTruncated, p2pkh}, p2pkh, BASE, UNSOLVABLE, false},
        {"p2pkh, unrelated", {1}, {}, {p2pk}, p2pkh, BASE, NO, false},
        {"p2pk, key held", {0}, {}, {}, p2pk, BASE, SPENDABLE, false},
        {"p2pk watched", {}, {}, {p2pk}, p2pk, BASE, SOLVABLE, false},
        {"multisig, two of three keys", {0, 1}, {}, {}, multi, BASE, NO, false},
        {"multisig watched, two of three keys", {0, 1}, {}, {multi}, multi, BASE, SOLVABLE, false},
        {"multisig, all keys", {0, 1, 2}, {}, {}, multi, BASE, SPENDABLE, false},
        {"p2sh, redeem script unknown", {0}, {}, {}, P2SH(p2pkh), BASE, NO, false},
        {"p2sh watched, redeem script unknown", {0}, {}, {P2SH(p2pkh)}, P2SH(p2pkh), BASE, UNSOLVABLE, false},
        {"p2sh, key and redeem script", {0}, {p2pkh}, {}, P2SH(p2pkh), BASE, SPENDABLE, false},
        {"p2sh watched, public key unknown", {}, {p2pkh}, {P2SH(p2pkh)}, P2SH(p2pkh), BASE, UNSOLVABLE, false},
        {"p2sh watched, public key watched", {}, {p2pkh}, {P2SH(p2pkh), p2pk}, P2SH(p2pkh), BASE, SOLVABLE, false},
        {"p2sh of watched inner", {}, {p2pkh}, {p2pkh, p2pk}, P2SH(p2pkh), BASE, SOLVABLE, false},
        {"p2wpkh, key held, program unknown", {0}, {}, {}, p2wpkh, BASE, NO, false},
        {"p2wpkh, key and program", {0}, {p2wpkh}, {}, p2wpkh, BASE, SPENDABLE, false},
        {"p2wpkh, uncompressed key", {U}, {p2wpkhU}, {}, p2wpkhU, BASE, NO, true},
        {"p2wpkh, uncompressed key watched", {}, {p2wpkhU}, {p2pkU}, p2wpkhU, BASE, NO, true},
        {"p2pkh, uncompressed key", {U}, {p2wpkhU}, {}, p2pkhU, BASE, SPENDABLE, false},
        {"p2pkh under witness rules, uncompressed", {U}, {}, {}, p2pkhU, W0, NO, true},
        {"p2pk under witness rules, uncompressed", {U}, {}, {}, p2pkU, W0, NO, true},
        {"p2sh of p2wpkh", {0}, {p2wpkh}, {}, P2SH(p2wpkh), BASE, SPENDABLE, false},
        {"p2sh of p2wpkh, uncompressed", {U}, {p2wpkhU}, {P2SH(p2wpkhU)}, P2SH(p2wpkhU), BASE, NO, true},
        {"p2wpkh watched bare, no program", {}, {}, {p2wpkh, p2pk}, p2wpkh, BASE, SOLVABLE, false},
        {"p2wsh, key and scripts", {0}, {p2pkh, p2wsh}, {}, p2wsh, BASE, SPENDABLE, false},
        {"p2wsh, witness script unknown", {0}, {p2wsh}, {}, p2wsh, BASE, NO, false},
        {"p2wsh, program unknown", {0}, {p2pkh}, {}, p2wsh, BASE, NO, false},
        {"p2wsh of uncompressed p2pk", {U}, {p2pkU, p2wshPkU}, {}, p2wshPkU, BASE, NO, true},
        {"p2wsh of multisig with uncompressed", {1, U}, {multiU, p2wshMultiU}, {}, p2wshMultiU, BASE, NO, true},
        {"p2wsh watched, solvable", {}, {p2pkh}, {p2wsh, p2pk}, p2wsh, BASE, SOLVABLE, false},
        {"p2sh of p2wsh", {0}, {p2pkh, p2wsh}, {}, P2SH(p2wsh), BASE, SPENDABLE, false},
        {"null data", {0}, {}, {}, nulldata, BASE, NO, false},
        {"null data watched", {}, {}, {nulldata}, nulldata, BASE, UNSOLVABLE, false},
        {"witness version 1", {}, {}, {}, v1, BASE, NO, false},
        {"witness version 1 watched", {}, {}, {v1}, v1, BASE, UNSOLVABLE, false},
        {"lock-time script watched", {0}, {}, {cltv}, cltv, BASE, UNSOLVABLE, false},
        {"p2sh of lock-time script watched", {0}, {cltv}, {P2SH(cltv)}, P2SH(cltv), BASE, UNSOLVABLE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBasicKeyStore store;
        for (int k : c.privkeys) store.AddKey(keys[k]);
        for (const CScript& s : c.scripts) ASSERT_TRUE(store.AddCScript(s));
        for (const CScript& s : c.watched) store.AddWatchOnly(s);

        bool invalid = false;
        EXPECT_EQ(IsMine(store, c.spk, invalid, c.sigversion), c.expected);
        EXPECT_EQ(invalid, c.invalid);
        EXPECT_EQ(IsMine(store, c.spk, c.sigversion), c.expected);

        // isInvalid is never reset.
        bool stays = true;
        // Starting from true, the flag must survive even the rows that are not invalid, so a
        // caller that reuses the variable has to clear it between calls.
        IsMine(store, c.spk, stays, c.sigversion);
        EXPECT_TRUE(stays);

        CTxDestination dest;
        // The destination overload takes no signature version and sees only the destination, so it
        // is compared only where the destination leads back to the row's script. A p2pk script
        // yields its key's ID, whose script is p2pkh, and is skipped.
        if (ExtractDestination(c.spk, dest) && GetScriptForDestination(dest) == c.spk && c.sigversion == BASE) {
            EXPECT_EQ(IsMine(store, dest), c.expected);
        }
    }
}

TEST(IsMineTest, Destinations)
{
    const CKey key = MakeKey("e8f32e723decf4051aefac8e2c93c9c5b214313817cdb01a1494b917c8436b35", true);
    CBasicKeyStore store;
    store.AddKey(key);
    bool invalid = false;
    EXPECT_EQ(IsMine(store, CTxDestination(key.GetPubKey().GetID()), invalid), ISMINE_SPENDABLE);
    EXPECT_EQ(IsMine(store, CTxDestination(CScriptID(CScript() << OP_1))), ISMINE_NO);
    EXPECT_EQ(IsMine(store, CTxDestination()), ISMINE_NO);
    // An empty destination turns into an empty script, so watching the empty script makes it match
    // where the check before gave ISMINE_NO.
    store.AddWatchOnly(CScript());
    EXPECT_EQ(IsMine(store, CTxDestination(), invalid), ISMINE_WATCH_UNSOLVABLE);
    EXPECT_FALSE(invalid);
}

TEST(IsMineTest, HaveKeysAndFilters)
{
    const CKey key = MakeKey("1b4d2a7c8e9f0a3b5c6d7e8f9a0b1c2d3e4f5a6b7c8d9e0f1a2b3c4d5e6f7a8b", true);
    const CPubKey pub = key.GetPubKey();
    CBasicKeyStore store;
    store.AddKey(key);
    const Bytes bytes(pub.begin(), pub.end());
    Bytes bad = bytes;
    bad.push_back(0); // length disagrees with the header byte
    // This counts entries, not distinct keys: the good key appears twice and adds 2, the malformed
    // one adds nothing.
    EXPECT_EQ(HaveKeys({bytes, bad, bytes}, store), 2u);
    EXPECT_EQ(HaveKeys({}, store), 0u);

    EXPECT_EQ(ISMINE_WATCH_ONLY, 3);
    // The values are bit masks: the two watch-only bits make 3, and the spendable bit, 4, brings
    // the total to 7. Renumbering them would change what a combined filter matches.
    EXPECT_EQ(ISMINE_ALL, 7);
    const isminefilter watch = ISMINE_WATCH_ONLY;
    EXPECT_TRUE(watch & ISMINE_WATCH_SOLVABLE);
    EXPECT_TRUE(watch & ISMINE_WATCH_UNSOLVABLE);
    EXPECT_FALSE(watch & ISMINE_SPENDABLE);
}

} // namespace
