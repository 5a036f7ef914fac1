// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <qt/walletframe.h>

#include <qt/korvanegui.h>
#include <qt/walletview.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>

// Keeps the wallet pages in two structures that must agree: a stacked widget that decides what is
// visible, and a map from wallet name to view. Calls meant for every wallet loop over the map,
// while calls meant for one wallet ask the stack for its current page. A client model has to be
// set before addWallet, which otherwise refuses, and setCurrentWallet then brings the new view to
// the front. Removing a wallet takes it out of both structures, so neither kind of call reaches it
// any more.
WalletFrame::WalletFrame(const PlatformStyle* _platformStyle, KorvaneGUI* _gui)
    : QFrame(_gui), gui(_gui), platformStyle(_platformStyle)
{
    QHBoxLayout* walletFrameLayout = new QHBoxLayout(this);
    setContentsMargins(0, 0, 0, 0);
    walletStack = new QStackedWidget(this);
    walletFrameLayout->setContentsMargins(0, 0, 0, 0);
    walletFrameLayout->addWidget(walletStack);

    QLabel* noWallet = new QLabel(tr("No wallet has been loaded."));
    noWallet->setAlignment(Qt::AlignCenter);
    // Being the first page added, the label becomes the stack's current page; QStackedWidget does
    // not change the current page when later ones are added.
    walletStack->addWidget(noWallet);
}

WalletFrame::~WalletFrame() = default;

void WalletFrame::setClientModel(ClientModel* _clientModel) { clientModel = _clientModel; }

bool WalletFrame::addWallet(const QString& name, WalletModel* walletModel)
{
    if (!gui || !clientModel || !walletModel || mapWalletViews.contains(name)) return false;

    WalletView* walletView = new WalletView(platformStyle, this);
    walletView->setKorvaneGUI(gui);
    walletView->setClientModel(clientModel);
    walletView->setWalletModel(walletModel);
    // The view starts from the last sync state the frame was told, since showOutOfSyncWarning
    // reached only the views that existed then.
    walletView->showOutOfSyncWarning(bOutOfSync);
    walletView->gotoOverviewPage();

    walletStack->addWidget(walletView);
    mapWalletViews[name] = walletView;

    connect(walletView, &WalletView::showNormalIfMinimized, gui, [this] { gui->showNormalIfMinimized(); });
    connect(walletView, &WalletView::outOfSyncWarningClicked, this, &WalletFrame::outOfSyncWarningClicked);
    return true;
}

bool WalletFrame::setCurrentWallet(const QString& name)
{
    // value() gives null for an unknown name without inserting an entry, which operator[] would do
    // and so make addWallet refuse that name later.
    WalletView* walletView = mapWalletViews.value(name);
    if (!walletView) return false;
    walletStack->setCurrentWidget(walletView);
    walletView->updateEncryptionStatus();
    return true;
}

bool WalletFrame::removeWallet(const QString& name)
{
    WalletView* walletView = mapWalletViews.take(name);
    if (!walletView) return false;
    walletStack->removeWidget(walletView);
    return true;
}

void WalletFrame::removeAllWallets()
{
    for (WalletView* walletView : mapWalletViews) walletStack->removeWidget(walletView);
    // Cleared only after the loop, which needs the map to find the pages. The label is then the
    // one page left, so currentWalletView returns null.
    mapWalletViews.clear();
}

bool WalletFrame::handlePaymentRequest(const SendCoinsRecipient& recipient)
{
    WalletView* walletView = currentWalletView();
    return walletView && walletView->handlePaymentRequest(recipient);
}

void WalletFrame::showOutOfSyncWarning(bool fShow)
{
    bOutOfSync = fShow;
    for (WalletView* walletView : mapWalletViews) walletView->showOutOfSyncWarning(fShow);
}

WalletView* WalletFrame::currentWalletView() const
{
    // The cast also yields null for the label page, so callers need a single null test to cover
    // "no wallet shown".
    return qobject_cast<WalletView*>(walletStack->currentWidget());
}

void WalletFrame::gotoOverviewPage()
{
    // Every view changes page, not just the visible one, so a later setCurrentWallet shows the
    // same page for the other wallet.
    for (WalletView* walletView : mapWalletViews) walletView->gotoOverviewPage();
}

void WalletFrame::gotoHistoryPage()
{
    for (WalletView* walletView : mapWalletViews) walletView->gotoHistoryPage();
}

void WalletFrame::gotoReceiveCoinsPage()
{
    for (WalletView* walletView : mapWalletViews) walletView->gotoReceiveCoinsPage();
}

void WalletFrame::gotoSendCoinsPage(QString addr)
{
    for (WalletView* walletView : mapWalletViews) walletView->gotoSendCoinsPage(addr);
}

void WalletFrame::gotoSignMessageTab(QString addr)
{
    if (WalletView* walletView = currentWalletView()) walletView->gotoSignMessageTab(addr);
}

void WalletFrame::gotoVerifyMessageTab(QString addr)
{
    if (WalletView* walletView = currentWalletView()) walletView->gotoVerifyMessageTab(addr);
}

void WalletFrame::encryptWallet(bool status)
{
    if (WalletView* walletView = currentWalletView()) walletView->encryptWallet(status);
}

void WalletFrame::backupWallet()
{
    if (WalletView* walletView = currentWalletView()) walletView->backupWallet();
}

void WalletFrame::changePassphrase()
{
    if (WalletView* walletView = currentWalletView()) walletView->changePassphrase();
}

void WalletFrame::unlockWallet()
{
    if (WalletView* walletView = currentWalletView()) walletView->unlockWallet();
}

void WalletFrame::usedSendingAddresses()
{
    if (WalletView* walletView = currentWalletView()) walletView->usedSendingAddresses();
}

void WalletFrame::usedReceivingAddresses()
{
    if (WalletView* walletView = currentWalletView()) walletView->usedReceivingAddresses();
}

// Passes a view's click on as the frame's own signal, so a listener connects once to the frame and
// not to each view.
void WalletFrame::outOfSyncWarningClicked() { Q_EMIT requestedSyncWarningInfo(); }
