// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <qt/walletmodel.h>

#include <common/base58.h>
#include <node/validation.h>
#include <qt/addresstablemodel.h>
#include <qt/recentrequeststablemodel.h>
#include <qt/transactiontablemodel.h>
#include <util/args.h>
#include <util/ui_interface.h>
#include <wallet/coincontrol.h>
#include <wallet/wallet.h>

#include <QDebug>
#include <QTimer>

#include <boost/bind/bind.hpp>

// How often the balances are polled.
static const int MODEL_UPDATE_DELAY = 250;

// Neither pointer is checked: the wallet is read at once, so it must be non-null and outlive the
// model. The cached totals start at zero, and checkBalanceChanged therefore first emits when some
// total is not zero.
WalletModel::WalletModel(const PlatformStyle* platformStyle, CWallet* _wallet, OptionsModel* _optionsModel,
                         QObject* parent)
    : QObject(parent), wallet(_wallet), optionsModel(_optionsModel), addressTableModel(nullptr),
      transactionTableModel(nullptr), recentRequestsTableModel(nullptr), cachedBalance(0),
      cachedUnconfirmedBalance(0), cachedImmatureBalance(0), cachedWatchOnlyBalance(0), cachedWatchUnconfBalance(0),
      cachedWatchImmatureBalance(0), cachedEncryptionStatus(Unencrypted), cachedNumBlocks(0)
{
    // Read from the wallet once; later changes come in through updateWatchOnlyFlag.
    fHaveWatchOnly = wallet->HaveWatchOnly();
    fForceCheckBalanceChanged = false;

    // The address, transaction and recent-requests table models are created
    // here, as children of this model, once they are in the tree; until then
    // their getters return null and the paths that use them are skipped.
    addressTableModel = new AddressTableModel(wallet, this);
    transactionTableModel = new TransactionTableModel(platformStyle, wallet, this);
    recentRequestsTableModel = new RecentRequestsTableModel(wallet, this);

    pollTimer = new QTimer(this);
    connect(pollTimer, SIGNAL(timeout()), this, SLOT(pollBalanceChanged()));
    pollTimer->start(MODEL_UPDATE_DELAY);

    // Done last, when the table models that the slots use already exist.
    subscribeToCoreSignals();
}

WalletModel::~WalletModel()
{
    // The wallet's signals hold a bare pointer to this model, so they are disconnected before the
    // members and child objects go away.
    unsubscribeFromCoreSignals();
}

CAmount WalletModel::getBalance(const CCoinControl* coinControl) const
{
    if (coinControl) {
        CAmount nBalance = 0;
        std::vector<COutput> vCoins;
        wallet->AvailableCoins(vCoins, true, coinControl, false);
        for (const COutput& out : vCoins) {
            // The list can include outputs the wallet sees but cannot spend, and these are left
            // out. With spendable coins of 5 and 3 and a watched one of 2, the result is 8.
            if (out.fCanSpend) nBalance += out.ptxWallet->tx->vout[out.nOutIndex].nValue;
        }
        return nBalance;
    }
    return wallet->GetBalance();
}

// This getter and its neighbours ask the wallet on each call; the cached totals serve only to
// detect a change in checkBalanceChanged.
CAmount WalletModel::getUnconfirmedBalance() const { return wallet->GetUnconfirmedBalance(); }
CAmount WalletModel::getImmatureBalance() const { return wallet->GetImmatureBalance(); }
bool WalletModel::haveWatchOnly() const { return fHaveWatchOnly; }
CAmount WalletModel::getWatchBalance() const { return wallet->GetWatchOnlyBalance(); }
CAmount WalletModel::getWatchUnconfirmedBalance() const { return wallet->GetUnconfirmedWatchOnlyBalance(); }
CAmount WalletModel::getWatchImmatureBalance() const { return wallet->GetImmatureWatchOnlyBalance(); }

void WalletModel::updateStatus()
{
    EncryptionStatus newEncryptionStatus = getEncryptionStatus();
    if (cachedEncryptionStatus != newEncryptionStatus) Q_EMIT encryptionStatusChanged(newEncryptionStatus);
}

void WalletModel::pollBalanceChanged()
{
    // Never wait: block connection and rescans hold these for long.
    TRY_LOCK(cs_main, lockMain);
    if (!lockMain) return;
    TRY_LOCK(wallet->cs_wallet, lockWallet);
    if (!lockWallet) return;
    // Until the chain has a tip (a reindex before the genesis block is read
    // back) the balances wait: a forced re-read stays due for the first
    // poll that sees one.
    if (chainActive.Tip() == nullptr) return;

    // A re-read is due after a wallet transaction or when the height moves, for example from a
    // cached 100 to 101. A poll that returned early above left the flag and the height alone, so
    // the work is still due at the next one.
    if (fForceCheckBalanceChanged || chainActive.Height() != cachedNumBlocks) {
        // Cleared before the read, so that a request set while the receivers of balanceChanged run
        // is kept for the next poll.
        fForceCheckBalanceChanged = false;
        cachedNumBlocks = chainActive.Height();
        checkBalanceChanged();
        // Runs even when no total changed, because confirmation counts grow with each block.
        if (transactionTableModel) transactionTableModel->updateConfirmations();
    }
}

void WalletModel::checkBalanceChanged()
{
    CAmount newBalance = getBalance();
    CAmount newUnconfirmedBalance = getUnconfirmedBalance();
    CAmount newImmatureBalance = getImmatureBalance();
    // Without watch-only addresses these stay zero and the three wallet queries are skipped.
    CAmount newWatchOnlyBalance = 0;
    CAmount newWatchUnconfBalance = 0;
    CAmount newWatchImmatureBalance = 0;
    if (haveWatchOnly()) {
        newWatchOnlyBalance = getWatchBalance();
        newWatchUnconfBalance = getWatchUnconfirmedBalance();
        newWatchImmatureBalance = getWatchImmatureBalance();
    }

    if (cachedBalance != newBalance || cachedUnconfirmedBalance != newUnconfirmedBalance ||
        cachedImmatureBalance != newImmatureBalance || cachedWatchOnlyBalance != newWatchOnlyBalance ||
        cachedWatchUnconfBalance != newWatchUnconfBalance || cachedWatchImmatureBalance != newWatchImmatureBalance) {
        // All six are stored before the signal goes out, so a receiver that leads back here
        // compares against the new totals and does not emit them again.
        cachedBalance = newBalance;
        cachedUnconfirmedBalance = newUnconfirmedBalance;
        cachedImmatureBalance = newImmatureBalance;
        cachedWatchOnlyBalance = newWatchOnlyBalance;
        cachedWatchUnconfBalance = newWatchUnconfBalance;
        cachedWatchImmatureBalance = newWatchImmatureBalance;
        Q_EMIT balanceChanged(newBalance, newUnconfirmedBalance, newImmatureBalance, newWatchOnlyBalance,
                              newWatchUnconfBalance, newWatchImmatureBalance);
    }
}

void WalletModel::updateTransaction()
{
    // Balances are re-read by the next poll that gets both locks.
    fForceCheckBalanceChanged = true;
}

void WalletModel::updateAddressBook(const QString& address, const QString& label, bool isMine,
                                    const QString& purpose, int status)
{
    if (addressTableModel) addressTableModel->updateEntry(address, label, isMine, purpose, status);
}

void WalletModel::updateWatchOnlyFlag(bool fHaveWatchonly)
{
    // Sets only whether the watch totals are read. They are fetched at the next poll that finds a
    // new height or a forced check.
    fHaveWatchOnly = fHaveWatchonly;
    Q_EMIT notifyWatchonlyChanged(fHaveWatchonly);
}

bool WalletModel::validateAddress(const QString& address)
{
    CKorvaneAddress addressParsed(address.toStdString());
    return addressParsed.IsValid();
}

OptionsModel* WalletModel::getOptionsModel() { return optionsModel; }
AddressTableModel* WalletModel::getAddressTableModel() { return addressTableModel; }
TransactionTableModel* WalletModel::getTransactionTableModel() { return transactionTableModel; }
RecentRequestsTableModel* WalletModel::getRecentRequestsTableModel() { return recentRequestsTableModel; }

WalletModel::EncryptionStatus WalletModel::getEncryptionStatus() const
{
    // Has to be answered first: the choice below knows only Locked and Unlocked, and an
    // unencrypted wallet is neither.
    if (!wallet->IsEncrypted()) return Unencrypted;
    // IsWalletLocked reads the master key under the key store's own lock.
    return wallet->IsWalletLocked() ? Locked : Unlocked;
}

bool WalletModel::setWalletEncrypted(bool encrypted, const SecureString& passphrase)
{
    if (encrypted) return wallet->EncryptWallet(passphrase);
    return false; // decrypting a wallet is not supported
}

QString WalletModel::copiesWithPlainKeysText() const
{
    const std::string strText = CopiesWithPlainKeysText(wallet->GetCopiesWithPlainKeys());
    if (strText.empty()) return QString();
    // The text is escaped because it names files, and a character such as & in a name would
    // otherwise be read as markup. The leading line breaks are added after escaping so that they
    // still work as markup.
    return "<br><br>" + QString::fromStdString(strText).toHtmlEscaped();
}

bool WalletModel::setWalletLocked(bool locked, const SecureString& passPhrase)
{
    // The passphrase plays no part in locking, which is why callers such as UnlockContext can
    // leave it out.
    if (locked) return wallet->Lock();
    return wallet->Unlock(passPhrase);
}

bool WalletModel::changePassphrase(const SecureString& oldPass, const SecureString& newPass)
{
    // Held across both calls, so no other thread using this lock can unlock the wallet in between.
    // The wallet is locked before the old passphrase is tested, so a wrong one can leave a
    // previously unlocked wallet locked.
    LOCK(wallet->cs_wallet);
    wallet->Lock();
    return wallet->ChangeWalletPassphrase(oldPass, newPass);
}

bool WalletModel::backupWallet(const QString& filename)
{
    // The temporary byte array lives until the end of the full expression, so the pointer stays
    // valid throughout the call but must not be kept after it.
    return wallet->BackupWallet(filename.toLocal8Bit().data());
}

// The handlers below run on whatever thread raised the wallet's signal: they
// only build arguments and post a queued call to the model.

static void NotifyKeyStoreStatusChanged(WalletModel* walletmodel, CCryptoKeyStore* wallet)
{
    (void)wallet;
    qDebug() << "NotifyKeyStoreStatusChanged";
    // The slot is found by name at run time. Renaming it or changing its parameters still compiles
    // here, but the call then fails with no more than a runtime warning.
    QMetaObject::invokeMethod(walletmodel, "updateStatus", Qt::QueuedConnection);
}

static void NotifyAddressBookChanged(WalletModel* walletmodel, CWallet* wallet, const CTxDestination& address,
                                     const std::string& label, bool isMine, const std::string& purpose,
                                     ChangeType status)
{
    (void)wallet;
    // The signal's arguments are references that may be gone when the queued call runs, so they
    // are turned into QString values, which Qt copies into the event. The change type travels as
    // an int to match the slot's parameter.
    QString strAddress = QString::fromStdString(CKorvaneAddress(address).ToString());
    QString strLabel = QString::fromStdString(label);
    QString strPurpose = QString::fromStdString(purpose);

    qDebug() << "NotifyAddressBookChanged: " + strAddress + " " + strLabel + " isMine=" + QString::number(isMine) +
                    " purpose=" + strPurpose + " status=" + QString::number(status);
    QMetaObject::invokeMethod(walletmodel, "updateAddressBook", Qt::QueuedConnection, Q_ARG(QString, strAddress),
                              Q_ARG(QString, strLabel), Q_ARG(bool, isMine), Q_ARG(QString, strPurpose),
                              Q_ARG(int, status));
}

static void NotifyTransactionChanged(WalletModel* walletmodel, CWallet* wallet, const uint256& hash,
                                     ChangeType status)
{
    (void)wallet;
    (void)hash;
    (void)status;
    // Which transaction changed does not matter here, since the slot only sets a flag. Fifty
    // notifications handled between two polls thus cost one balance read.
    QMetaObject::invokeMethod(walletmodel, "updateTransaction", Qt::QueuedConnection);
}

static void ShowProgress(WalletModel* walletmodel, const std::string& title, int nProgress)
{
    // The model's own signal, so it is emitted on the GUI thread.
    QMetaObject::invokeMethod(walletmodel, "showProgress", Qt::QueuedConnection,
                              Q_ARG(QString, QString::fromStdString(title)), Q_ARG(int, nProgress));
}

static void NotifyWatchonlyChanged(WalletModel* walletmodel, bool fHaveWatchonly)
{
    QMetaObject::invokeMethod(walletmodel, "updateWatchOnlyFlag", Qt::QueuedConnection,
                              Q_ARG(bool, fHaveWatchonly));
}

void WalletModel::subscribeToCoreSignals()
{
    using namespace boost::placeholders;
    // The placeholders stand for the signal's own arguments, with this model put in front as the
    // first. Each connection is kept, as unsubscribeFromCoreSignals can only disconnect what is in
    // the list.
    coreConnections.push_back(wallet->NotifyStatusChanged.connect(boost::bind(&NotifyKeyStoreStatusChanged, this, _1)));
    coreConnections.push_back(wallet->NotifyAddressBookChanged.connect(
        boost::bind(NotifyAddressBookChanged, this, _1, _2, _3, _4, _5, _6)));
    coreConnections.push_back(
        wallet->NotifyTransactionChanged.connect(boost::bind(NotifyTransactionChanged, this, _1, _2, _3)));
    coreConnections.push_back(wallet->ShowProgress.connect(boost::bind(ShowProgress, this, _1, _2)));
    coreConnections.push_back(wallet->NotifyWatchonlyChanged.connect(boost::bind(NotifyWatchonlyChanged, this, _1)));
}

void WalletModel::unsubscribeFromCoreSignals()
{
    for (boost::signals2::connection& c : coreConnections) c.disconnect();
    // Emptied so that subscribing again would not leave dead connections in the list.
    coreConnections.clear();
}

WalletModel::UnlockContext WalletModel::requestUnlock()
{
    // Remembered before the dialog, because afterwards a wallet unlocked just now looks the same
    // as one that was already open. Only the former may be locked again by the context.
    bool was_locked = getEncryptionStatus() == Locked;
    if (was_locked) {
        // The receiver runs the unlock dialog before this returns.
        Q_EMIT requireUnlock();
    }
    // Asked afresh, since the signal returns no answer. An unencrypted wallet gives valid without
    // relock; a locked one gives valid with relock if the user unlocks it, and invalid if the
    // dialog is cancelled.
    bool valid = getEncryptionStatus() != Locked;
    return UnlockContext(this, valid, was_locked);
}

WalletModel::UnlockContext::UnlockContext(WalletModel* _wallet, bool _valid, bool _relock)
    : wallet(_wallet), valid(_valid), relock(_relock)
{
}

WalletModel::UnlockContext::~UnlockContext()
{
    // An invalid context can still carry the relock flag, as after a cancelled dialog, and then
    // there is nothing to lock. The caller has to keep the context alive for as long as it needs
    // the keys.
    if (valid && relock) wallet->setWalletLocked(true);
}

void WalletModel::UnlockContext::CopyFrom(const UnlockContext& rhs)
{
    // A duty the target still carries is not dropped by the overwrite: for
    // the same wallet it stays with the target, for another wallet it is
    // discharged now (otherwise that wallet would stay unlocked).
    bool keepRelock = false;
    // The copy constructor arrives here with valid and relock false, so this step matters only for
    // assignment to an existing context.
    if (valid && relock) {
        if (rhs.wallet == wallet && rhs.valid) {
            // Locking now would make the incoming context useless, since it claims the same wallet
            // is unlocked. If the target has relock set and the source does not, the result is
            // still true, and the lock happens when the target is destroyed.
            keepRelock = true;
        } else {
            wallet->setWalletLocked(true);
        }
    }
    wallet = rhs.wallet;
    valid = rhs.valid;
    relock = rhs.relock || keepRelock;
    // The source gives up its duty, otherwise its destructor would lock the wallet while the copy
    // is still in use.
    rhs.relock = false;
}

bool WalletModel::getPubKey(const CKeyID& address, CPubKey& vchPubKeyOut) const
{
    return wallet->GetPubKey(address, vchPubKeyOut);
}

bool WalletModel::havePrivKey(const CKeyID& address) const { return wallet->HaveKey(address); }

bool WalletModel::getPrivKey(const CKeyID& address, CKey& vchPrivKeyOut) const
{
    return wallet->GetKey(address, vchPrivKeyOut);
}

// Static, so it can be asked before any wallet or model exists. The wallet counts as enabled
// unless the option is set.
bool WalletModel::isWalletEnabled() { return !GetBoolArg("-disablewallet", false); }

bool WalletModel::hdEnabled() const { return wallet->IsHDEnabled(); }

// Comes from a program-wide setting and not from this wallet.
int WalletModel::getDefaultConfirmTarget() const { return nTxConfirmTarget; }
