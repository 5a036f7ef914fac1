// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_WALLET_WALLET_H
#define VESTRALON_WALLET_WALLET_H

// CWallet: the user's keys (through the encrypted key store it derives
// from), the transactions, address book and key pool that concern them, and
// a listener of the validation signals. The process holds at most one,
// pwalletMain.
//
// Lock order: cs_main, then cs_wallet, then the memory pool's lock;
// cs_wallet before the database environment's cs_env and before the key
// store's own lock, which is innermost. cs_wallet guards the maps, sets,
// counters and versions below; the key maps are guarded inside the key
// store.
//
// Storage failures that would leave memory and file out of step throw
// std::runtime_error "<operation>: <reason>"; amounts that leave the money
// range throw std::runtime_error "<operation>: value out of range".
//
// The operations are spread over several sources: wallet.cpp (the object,
// versions, address book, scripts, watch-only), wallet_keys.cpp (keys, HD
// chain, key pool), wallet_tx.cpp (wallet transactions and ownership) and
// wallet_options.cpp (help text and option rules), wallet_sync.cpp
// (following the chain: recording, conflicts, abandonment) and
// wallet_balance.cpp (the totals, kept as running sums, and groupings).

#include <key/key.h>
#include <key/pubkey.h>
#include <node/validationinterface.h>
#include <primitives/transaction.h>
#include <script/ismine.h>
#include <script/script.h>
#include <script/standard.h>
#include <util/amount.h>
#include <util/sync.h>
#include <util/ui_interface.h>
#include <wallet/balancecache.h>
#include <wallet/coinindex.h>
#include <wallet/crypter.h>
#include <wallet/walletdb.h>
#include <wallet/walletrecords.h>

#include <boost/shared_ptr.hpp>
#include <boost/thread/thread.hpp>
#include <boost/signals2/signal.hpp>

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

class CCoinControl;
class CConnman;
class CReserveKey;
class CTxMemPool;
class CValidationState;
class CWallet;

extern CWallet* pwalletMain;

// A fee rate that several threads read and write at run time: each read
// and each assignment is one atomic access of the rate per 1000 bytes, so a
// reader never sees a torn value.
class CSharedFeeRate
{
public:
    constexpr explicit CSharedFeeRate(CAmount nDornielsPerK) : m_nDornielsPerK(nDornielsPerK) {}
    CSharedFeeRate(const CSharedFeeRate&) = delete;
    CSharedFeeRate& operator=(const CSharedFeeRate&) = delete;
    CSharedFeeRate& operator=(const CFeeRate& rate)
    {
        m_nDornielsPerK.store(rate.GetFee(1000));
        return *this;
    }
    CFeeRate Get() const { return CFeeRate(m_nDornielsPerK.load()); }
    operator CFeeRate() const { return Get(); }
    CAmount GetFee(uint64_t nBytes) const { return Get().GetFee(nBytes); }

private:
    std::atomic<CAmount> m_nDornielsPerK;
};

// Process-wide settings of the wallet, written by CWallet::ParameterInteraction.
// payTxFee is also written at run time (settxfee, the send page's fee
// section) while transaction creation reads it on other threads; the others
// are written at start-up only, before those threads run.
extern CSharedFeeRate payTxFee;     // 0: estimate the fee
extern unsigned int nTxConfirmTarget;
extern bool bSpendZeroConfChange;
extern bool fSendFreeTransactions;
extern bool fWalletRbf;

static const unsigned int DEFAULT_KEYPOOL_SIZE = 100;
static const CAmount DEFAULT_FALLBACK_FEE = 2000000;
static const CAmount DEFAULT_TRANSACTION_MINFEE = 100000;
static const unsigned int DEFAULT_TX_CONFIRM_TARGET = 6;
static const bool DEFAULT_SPEND_ZEROCONF_CHANGE = true;
static const bool DEFAULT_SEND_FREE_TRANSACTIONS = false;
static const bool DEFAULT_WALLET_RBF = false;
static const bool DEFAULT_WALLETBROADCAST = true;
static const bool DEFAULT_WALLET_REJECT_LONG_CHAINS = false;
static const bool DEFAULT_USE_HD_WALLET = true;
static const bool DEFAULT_DISABLE_WALLET = false;
// Above these, a fee rate option (per 1000 bytes) and -maxtxfee earn a warning.
static const CAmount HIGH_TX_FEE_PER_KB = 1000000;
static const CAmount HIGH_MAX_TX_FEE = 100000000;
// One more than the node's coinbase maturity: a coinbase is mature from
// this depth on.
static const int COINBASE_MATURITY_DEPTH = 11;

extern const char* DEFAULT_WALLET_DAT;

// Coin selection aims for change of at least this much.
static const CAmount MIN_CHANGE_VALUE = 1000000;
// The subset search's number of random tries.
static const unsigned int SUBSET_ITERATIONS = 1000;
// Change left when the fee is taken from it at the end of the fee loop.
static const CAmount MIN_FINAL_CHANGE_VALUE = MIN_CHANGE_VALUE / 2;
// Transactions up to this size may go without fee when their priority is high.
static const unsigned int FREE_TX_CREATE_SIZE_MAX = 1000;
static const double FREE_PRIORITY_THRESHOLD = 57600000.0;
// Weight at which a created transaction is refused as too large.
static const int64_t STANDARD_TX_WEIGHT_MAX = 400000;

// A selected coin: the wallet transaction and the output's index.
typedef std::pair<const CWalletTx*, unsigned int> CInputCoin;
typedef std::set<CInputCoin> CoinSet;

/** Feature versions of the wallet file ("minversion"). */
enum WalletFeature {
    WALLETFEATURE_BASE = 10500,
    WALLETFEATURE_ENCRYPTION = 40000,
    WALLETFEATURE_COMPRESSED_KEYS = 60000,
    WALLETFEATURE_LATEST = 60000,
    WALLETFEATURE_HD = 130000,
};

/** One address-book entry. */
class CAddressBookData
{
public:
    std::string name;
    std::string purpose;
    typedef std::map<std::string, std::string> StringMap;
    StringMap destdata;

    CAddressBookData() : purpose("unknown") {}
};

/** One output as CWalletTx::GetAmounts reports it. */
struct COutputEntry {
    CTxDestination destination; // CNoDestination when none can be extracted
    CAmount amount;
    int outputIndex;
};

/** One spendable-output candidate of coin selection. */
class COutput
{
public:
    const CWalletTx* ptxWallet; // owned by the wallet's mapWallet
    int nOutIndex;
    int nConfDepth; // when listed; 0 = in the memory pool
    bool fCanSpend; // the wallet may spend it now
    bool fCanSolve; // the wallet knows how to sign for it

    COutput(const CWalletTx* ptxIn, int nOutIndexIn, int nConfDepthIn, bool fCanSpendIn, bool fCanSolveIn)
        : ptxWallet(ptxIn), nOutIndex(nOutIndexIn), nConfDepth(nConfDepthIn), fCanSpend(fCanSpendIn),
          fCanSolve(fCanSolveIn)
    {
    }

    // "COutput(<txid>, <index>, <depth>) [<value>]"
    std::string ToString() const;
};

/** One payment of a transaction to create. */
struct CRecipient {
    CScript scriptPayTo;
    CAmount nPayAmount;
    bool fPayFeeFromAmount; // this payment bears part of the fee
};

// The random subset search of coin selection over vValue (largest value
// first): the flags of the best selection found whose total reaches
// nTargetValue with the least excess, and that total. nTotalLower is the
// sum of all of vValue, the start (everything selected).
void ApproximateBestSubset(std::vector<std::pair<CAmount, CInputCoin> > vValue, const CAmount& nTotalLower,
                           const CAmount& nTargetValue, std::vector<char>& vfBest, CAmount& nBest,
                           int iterations = SUBSET_ITERATIONS);

/**
 * Collects the key ids of keystore that a script pays to, following redeem
 * scripts the store holds.
 */
class CAffectedKeysVisitor : public boost::static_visitor<void>
{
private:
    const CKeyStore& keystore;
    std::vector<CKeyID>& vKeys;

public:
    CAffectedKeysVisitor(const CKeyStore& keystoreIn, std::vector<CKeyID>& vKeysIn)
        : keystore(keystoreIn), vKeys(vKeysIn)
    {
    }
    void Process(const CScript& script);
    void operator()(const CKeyID& keyId);
    void operator()(const CScriptID& scriptId);
    void operator()(const CNoDestination&) {}
};

// The warning that names the files of GetCopiesWithPlainKeys, translated;
// "" for none.
std::string CopiesWithPlainKeysText(const std::vector<std::string>& vCopies);

class CWallet : public CCryptoKeyStore, public CValidationInterface
{
public:
    // The open handle whose transaction collects the records of a running
    // encryption; null at all other times. Owned.
    CWalletDB* pwalletdbEncryption;

    int nFeatureVersion;    // guarded by cs_wallet; the file's "minversion"
    int nMaxFeatureVersion; // guarded by cs_wallet; features up to this may be used

    int64_t nNextResendTime;
    int64_t nLastResendTime;
    bool fBroadcastEnabled;

    // For every output spent by a wallet transaction, the spenders' ids.
    typedef std::multimap<COutPoint, uint256> TxSpends;
    TxSpends mapOutpointSpends; // guarded by cs_wallet

    std::vector<std::string> vCopiesWithPlainKeys; // guarded by cs_wallet
    // What the user was warned of when the file loaded (getwalletinfo).
    std::vector<std::string> vLoadWarnings; // guarded by cs_wallet
    CHDChain hdChainState; // guarded by cs_wallet

    // False for a scratch wallet: record writes then only change memory.
    bool fHasFile;
    // The file holds the "salvaged" mark (guarded by cs_KeyStore).
    bool fSalvagedMarkInFile = false;

    // Pool indexes not handed out; each has a "pool" record. Guarded by cs_wallet.
    std::set<int64_t> setKeyPool;
    // Oldest key or watch-only birth; 0 none seen, 1 unknown. Guarded by cs_wallet.
    int64_t nFirstKeyTime;
    // True while GenerateNewKey adds the key it made. Guarded by cs_wallet.
    bool m_fGeneratingKey = false;

    mutable CCriticalSection cs_wallet;

    const std::string strWalletFileName;

    std::map<CTxDestination, CKeyMetadata> mapKeyMeta; // guarded by cs_wallet

    typedef std::map<unsigned int, CMasterKey> MasterKeyMap;
    MasterKeyMap mapMasterKeyRecords;
    unsigned int nLastMasterKeyId;

    std::map<uint256, CWalletTx> mapWallet; // guarded by cs_wallet

    std::list<CAccountingEntry> listAccountingEntries;
    typedef std::pair<CWalletTx*, CAccountingEntry*> TxPair;
    typedef std::multimap<int64_t, TxPair> TxItems;
    TxItems mapOrderedTxItems;
    int64_t nNextOrderPos;

    std::map<uint256, int> mapRequestCounts; // guarded by cs_wallet

    std::map<CTxDestination, CAddressBookData> mapAddressBook; // guarded by cs_wallet

    CPubKey pubkeyDefault;

    std::set<COutPoint> setLockedOutpoints; // memory only

    // Raised after the operation released its own hold of cs_wallet.
    boost::signals2::signal<void(CWallet* wallet, const CTxDestination& address, const std::string& label,
                                 bool isMine, const std::string& purpose, ChangeType status)>
        NotifyAddressBookChanged;
    // Raised with cs_wallet held.
    boost::signals2::signal<void(CWallet* wallet, const uint256& hashTx, ChangeType status)>
        NotifyTransactionChanged;
    boost::signals2::signal<void(const std::string& title, int nProgress)> ShowProgress;
    boost::signals2::signal<void(bool fHaveWatchOnly)> NotifyWatchonlyChanged;

    static CFeeRate minTxFee;
    static CFeeRate fallbackFee;
    static std::atomic<bool> fFlushThreadRunning;

    // A wallet on the file strWalletFileIn of the data directory; nothing is
    // read or opened yet.
    explicit CWallet(const std::string& strWalletFileIn);
    // A scratch wallet without a file.
    CWallet();
    // Drops a running encryption's handle uncommitted. Neither flushes nor
    // unregisters from the validation hub.
    ~CWallet();
    CWallet(const CWallet&) = delete;
    CWallet& operator=(const CWallet&) = delete;

    // Flushes the whole database environment bitdb (CDBEnv::Flush); false
    // when a file's changes had to stay in the database logs.
    bool Flush(bool fShutdown);

    // The help text of the wallet options; the debugging ones with showDebug.
    static std::string GetWalletHelpString(bool showDebug);
    // Start-up rules of the wallet options: soft-sets implied options, parses
    // the fee options into the wallet's settings and reads its flags. False
    // after reporting an error through InitError; warnings go through
    // InitWarning. Settings made before an error keep their new values.
    static bool ParameterInteraction();

    // ---- locked coins (coinselection.cpp; caller holds cs_wallet) ----
    // Memory only; any outpoint is accepted.
    void LockCoin(const COutPoint& output);
    void UnlockCoin(const COutPoint& output);
    void UnlockAllCoins();
    bool IsLockedCoin(uint256 hash, unsigned int n) const;
    // Appends every locked outpoint, ascending.
    void ListLockedCoins(std::vector<COutPoint>& vOutpts) const;

    // ---- coin selection (coinselection.cpp) ----
    // Replaces vCoins with the outputs the wallet may spend, in the order of
    // mapWallet. Walks the candidates of m_coinIndex only. Takes cs_main,
    // then cs_wallet.
    void AvailableCoins(std::vector<COutput>& vCoins, bool fOnlyConfirmed = true,
                        const CCoinControl* coinControl = nullptr, bool fIncludeZeroValue = false) const;
    // The same by a walk over every transaction of mapWallet: what
    // AvailableCoins must equal (tests). Takes cs_main, then cs_wallet.
    void AvailableCoinsOverWallet(std::vector<COutput>& vCoins, bool fOnlyConfirmed = true,
                                  const CCoinControl* coinControl = nullptr, bool fIncludeZeroValue = false) const;
    // The transactions that may still hold a coin (see coinindex.h).
    mutable CWalletCoinIndex m_coinIndex;
    // Coins of vAvailableCoins (and coin control's chosen ones) reaching
    // nTargetValue, under the policies from well-confirmed coins to long
    // unconfirmed chains. False when no policy reaches it or a chosen
    // outpoint is not a wallet output. Caller holds cs_main and cs_wallet.
    bool SelectCoins(const std::vector<COutput>& vAvailableCoins, const CAmount& nTargetValue, CoinSet& setCoinsRet,
                     CAmount& nValueRet, const CCoinControl* coinControl = nullptr) const;
    // One policy: the coins deep enough (nConfMine for transactions that
    // spend wallet coins, nConfTheirs for others) whose pool chain is within
    // nMaxAncestors. Caller holds cs_main and cs_wallet.
    bool SelectCoinsMinConf(const CAmount& nTargetValue, int nConfMine, int nConfTheirs, uint64_t nMaxAncestors,
                            std::vector<COutput> vCoins, CoinSet& setCoinsRet, CAmount& nValueRet) const;

    // ---- balances and groupings (wallet_balance.cpp) ----
    // Each takes cs_main, then cs_wallet.
    CAmount GetBalance() const;
    CAmount GetUnconfirmedBalance() const;
    CAmount GetImmatureBalance() const;
    CAmount GetWatchOnlyBalance() const;
    CAmount GetUnconfirmedWatchOnlyBalance() const;
    CAmount GetImmatureWatchOnlyBalance() const;
    // The same totals by a walk over every transaction: what the kept sums
    // must equal, and the answer whenever they cannot give one. Takes
    // cs_main, then cs_wallet. Throws "<strOperation>: value out of range"
    // when the running sum leaves the money range, and what the credit
    // operations throw.
    CAmount SumBalanceOverWallet(BalanceKind kind, const char* strOperation) const;
    // The transaction's amounts are to be taken again at the next read of
    // a total (its caches were cleared or recomputed). Any thread.
    void NoteTxDirty(const uint256& hash) const;
    // The kept sums; guarded by cs_wallet (its list of changed
    // transactions has its own lock).
    mutable CWalletBalanceCache m_balanceCache;
    // Takes cs_wallet; caller holds cs_main. A destination whose outputs are
    // all spent is present with 0.
    std::map<CTxDestination, CAmount> GetAddressBalances();
    // Destinations linked by common ownership. Caller holds cs_main and cs_wallet.
    std::set<std::set<CTxDestination> > GetAddressGroupings();

    // ---- creating and committing transactions (wallet_spend.cpp) ----
    // Builds (and with fSign signs) a payment to vecSend into wtxNew. The
    // change key stays reserved in reservekey. nChangePosInOut: requested
    // change position on entry (-1 random), actual on return (-1 none).
    // False with a translated message in strFailReason; nothing is stored.
    // Takes cs_main, then cs_wallet. An amount or a running sum of the
    // amounts outside the money range fails with "Transaction amounts out of
    // range".
    bool CreateTransaction(const std::vector<CRecipient>& vecSend, CWalletTx& wtxNew, CReserveKey& reservekey,
                           CAmount& nFeeRet, int& nChangePosInOut, std::string& strFailReason,
                           const CCoinControl* coinControl = nullptr, bool sign = true);
    // Adds inputs and change to tx (its own inputs kept, chosen); outputs
    // in setSubtractFeeFromOutputs bear the fee.
    bool FundTransaction(CMutableTransaction& tx, CAmount& nFeeRet, bool overrideEstimatedFeeRate,
                         const CFeeRate& specificFeeRate, int& nChangePosInOut, std::string& strFailReason,
                         bool includeWatching, bool lockUnspents, const std::set<int>& setSubtractFeeFromOutputs,
                         bool keepReserveKey = true, const CTxDestination& destChange = CNoDestination());
    // Stores, keeps the change key, and (broadcasting) submits and relays.
    // Always true; a pool refusal is logged and left in state.
    bool CommitTransaction(CWalletTx& wtxNew, CReserveKey& reservekey, CConnman* connman, CValidationState& state);
    // The larger of minTxFee and minRelayTxFee for nTxBytes.
    static CAmount GetRequiredFee(unsigned int nTxBytes);
    // payTxFee, else the pool's estimate, else fallbackFee; at least the
    // required fee; at most maxTxFee.
    static CAmount GetMinimumFee(unsigned int nTxBytes, unsigned int nConfirmTarget, const CTxMemPool& pool);
    static CAmount GetMinimumFee(unsigned int nTxBytes, unsigned int nConfirmTarget, const CTxMemPool& pool,
                                 CAmount targetFee);
    // Placeholder signatures for every coin, input i for coin i; false at
    // the first output script that cannot be solved.
    template <typename ContainerType>
    bool DummySignTx(CMutableTransaction& txNew, const ContainerType& coins) const;

    // ---- encryption and unlocking (wallet_encrypt.cpp; take cs_wallet) ----
    // Encrypts every key under a new master key, replaces the key pool (and
    // the HD master key), rewrites the file and drops the environment's old
    // logs; locked afterwards. False when already encrypted or nothing could
    // be stored (the wallet stays plain), when the new HD master key cannot
    // be stored, or when the final rewrite failed (the wallet is encrypted
    // then, but old plain keys may remain in the file's free space). A
    // failure midway (keys or commit) ends the program, as the store in
    // memory is half converted while the file is still plain.
    // The files of the data directory that the last encryption found still
    // holding keys of the wallet unencrypted (the file itself or copies a
    // recovery kept), by
    // name relative to the data directory; empty when none.
    std::vector<std::string> GetCopiesWithPlainKeys() const;
    bool EncryptWallet(const SecureString& strWalletPassphrase);
    // Re-encrypts the master key under the new passphrase; the lock state
    // stays as it was, or locked after a wrong old passphrase. False when
    // the record cannot be written (the old record is kept in memory too).
    bool ChangeWalletPassphrase(const SecureString& strOldWalletPassphrase,
                                const SecureString& strNewWalletPassphrase);
    bool Unlock(const SecureString& strWalletPassphrase);
    // After the first unlock of a salvaged wallet: the keys it dropped and
    // the plain keys it encrypted go into the file, the "salvaged" mark
    // goes, and the keys dropped are reported. Caller holds cs_wallet.
    void FinishSalvagedUnlock();
    // An HD wallet whose master key a salvage lost gets a new one (once it
    // is unlocked); true, with the warning for the user, when it did.
    bool ReplaceLostHDSeed(std::string& strWarning);

    // ---- start-up, loading, backup (wallet_init.cpp) ----
    // Checks the wallet options and file before the chain is loaded: a
    // plain file name, the environment opened (once more after moving an
    // old log folder aside), -salvagewallet, and a verification that may
    // salvage the file. Warns once of a partial salvage of an earlier start.
    // False after an error was shown (InitError); true with -disablewallet.
    static bool Verify();
    // Creates or loads the -wallet file into pwalletMain (null with
    // -disablewallet). False after an error was shown, pwalletMain unchanged.
    static bool InitLoadWallet();
    // The loader: a new, registered, caught-up wallet, or null after an
    // error was shown. Throws std::runtime_error "CreateWalletFromFile:
    // Storing master key failed". Runs on the start-up thread before the
    // network and import threads, so it reads the active chain unlocked.
    static CWallet* CreateWalletFromFile(const std::string walletFile);
    // Reads the file into this wallet. fFirstRunRet turns true when the
    // loaded wallet has no valid default key. A file that needs rewriting is
    // rewritten without its key pool (WALLETDB_NEED_REWRITE is still
    // returned); a rewrite left pending by a crash is finished first (no
    // handle on the file may be open). Takes cs_main, then cs_wallet.
    WalletDBResult LoadWallet(bool& fFirstRunRet);
    // Rewrites the file without its "pool" records and empties setKeyPool;
    // false (pool kept) when the rewrite failed.
    bool RewriteWithoutKeyPool();
    // Before the file is first read: finishes a rewrite that an encryption
    // or a passphrase change committed to and a crash cut short; a failure
    // is shown as a warning and the wallet still loads.
    static void CompletePendingRewriteOrWarn(const std::string& strFile);
    // Starts the flush thread in threadGroup, once per process. The
    // unconfirmed transactions are resubmitted by the block import thread
    // once the chain state has caught up (ThreadImport).
    void postInitProcess(boost::thread_group& threadGroup);
    // Copies the wallet file, made self-contained first, to strDest (a file,
    // overwritten, or an existing folder that receives a file of the
    // wallet's name; the copy is made owner-only). Holds cs_env during the
    // copy, waiting in 100 ms steps while a handle on the file is open, for
    // 30 seconds at most. False (logged) when the copy fails, the file stays
    // in use or the destination is the wallet file itself.
    bool BackupWallet(const std::string& strDest);

    bool GetBroadcastTransactions() const { return fBroadcastEnabled; }
    // Whether what the wallet sends goes to the pool and the peers
    // (-walletbroadcast at start-up).
    void SetBroadcastTransactions(bool fBroadcast) { fBroadcastEnabled = fBroadcast; }
    bool IsHDEnabled() const;
    const std::string& GetName() const { return strWalletFileName; }
    unsigned int GetKeyPoolSize() const
    {
        LOCK(cs_wallet);
        return setKeyPool.size();
    }

    // A time of 1 or less sets nFirstKeyTime to 1 (birth unknown); any other
    // lowers it. Caller holds cs_wallet.
    void UpdateTimeFirstKey(int64_t nCreateTime);

    // ---- versions (take cs_wallet) ----
    // Raises nFeatureVersion (and nMaxFeatureVersion with it); an explicit
    // request above the maximum becomes WALLETFEATURE_LATEST. Above 40000 it
    // writes "minversion" through pwalletdbIn, or a handle of its own. True.
    bool SetMinVersion(enum WalletFeature nVersion, CWalletDB* pwalletdbIn = nullptr, bool fExplicit = false);
    // False (no downgrade) when nFeatureVersion is above nVersion.
    bool SetMaxVersion(int nVersion);
    bool CanSupportFeature(enum WalletFeature wf) const
    {
        return nMaxFeatureVersion >= wf;
    }

    // ---- address book (take cs_wallet; notify after releasing it) ----
    // Memory changes first; false when a record write fails (memory stays)
    // and, without a file, always.
    bool SetAddressBook(const CTxDestination& address, const std::string& strName, const std::string& purpose);
    bool DelAddressBook(const CTxDestination& address);

    // ---- destination data (caller holds cs_wallet) ----
    bool AddDestData(const CTxDestination& dest, const std::string& key, const std::string& value);
    bool EraseDestData(const CTxDestination& dest, const std::string& key);
    bool LoadDestData(const CTxDestination& dest, const std::string& key, const std::string& value);
    // Creates no entry; value may be null.
    bool GetDestData(const CTxDestination& dest, const std::string& key, std::string* value) const;

    // ---- redeem scripts and watch-only scripts (caller holds cs_wallet) ----
    // Refuses a script over 520 bytes.
    bool AddCScript(const CScript& redeemScript) override;
    // Skips a script over 520 bytes with a logged warning and returns true.
    bool LoadCScript(const CScript& redeemScript);
    bool AddWatchOnly(const CScript& dest, int64_t nCreateTime);
    bool AddWatchOnly(const CScript& dest) override;
    bool RemoveWatchOnly(const CScript& dest) override;
    bool LoadWatchOnly(const CScript& dest);

    // ---- keys (wallet_keys.cpp) ----
    // Caller holds cs_wallet. Throws "GenerateNewKey: AddKey failed".
    CPubKey GenerateNewKey();
    // Caller holds cs_wallet. Throws "DeriveNewChildKey: Master key not
    // found" or "DeriveNewChildKey: Writing HD chain model failed".
    void DeriveNewChildKey(CKeyMetadata& metadata, CKey& secret);
    CPubKey GenerateNewHDMasterKey();
    bool SetHDMasterKey(const CPubKey& key);
    // Writes "hdchain" unless fMemoryOnly; throws "SetHDChain: writing chain
    // failed", keeping the old state.
    bool SetHDChain(const CHDChain& chain, bool fMemoryOnly);

    // Also marks dirty what the new key may credit (see MarkDirtyForNewKey).
    bool AddKeyPubKey(const CKey& key, const CPubKey& pubkey) override;
    bool AddCryptedKey(const CPubKey& vchPubKey, const std::vector<unsigned char>& vchCryptedSecret) override;
    // The key was just added: marks dirty every transaction whose amounts
    // it may change (all of them, but for a key the wallet made). Takes
    // cs_wallet.
    void MarkDirtyForNewKey(const CPubKey& pubkey);
    bool LoadCryptedKey(const CPubKey& vchPubKey, const std::vector<unsigned char>& vchCryptedSecret);
    // A salvaged file's plain key read beside encrypted ones, and the mark
    // of a salvaged file ("salvaged" record).
    void LoadPendingPlainKey(const CKey& key);
    void LoadSalvagedMark();
    // Loaded from a salvaged file whose encrypted keys no unlock has yet
    // checked.
    bool IsSalvaged() const;
    bool LoadKeyMetadata(const CTxDestination& dest, const CKeyMetadata& metadata);
    bool SetDefaultKey(const CPubKey& vchPubKey);

    // ---- key pool (wallet_keys.cpp; take cs_wallet) ----
    // Replaces the pool by -keypool fresh keys under indexes 1..n. False for
    // a locked wallet (after the old pool is gone). Throws "NewKeyPool:
    // writing generated key failed" when a record cannot be written.
    bool NewKeyPool();
    // Fills the pool to the target (nSize when above 0, else -keypool) plus
    // one. False for a locked wallet. Throws "TopUpKeyPool: writing
    // generated key failed" (always on a wallet without a file, which
    // cannot keep pool records).
    bool TopUpKeyPool(unsigned int nSize = 0);
    // Takes the smallest index out of the pool; nIndex -1 when the pool is
    // empty. Throws on a record that cannot be read, holds an invalid key or
    // a key the store lacks (the index stays out of the pool).
    // Erases, from the file and from setKeyPool, every pool entry whose
    // record does not read or whose key the wallet does not hold (what a
    // partial salvage leaves); the number erased. Throws when an erase fails.
    unsigned int DropPoolEntriesWithoutKey();
    void ReserveKeyFromKeyPool(int64_t& nIndex, CKeyPool& keypool);
    // Erases the reserved entry's record; takes no lock.
    void KeepKey(int64_t nIndex);
    void ReturnKey(int64_t nIndex);
    // A pooled key, or a fresh one when the pool is empty and the wallet is
    // unlocked; false otherwise.
    bool GetKeyFromPool(CPubKey& key);
    int64_t GetOldestKeyPoolTime();
    // Takes cs_main, then cs_wallet.
    void GetAllReserveKeys(std::set<CKeyID>& setAddress) const;

    // Caller holds cs_main and cs_wallet.
    void GetKeyBirthTimes(std::map<CTxDestination, int64_t>& mapKeyBirth) const;

    void GetScriptForMining(boost::shared_ptr<CReserveScript>& script) override;

    // ---- transactions and ownership (wallet_tx.cpp) ----
    isminetype IsMine(const CTxIn& txin) const;
    isminetype IsMine(const CTxOut& txout) const;
    bool IsMine(const CTransaction& tx) const;
    CAmount GetDebit(const CTxIn& txin, const isminefilter& filter) const;
    CAmount GetCredit(const CTxOut& txout, const isminefilter& filter) const;
    bool IsChange(const CTxOut& txout) const;
    CAmount GetChange(const CTxOut& txout) const;
    bool IsFromMe(const CTransaction& tx) const;
    CAmount GetDebit(const CTransaction& tx, const isminefilter& filter) const;
    bool IsAllFromMe(const CTransaction& tx, const isminefilter& filter) const;
    CAmount GetCredit(const CTransaction& tx, const isminefilter& filter) const;
    CAmount GetChange(const CTransaction& tx) const;
    // Caller holds cs_main and cs_wallet.
    bool IsSpent(const uint256& hash, unsigned int n) const;
    // Spent by a wallet transaction confirmed in the active chain. Caller
    // holds cs_main and cs_wallet.
    bool IsSpentInActiveChain(const uint256& hash, unsigned int n) const;
    std::set<uint256> GetConflicts(const uint256& txid) const;
    const CWalletTx* GetWalletTx(const uint256& hash) const;

    // ---- following the chain (wallet_sync.cpp) ----
    // Validation listener slots. SyncTransaction takes cs_main, then
    // cs_wallet; the others take cs_wallet only.
    void SyncTransaction(const CTransaction& tx, const CBlockIndex* pindex, int posInBlock) override;
    // Writes the best-block record; the write is not checked.
    void SetBestChain(const CBlockLocator& loc) override;
    void UpdatedTransaction(const uint256& hashTx) override;
    // Counts only hashes already in mapRequestCounts.
    void Inventory(const uint256& hash) override;
    void ResetRequestCount(const uint256& hash) override;

    // Records tx when it pays the wallet, spends from it, or is already
    // known (and fUpdate is set); marks wallet transactions that a block
    // transaction double-spends as conflicting. Caller holds cs_main and
    // cs_wallet. True when the record was written.
    bool AddToWalletIfInvolvingMe(const CTransaction& tx, const CBlockIndex* pindex, int posInBlock, bool fUpdate);
    // Adds a new record or merges the chain position of a known one, writes
    // it when new or changed, signals and runs -walletnotify. False only
    // when the record could not be written (memory keeps the change, nothing
    // is signalled). Takes cs_wallet; reads mapBlockIndex for the smart time,
    // so a caller offering a block position holds cs_main, and so does one
    // recording a spender of a conflicted transaction (marked conflicting
    // too, through MarkConflicted). Marks dirty the new record, the
    // transactions whose outputs it spends and the recorded spenders of its
    // outputs.
    bool AddToWallet(const CWalletTx& wtxIn, bool fFlushOnClose = true);
    // A record read from the file: stored, ordered and indexed, nothing
    // written or signalled. Caller holds cs_main and cs_wallet. Always true.
    bool LoadToWallet(const CWalletTx& wtxIn);
    // Spends index upkeep; caller holds cs_wallet.
    void AddToSpends(const COutPoint& outpoint, const uint256& wtxid);
    void AddToSpends(const uint256& wtxid);
    void SyncMetaData(std::pair<TxSpends::iterator, TxSpends::iterator> range);
    // Marks hashTx and its unconfirmed wallet descendants as conflicting with
    // the active block hashBlock (no change when the block is not active);
    // what changes is written unless !fWrite. Takes cs_main, then cs_wallet.
    void MarkConflicted(const uint256& hashBlock, const uint256& hashTx, bool fWrite = true);
    // False when hashTx is confirmed or in the pool; otherwise marks it and
    // its unconfirmed descendants abandoned. hashTx must be in mapWallet.
    // Takes cs_main, then cs_wallet.
    bool AbandonTransaction(const uint256& hashTx);
    // Sets "replaced_by_txid"; false when the record could not be written
    // (memory keeps it). Takes cs_wallet.
    bool MarkReplaced(const uint256& originalHash, const uint256& newHash);
    // Caller holds cs_wallet.
    bool HasWalletSpend(const uint256& txid) const;
    // Clears every wallet transaction's caches. Takes cs_wallet.
    void MarkDirty();

    // ---- loading (wallet_load.cpp) and order positions (wallet_accounts.cpp) ----
    // Load hook of a "pool" record; caller holds cs_wallet.
    void LoadKeyPool(int64_t nIndex, const CKeyPool& keypool);
    // Gives every transaction and accounting entry (of every account) without
    // an order position one, by time, shifting the later positions; writes
    // what changed. WALLETDB_LOAD_FAIL at the first failed write. Takes cs_wallet.
    WalletDBResult ReorderTransactions();
    // The next order position, taken; "orderposnext" is written through
    // pwalletdb or a handle of its own (none without a file). Caller holds
    // cs_wallet.
    int64_t IncOrderPosNext(CWalletDB* pwalletdb = nullptr);
    // Writes the entry under the next running number, then keeps a copy in
    // the history; false (memory unchanged) when it cannot be written.
    // Caller holds cs_wallet.
    bool AddAccountingEntry(const CAccountingEntry& acentry, CWalletDB* pwalletdb);
    bool AddAccountingEntry(const CAccountingEntry& acentry);
    // A debit of from and a credit of to in one database transaction; false,
    // with file and memory unchanged, when either entry or the commit fails.
    // The amount is not checked. Caller holds cs_wallet.
    bool AccountMove(const std::string& strFrom, const std::string& strTo, CAmount nAmount,
                     const std::string& strComment = "");
    void ListAccountCreditDebit(const std::string& strAccount, std::list<CAccountingEntry>& entries);
    // Receipts with at least nMinDepth confirmations less every spending
    // (from 0 confirmations), plus the account's entries. Caller holds
    // cs_main and cs_wallet. Throws what the entry listing throws.
    CAmount GetAccountBalance(CWalletDB& walletdb, const std::string& strAccount, int nMinDepth,
                              const isminefilter& filter);
    CAmount GetAccountBalance(const std::string& strAccount, int nMinDepth, const isminefilter& filter);
    // The destinations labelled strAccount. Takes cs_wallet.
    std::set<CTxDestination> GetAccountAddresses(const std::string& strAccount) const;
    // The account's receiving key from its "acc" record; a fresh pool key
    // when forced, missing, or already paid to. False when no key can be
    // had. Caller holds cs_wallet.
    bool GetAccountPubkey(CPubKey& pubKey, const std::string& strAccount, bool bForceNew = false);

    // ---- rescans, re-acceptance, rebroadcast, zapping (wallet_rescan.cpp) ----
    // Offers every transaction of the active chain from pindexStart (blocks
    // well before the oldest key skipped), then every transaction of the
    // pool (parents first), to AddToWalletIfInvolvingMe. The first block of
    // the last run of readable blocks, or null. Holds cs_main and cs_wallet
    // throughout.
    const CBlockIndex* ScanForWalletTransactions(const CBlockIndex* pindexStart, bool fUpdate = false);
    // Resubmits unconfirmed, not abandoned transactions to the pool, every
    // parent before its children (see ParentsFirst). Nothing while
    // broadcasting is off. Takes cs_main, then cs_wallet.
    void ReacceptWalletTransactions();
    // vWtx (wallet transactions) in order position order, moved so that
    // every one comes after the others of vWtx it spends. Caller holds
    // cs_wallet.
    std::vector<CWalletTx*> ParentsFirst(std::vector<CWalletTx*> vWtx) const;
    // Relays the transactions received at or before nTime, every parent
    // before its children; their ids. Takes cs_wallet; caller holds cs_main.
    std::vector<uint256> ResendWalletTransactionsBefore(int64_t nTime, CConnman* connman);
    void ResendWalletTransactions(int64_t nBestBlockTime, CConnman* connman) override;
    // Offers every pool transaction, parents first, to
    // AddToWalletIfInvolvingMe: after a key, script or watch-only script was
    // added, and at the end of a rescan. Takes cs_wallet (a caller holding
    // cs_main takes it first); the pool's lock is taken after it.
    void SyncPoolForNewScript(bool fUpdate = false);
    // A key (other than one the wallet made), redeem script or watch-only
    // script was added: every transaction is marked dirty, then the pool is
    // offered (SyncPoolForNewScript). Takes cs_wallet.
    void MarkDirtyForNewScript();
    // Erase every (or the selected) transaction record; the file reader's
    // result. A wallet without a file succeeds without change.
    WalletDBResult ZapWalletTx(std::vector<CWalletTx>& vWtx);
    WalletDBResult ZapSelectTx(std::vector<uint256>& vHashIn, std::vector<uint256>& vHashOut);
};

/** A key-pool entry reserved for one use; returned to the pool unless kept. */
class CReserveKey : public CReserveScript
{
protected:
    CWallet* pwallet;
    int64_t nIndex;
    CPubKey vchPubKey;

public:
    explicit CReserveKey(CWallet* pwalletIn) : pwallet(pwalletIn), nIndex(-1) {}
    CReserveKey(const CReserveKey&) = delete;
    CReserveKey& operator=(const CReserveKey&) = delete;
    ~CReserveKey() override { ReturnKey(); }

    // Reserves on the first call, then returns the same key. Never falls back
    // to a fresh key: false when the pool has nothing.
    bool GetReservedKey(CPubKey& pubkey);
    void KeepKey();
    void ReturnKey();
    void KeepScript() override { KeepKey(); }
};

#endif // VESTRALON_WALLET_WALLET_H
