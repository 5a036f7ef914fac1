// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_WALLET_WALLETDB_H
#define VESTRALON_WALLET_WALLETDB_H

// The typed records of the wallet file (doc/wallet-file.md) over a CDB
// handle, the wallet-file update counter and the flush thread.
//
// Every key starts with the record type as a string. The record operations
// take no lock; callers hold cs_wallet while they change wallet state and
// write it. They return false (never throw) when the handle is not open,
// Berkeley DB refuses, a no-overwrite write finds the key, or a value
// cannot be stored in a form its reader accepts.

#include <key/key.h>
#include <key/pubkey.h>
#include <primitives/block.h>
#include <script/script.h>
#include <util/amount.h>
#include <wallet/crypter.h>
#include <wallet/db.h>
#include <wallet/walletrecords.h>

#include <atomic>
#include <list>
#include <string>
#include <vector>

static const bool DEFAULT_FLUSHWALLET = true;

// The highest "acentry" number seen by the loader or given out by
// WriteAccountingEntry_Backend; process-wide, changed under cs_wallet.
extern uint64_t nAccountingEntryNumber;

class CWallet;

/** What one scan of a wallet file counted and noticed. */
class CWalletScanState
{
public:
    unsigned int nKeys = 0;        // "key" records seen
    unsigned int nCryptedKeys = 0; // "ckey" records read
    unsigned int nWatchKeys = 0;   // "watchs" records seen
    unsigned int nKeyMeta = 0;     // "keymeta" and "watchmeta" records read
    bool fIsEncrypted = false;     // a "ckey" record loaded
    bool fAnyUnordered = false;    // a transaction or entry without position
    int nFileVersion = 0;          // the "version" record, 0 when none
    std::vector<uint256> vUpgradeTxIds; // "tx" records to write back
};

/** Result of loading or zapping a wallet file (wallet_load.cpp). */
enum WalletDBResult {
    WALLETDB_LOAD_OK = 0,
    WALLETDB_CORRUPT = 1,           // a key record failed, or the scan itself
    WALLETDB_NONCRITICAL_ERROR = 2, // every key loaded, some other record did not
    WALLETDB_TOO_NEW = 3,           // "minversion" above the client version
    WALLETDB_LOAD_FAIL = 4,         // renumbering order positions failed to write
    WALLETDB_NEED_REWRITE = 5,      // encrypted file of version 40000 or 50000
};

// True for the record types that hold private or master keys.
bool IsKeyType(const std::string& strType);
// Decodes one record into pwallet (caller holds its cs_wallet). False when
// it could not be loaded; strType is what the key named (maybe empty) and
// strErr an error or upgrade message (maybe empty). Never throws.
bool ReadKeyValue(CWallet* pwallet, CDataStream& ssKey, CDataStream& ssValue, CWalletScanState& wss,
                  std::string& strType, std::string& strErr);

// The file beside the wallet file that a partial salvage leaves, holding
// the damaged original's name on its first line and the number of keys the
// salvage found named but not kept on its second; start-up warns of it once
// and removes it (doc/wallet-salvage.md).
std::string PartialSalvageMarkerName(const std::string& strFile);
// "<file>.<time>.found": the copy of the wallet file a start takes before
// it opens it; removed once the start-up check of the file has passed.
std::string FoundCopyName(const std::string& strFile);
// The record type of the mark a salvage of an encrypted wallet leaves in
// the file (see CWalletDB::EraseSalvagedMark).
extern const char* const SALVAGED_RECORD;

class CWalletDB : public CDB
{
public:
    CWalletDB(const std::string& strFilename, const char* pszMode = "r+", bool fFlushAtCloseIn = true)
        : CDB(strFilename, pszMode, fFlushAtCloseIn)
    {
    }

    bool WriteName(const std::string& strAddress, const std::string& strName);
    bool EraseName(const std::string& strAddress);
    bool WritePurpose(const std::string& strAddress, const std::string& purpose);
    bool ErasePurpose(const std::string& strAddress);
    bool WriteDestData(const std::string& address, const std::string& key, const std::string& value);
    bool EraseDestData(const std::string& address, const std::string& key);

    // Stored under the id of the transaction it holds.
    bool WriteTx(const CWalletTx& wtx);
    bool EraseTx(uint256 hash);

    // "keymeta" then "key", neither overwriting: fails when the metadata of
    // the key already exists.
    bool WriteKey(const CPubKey& vchPubKey, const CPrivKey& vchPrivKey, const CKeyMetadata& keyMeta);
    // "keymeta" (overwriting) and "ckey", and the plain "key" and "wkey" of
    // the same public key erased, all in one transaction: either all of it
    // or nothing happens.
    bool WriteCryptedKey(const CPubKey& vchPubKey, const std::vector<unsigned char>& vchCryptedSecret,
                         const CKeyMetadata& keyMeta);
    bool WriteMasterKey(unsigned int nID, const CMasterKey& kMasterKey);

    bool WriteCScript(const uint160& hash, const CScript& redeemScript);

    bool WriteWatchOnly(const CScript& dest, const CKeyMetadata& keyMeta);
    bool EraseWatchOnly(const CScript& dest);

    bool WriteBestBlock(const CBlockLocator& locator);
    bool ReadBestBlock(CBlockLocator& locator);

    bool WriteOrderPosNext(int64_t nOrderPosNext);
    bool WriteDefaultKey(const CPubKey& vchPubKey);

    bool ReadPool(int64_t nPool, CKeyPool& keypool);
    bool WritePool(int64_t nPool, const CKeyPool& keypool);
    bool ErasePool(int64_t nPool);

    bool WriteMinVersion(int nVersion);

    // The "rewritepending" record: written in the same transaction as a
    // change that leaves copies of old secrets in the file's free space and
    // in the environment's logs (the encrypted keys replacing the plain
    // ones, a master-key record under a new passphrase), and erased once
    // the file has been rewritten and the logs removed. A loader that does
    // not know the record skips it.
    bool WriteRewritePending();
    bool EraseRewritePending();
    bool ReadRewritePending();
    // The "salvaged" record: the salvage of an encrypted wallet writes it
    // into the new file; it stays until the first unlock has checked every
    // encrypted key. The key's records a salvaged unlock drops go with
    // EraseSalvagedKey ("ckey" and "keymeta").
    bool EraseSalvagedMark();
    bool EraseSalvagedKey(const CPubKey& vchPubKey);
    // Rewrites the file into a clean copy, removes the environment's logs
    // and erases the "rewritepending" record. No handle on the file may be
    // open in the calling thread. False when a step failed; the record then
    // stays for the next start.
    static bool FinishPendingRewrite(const std::string& strFile);
    // At start, before the file is loaded: FinishPendingRewrite when the
    // file holds a "rewritepending" record (a crash cut the work short).
    // True when there was nothing to do or it was done.
    static bool CompletePendingRewrite(const std::string& strFile);
    bool WriteHDChain(const CHDChain& chain);

    // Starts from an invalid public key, so a missing record leaves it so.
    bool ReadAccount(const std::string& strAccount, CAccount& account);
    bool WriteAccount(const std::string& strAccount, const CAccount& account);

    // Keyed by (entry's account, nAccEntryNum).
    bool WriteAccountingEntry(const uint64_t nAccEntryNum, const CAccountingEntry& acentry);
    // Under the next running number (nAccountingEntryNumber + 1).
    bool WriteAccountingEntry_Backend(const CAccountingEntry& acentry);
    // Appends the entries of one account, or of all for "*", in key order.
    // Throws std::runtime_error "ListAccountCreditDebit: cannot create DB
    // cursor" or "ListAccountCreditDebit: error scanning DB" (also for an
    // entry that cannot be decoded).
    void ListAccountCreditDebit(const std::string& strAccount, std::list<CAccountingEntry>& acentries);
    CAmount GetAccountCreditDebit(const std::string& strAccount);

    // ---- loading and zapping (wallet_load.cpp); take pwallet->cs_wallet ----
    // Reads every record into pwallet; upgrades and renumbers only a clean file.
    WalletDBResult LoadWallet(CWallet* pwallet);
    // The id and content of every "tx" record in file order; loads nothing.
    WalletDBResult FindWalletTx(CWallet* pwallet, std::vector<uint256>& vTxIds, std::vector<CWalletTx>& vTxs);
    // Erases every "tx" record, returning their contents; stops at the
    // first failed erase (WALLETDB_CORRUPT).
    WalletDBResult ZapWalletTx(CWallet* pwallet, std::vector<CWalletTx>& vTxs);
    // Erases the listed transactions from the file and pwallet->mapWallet
    // (the caller drops the wallet's other references to them); the ids
    // found go to vTxIdsOut in ascending order. vTxIdsIn is sorted.
    WalletDBResult ZapSelectTx(CWallet* pwallet, std::vector<uint256>& vTxIdsIn, std::vector<uint256>& vTxIdsOut);

    // ---- salvage (db_salvage.cpp) ----
    // Keeps a durable copy of the damaged file as "wallet.<time>.bak"
    // (never removed), salvages the copy's records into a temporary file
    // and puts that in place of the wallet file, by a plain rename, once
    // every salvaged record was written there. With fOnlyKeys only the key
    // records and the HD chain that still decode are kept (and of an
    // encrypted wallet no plain keys). True only for a complete salvage; a
    // partial one is in place but false, with a logged warning. When the
    // copy cannot be made, or nothing could be salvaged or written, the
    // wallet file is left as it was. A partial salvage also writes the
    // PartialSalvageMarkerName file.
    static bool Recover(CDBEnv& dbenv, const std::string& filename, bool fOnlyKeys);
    // The same with every record; the form of CDBEnv::Verify's recovery.
    static bool Recover(CDBEnv& dbenv, const std::string& filename);
    // The name of the copy the last call of Recover kept ("" when it kept
    // none), for the messages of start-up.
    static std::string LastRecoveryCopy();
    // True when the last call of Recover found encrypted keys on the live
    // pages but no master key anywhere, and left the file as it was.
    static bool LastRecoveryLacksMasterKey();
    // The copy of the file as an earlier start found it that the last call
    // of Recover kept besides ("" when none): that start was killed or
    // stopped before it loaded the wallet.
    static std::string LastRecoveryEarlierCopy();
    // Copies the wallet file in home, as it is, before anything opens it
    // (FoundCopyName): a salvage of this start keeps that copy, so that the
    // environment's recovery over its log has changed nothing of it. False
    // (logged) when no copy could be made.
    static bool KeepFileAsFound(const boost::filesystem::path& home, const std::string& filename);
    // Removes those copies (this start's and earlier ones') once the check
    // has passed: a salvage has kept what it needed as a ".bak".
    static void RemoveFoundCopies(const boost::filesystem::path& home, const std::string& filename);

    static void IncrementUpdateCounter();
    static unsigned int GetUpdateCounter();
};

/**
 * What the flush thread remembers between its passes. Pass() is one pass:
 * once the update counter has stood still for 2 seconds since the pass
 * that first saw its last change, and no handle of the environment is open,
 * the wallet file is detached (made self-contained). True when it flushed.
 */
class CWalletDBFlushState
{
public:
    CWalletDBFlushState();
    bool Pass(const std::string& strWalletFile);

private:
    unsigned int nLastSeen;
    unsigned int nLastFlushed;
    int64_t nLastWalletUpdate;
};

// The body of the "wallet" thread: every 500 ms a pass over strWalletFile
// (the wallet's file name, fixed for the wallet's life), until the thread is
// interrupted (boost::thread_interrupted leaves it). Only the first start of
// the process does anything, and nothing with -flushwallet=0.
void ThreadFlushWalletDB(const std::string& strWalletFile);

#endif // VESTRALON_WALLET_WALLETDB_H
