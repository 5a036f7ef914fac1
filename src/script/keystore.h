// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_KEYSTORE_H
#define VESTRALON_KEYSTORE_H

// The source of private keys, public keys, redeem scripts and watched
// output scripts that signing and the ownership test draw from. CKeyStore is
// the interface; CBasicKeyStore keeps everything in memory and is both a
// scratch store (keys handed to the raw-transaction signer) and the base of
// the wallet's encrypted store, which overrides the key slots and relies on
// this class's lock and containers for the rest.

#include <key/key.h>
#include <key/pubkey.h>
#include <script/script.h>
#include <script/standard.h>
#include <util/sync.h>

#include <map>
#include <set>

/**
 * A key store. The order of the virtual operations is fixed: derived stores
 * append their own after these.
 *
 * Every operation is safe from several threads. cs_KeyStore is recursive, so
 * a derived store may call these while holding it. It is a leaf lock: no
 * other lock is taken while it is held.
 */
class CKeyStore
{
protected:
    mutable CCriticalSection cs_KeyStore;

public:
    virtual ~CKeyStore() {}

    /** Stores key under the id of pubkey. The pair is not checked. */
    virtual bool AddKeyPubKey(const CKey& key, const CPubKey& pubkey) = 0;
    /** AddKeyPubKey(key, key.GetPubKey()), through the virtual slot so that a
     * derived store's version runs. key must be valid (asserted by
     * CKey::GetPubKey). */
    virtual bool AddKey(const CKey& key);

    virtual bool HaveKey(const CKeyID& address) const = 0;
    /** A copy of the private key of address; false, with keyOut untouched,
     * when the store has none. */
    virtual bool GetKey(const CKeyID& address, CKey& keyOut) const = 0;
    /** Replaces setAddress with the ids of all private keys. */
    virtual void GetKeys(std::set<CKeyID>& setAddress) const = 0;
    /** The public key of address, from a private key or a watched
     * pay-to-public-key script; false, with vchPubKeyOut untouched, when
     * neither is known. */
    virtual bool GetPubKey(const CKeyID& address, CPubKey& vchPubKeyOut) const = 0;

    /** Stores a redeem script under its CScriptID; false for one longer than
     * MAX_SCRIPT_ELEMENT_SIZE, which could never be spent. */
    virtual bool AddCScript(const CScript& redeemScript) = 0;
    virtual bool HaveCScript(const CScriptID& hash) const = 0;
    /** A copy of the redeem script of hash; false, with redeemScriptOut
     * untouched, when absent. */
    virtual bool GetCScript(const CScriptID& hash, CScript& redeemScriptOut) const = 0;

    /** Watches an exact output script; a bare pay-to-public-key script also
     * makes its public key known. */
    virtual bool AddWatchOnly(const CScript& dest) = 0;
    virtual bool RemoveWatchOnly(const CScript& dest) = 0;
    /** Whether this exact script (byte for byte) is watched. */
    virtual bool HaveWatchOnly(const CScript& dest) const = 0;
    /** Whether any script is watched. */
    virtual bool HaveWatchOnly() const = 0;
};

typedef std::map<CKeyID, CKey> KeyMap;
typedef std::map<CKeyID, CPubKey> WatchKeyMap;
typedef std::map<CScriptID, CScript> ScriptMap;
typedef std::set<CScript> WatchOnlySet;

/**
 * The in-memory key store. It owns all it holds; results are copies. Private
 * keys stay in locked memory and are wiped when the store (or a replaced
 * entry) goes. Every container is guarded by cs_KeyStore.
 */
class CBasicKeyStore : public CKeyStore
{
protected:
    KeyMap mapKeys;                   // guarded by cs_KeyStore
    WatchKeyMap mapWatchPubKeys;      // guarded by cs_KeyStore
    ScriptMap mapRedeemScripts;       // guarded by cs_KeyStore
    WatchOnlySet setWatchOnlyScripts; // guarded by cs_KeyStore

public:
    /** Replaces any key already stored under pubkey's id; always true. */
    bool AddKeyPubKey(const CKey& key, const CPubKey& pubkey) override;
    bool HaveKey(const CKeyID& address) const override;
    bool GetKey(const CKeyID& address, CKey& keyOut) const override;
    void GetKeys(std::set<CKeyID>& setAddress) const override;
    /** Prefers the public key derived from a private key (found through the
     * virtual GetKey) over a watched one. The two lookups are separate lock
     * holds, not one atomic step. */
    bool GetPubKey(const CKeyID& address, CPubKey& vchPubKeyOut) const override;

    /** Logs "ERROR: CBasicKeyStore::AddCScript(): redeemScripts > 520 bytes
     * are invalid" and stores nothing for a longer script; otherwise
     * replaces any script with the same id and returns true. */
    bool AddCScript(const CScript& redeemScript) override;
    bool HaveCScript(const CScriptID& hash) const override;
    bool GetCScript(const CScriptID& hash, CScript& redeemScriptOut) const override;

    /** Always true. */
    bool AddWatchOnly(const CScript& dest) override;
    /** Always true, also for a script never watched. Removing a bare
     * pay-to-public-key script forgets its public key even when another
     * watched script yields the same key. */
    bool RemoveWatchOnly(const CScript& dest) override;
    bool HaveWatchOnly(const CScript& dest) const override;
    bool HaveWatchOnly() const override;
};

#endif // VESTRALON_KEYSTORE_H
