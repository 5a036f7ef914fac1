// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <qt/walletview.h>

#include <qt/addressbookpage.h>
#include <qt/askpassphrasedialog.h>
#include <qt/clientmodel.h>
#include <qt/guiutil.h>
#include <qt/korvanegui.h>
#include <qt/optionsmodel.h>
#include <qt/overviewpage.h>
#include <qt/platformstyle.h>
#include <qt/signverifymessagedialog.h>
#include <qt/transactiontablemodel.h>
#include <qt/transactionview.h>
#include <qt/walletmodel.h>

#include <util/ui_interface.h>

#include <QDate>
#include <QDir>
#include <QHBoxLayout>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

WalletView::WalletView(const PlatformStyle* _platformStyle, QWidget* parent)
    : QStackedWidget(parent), platformStyle(_platformStyle)
{
    // --- overview page ---
    overviewPage = new OverviewPage(platformStyle, this);

    // --- history page ---
    transactionsPage = new QWidget(this);
    QVBoxLayout* vbox = new QVBoxLayout(transactionsPage);
    QHBoxLayout* hbox_buttons = new QHBoxLayout();
    transactionView = new TransactionView(platformStyle, this);
    vbox->addWidget(transactionView);
    exportButton = new QPushButton(tr("&Export"), this);
    exportButton->setToolTip(tr("Export the data in the current tab to a file"));
    if (platformStyle && platformStyle->getImagesOnButtons())
        exportButton->setIcon(platformStyle->SingleColorIcon(":/icons/export"));
    hbox_buttons->addStretch();
    hbox_buttons->addWidget(exportButton);
    vbox->addLayout(hbox_buttons);

    // --- receive and send pages ---
    // No parent: a QDialog made with one is a window of its own; addWidget
    // makes it a page of the stack.
    receiveCoinsPage = new ReceiveCoinsDialog(platformStyle);
    sendCoinsPage = new SendCoinsDialog(platformStyle);

    // --- address books: windows of their own, owned by the view ---
    usedSendingAddressesPage =
        new AddressBookPage(platformStyle, AddressBookPage::ManageMode, AddressBookPage::SendingBook, this);
    usedReceivingAddressesPage =
        new AddressBookPage(platformStyle, AddressBookPage::ManageMode, AddressBookPage::ReceivingBook, this);

    // The overview and receive pages cannot shrink below their forms: on a
    // small screen at a large scale they scroll (the send page scrolls its
    // entries itself, the history its table).
    addWidget(GUIUtil::makeScrollable(overviewPage));
    addWidget(transactionsPage);
    addWidget(GUIUtil::makeScrollable(receiveCoinsPage));
    addWidget(sendCoinsPage);

    // --- overview page wiring ---
    connect(overviewPage, &OverviewPage::transactionClicked, transactionView, &TransactionView::focusTransaction);
    connect(overviewPage, &OverviewPage::outOfSyncWarningClicked, this, &WalletView::requestedSyncWarningInfo);

    // --- history page wiring ---
    // showDetails is a private slot of the view: connected by its signature.
    connect(transactionView, SIGNAL(doubleClicked(QModelIndex)), transactionView, SLOT(showDetails()));
    connect(exportButton, &QPushButton::clicked, transactionView, &TransactionView::exportClicked);
    connect(transactionView, &TransactionView::message, this, &WalletView::message);

    // --- send page wiring ---
    connect(sendCoinsPage, &SendCoinsDialog::message, this, &WalletView::message);
}

WalletView::~WalletView() = default;

void WalletView::setKorvaneGUI(KorvaneGUI* gui)
{
    if (!gui) return;

    // --- overview page: a clicked transaction opens the history ---
    connect(overviewPage, &OverviewPage::transactionClicked, gui, &KorvaneGUI::gotoHistoryPage);

    connect(this, &WalletView::message, gui,
            static_cast<void (KorvaneGUI::*)(const QString&, const QString&, unsigned int)>(&KorvaneGUI::message));
    connect(this, &WalletView::encryptionStatusChanged, gui, &KorvaneGUI::setEncryptionStatus);
    connect(this, &WalletView::incomingTransaction, gui, &KorvaneGUI::incomingTransaction);
    connect(this, &WalletView::hdEnabledStatusChanged, gui, &KorvaneGUI::setHDStatus);
}

void WalletView::setClientModel(ClientModel* _clientModel)
{
    clientModel = _clientModel;

    // --- overview page ---
    overviewPage->setClientModel(_clientModel);
    // --- send page ---
    sendCoinsPage->setClientModel(_clientModel);
}

void WalletView::setWalletModel(WalletModel* _walletModel)
{
    walletModel = _walletModel;

    // --- history page ---
    transactionView->setModel(_walletModel);
    // --- overview page ---
    overviewPage->setWalletModel(_walletModel);
    // --- receive page ---
    receiveCoinsPage->setModel(_walletModel);
    // --- send page ---
    sendCoinsPage->setModel(_walletModel);
    // --- address books (receiving first) ---
    usedReceivingAddressesPage->setModel(_walletModel->getAddressTableModel());
    usedSendingAddressesPage->setModel(_walletModel->getAddressTableModel());

    connect(walletModel, &WalletModel::message, this, &WalletView::message);
    connect(walletModel, &WalletModel::encryptionStatusChanged, this, &WalletView::encryptionStatusChanged);
    Q_EMIT encryptionStatusChanged(walletModel->getEncryptionStatus());
    Q_EMIT hdEnabledStatusChanged(walletModel->hdEnabled());

    // --- transaction table: each inserted batch is announced ---
    if (TransactionTableModel* txModel = walletModel->getTransactionTableModel())
        connect(txModel, &QAbstractItemModel::rowsInserted, this, &WalletView::processNewTransaction);

    // Direct: an unlock request of the model waits for the dialog's answer.
    connect(walletModel, &WalletModel::requireUnlock, this, &WalletView::unlockWallet);
    connect(walletModel, &WalletModel::showProgress, this, &WalletView::showProgress);
}

void WalletView::processNewTransaction(const QModelIndex& parent, int start, int end)
{
    Q_UNUSED(end); // further rows of one insertion are not announced
    if (!walletModel || !clientModel || clientModel->inInitialBlockDownload()) return;

    const TransactionTableModel* ttm = walletModel->getTransactionTableModel();
    if (!ttm || ttm->processingQueuedTransactions()) return;

    const QString date = ttm->index(start, TransactionTableModel::Date, parent).data().toString();
    const qint64 amount = ttm->index(start, TransactionTableModel::Amount, parent).data(Qt::EditRole).toLongLong();
    const QString type = ttm->index(start, TransactionTableModel::Type, parent).data().toString();
    const QModelIndex index = ttm->index(start, 0, parent);
    const QString address = ttm->data(index, TransactionTableModel::AddressRole).toString();
    const QString label = ttm->data(index, TransactionTableModel::LabelRole).toString();
    const OptionsModel* options = walletModel->getOptionsModel();
    const int unit = options ? options->getDisplayUnit() : KorvaneUnits::VT;

    Q_EMIT incomingTransaction(date, unit, amount, type, address, label);
}

bool WalletView::handlePaymentRequest(const SendCoinsRecipient& recipient)
{
    // --- send page ---
    return sendCoinsPage->handlePaymentRequest(recipient);
}

void WalletView::showOutOfSyncWarning(bool fShow)
{
    // --- overview page ---
    overviewPage->showOutOfSyncWarning(fShow);
}

void WalletView::showPage(QWidget* page)
{
    QWidget* holder = page;
    while (holder->parentWidget() && holder->parentWidget() != this) holder = holder->parentWidget();
    setCurrentWidget(holder);
}

QWidget* WalletView::currentPage() const
{
    QWidget* shown = currentWidget();
    if (auto* area = qobject_cast<QScrollArea*>(shown)) return area->widget();
    return shown;
}

void WalletView::gotoOverviewPage() { showPage(overviewPage); }

void WalletView::gotoHistoryPage() { showPage(transactionsPage); }

void WalletView::gotoReceiveCoinsPage() { showPage(receiveCoinsPage); }

void WalletView::gotoSendCoinsPage(QString addr)
{
    showPage(sendCoinsPage);
    // --- send page ---
    if (!addr.isEmpty()) sendCoinsPage->setAddress(addr);
}

void WalletView::gotoSignMessageTab(QString addr)
{
    // --- sign/verify dialog ---
    SignVerifyMessageDialog* signVerifyMessageDialog = new SignVerifyMessageDialog(platformStyle, this);
    signVerifyMessageDialog->setAttribute(Qt::WA_DeleteOnClose);
    signVerifyMessageDialog->setModel(walletModel);
    signVerifyMessageDialog->showTab_SM(true);
    if (!addr.isEmpty()) signVerifyMessageDialog->setAddress_SM(addr);
}

void WalletView::gotoVerifyMessageTab(QString addr)
{
    // --- sign/verify dialog ---
    SignVerifyMessageDialog* signVerifyMessageDialog = new SignVerifyMessageDialog(platformStyle, this);
    signVerifyMessageDialog->setAttribute(Qt::WA_DeleteOnClose);
    signVerifyMessageDialog->setModel(walletModel);
    signVerifyMessageDialog->showTab_VM(true);
    if (!addr.isEmpty()) signVerifyMessageDialog->setAddress_VM(addr);
}

void WalletView::encryptWallet(bool status)
{
    if (!walletModel) return;
    AskPassphraseDialog dlg(status ? AskPassphraseDialog::Encrypt : AskPassphraseDialog::Decrypt, this);
    dlg.setModel(walletModel);
    dlg.exec();
    updateEncryptionStatus();
}

void WalletView::backupWallet()
{
    // A dated name in a folder that exists, so that the dialog offers a
    // usable file name the user can take as it is.
    const QString proposal = QDir(GUIUtil::documentsFolder())
                                 .filePath("wallet-backup-" + QDate::currentDate().toString("yyyy-MM-dd") + ".dat");
    const QString filename =
        GUIUtil::getSaveFileName(this, tr("Backup Wallet"), proposal, tr("Wallet Data (*.dat)"), nullptr);
    if (filename.isEmpty()) return;

    if (!walletModel || !walletModel->backupWallet(filename)) {
        Q_EMIT message(tr("Backup Failed"), tr("There was an error trying to save the wallet data to %1.").arg(filename),
                       STYLE_MSG_ERROR);
    } else {
        Q_EMIT message(tr("Backup Successful"), tr("The wallet data was successfully saved to %1.").arg(filename),
                       STYLE_MSG_INFORMATION);
    }
}

void WalletView::changePassphrase()
{
    if (!walletModel) return;
    AskPassphraseDialog dlg(AskPassphraseDialog::ChangePass, this);
    dlg.setModel(walletModel);
    dlg.exec();
}

void WalletView::unlockWallet()
{
    if (!walletModel || walletModel->getEncryptionStatus() != WalletModel::Locked) return;
    AskPassphraseDialog dlg(AskPassphraseDialog::Unlock, this);
    dlg.setModel(walletModel);
    dlg.exec();
}

void WalletView::usedSendingAddresses()
{
    if (!walletModel) return;
    usedSendingAddressesPage->show();
    usedSendingAddressesPage->raise();
    usedSendingAddressesPage->activateWindow();
}

void WalletView::usedReceivingAddresses()
{
    if (!walletModel) return;
    usedReceivingAddressesPage->show();
    usedReceivingAddressesPage->raise();
    usedReceivingAddressesPage->activateWindow();
}

void WalletView::updateEncryptionStatus()
{
    if (walletModel) Q_EMIT encryptionStatusChanged(walletModel->getEncryptionStatus());
}

void WalletView::showProgress(const QString& title, int nProgress)
{
    // A new report of 0 while a dialog is up starts over with a fresh one.
    KorvaneGUI::UpdateProgressDialog(progressDialog, title, nProgress);
}

void WalletView::requestedSyncWarningInfo() { Q_EMIT outOfSyncWarningClicked(); }
