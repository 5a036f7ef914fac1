// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Keys of the wallet: random and HD generation, storing, metadata, the key
// pool and key birth times.

#include <wallet/wallet.h>

#include <node/chain.h>
#include <node/validation.h>
#include <util/args.h>
#include <util/logging.h>
#include <util/strformat.h>
#include <util/time.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <stdexcept>

// Children of the external chain m/0'/0' are always hardened.
static const uint32_t HD_HARDENED = 0x80000000;

CPubKey CWallet::GenerateNewKey()
{
    const bool fCompressed = CanSupportFeature(WALLETFEATURE_COMPRESSED_KEYS);

    CKey secret;
    const int64_t nCreationTime = GetTime();
    CKeyMetadata metadata(nCreationTime);

    if (IsHDEnabled()) {
        DeriveNewChildKey(metadata, secret);
    } else {
        secret.MakeNewKey(fCompressed);
    }

    if (fCompressed) SetMinVersion(WALLETFEATURE_COMPRESSED_KEYS);

    const CPubKey pubkey = secret.GetPubKey();
    if (!secret.VerifyPubKey(pubkey)) {
        LogPrintf("GenerateNewKey: the new key failed its self-test\n");
        std::abort();
    }

    mapKeyMeta[pubkey.GetID()] = metadata;
    UpdateTimeFirstKey(nCreationTime);

    m_fGeneratingKey = true;
    const bool fAdded = AddKeyPubKey(secret, pubkey);
    m_fGeneratingKey = false;
    if (!fAdded) throw std::runtime_error(std::string(__func__) + ": AddKey failed" + CDB::LastWriteFailure());
    return pubkey;
}

void CWallet::DeriveNewChildKey(CKeyMetadata& metadata, CKey& secret)
{
    CKey key;
    if (!GetKey(hdChainState.idMasterKey, key))
        throw std::runtime_error(std::string(__func__) + ": Master key not found");

    CExtKey masterKey, accountKey, externalChainKey, childKey;
    masterKey.SetMaster(key.begin(), key.size());
    masterKey.Derive(accountKey, HD_HARDENED);             // m/0'
    accountKey.Derive(externalChainKey, HD_HARDENED);      // m/0'/0'

    // Skip every index whose key the store already holds (a key imported
    // from elsewhere, or an older derivation of a restored wallet).
    do {
        externalChainKey.Derive(childKey, hdChainState.nNextChildIndex | HD_HARDENED);
        metadata.strHDPath = strprintf("m/0'/0'/%u'", hdChainState.nNextChildIndex);
        metadata.idHDMaster = hdChainState.idMasterKey;
        hdChainState.nNextChildIndex++;
    } while (HaveKey(childKey.key.GetPubKey().GetID()));
    secret = childKey.key;

    if (fHasFile) {
        CWalletDB walletdb(strWalletFileName);
        if (!walletdb.WriteHDChain(hdChainState))
            throw std::runtime_error(std::string(__func__) + ": Writing HD chain model failed" + walletdb.WriteFailure());
    }
}

CPubKey CWallet::GenerateNewHDMasterKey()
{
    CKey key;
    key.MakeNewKey(true);

    const int64_t nCreationTime = GetTime();
    CKeyMetadata metadata(nCreationTime);
    const CPubKey pubkey = key.GetPubKey();
    if (!key.VerifyPubKey(pubkey)) {
        LogPrintf("GenerateNewHDMasterKey: the new key failed its self-test\n");
        std::abort();
    }
    metadata.strHDPath = "m";
    metadata.idHDMaster = pubkey.GetID();

    {
        LOCK(cs_wallet);
        mapKeyMeta[pubkey.GetID()] = metadata;
        if (!AddKeyPubKey(key, pubkey))
            throw std::runtime_error(std::string(__func__) + ": AddKeyPubKey failed");
    }
    return pubkey;
}

bool CWallet::SetHDMasterKey(const CPubKey& pubkey)
{
    LOCK(cs_wallet);
    SetMinVersion(WALLETFEATURE_HD);
    CHDChain newHdChain;
    newHdChain.idMasterKey = pubkey.GetID();
    SetHDChain(newHdChain, false);
    return true;
}

bool CWallet::SetHDChain(const CHDChain& chain, bool fMemoryOnly)
{
    LOCK(cs_wallet);
    if (!fMemoryOnly && fHasFile) {
        CWalletDB walletdb(strWalletFileName);
        if (!walletdb.WriteHDChain(chain))
            throw std::runtime_error(std::string(__func__) + ": writing chain failed" + walletdb.WriteFailure());
    }
    hdChainState = chain;
    return true;
}

bool CWallet::AddKeyPubKey(const CKey& secret, const CPubKey& pubkey)
{
    if (!CCryptoKeyStore::AddKeyPubKey(secret, pubkey)) return false;

    // Holding the key makes watching its scripts pointless.
    CScript script = GetScriptForDestination(pubkey.GetID());
    if (HaveWatchOnly(script)) RemoveWatchOnly(script);
    script = GetScriptForRawPubKey(pubkey);
    if (HaveWatchOnly(script)) RemoveWatchOnly(script);
    MarkDirtyForNewKey(pubkey);

    if (!fHasFile) return true;
    // An encrypted store wrote the encrypted form through AddCryptedKey.
    if (IsEncrypted()) return true;
    return CWalletDB(strWalletFileName).WriteKey(pubkey, secret.GetPrivKey(), mapKeyMeta[pubkey.GetID()]);
}

void CWallet::MarkDirtyForNewKey(const CPubKey& pubkey)
{
    LOCK(cs_wallet);
    // A random key the wallet has just made was never paid.
    if (m_fGeneratingKey && !IsHDEnabled()) return;
    // A key the wallet derives may have been paid already through a copy of
    // its seed, in a transaction recorded for its other outputs: those that
    // pay the key's own scripts are counted afresh. Any other new key (an
    // import), or a derived one that may complete a script the wallet
    // knows, can change what any transaction credits.
    bool fHaveScripts;
    {
        LOCK(cs_KeyStore);
        fHaveScripts = !mapRedeemScripts.empty();
    }
    if (!m_fGeneratingKey) {
        MarkDirtyForNewScript();
        return;
    }
    if (fHaveScripts) {
        MarkDirty();
        return;
    }
    const CScript keyHash = GetScriptForDestination(pubkey.GetID());
    const CScript rawKey = GetScriptForRawPubKey(pubkey);
    for (auto& item : mapWallet) {
        for (const CTxOut& txout : item.second.tx->vout) {
            if (txout.scriptPubKey == keyHash || txout.scriptPubKey == rawKey) {
                item.second.MarkDirty();
                break;
            }
        }
    }
}

bool CWallet::AddCryptedKey(const CPubKey& vchPubKey, const std::vector<unsigned char>& vchCryptedSecret)
{
    if (!CCryptoKeyStore::AddCryptedKey(vchPubKey, vchCryptedSecret)) return false;
    if (!fHasFile) return true;
    LOCK(cs_wallet);
    if (pwalletdbEncryption)
        return pwalletdbEncryption->WriteCryptedKey(vchPubKey, vchCryptedSecret, mapKeyMeta[vchPubKey.GetID()]);
    return CWalletDB(strWalletFileName).WriteCryptedKey(vchPubKey, vchCryptedSecret, mapKeyMeta[vchPubKey.GetID()]);
}

bool CWallet::LoadCryptedKey(const CPubKey& vchPubKey, const std::vector<unsigned char>& vchCryptedSecret)
{
    PlainKeysToPending();
    return CCryptoKeyStore::AddCryptedKey(vchPubKey, vchCryptedSecret);
}

void CWallet::LoadPendingPlainKey(const CKey& key)
{
    AddPendingPlainKey(key);
}

void CWallet::LoadSalvagedMark()
{
    LOCK(cs_KeyStore);
    fSalvaged = true;
    fSalvagedMarkInFile = true;
}

bool CWallet::IsSalvaged() const
{
    LOCK(cs_KeyStore);
    return fSalvaged;
}

bool CWallet::LoadKeyMetadata(const CTxDestination& dest, const CKeyMetadata& meta)
{
    UpdateTimeFirstKey(meta.nKeyBirthTime);
    mapKeyMeta[dest] = meta;
    return true;
}

bool CWallet::SetDefaultKey(const CPubKey& vchPubKey)
{
    if (fHasFile && !CWalletDB(strWalletFileName).WriteDefaultKey(vchPubKey)) return false;
    pubkeyDefault = vchPubKey;
    return true;
}

// -keypool, negative counting as 0 (and held to 32 bits).
static unsigned int KeyPoolOption()
{
    const int64_t n = GetArg("-keypool", DEFAULT_KEYPOOL_SIZE);
    return static_cast<unsigned int>(std::min<int64_t>(std::max<int64_t>(n, 0), std::numeric_limits<unsigned int>::max()));
}

// Makes a key and stores it as pool entry nIndex. The index enters the pool
// only once its record is written, so the pool never names a missing
// record.
static void AddPoolKey(CWallet& wallet, CWalletDB& walletdb, int64_t nIndex, const char* pszCaller)
{
    if (!walletdb.WritePool(nIndex, CKeyPool(wallet.GenerateNewKey())))
        throw std::runtime_error(std::string(pszCaller) + ": writing generated key failed" + walletdb.WriteFailure());
    wallet.setKeyPool.insert(nIndex);
}

bool CWallet::NewKeyPool()
{
    LOCK(cs_wallet);
    CWalletDB walletdb(strWalletFileName);
    for (int64_t nIndex : setKeyPool) walletdb.ErasePool(nIndex);
    setKeyPool.clear();

    if (IsWalletLocked()) return false;

    const unsigned int nKeys = KeyPoolOption();
    for (unsigned int i = 0; i < nKeys; i++) AddPoolKey(*this, walletdb, int64_t(i) + 1, "NewKeyPool");
    LogPrintf("CWallet::NewKeyPool wrote %d new keys\n", nKeys);
    return true;
}

bool CWallet::TopUpKeyPool(unsigned int nSize)
{
    LOCK(cs_wallet);
    if (IsWalletLocked()) return false;

    const unsigned int nTargetSize = nSize > 0 ? nSize : KeyPoolOption();
    CWalletDB walletdb(strWalletFileName);
    // One more than the target: the pool keeps an entry even at -keypool=0.
    while (setKeyPool.size() < uint64_t(nTargetSize) + 1) {
        const int64_t nEnd = setKeyPool.empty() ? 1 : *setKeyPool.rbegin() + 1;
        AddPoolKey(*this, walletdb, nEnd, "TopUpKeyPool");
        LogPrintf("keypool added key %d, size=%u\n", nEnd, setKeyPool.size());
    }
    return true;
}

// Reads pool record nIndex, insisting that it holds a valid key; the caller
// names itself in the errors.
static void ReadPoolEntry(CWalletDB& walletdb, int64_t nIndex, CKeyPool& keypool, const std::string& strCaller,
                          const char* pszReadFailed)
{
    if (!walletdb.ReadPool(nIndex, keypool)) throw std::runtime_error(strCaller + ": " + pszReadFailed);
    if (!keypool.vchPubKey.IsValid()) {
        LogPrintf("%s: key pool entry %d holds an invalid public key\n", strCaller, nIndex);
        throw std::runtime_error(strCaller + ": invalid key in key pool");
    }
}

unsigned int CWallet::DropPoolEntriesWithoutKey()
{
    LOCK(cs_wallet);
    if (!fHasFile || setKeyPool.empty()) return 0;
    CWalletDB walletdb(strWalletFileName);
    unsigned int nDropped = 0;
    for (auto it = setKeyPool.begin(); it != setKeyPool.end();) {
        CKeyPool keypool;
        if (walletdb.ReadPool(*it, keypool) && keypool.vchPubKey.IsValid() && HaveKey(keypool.vchPubKey.GetID())) {
            ++it;
            continue;
        }
        // A salvage can keep a pool entry and lose its key: the entry
        // would be handed out as an address the wallet cannot spend from.
        if (!walletdb.ErasePool(*it))
            throw std::runtime_error("DropPoolEntriesWithoutKey: erasing key pool entry failed");
        LogPrintf("keypool drop %d: its key is not in the wallet\n", *it);
        it = setKeyPool.erase(it);
        nDropped++;
    }
    return nDropped;
}

void CWallet::ReserveKeyFromKeyPool(int64_t& nIndex, CKeyPool& keypool)
{
    nIndex = -1;
    keypool.vchPubKey = CPubKey();
    {
        LOCK(cs_wallet);
        while (true) {
            if (!IsWalletLocked()) TopUpKeyPool();
            if (setKeyPool.empty()) return;

            // The index leaves the pool before its record is checked, so a
            // bad record is reported once and never handed out.
            const int64_t nCandidate = *setKeyPool.begin();
            setKeyPool.erase(setKeyPool.begin());
            CWalletDB walletdb(strWalletFileName);
            ReadPoolEntry(walletdb, nCandidate, keypool, "ReserveKeyFromKeyPool", "read failed");
            if (HaveKey(keypool.vchPubKey.GetID())) {
                nIndex = nCandidate;
                LogPrintf("keypool reserve %d\n", nIndex);
                return;
            }
            // Loading drops such entries; one that still turns up goes from
            // the file as well, and the next entry serves.
            LogPrintf("ReserveKeyFromKeyPool: key pool entry %d names a key the wallet does not hold; dropped\n",
                      nCandidate);
            if (!walletdb.ErasePool(nCandidate))
                throw std::runtime_error("ReserveKeyFromKeyPool: unknown key in key pool");
            keypool.vchPubKey = CPubKey();
        }
    }
}

void CWallet::KeepKey(int64_t nIndex)
{
    if (fHasFile) CWalletDB(strWalletFileName).ErasePool(nIndex);
    LogPrintf("keypool keep %d\n", nIndex);
}

void CWallet::ReturnKey(int64_t nIndex)
{
    {
        LOCK(cs_wallet);
        setKeyPool.insert(nIndex);
    }
    LogPrintf("keypool return %d\n", nIndex);
}

bool CWallet::GetKeyFromPool(CPubKey& result)
{
    LOCK(cs_wallet);
    int64_t nIndex = 0;
    CKeyPool keypool;
    ReserveKeyFromKeyPool(nIndex, keypool);
    if (nIndex == -1) {
        if (IsWalletLocked()) return false;
        result = GenerateNewKey();
        return true;
    }
    KeepKey(nIndex);
    result = keypool.vchPubKey;
    return true;
}

int64_t CWallet::GetOldestKeyPoolTime()
{
    LOCK(cs_wallet);
    if (setKeyPool.empty()) return GetTime();
    CKeyPool keypool;
    CWalletDB walletdb(strWalletFileName);
    ReadPoolEntry(walletdb, *setKeyPool.begin(), keypool, "GetOldestKeyPoolTime",
                  "read oldest key in keypool failed");
    return keypool.nPoolTime;
}

void CWallet::GetAllReserveKeys(std::set<CKeyID>& setAddress) const
{
    setAddress.clear();
    CWalletDB walletdb(strWalletFileName);
    LOCK2(cs_main, cs_wallet);
    for (const int64_t& id : setKeyPool) {
        CKeyPool keypool;
        ReadPoolEntry(walletdb, id, keypool, "GetAllReserveKeys", "read failed");
        const CKeyID keyID = keypool.vchPubKey.GetID();
        if (!HaveKey(keyID)) throw std::runtime_error("GetAllReserveKeys: unknown key in key pool");
        setAddress.insert(keyID);
    }
}

void CWallet::GetKeyBirthTimes(std::map<CTxDestination, int64_t>& mapKeyBirth) const
{
    mapKeyBirth.clear();

    for (const auto& entry : mapKeyMeta) {
        if (entry.second.nKeyBirthTime) mapKeyBirth[entry.first] = entry.second.nKeyBirthTime;
    }

    // Keys without a time count from the first block that pays them, or
    // from a reference block 144 below the tip when nothing pays them.
    CBlockIndex* pindexMax = chainActive[std::max(0, chainActive.Height() - 144)];
    std::map<CKeyID, CBlockIndex*> mapKeyFirstBlock;
    std::set<CKeyID> setKeys;
    GetKeys(setKeys);
    for (const CKeyID& keyid : setKeys) {
        if (mapKeyBirth.count(keyid) == 0) mapKeyFirstBlock[keyid] = pindexMax;
    }

    if (mapKeyFirstBlock.empty() || !pindexMax) return;

    std::vector<CKeyID> vAffected;
    for (const auto& item : mapWallet) {
        const CWalletTx& wtx = item.second;
        BlockMap::const_iterator blit = mapBlockIndex.find(wtx.hashContainingBlock);
        if (blit == mapBlockIndex.end() || !blit->second || !chainActive.Contains(blit->second)) continue;
        const int nHeight = blit->second->nHeight;
        for (const CTxOut& txout : wtx.tx->vout) {
            CAffectedKeysVisitor(*this, vAffected).Process(txout.scriptPubKey);
            for (const CKeyID& keyid : vAffected) {
                std::map<CKeyID, CBlockIndex*>::iterator rit = mapKeyFirstBlock.find(keyid);
                if (rit != mapKeyFirstBlock.end() && nHeight < rit->second->nHeight) rit->second = blit->second;
            }
            vAffected.clear();
        }
    }

    // Two hours before the block, for clocks that ran behind.
    for (const auto& entry : mapKeyFirstBlock) mapKeyBirth[entry.first] = entry.second->GetBlockTime() - 7200;
}

void CAffectedKeysVisitor::Process(const CScript& script)
{
    txnouttype type;
    std::vector<CTxDestination> vDest;
    int nRequired;
    if (ExtractDestinations(script, type, vDest, nRequired)) {
        for (const CTxDestination& dest : vDest) boost::apply_visitor(*this, dest);
    }
}

void CAffectedKeysVisitor::operator()(const CKeyID& keyId)
{
    if (keystore.HaveKey(keyId)) vKeys.push_back(keyId);
}

void CAffectedKeysVisitor::operator()(const CScriptID& scriptId)
{
    CScript script;
    if (keystore.GetCScript(scriptId, script)) Process(script);
}

void CWallet::GetScriptForMining(boost::shared_ptr<CReserveScript>& script)
{
    boost::shared_ptr<CReserveKey> rKey(new CReserveKey(this));
    CPubKey pubkey;
    if (!rKey->GetReservedKey(pubkey)) return;
    script = rKey;
    script->reserveScript = CScript() << std::vector<unsigned char>(pubkey.begin(), pubkey.end()) << OP_CHECKSIG;
}

bool CReserveKey::GetReservedKey(CPubKey& pubkey)
{
    if (nIndex == -1) {
        CKeyPool keypool;
        pwallet->ReserveKeyFromKeyPool(nIndex, keypool);
        if (nIndex == -1) return false;
        vchPubKey = keypool.vchPubKey;
    }
    assert(vchPubKey.IsValid());
    pubkey = vchPubKey;
    return true;
}

void CReserveKey::KeepKey()
{
    if (nIndex != -1) pwallet->KeepKey(nIndex);
    nIndex = -1;
    vchPubKey = CPubKey();
}

void CReserveKey::ReturnKey()
{
    if (nIndex != -1) pwallet->ReturnKey(nIndex);
    nIndex = -1;
    vchPubKey = CPubKey();
}
