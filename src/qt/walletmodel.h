// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_WALLETMODEL_H
#define VESTRALON_QT_WALLETMODEL_H

#include <qt/sendcoinsrecipient.h>
#include <util/amount.h>
#include <util/secure_allocator.h>

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>

#include <boost/signals2/connection.hpp>

#include <map>
#include <string>
#include <vector>

class AddressTableModel;
class CCoinControl;
class CKey;
class CKeyID;
class COutPoint;
class COutput;
class CPubKey;
class CWallet;
class OptionsModel;
class PlatformStyle;
class QTimer;
class RecentRequestsTableModel;
class TransactionTableModel;
class WalletModelTransaction;
class uint256;

/**
 * The one object through which the wallet pages reach the loaded wallet.
 *
 * Ownership: the wallet and the options model are not owned; the poll timer
 * and the table models (created as they exist in the tree; null until then)
 * are children of the model.
 *
 * Threads: every operation and slot runs on the GUI thread. The wallet's
 * signals (raised on whatever thread changed the wallet) are turned into
 * queued calls on this object; the handlers read nothing.
 *
 * Locks: cs_main before cs_wallet everywhere. The 250 ms balance poll only
 * try-locks both and does nothing while either is busy; coin, abandonment
 * and request operations block on them. balanceChanged is emitted with both
 * held, so its receivers must not block on the node.
 */
class WalletModel : public QObject
{
    Q_OBJECT

public:
    explicit WalletModel(const PlatformStyle* platformStyle, CWallet* wallet, OptionsModel* optionsModel,
                         QObject* parent = nullptr);
    ~WalletModel();

    enum EncryptionStatus {
        Unencrypted, // !wallet->IsEncrypted()
        Locked,      // encrypted, no master key in memory
        Unlocked     // encrypted, master key in memory
    };

    // Results of prepareTransaction and sendCoins (walletmodel_send.cpp).
    enum SendCoinsStatus {
        OK,
        InvalidAmount,
        InvalidAddress,
        AmountExceedsBalance,
        AmountWithFeeExceedsBalance,
        DuplicateAddress,
        TransactionCreationFailed, // the wallet's reason went out through message()
        TransactionCommitFailed,
        AbsurdFee,
        PaymentRequestExpired,
        // The wallet stored the transaction (it is spent and will not be
        // sent again by pressing Send), but the memory pool refused it, so
        // it was not relayed; reasonCommitFailed holds the pool's reason.
        // The address book and coinsSent were handled as for OK.
        TransactionNotRelayed
    };

    // reasonCommitFailed: the reject reason for TransactionCommitFailed and
    // TransactionNotRelayed; empty otherwise.
    struct SendCoinsReturn {
        SendCoinsReturn(SendCoinsStatus _status = OK, QString _reasonCommitFailed = "")
            : status(_status), reasonCommitFailed(_reasonCommitFailed)
        {
        }
        SendCoinsStatus status;
        QString reasonCommitFailed;
    };

    OptionsModel* getOptionsModel();
    AddressTableModel* getAddressTableModel();
    TransactionTableModel* getTransactionTableModel();
    RecentRequestsTableModel* getRecentRequestsTableModel();

    // Without coin control the wallet's balance; with it, the sum of the
    // spendable confirmed coins that coin control admits.
    CAmount getBalance(const CCoinControl* coinControl = nullptr) const;
    CAmount getUnconfirmedBalance() const;
    CAmount getImmatureBalance() const;
    bool haveWatchOnly() const;
    CAmount getWatchBalance() const;
    CAmount getWatchUnconfirmedBalance() const;
    CAmount getWatchImmatureBalance() const;

    EncryptionStatus getEncryptionStatus() const;

    // Decrypting is not supported: encrypted false returns false.
    bool setWalletEncrypted(bool encrypted, const SecureString& passphrase);
    // After an encryption: the warning naming the files that still hold the
    // wallet's keys unencrypted, as a rich-text paragraph; empty when none.
    QString copiesWithPlainKeysText() const;
    bool setWalletLocked(bool locked, const SecureString& passPhrase = SecureString());
    bool changePassphrase(const SecureString& oldPass, const SecureString& newPass);
    bool backupWallet(const QString& filename);

    bool validateAddress(const QString& address);

    // --- Preparing and sending (walletmodel_send.cpp) ---
    // Checks the recipients, then under cs_main and cs_wallet creates and
    // signs the transaction into `transaction` (reserving a change key and
    // storing the fee the wallet asked for). The first failing check decides
    // the status; nothing in the wallet changes before creation. On a
    // creation failure not explained by the fee, message() is emitted with
    // the wallet's reason after both locks are released (a modal box under
    // the locks would stall the node). Call once per transaction object.
    SendCoinsReturn prepareTransaction(WalletModelTransaction& transaction,
                                       const CCoinControl* coinControl = nullptr);
    // After a successful prepareTransaction on the same object: stores the
    // recipients' messages (or payment requests) with the transaction,
    // commits and relays it, records the sent-to addresses in the address
    // book (new ones with purpose "send") and emits coinsSent once per
    // recipient with the serialized transaction, no lock held.
    SendCoinsReturn sendCoins(WalletModelTransaction& transaction);

    // The result of requestUnlock. Exactly one live context carries a given
    // relock duty: copying or assigning hands it over (the source's relock
    // flag is cleared), so the wallet is locked again exactly once.
    class UnlockContext
    {
    public:
        UnlockContext(WalletModel* wallet, bool valid, bool relock);
        ~UnlockContext();

        bool isValid() const { return valid; }

        UnlockContext(const UnlockContext& obj) : wallet(nullptr), valid(false), relock(false) { CopyFrom(obj); }
        UnlockContext& operator=(const UnlockContext& rhs)
        {
            if (this != &rhs) CopyFrom(rhs);
            return *this;
        }

    private:
        WalletModel* wallet;
        bool valid;
        mutable bool relock; // mutable: copying moves the duty

        void CopyFrom(const UnlockContext& rhs);
    };

    // Emits requireUnlock when the wallet is locked (the receiver runs the
    // unlock dialog synchronously); valid when the wallet is not locked
    // afterwards, relocking when it was locked before.
    UnlockContext requestUnlock();

    bool getPubKey(const CKeyID& address, CPubKey& vchPubKeyOut) const;
    bool havePrivKey(const CKeyID& address) const;
    bool getPrivKey(const CKeyID& address, CKey& vchPrivKeyOut) const;

    // --- Coins, abandonment and saved requests (walletmodel_coins.cpp) ---
    // One COutput per outpoint of a wallet transaction that is not
    // conflicted and whose index lies within its outputs.
    void getOutputs(const std::vector<COutPoint>& vOutpoints, std::vector<COutput>& vOutputs);
    bool isSpent(const COutPoint& outpoint) const;
    // The spendable coins, locked ones included, by the address their value
    // came from (following the wallet's own change back through first inputs).
    void listCoins(std::map<QString, std::vector<COutput>>& mapCoins) const;

    bool isLockedCoin(uint256 hash, unsigned int n) const;
    void lockCoin(COutPoint& output);
    void unlockCoin(COutPoint& output);
    void listLockedCoins(std::vector<COutPoint>& vOutpts);

    // Saved receive requests: destination data "rr" + decimal id of the
    // address's destination. An empty request erases the entry.
    bool saveReceiveRequest(const std::string& sAddress, const int64_t nId, const std::string& sRequest);
    // Every value whose key is "rr" followed by at least one character, in
    // address-book then key order.
    void loadReceiveRequests(std::vector<std::string>& vReceiveRequests);

    bool transactionCanBeAbandoned(uint256 hash) const;
    bool abandonTransaction(uint256 hash) const;

    static bool isWalletEnabled();

    bool hdEnabled() const;

    int getDefaultConfirmTarget() const;

    CWallet* getWallet() const { return wallet; }

private:
    CWallet* wallet;
    bool fHaveWatchOnly;
    bool fForceCheckBalanceChanged;

    OptionsModel* optionsModel;

    AddressTableModel* addressTableModel;
    TransactionTableModel* transactionTableModel;
    RecentRequestsTableModel* recentRequestsTableModel;

    CAmount cachedBalance;
    CAmount cachedUnconfirmedBalance;
    CAmount cachedImmatureBalance;
    CAmount cachedWatchOnlyBalance;
    CAmount cachedWatchUnconfBalance;
    CAmount cachedWatchImmatureBalance;
    EncryptionStatus cachedEncryptionStatus;
    int cachedNumBlocks;

    QTimer* pollTimer;
    // The five wallet and key-store subscriptions, in subscription order.
    std::vector<boost::signals2::connection> coreConnections;

    void subscribeToCoreSignals();
    void unsubscribeFromCoreSignals();
    void checkBalanceChanged();

Q_SIGNALS:
    void balanceChanged(const CAmount& balance, const CAmount& unconfirmedBalance, const CAmount& immatureBalance,
                        const CAmount& watchOnlyBalance, const CAmount& watchUnconfBalance,
                        const CAmount& watchImmatureBalance);
    void encryptionStatusChanged(int status);
    // The receiver unlocks the wallet (or not) before it returns.
    void requireUnlock();
    void message(const QString& title, const QString& message, unsigned int style);
    void coinsSent(CWallet* wallet, SendCoinsRecipient recipient, QByteArray transaction);
    void showProgress(const QString& title, int nProgress);
    void notifyWatchonlyChanged(bool fHaveWatchonly);

public Q_SLOTS:
    void updateStatus();
    void updateTransaction();
    void updateAddressBook(const QString& address, const QString& label, bool isMine, const QString& purpose,
                           int status);
    void updateWatchOnlyFlag(bool fHaveWatchonly);
    void pollBalanceChanged();
};

#endif // VESTRALON_QT_WALLETMODEL_H
