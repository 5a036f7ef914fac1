// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <script/ismine.h>

#include <crypto/ripemd160.h>
#include <key/key.h>
#include <script/keystore.h>
#include <script/script.h>
#include <script/sign.h>

typedef std::vector<unsigned char> valtype;

unsigned int HaveKeys(const std::vector<valtype>& pubkeys, const CKeyStore& keystore)
{
    unsigned int nResult = 0;
    for (const valtype& pubkey : pubkeys) {
        CKeyID keyID = CPubKey(pubkey).GetID();
        if (keystore.HaveKey(keyID)) ++nResult;
    }
    return nResult;
}

isminetype IsMine(const CKeyStore& keystore, const CScript& scriptPubKey, SigVersion sigversion)
{
    bool isInvalid = false;
    return IsMine(keystore, scriptPubKey, isInvalid, sigversion);
}

isminetype IsMine(const CKeyStore& keystore, const CTxDestination& dest, SigVersion sigversion)
{
    bool isInvalid = false;
    return IsMine(keystore, dest, isInvalid, sigversion);
}

isminetype IsMine(const CKeyStore& keystore, const CTxDestination& dest, bool& isInvalid, SigVersion sigversion)
{
    CScript script = GetScriptForDestination(dest);
    return IsMine(keystore, script, isInvalid, sigversion);
}

namespace {

/** Whether a nested classification decides the outer one: only a definite
 * yes, or a no forced by witness key rules, is passed up. */
bool NestedDecides(isminetype ret, bool isInvalid)
{
    return ret == ISMINE_SPENDABLE || ret == ISMINE_WATCH_SOLVABLE || (ret == ISMINE_NO && isInvalid);
}

/** The redeem script through which a version-0 program is recognised as
 * ours (the same one the script-hash-wrapped form of the output needs). */
CScriptID WitnessProgramID(const valtype& program)
{
    CScript witnessScript;
    witnessScript << OP_0 << program;
    return CScriptID(witnessScript);
}

} // namespace

isminetype IsMine(const CKeyStore& keystore, const CScript& scriptPubKey, bool& isInvalid, SigVersion sigversion)
{
    std::vector<valtype> vSolutions;
    txnouttype whichType;
    if (!Solver(scriptPubKey, whichType, vSolutions)) {
        if (keystore.HaveWatchOnly(scriptPubKey)) return ISMINE_WATCH_UNSOLVABLE;
        return ISMINE_NO;
    }

    CKeyID keyID;
    switch (whichType) {
    case TX_NONSTANDARD:
    case TX_NULLDATA:
        break;
    case TX_PUBKEY:
        // Witness scripts accept compressed keys only.
        if (sigversion != SIGVERSION_BASE && vSolutions[0].size() != CPubKey::COMPRESSED_PUBLIC_KEY_SIZE) {
            isInvalid = true;
            return ISMINE_NO;
        }
        keyID = CPubKey(vSolutions[0]).GetID();
        if (keystore.HaveKey(keyID)) return ISMINE_SPENDABLE;
        break;
    case TX_WITNESS_V0_KEYHASH: {
        if (!keystore.HaveCScript(WitnessProgramID(vSolutions[0]))) {
            // Not recognised as ours unless its program was added; the bare
            // output may still be watched.
            break;
        }
        CScript keyHashScript = GetScriptForDestination(CKeyID(uint160(vSolutions[0])));
        isminetype ret = IsMine(keystore, keyHashScript, isInvalid, SIGVERSION_WITNESS_V0);
        if (NestedDecides(ret, isInvalid)) return ret;
        break;
    }
    case TX_PUBKEYHASH:
        keyID = CKeyID(uint160(vSolutions[0]));
        if (sigversion != SIGVERSION_BASE) {
            CPubKey pubkey;
            if (keystore.GetPubKey(keyID, pubkey) && !pubkey.IsCompressed()) {
                isInvalid = true;
                return ISMINE_NO;
            }
        }
        if (keystore.HaveKey(keyID)) return ISMINE_SPENDABLE;
        break;
    case TX_SCRIPTHASH: {
        CScriptID scriptID = CScriptID(uint160(vSolutions[0]));
        CScript subscript;
        if (keystore.GetCScript(scriptID, subscript)) {
            isminetype ret = IsMine(keystore, subscript, isInvalid, SIGVERSION_BASE);
            if (NestedDecides(ret, isInvalid)) return ret;
        }
        break;
    }
    case TX_WITNESS_V0_SCRIPTHASH: {
        if (!keystore.HaveCScript(WitnessProgramID(vSolutions[0]))) break;
        uint160 hash;
        CRIPEMD160().Write(vSolutions[0].data(), vSolutions[0].size()).Finalize(hash.begin());
        CScript subscript;
        if (keystore.GetCScript(CScriptID(hash), subscript)) {
            isminetype ret = IsMine(keystore, subscript, isInvalid, SIGVERSION_WITNESS_V0);
            if (NestedDecides(ret, isInvalid)) return ret;
        }
        break;
    }
    case TX_MULTISIG: {
        // Only when every listed key is ours: holding m of n keys is not
        // counted as spendable, as the other holders could spend too.
        std::vector<valtype> keys(vSolutions.begin() + 1, vSolutions.begin() + vSolutions.size() - 1);
        if (sigversion != SIGVERSION_BASE) {
            for (const valtype& key : keys) {
                if (key.size() != CPubKey::COMPRESSED_PUBLIC_KEY_SIZE) {
                    isInvalid = true;
                    return ISMINE_NO;
                }
            }
        }
        if (HaveKeys(keys, keystore) == keys.size()) return ISMINE_SPENDABLE;
        break;
    }
    }

    if (keystore.HaveWatchOnly(scriptPubKey)) {
        // A placeholder solution tells whether the store knows every script
        // and public key the output needs.
        SignatureData sigs;
        return ProduceSignature(DummySignatureCreator(&keystore), scriptPubKey, sigs) ? ISMINE_WATCH_SOLVABLE
                                                                                       : ISMINE_WATCH_UNSOLVABLE;
    }
    return ISMINE_NO;
}
