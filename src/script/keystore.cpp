// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <script/keystore.h>

#include <util/logging.h>

namespace {

/** Whether script is exactly push(a fully valid public key) OP_CHECKSIG.
 * pubKeyOut is written as soon as the push has a plausible length, so a
 * false result may leave an invalid key there. */
bool ExtractPubKey(const CScript& dest, CPubKey& pubKeyOut)
{
    CScript::const_iterator pc = dest.begin();
    opcodetype opcode;
    std::vector<unsigned char> vch;
    if (!dest.GetOp(pc, opcode, vch) || vch.size() < CPubKey::COMPRESSED_PUBLIC_KEY_SIZE ||
        vch.size() > CPubKey::PUBLIC_KEY_SIZE) {
        return false;
    }
    pubKeyOut = CPubKey(vch);
    if (!pubKeyOut.IsFullyValid()) return false;
    // OP_CHECKSIG must be the last byte. Asking GetOp for a third operation
    // is not enough: a truncated push after OP_CHECKSIG makes it fail too,
    // which would read as "nothing follows".
    if (!dest.GetOp(pc, opcode, vch) || opcode != OP_CHECKSIG) return false;
    return pc == dest.end();
}

} // namespace

bool CKeyStore::AddKey(const CKey& key)
{
    return AddKeyPubKey(key, key.GetPubKey());
}

bool CBasicKeyStore::AddKeyPubKey(const CKey& key, const CPubKey& pubkey)
{
    LOCK(cs_KeyStore);
    mapKeys[pubkey.GetID()] = key;
    return true;
}

bool CBasicKeyStore::HaveKey(const CKeyID& address) const
{
    LOCK(cs_KeyStore);
    return mapKeys.count(address) > 0;
}

bool CBasicKeyStore::GetKey(const CKeyID& address, CKey& keyOut) const
{
    LOCK(cs_KeyStore);
    KeyMap::const_iterator mi = mapKeys.find(address);
    if (mi == mapKeys.end()) return false;
    keyOut = mi->second;
    return true;
}

void CBasicKeyStore::GetKeys(std::set<CKeyID>& setAddress) const
{
    setAddress.clear();
    LOCK(cs_KeyStore);
    for (const auto& entry : mapKeys) {
        setAddress.insert(entry.first);
    }
}

bool CBasicKeyStore::GetPubKey(const CKeyID& address, CPubKey& vchPubKeyOut) const
{
    CKey key;
    if (GetKey(address, key)) {
        vchPubKeyOut = key.GetPubKey();
        return true;
    }
    LOCK(cs_KeyStore);
    WatchKeyMap::const_iterator it = mapWatchPubKeys.find(address);
    if (it == mapWatchPubKeys.end()) return false;
    vchPubKeyOut = it->second;
    return true;
}

bool CBasicKeyStore::AddCScript(const CScript& redeemScript)
{
    // A longer redeem script cannot be pushed by a spending input, so an
    // output paying to it could never be spent.
    if (redeemScript.size() > MAX_SCRIPT_ELEMENT_SIZE) {
        return error("CBasicKeyStore::AddCScript(): redeemScripts > %i bytes are invalid", MAX_SCRIPT_ELEMENT_SIZE);
    }
    LOCK(cs_KeyStore);
    mapRedeemScripts[CScriptID(redeemScript)] = redeemScript;
    return true;
}

bool CBasicKeyStore::HaveCScript(const CScriptID& hash) const
{
    LOCK(cs_KeyStore);
    return mapRedeemScripts.count(hash) > 0;
}

bool CBasicKeyStore::GetCScript(const CScriptID& hash, CScript& redeemScriptOut) const
{
    LOCK(cs_KeyStore);
    ScriptMap::const_iterator mi = mapRedeemScripts.find(hash);
    if (mi == mapRedeemScripts.end()) return false;
    redeemScriptOut = mi->second;
    return true;
}

bool CBasicKeyStore::AddWatchOnly(const CScript& dest)
{
    LOCK(cs_KeyStore);
    setWatchOnlyScripts.insert(dest);
    CPubKey pubKey;
    if (ExtractPubKey(dest, pubKey)) mapWatchPubKeys[pubKey.GetID()] = pubKey;
    return true;
}

bool CBasicKeyStore::RemoveWatchOnly(const CScript& dest)
{
    LOCK(cs_KeyStore);
    setWatchOnlyScripts.erase(dest);
    CPubKey pubKey;
    if (ExtractPubKey(dest, pubKey)) mapWatchPubKeys.erase(pubKey.GetID());
    return true;
}

bool CBasicKeyStore::HaveWatchOnly(const CScript& dest) const
{
    LOCK(cs_KeyStore);
    return setWatchOnlyScripts.count(dest) > 0;
}

bool CBasicKeyStore::HaveWatchOnly() const
{
    LOCK(cs_KeyStore);
    return !setWatchOnlyScripts.empty();
}
