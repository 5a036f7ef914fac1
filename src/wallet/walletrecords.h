// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_WALLET_WALLETRECORDS_H
#define VESTRALON_WALLET_WALLETRECORDS_H

// The values stored in the wallet file, as serializable data: wallet
// transactions, accounting entries, key-pool entries, key metadata, the HD
// chain state, accounts and the legacy wallet key. Their byte layouts are
// fixed by existing wallet files (doc/wallet-file.md); what the fields mean
// and when they change belongs to the wallet that holds them.
//
// Strings that a reader limits to WALLET_STRING_LIMIT bytes are refused by
// the writer as well (stream_failure "String length limit exceeded"), so a
// record that was written can always be read again.

#include <key/key.h>
#include <key/pubkey.h>
#include <primitives/transaction.h>
#include <script/ismine.h>
#include <util/amount.h>
#include <util/serialize.h>
#include <util/streamfailure.h>
#include <util/uint256.h>

#include <list>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

class CBlockIndex;
class CConnman;
class CValidationState;
class CWallet;
struct COutputEntry;

static const size_t WALLET_STRING_LIMIT = 65536;

typedef std::map<std::string, std::string> mapValue_t;

// A LimitedString that refuses an over-long string on writing too.
template <size_t Limit>
class CheckedLimitedString : public LimitedString<Limit>
{
public:
    explicit CheckedLimitedString(std::string& str) : LimitedString<Limit>(str) {}
    template <typename Stream>
    void Serialize(Stream& s) const
    {
        if (this->string.size() > Limit) throw stream_failure("String length limit exceeded");
        LimitedString<Limit>::Serialize(s);
    }
};
#define CHECKED_LIMITED_STRING(obj, n) CheckedLimitedString<n>(REF(obj))

/** "pool" value: one pre-generated key of the key pool. */
class CKeyPool
{
public:
    int64_t nPoolTime; // creation time, unix seconds
    CPubKey vchPubKey;

    CKeyPool();
    CKeyPool(const CPubKey& vchPubKeyIn);

    ADD_SERIALIZE_METHODS;

    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        int nVersion = s.GetVersion();
        if (!(s.GetType() & SERTYPE_HASH)) READWRITE(nVersion);
        READWRITE(nPoolTime);
        READWRITE(vchPubKey);
    }
};

/** "keymeta" and "watchmeta" value. The HD fields exist from version 10. */
class CKeyMetadata
{
public:
    static const int VERSION_BASIC = 1;
    static const int VERSION_WITH_HDDATA = 10;
    static const int CURRENT_VERSION = VERSION_WITH_HDDATA;

    int nMetaVersion;
    int64_t nKeyBirthTime; // unix seconds, 0 when unknown
    std::string strHDPath;
    CKeyID idHDMaster;

    CKeyMetadata() { SetNull(); }
    explicit CKeyMetadata(int64_t nBirthTime)
    {
        SetNull();
        nKeyBirthTime = nBirthTime;
    }

    void SetNull()
    {
        nMetaVersion = CURRENT_VERSION;
        nKeyBirthTime = 0;
        strHDPath.clear();
        idHDMaster.SetNull();
    }

    template <typename Stream>
    void Serialize(Stream& s) const
    {
        ::Serialize(s, nMetaVersion);
        ::Serialize(s, nKeyBirthTime);
        if (nMetaVersion >= VERSION_WITH_HDDATA) {
            ::Serialize(s, strHDPath);
            ::Serialize(s, idHDMaster);
        }
    }
    template <typename Stream>
    void Unserialize(Stream& s)
    {
        SetNull();
        ::Unserialize(s, nMetaVersion);
        ::Unserialize(s, nKeyBirthTime);
        if (nMetaVersion >= VERSION_WITH_HDDATA) {
            ::Unserialize(s, strHDPath);
            ::Unserialize(s, idHDMaster);
        }
    }
};

/** "hdchain" value: the state of the deterministic key chain. */
class CHDChain
{
public:
    static const int CURRENT_VERSION = 1;

    int nChainVersion;
    uint32_t nNextChildIndex;
    CKeyID idMasterKey;

    CHDChain() { SetNull(); }
    void SetNull()
    {
        nChainVersion = CURRENT_VERSION;
        nNextChildIndex = 0;
        idMasterKey.SetNull();
    }

    ADD_SERIALIZE_METHODS;

    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        READWRITE(nChainVersion);
        READWRITE(nNextChildIndex);
        READWRITE(idMasterKey);
    }
};

/** "acc" value: an account's current receiving key. */
class CAccount
{
public:
    CPubKey vchPubKey;

    CAccount() { SetNull(); }
    void SetNull() { vchPubKey = CPubKey(); }

    ADD_SERIALIZE_METHODS;

    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        int nVersion = s.GetVersion();
        if (!(s.GetType() & SERTYPE_HASH)) READWRITE(nVersion);
        READWRITE(vchPubKey);
    }
};

/** "wkey" value of old files: a private key with times and a comment. Only
 * read by this program. */
class CWalletKey
{
public:
    CPrivKey vchPrivKey;
    int64_t nTimeCreated;
    int64_t nTimeExpires;
    std::string strComment;

    explicit CWalletKey(int64_t nExpires = 0) : nTimeCreated(0), nTimeExpires(nExpires) {}

    ADD_SERIALIZE_METHODS;

    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        int nVersion = s.GetVersion();
        if (!(s.GetType() & SERTYPE_HASH)) READWRITE(nVersion);
        READWRITE(vchPrivKey);
        READWRITE(nTimeCreated);
        READWRITE(nTimeExpires);
        READWRITE(CHECKED_LIMITED_STRING(strComment, WALLET_STRING_LIMIT));
    }
};

/** A transaction with its place in the block chain. */
class CMerkleTx
{
public:
    // Stands in hashContainingBlock for an abandoned transaction: the value 1.
    static const uint256 ABANDON_HASH;

    SharedTransaction tx; // never null
    uint256 hashContainingBlock;
    // Position of tx in that block; -1 when in no block, and when the block
    // is that of a conflicting transaction.
    int nPosInBlock;

    CMerkleTx();
    explicit CMerkleTx(SharedTransaction arg);

    const uint256& GetHash() const { return tx->GetHash(); }
    bool IsAbandoned() const { return hashContainingBlock == ABANDON_HASH; }
    // No block known: zero or the abandon marker.
    bool hashUnset() const { return hashContainingBlock.IsNull() || hashContainingBlock == ABANDON_HASH; }
    bool IsCoinBase() const { return tx->IsCoinBase(); }

    // The behaviour below reads chainActive and mapBlockIndex: the caller
    // holds cs_main.

    void SetMerkleBranch(const CBlockIndex* pindex, int posInBlock);
    // Blocks from the containing block to the tip, 1 in the tip; negative
    // when marked conflicting with a block transaction (nPosInBlock -1);
    // 0 when unconfirmed, abandoned, or the block is unknown or off the
    // active chain. pindexRet is written only for a nonzero depth.
    int GetDepthInMainChain(const CBlockIndex*& pindexRet) const;
    int GetDepthInMainChain() const
    {
        const CBlockIndex* pindexRet;
        return GetDepthInMainChain(pindexRet);
    }
    bool IsInMainChain() const { return GetDepthInMainChain() > 0; }
    // Blocks until a coinbase is spendable; 0 for any other transaction.
    int GetBlocksToMaturity() const;
    // Submits tx to the process-wide pool with free-transaction limiting and
    // nAbsurdFee as the fee cap.
    bool AcceptToMemoryPool(const CAmount& nAbsurdFee, CValidationState& state);

    template <typename Stream>
    void Serialize(Stream& s) const
    {
        const std::vector<uint256> vMerkleBranch; // kept for the format
        ::Serialize(s, tx);
        ::Serialize(s, hashContainingBlock);
        ::Serialize(s, vMerkleBranch);
        ::Serialize(s, nPosInBlock);
    }
    template <typename Stream>
    void Unserialize(Stream& s)
    {
        std::vector<uint256> vMerkleBranch; // read and dropped
        ::Unserialize(s, tx);
        ::Unserialize(s, hashContainingBlock);
        ::Unserialize(s, vMerkleBranch);
        ::Unserialize(s, nPosInBlock);
    }
};

/**
 * A transaction of the wallet with its metadata and cached amounts. In the
 * file, strSendingAccount, nOrderPosition and nSmartTime travel inside
 * mapValue under "fromaccount", "n" and "timesmart"; writing folds them in
 * and takes those keys (and "version", "spent") out of the in-memory map
 * again, reading unfolds them.
 */
class CWalletTx : public CMerkleTx
{
private:
    const CWallet* pwallet; // not owned; null until attached

public:
    mapValue_t mapValue;
    std::vector<std::pair<std::string, std::string> > vOrderEntries;
    unsigned int fReceivedTimeIsTxTime;
    unsigned int nReceivedTime; // when first recorded, unix seconds
    unsigned int nSmartTime;    // shown and sorted under; 0 = not computed
    bool fSentByMe;
    std::string strSendingAccount;
    int64_t nOrderPosition; // -1 until assigned

    // Memory only; valid while the flag is set.
    mutable bool fDebitIsCached;
    mutable bool fCreditIsCached;
    mutable bool fImmatureCreditIsCached;
    mutable bool fAvailableCreditIsCached;
    mutable bool fWatchDebitIsCached;
    mutable bool fWatchCreditIsCached;
    mutable bool fImmatureWatchCreditIsCached;
    mutable bool fAvailableWatchCreditIsCached;
    mutable bool fChangeIsCached;
    mutable CAmount nCachedDebit;
    mutable CAmount nCachedCredit;
    mutable CAmount nCachedImmatureCredit;
    mutable CAmount nCachedAvailableCredit;
    mutable CAmount nCachedWatchDebit;
    mutable CAmount nCachedWatchCredit;
    mutable CAmount nCachedImmatureWatchCredit;
    mutable CAmount nCachedAvailableWatchCredit;
    mutable CAmount nCachedChange;

    CWalletTx() { Init(nullptr); }
    CWalletTx(const CWallet* pwalletIn, SharedTransaction arg) : CMerkleTx(std::move(arg)) { Init(pwalletIn); }

    void Init(const CWallet* pwalletIn);

    const CWallet* GetWallet() const { return pwallet; }
    // Clears the cached amounts; the attached wallet's kept totals take this
    // transaction's amounts again at their next read.
    void MarkDirty();
    void AttachWallet(const CWallet* pwalletIn)
    {
        pwallet = pwalletIn;
        MarkDirty();
    }

    // nSmartTime when computed, else nReceivedTime.
    int64_t GetTxTime() const;

    // Amounts as seen by the attached wallet. The caller holds cs_main (for
    // the depth-dependent ones) and the wallet's cs_wallet; the caches are
    // written under those. Range failures throw std::runtime_error, leaving
    // the cache flag clear.
    CAmount GetDebit(const isminefilter& filter) const;
    CAmount GetCredit(const isminefilter& filter) const;
    CAmount GetImmatureCredit(bool fUseCache = true) const;
    CAmount GetImmatureWatchOnlyCredit(const bool& fUseCache = true) const;
    CAmount GetAvailableCredit(bool fUseCache = true) const;
    CAmount GetAvailableWatchOnlyCredit(const bool& fUseCache = true) const;
    CAmount GetChange() const;

    // The outputs received (matching filter) and sent (every output of a
    // transaction that debits the wallet, change left out), the fee when the
    // wallet paid, and the sending account.
    void GetAmounts(std::list<COutputEntry>& listReceived, std::list<COutputEntry>& listSent, CAmount& nFee,
                    std::string& strSentAccount, const isminefilter& filter) const;

    bool IsFromMe(const isminefilter& filter) const { return GetDebit(filter) > 0; }
    // Whether the outputs may be counted and spent before confirmation.
    bool IsTrusted() const;
    // Takes the pool's lock.
    bool InMempool() const;
    // The same payment: equal ids once every unlocking script is emptied.
    bool IsEquivalentTo(const CWalletTx& other) const;
    // Other wallet transactions spending one of the same outputs.
    std::set<uint256> GetConflicts() const;
    // -1 when never tracked; takes cs_wallet.
    int GetRequestCount() const;
    // Hands an unconfirmed, not abandoned, non-coinbase transaction that is
    // in the pool, or that the pool accepts, to every connected peer; false
    // otherwise, with a broadcast-disabled wallet, and without a connection
    // manager. Caller holds cs_main (wallet_rescan.cpp).
    bool RelayWalletTransaction(CConnman* connman);
    // What this transaction received for, and sent and paid from, one
    // account (wallet_accounts.cpp).
    void GetAccountAmounts(const std::string& strAccount, CAmount& nReceived, CAmount& nSent, CAmount& nFee,
                           const isminefilter& filter) const;

    // The stored form of mapValue: the in-memory map with the folded fields
    // added. After writing, the in-memory map loses the folded keys and
    // "version" and "spent" (the object is changed though passed as const).
    mapValue_t FoldedMapValue() const;
    void EraseFoldedKeys() const;
    // Sets the folded fields from a map read from the file and takes their
    // keys (and "version", "spent") out of it.
    void UnfoldMapValue();

    template <typename Stream>
    void Serialize(Stream& s) const
    {
        const std::vector<CMerkleTx> vUnused; // kept for the format
        const bool fSpent = false;            // legacy flag, always 0
        const mapValue_t mapValueStored = FoldedMapValue();
        CMerkleTx::Serialize(s);
        ::Serialize(s, vUnused);
        ::Serialize(s, mapValueStored);
        ::Serialize(s, vOrderEntries);
        ::Serialize(s, fReceivedTimeIsTxTime);
        ::Serialize(s, nReceivedTime);
        ::Serialize(s, fSentByMe);
        ::Serialize(s, fSpent);
        EraseFoldedKeys();
    }
    template <typename Stream>
    void Unserialize(Stream& s)
    {
        Init(nullptr);
        std::vector<CMerkleTx> vUnused; // read and dropped
        bool fSpent = false;            // read and dropped
        CMerkleTx::Unserialize(s);
        ::Unserialize(s, vUnused);
        ::Unserialize(s, mapValue);
        ::Unserialize(s, vOrderEntries);
        ::Unserialize(s, fReceivedTimeIsTxTime);
        ::Unserialize(s, nReceivedTime);
        ::Unserialize(s, fSentByMe);
        ::Unserialize(s, fSpent);
        UnfoldMapValue();
    }
};

/**
 * "acentry" value: an internal transfer that credits or debits an account.
 * The account and the entry number live in the record's key. In the file,
 * mapValue (with nOrderPosition under "n") and vchExtra ride behind a zero
 * byte at the end of the comment.
 */
class CAccountingEntry
{
public:
    std::string strAccount;
    CAmount nCreditDebit; // positive credits the account
    int64_t nTime;
    std::string strOtherAccount;
    std::string strComment;
    mapValue_t mapValue;
    int64_t nOrderPosition; // -1 = none
    uint64_t nEntryNumber;  // from the key; set when listed from the file
    std::vector<unsigned char> vchExtra;

    CAccountingEntry() { SetNull(); }
    void SetNull();

    // The comment as stored: strComment, and when there is anything to
    // carry, a zero byte, the serialized map (with "n") and vchExtra.
    std::string StoredComment(int nType, int nVersion) const;
    // After writing: the comment cut at its first zero byte, "n" out of the map.
    void TrimAfterWrite() const;
    // Splits a stored comment back into its parts. Throws on a malformed map.
    void SetFromStoredComment(const std::string& strStored, int nType, int nVersion);

    template <typename Stream>
    void Serialize(Stream& s) const
    {
        int nVersion = s.GetVersion();
        if (!(s.GetType() & SERTYPE_HASH)) ::Serialize(s, nVersion);
        ::Serialize(s, nCreditDebit);
        ::Serialize(s, nTime);
        std::string strOther = strOtherAccount;
        ::Serialize(s, CHECKED_LIMITED_STRING(strOther, WALLET_STRING_LIMIT));
        std::string strStored = StoredComment(s.GetType(), s.GetVersion());
        ::Serialize(s, CHECKED_LIMITED_STRING(strStored, WALLET_STRING_LIMIT));
        TrimAfterWrite();
    }
    template <typename Stream>
    void Unserialize(Stream& s)
    {
        int nVersion = 0;
        if (!(s.GetType() & SERTYPE_HASH)) ::Unserialize(s, nVersion);
        ::Unserialize(s, nCreditDebit);
        ::Unserialize(s, nTime);
        ::Unserialize(s, LIMITED_STRING(strOtherAccount, WALLET_STRING_LIMIT));
        std::string strStored;
        ::Unserialize(s, LIMITED_STRING(strStored, WALLET_STRING_LIMIT));
        SetFromStoredComment(strStored, s.GetType(), s.GetVersion());
    }
};

#endif // VESTRALON_WALLET_WALLETRECORDS_H
