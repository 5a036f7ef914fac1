// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The main window's frame: construction, actions, menus, tool bar, tray,
// page navigation, dialogs and window events. The status bar is in
// korvanegui_status.cpp, the message path in korvanegui_message.cpp.

#include <qt/korvanegui.h>

#include <qt/clientmodel.h>
#include <qt/guiutil.h>
#include <qt/modaloverlay.h>
#include <qt/networkstyle.h>
#include <qt/notificator.h>
#include <qt/optionsmodel.h>
#include <qt/platformstyle.h>
#include <qt/rpcconsole.h>

#ifdef ENABLE_WALLET_VIEWS
#include <qt/walletframe.h>
#include <qt/walletmodel.h>
#endif
#ifdef ENABLE_PAYMENT_SERVER
#include <qt/openuridialog.h>
#endif
// The dialogs of the options and help Parts; until they are in the tree
// the actions that open them stay without effect.
#if __has_include("qt/optionsdialog.h")
#include <qt/optionsdialog.h>
#define HAVE_OPTIONS_DIALOG 1
#endif
#if __has_include("qt/utilitydialog.h")
#include <qt/utilitydialog.h>
// Guards both uses of HelpMessageDialog: the command-line help made in the constructor and the
// about box in aboutClicked().
#define HAVE_HELP_DIALOG 1
#endif

#include <util/shutdown.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QProgressDialog>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

const QString KorvaneGUI::DEFAULT_WALLET = "~Default";
const std::string KorvaneGUI::DEFAULT_UIPLATFORM = "windows";

namespace {

// Wallet pages need both the build option and the wallet being enabled at run time; without the
// build option the answer is fixed at false.
bool WalletViewsEnabled()
{
#ifdef ENABLE_WALLET_VIEWS
    return WalletModel::isWalletEnabled();
#else
    return false;
#endif
}

} // namespace

// The order of construction matters. The console and the wallet frame come first, because
// createActions() connects to them; the actions come before the menus, tool bar and tray that show
// them. Core signals are subscribed only once these widgets exist, and the overlay needs the
// central widget to be set.
KorvaneGUI::KorvaneGUI(const PlatformStyle* _platformStyle, const NetworkStyle* networkStyle, QWidget* parent)
    : QMainWindow(parent), walletEnabled(WalletViewsEnabled()), platformStyle(_platformStyle)
{
    // The destructor saves under the same key, so the two must be changed together.
    GUIUtil::restoreWindowGeometry("nWindow", QSize(850, 550), this);

    // With a network text of "[test]" and the wallet enabled, the untranslated title reads
    // "Vestralon Core - Wallet [test]".
    QString windowTitle = tr("Vestralon Core") + " - ";
    windowTitle += walletEnabled ? tr("Wallet") : tr("Node");
    // The main network adds nothing, and then no blank either.
    if (!networkStyle->getTitleAddText().isEmpty()) windowTitle += " " + networkStyle->getTitleAddText();
    QApplication::setWindowIcon(networkStyle->getTrayAndWindowIcon());
    setWindowIcon(networkStyle->getTrayAndWindowIcon());
    setWindowTitle(windowTitle);

    // Created without a parent, so that it can be a window of its own; the destructor deletes it
    // for that reason.
    rpcConsole = new RPCConsole(_platformStyle, nullptr);
#ifdef HAVE_HELP_DIALOG
    helpMessageDialog = new HelpMessageDialog(this, false);
#endif

#ifdef ENABLE_WALLET_VIEWS
    if (walletEnabled) {
        walletFrame = new WalletFrame(_platformStyle, this);
        setCentralWidget(walletFrame);
    }
#endif
    // Without a wallet there are no pages to show, so the console itself fills the main window.
    if (!walletFrame) setCentralWidget(rpcConsole);

    setAcceptDrops(true);

    createActions();
    createStatusBar(); // before the menus, which offer its unit selector
    createMenuBar();
    createToolBars();
    createTrayIcon(networkStyle);

    // The filter dereferences the progress widgets on a status tip, so it is installed after the
    // status bar has been built.
    installEventFilter(this);
    // The wallet actions stay disabled until addWallet() switches them on.
    setWalletActionsEnabled(false);
    subscribeToCoreSignals();

    connect(labelConnectionsIcon, &GUIUtil::ClickableLabel::clicked, this, &KorvaneGUI::toggleNetworkActive);

    overlay = new ModalOverlay(centralWidget());
#ifdef ENABLE_WALLET_VIEWS
    // The sync overlay is offered only beside wallet pages; in a node-only window these clicks do
    // not open it.
    if (walletFrame) {
        connect(walletFrame, &WalletFrame::requestedSyncWarningInfo, this, &KorvaneGUI::showModalOverlay);
        connect(labelBlocksIcon, &GUIUtil::ClickableLabel::clicked, this, &KorvaneGUI::showModalOverlay);
        connect(progressBar, &GUIUtil::ClickableProgressBar::clicked, this, &KorvaneGUI::showModalOverlay);
    }
#endif
}

KorvaneGUI::~KorvaneGUI()
{
    // Unsubscribing comes first, so that core notifications stop before the members they would
    // reach are taken down.
    unsubscribeFromCoreSignals();
    GUIUtil::saveWindowGeometry("nWindow", this);
    if (trayIconPtr) trayIconPtr->hide();
    delete rpcConsole;
    rpcConsole = nullptr;
}

void KorvaneGUI::createActions()
{
    // An action group is exclusive by default: checking one page action unchecks the others. The
    // goto...Page() methods rely on this to move the tool bar's mark.
    tabGroup = new QActionGroup(this);
    const QString core = tr("Vestralon Core");

    // Page actions are checkable, belong to the group and take Alt with a digit, so Alt+1 opens
    // the overview. The action is passed by reference to the pointer because the lambda fills in
    // the member itself.
    auto pageAction = [&](QAction*& action, const QString& text, const char* icon, const QString& tip, int key) {
        action = new QAction(platformStyle->SingleColorIcon(icon), text, this);
        action->setStatusTip(tip);
        action->setToolTip(tip);
        action->setShortcut(QKeySequence(Qt::ALT + key));
        action->setCheckable(true);
        tabGroup->addAction(action);
    };
    // Menu entries use the text-coloured icon and stay outside the group, so triggering one leaves
    // the marked page alone.
    auto menuAction = [&](QAction*& action, const QString& text, const char* icon, const QString& tip) {
        action = new QAction(platformStyle->TextColorIcon(icon), text, this);
        action->setStatusTip(tip);
    };

    pageAction(overviewAction, tr("&Overview"), ":/icons/overview", tr("Show general overview of wallet"), Qt::Key_1);
    pageAction(sendCoinsAction, tr("&Send"), ":/icons/send", tr("Send coins to a Vestralon address"), Qt::Key_2);
    // The tray menu gets its own send action, which is neither checkable nor in the group. Text
    // and tips are copied from the page action, which therefore has to exist already.
    sendCoinsMenuAction = new QAction(platformStyle->TextColorIcon(":/icons/send"), sendCoinsAction->text(), this);
    sendCoinsMenuAction->setStatusTip(sendCoinsAction->statusTip());
    sendCoinsMenuAction->setToolTip(sendCoinsMenuAction->statusTip());
    pageAction(receiveCoinsAction, tr("&Receive"), ":/icons/receiving_addresses",
               tr("Request payments (generates QR codes and vestralon: URIs)"), Qt::Key_3);
    receiveCoinsMenuAction =
        new QAction(platformStyle->TextColorIcon(":/icons/receiving_addresses"), receiveCoinsAction->text(), this);
    receiveCoinsMenuAction->setStatusTip(receiveCoinsAction->statusTip());
    receiveCoinsMenuAction->setToolTip(receiveCoinsMenuAction->statusTip());
    pageAction(historyAction, tr("&Transactions"), ":/icons/history", tr("Browse transaction history"), Qt::Key_4);

    // The page actions restore a minimised window before switching pages.
    for (QAction* a : {overviewAction, sendCoinsAction, sendCoinsMenuAction, receiveCoinsAction,
                       receiveCoinsMenuAction, historyAction}) {
        // Connected ahead of the page switches below, since Qt calls the slots of a signal in the
        // order of connection: the window is brought back first, then the page changes.
        connect(a, &QAction::triggered, this, [this] { showNormalIfMinimized(); });
    }
    connect(overviewAction, &QAction::triggered, this, &KorvaneGUI::gotoOverviewPage);
    // The lambda drops the checked flag that triggered() carries and lets the address parameter
    // take its default.
    connect(sendCoinsAction, &QAction::triggered, this, [this] { gotoSendCoinsPage(); });
    connect(sendCoinsMenuAction, &QAction::triggered, this, [this] { gotoSendCoinsPage(); });
    connect(receiveCoinsAction, &QAction::triggered, this, &KorvaneGUI::gotoReceiveCoinsPage);
    connect(receiveCoinsMenuAction, &QAction::triggered, this, &KorvaneGUI::gotoReceiveCoinsPage);
    connect(historyAction, &QAction::triggered, this, &KorvaneGUI::gotoHistoryPage);

    menuAction(quitAction, tr("E&xit"), ":/icons/quit", tr("Quit application"));
    quitAction->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_Q));
    quitAction->setMenuRole(QAction::QuitRole);
    menuAction(aboutAction, tr("&About %1").arg(core), ":/icons/about", tr("Show information about %1").arg(core));
    aboutAction->setMenuRole(QAction::AboutRole);
    // This action, the options and the debug window start disabled; showEvent() enables them once
    // the main window is shown.
    aboutAction->setEnabled(false);
    menuAction(aboutQtAction, tr("About &Qt"), ":/icons/about_qt", tr("Show information about Qt"));
    aboutQtAction->setMenuRole(QAction::AboutQtRole);
    menuAction(optionsAction, tr("&Options..."), ":/icons/options", tr("Modify configuration options for %1").arg(core));
    optionsAction->setMenuRole(QAction::PreferencesRole);
    optionsAction->setEnabled(false);
    menuAction(toggleHideAction, tr("S&how / Hide"), ":/icons/about", tr("Show or hide the main Window"));
    menuAction(encryptWalletAction, tr("&Encrypt Wallet..."), ":/icons/lock_closed",
               tr("Encrypt the private keys that belong to your wallet"));
    encryptWalletAction->setCheckable(true);
    menuAction(backupWalletAction, tr("&Backup Wallet..."), ":/icons/filesave", tr("Backup wallet to another location"));
    menuAction(changePassphraseAction, tr("&Change Passphrase..."), ":/icons/key",
               tr("Change the passphrase used for wallet encryption"));
    menuAction(signMessageAction, tr("Sign &message..."), ":/icons/edit",
               tr("Sign messages with your Vestralon addresses to prove you own them"));
    menuAction(verifyMessageAction, tr("&Verify message..."), ":/icons/verify",
               tr("Verify messages to ensure they were signed with specified Vestralon addresses"));
    menuAction(openRPCConsoleAction, tr("&Debug window"), ":/icons/debugwindow",
               tr("Open debugging and diagnostic console"));
    openRPCConsoleAction->setEnabled(false);
    menuAction(usedSendingAddressesAction, tr("&Sending addresses..."), ":/icons/address-book",
               tr("Show the list of used sending addresses and labels"));
    menuAction(usedReceivingAddressesAction, tr("&Receiving addresses..."), ":/icons/address-book",
               tr("Show the list of used receiving addresses and labels"));
    menuAction(openAction, tr("Open &URI..."), ":/icons/open", tr("Open a vestralon: URI or payment request"));
    menuAction(showHelpMessageAction, tr("&Command-line options"), ":/icons/info",
               tr("Show the %1 help message to get a list with possible Vestralon command-line options").arg(core));
    // On macOS Qt may move an entry to the application menu by guessing from its wording; NoRole
    // keeps this one in the help menu.
    showHelpMessageAction->setMenuRole(QAction::NoRole);
    networkActiveAction = new QAction(tr("&Network activity"), this);
    networkActiveAction->setStatusTip(tr("Enable or disable network activity"));
    networkActiveAction->setCheckable(true);
    networkActiveAction->setEnabled(false);

    connect(quitAction, &QAction::triggered, qApp, &QApplication::quit);
    // The console can be a separate top-level window, so quitting hides it explicitly.
    connect(quitAction, &QAction::triggered, rpcConsole, &QWidget::hide);
    connect(aboutAction, &QAction::triggered, this, &KorvaneGUI::aboutClicked);
    connect(aboutQtAction, &QAction::triggered, qApp, &QApplication::aboutQt);
    connect(optionsAction, &QAction::triggered, this, &KorvaneGUI::optionsClicked);
    connect(toggleHideAction, &QAction::triggered, this, &KorvaneGUI::toggleHidden);
    connect(showHelpMessageAction, &QAction::triggered, this, &KorvaneGUI::showHelpMessageClicked);
    connect(openRPCConsoleAction, &QAction::triggered, this, &KorvaneGUI::showDebugWindow);
    connect(networkActiveAction, &QAction::triggered, this, &KorvaneGUI::toggleNetworkActive);

#ifdef ENABLE_WALLET_VIEWS
    // These connections need the frame as receiver. Without it the actions still exist, since
    // setWalletActionsEnabled() and the tray menu use them unconditionally, but they are connected
    // to nothing here.
    if (walletFrame) {
        connect(encryptWalletAction, &QAction::triggered, walletFrame, &WalletFrame::encryptWallet);
        connect(backupWalletAction, &QAction::triggered, walletFrame, &WalletFrame::backupWallet);
        connect(changePassphraseAction, &QAction::triggered, walletFrame, &WalletFrame::changePassphrase);
        connect(signMessageAction, &QAction::triggered, this, [this] { gotoSignMessageTab(); });
        connect(verifyMessageAction, &QAction::triggered, this, [this] { gotoVerifyMessageTab(); });
        connect(usedSendingAddressesAction, &QAction::triggered, walletFrame, &WalletFrame::usedSendingAddresses);
        connect(usedReceivingAddressesAction, &QAction::triggered, walletFrame,
                &WalletFrame::usedReceivingAddresses);
        connect(openAction, &QAction::triggered, this, &KorvaneGUI::openClicked);
    }
#endif

    QAction* consoleShortcut = new QAction(this);
    consoleShortcut->setShortcut(QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_C));
    consoleShortcut->setShortcutContext(Qt::WindowShortcut);
    connect(consoleShortcut, &QAction::triggered, this, &KorvaneGUI::showDebugWindowActivateConsole);
    // A shortcut works only while its action belongs to a widget. As this one appears in no menu,
    // it is added to the window itself, and so is the next.
    addAction(consoleShortcut);
    QAction* debugShortcut = new QAction(this);
    debugShortcut->setShortcut(QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_D));
    debugShortcut->setShortcutContext(Qt::WindowShortcut);
    connect(debugShortcut, &QAction::triggered, this, &KorvaneGUI::showDebugWindow);
    addAction(debugShortcut);
}

// Entries that depend on a wallet are left out entirely when there is no frame, rather than shown
// disabled.
void KorvaneGUI::createMenuBar()
{
    appMenuBar = menuBar();

    QMenu* file = appMenuBar->addMenu(tr("&File"));
    if (walletFrame) {
        file->addAction(openAction);
        file->addAction(backupWalletAction);
        file->addAction(signMessageAction);
        file->addAction(verifyMessageAction);
        file->addSeparator();
        file->addAction(usedSendingAddressesAction);
        file->addAction(usedReceivingAddressesAction);
        file->addSeparator();
    }
    file->addAction(quitAction);

    QMenu* settings = appMenuBar->addMenu(tr("&Settings"));
    if (walletFrame) {
        settings->addAction(encryptWalletAction);
        settings->addAction(changePassphraseAction);
        settings->addSeparator();
    }
    settings->addAction(optionsAction);
    // The status bar's two controls answer the mouse only; these entries
    // are their keyboard path.
    settings->addSeparator();
    settings->addAction(networkActiveAction);
    if (walletEnabled) {
        // The menu belongs to the status bar's unit selector and is shared, not copied, so both
        // places offer the same entries. This is why the status bar must be built first.
        QMenu* units = unitDisplayControl->unitsMenu();
        units->setTitle(tr("&Unit to show amounts in"));
        settings->addMenu(units);
    }

    QMenu* help = appMenuBar->addMenu(tr("&Help"));
    // Without a frame the console is already the central widget, so an entry to open it would be
    // pointless.
    if (walletFrame) help->addAction(openRPCConsoleAction);
    help->addAction(showHelpMessageAction);
    help->addSeparator();
    help->addAction(aboutAction);
    help->addAction(aboutQtAction);
}

void KorvaneGUI::createToolBars()
{
    if (!walletFrame) return;
    QToolBar* toolbar = addToolBar(tr("Tabs toolbar"));
    toolbar->setMovable(false);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolbar->addAction(overviewAction);
    toolbar->addAction(sendCoinsAction);
    toolbar->addAction(receiveCoinsAction);
    toolbar->addAction(historyAction);
    // setChecked() does not emit triggered(), so this only marks the button and switches no page.
    overviewAction->setChecked(true);
}

void KorvaneGUI::createTrayIcon(const NetworkStyle* networkStyle)
{
    trayIconPtr = new QSystemTrayIcon(this);
    QString toolTip = tr("%1 client").arg(tr("Vestralon Core"));
    if (!networkStyle->getTitleAddText().isEmpty()) toolTip += " " + networkStyle->getTitleAddText();
    trayIconPtr->setToolTip(toolTip);
    trayIconPtr->setIcon(networkStyle->getTrayAndWindowIcon());
    // The icon stays hidden until setClientModel() supplies the options, which decide whether the
    // user wants to see it.
    trayIconPtr->hide();
    connect(trayIconPtr, &QSystemTrayIcon::activated, this, &KorvaneGUI::trayIconActivated);
    // The notificator is given the tray icon, so the icon has to be created before it.
    notificatorPtr = new Notificator(QApplication::applicationName(), trayIconPtr, this);
}

// Can be called again for a new client model: the QMenu is created once and then refilled. clear()
// deletes the separators, which the menu owns, but leaves the shared actions alone, because their
// parent is the main window.
void KorvaneGUI::createTrayIconMenu()
{
    if (!trayIconPtr) return;
    if (!trayIconMenu) {
        trayIconMenu = new QMenu(this);
        trayIconPtr->setContextMenu(trayIconMenu);
    }
    trayIconMenu->clear();
    trayIconMenu->addAction(toggleHideAction);
    trayIconMenu->addSeparator();
    trayIconMenu->addAction(sendCoinsMenuAction);
    trayIconMenu->addAction(receiveCoinsMenuAction);
    trayIconMenu->addSeparator();
    trayIconMenu->addAction(signMessageAction);
    trayIconMenu->addAction(verifyMessageAction);
    trayIconMenu->addSeparator();
    trayIconMenu->addAction(optionsAction);
    trayIconMenu->addAction(openRPCConsoleAction);
    trayIconMenu->addSeparator();
    trayIconMenu->addAction(quitAction);
}

void KorvaneGUI::trayIconActivated(QSystemTrayIcon::ActivationReason reason)
{
    // Only a plain click toggles the window; other activations, such as the one for the context
    // menu, are ignored here.
    if (reason == QSystemTrayIcon::Trigger) toggleHidden();
}

// Connects the window to a running client, or with null detaches it before the client goes away.
// In the first case each status display is filled from the model's present values and then
// connected to the signal that reports later changes.
void KorvaneGUI::setClientModel(ClientModel* _clientModel)
{
    clientModel = _clientModel;
    if (clientModel) {
        createTrayIconMenu();

        updateNetworkState();
        connect(clientModel, &ClientModel::numConnectionsChanged, this, &KorvaneGUI::setNumConnections);
        connect(clientModel, &ClientModel::networkActiveChanged, this, &KorvaneGUI::setNetworkActive);

        // The overlay learns the height of the best known header before the first block count is
        // passed on.
        overlay->setKnownBestHeight(clientModel->getHeaderTipHeight(),
                                    QDateTime::fromSecsSinceEpoch(clientModel->getHeaderTipTime()));
        setNumBlocks(clientModel->getNumBlocks(), clientModel->getLastBlockDate(),
                     clientModel->getVerificationProgress(nullptr), false);
        connect(clientModel, &ClientModel::numBlocksChanged, this, &KorvaneGUI::setNumBlocks);

        // message() is overloaded, so the cast names the version whose parameters match the
        // signal.
        connect(clientModel, &ClientModel::message, this,
                static_cast<void (KorvaneGUI::*)(const QString&, const QString&, unsigned int)>(&KorvaneGUI::message));
        connect(clientModel, &ClientModel::showProgress, this, &KorvaneGUI::showProgress);

        rpcConsole->setClientModel(clientModel);
#ifdef ENABLE_WALLET_VIEWS
        if (walletFrame) walletFrame->setClientModel(clientModel);
#endif
        OptionsModel* optionsModel = clientModel->getOptionsModel();
        // Passed on even when null; only the tray connection below needs a real options model.
        unitDisplayControl->setOptionsModel(optionsModel);
        if (optionsModel) {
            connect(optionsModel, &OptionsModel::hideTrayIconChanged, this, &KorvaneGUI::setTrayIconVisible);
            setTrayIconVisible(optionsModel->getHideTrayIcon());
        }
    } else {
        // Without a client showNormalIfMinimized() does nothing, so the action is disabled, and
        // the tray menu is emptied to leave no entry behind that needs the model.
        toggleHideAction->setEnabled(false);
        if (trayIconMenu) trayIconMenu->clear();
        rpcConsole->setClientModel(nullptr);
#ifdef ENABLE_WALLET_VIEWS
        if (walletFrame) walletFrame->setClientModel(nullptr);
#endif
    }
}

// The parameter is the option to hide the icon, hence the negation: true makes the icon disappear.
void KorvaneGUI::setTrayIconVisible(bool fHideTrayIcon)
{
    if (trayIconPtr) trayIconPtr->setVisible(!fHideTrayIcon);
}

// Returns false when there is no frame to hold the wallet, be it by build option or at run time.
bool KorvaneGUI::addWallet(const QString& name, WalletModel* walletModel)
{
#ifdef ENABLE_WALLET_VIEWS
    if (!walletFrame) return false;
    setWalletActionsEnabled(true);
    return walletFrame->addWallet(name, walletModel);
#else
    Q_UNUSED(name);
    Q_UNUSED(walletModel);
    return false;
#endif
}

bool KorvaneGUI::setCurrentWallet(const QString& name)
{
#ifdef ENABLE_WALLET_VIEWS
    if (!walletFrame) return false;
    return walletFrame->setCurrentWallet(name);
#else
    Q_UNUSED(name);
    return false;
#endif
}

void KorvaneGUI::removeAllWallets()
{
#ifdef ENABLE_WALLET_VIEWS
    if (!walletFrame) return;
    // The actions are disabled before the wallets go, so none can be triggered on a wallet that is
    // being removed.
    setWalletActionsEnabled(false);
    walletFrame->removeAllWallets();
#endif
}

// Covers the page actions, their two tray counterparts and the wallet entries of the menus. It
// needs createActions() to have run, as the pointers are not tested.
void KorvaneGUI::setWalletActionsEnabled(bool enabled)
{
    for (QAction* a : {overviewAction, sendCoinsAction, sendCoinsMenuAction, receiveCoinsAction,
                       receiveCoinsMenuAction, historyAction, encryptWalletAction, backupWalletAction,
                       changePassphraseAction, signMessageAction, verifyMessageAction, usedSendingAddressesAction,
                       usedReceivingAddressesAction, openAction}) {
        a->setEnabled(enabled);
    }
}

void KorvaneGUI::gotoOverviewPage()
{
    // The mark is set here and not left to the click, so that a switch made from code also shows
    // in the tool bar. The same holds for the other pages.
    overviewAction->setChecked(true);
#ifdef ENABLE_WALLET_VIEWS
    if (walletFrame) walletFrame->gotoOverviewPage();
#endif
}

void KorvaneGUI::gotoHistoryPage()
{
    historyAction->setChecked(true);
#ifdef ENABLE_WALLET_VIEWS
    if (walletFrame) walletFrame->gotoHistoryPage();
#endif
}

void KorvaneGUI::gotoReceiveCoinsPage()
{
    receiveCoinsAction->setChecked(true);
#ifdef ENABLE_WALLET_VIEWS
    if (walletFrame) walletFrame->gotoReceiveCoinsPage();
#endif
}

void KorvaneGUI::gotoSendCoinsPage(QString addr)
{
    // Besides the tool bar, the tray action and handlePaymentRequest() also come through here; an
    // empty address opens the page as it is.
    sendCoinsAction->setChecked(true);
#ifdef ENABLE_WALLET_VIEWS
    if (walletFrame) walletFrame->gotoSendCoinsPage(addr);
#else
    Q_UNUSED(addr);
#endif
}

// Signing and verifying have no button in the page group, so the marked page stays as it was.
void KorvaneGUI::gotoSignMessageTab(QString addr)
{
#ifdef ENABLE_WALLET_VIEWS
    if (walletFrame) walletFrame->gotoSignMessageTab(addr);
#else
    Q_UNUSED(addr);
#endif
}

void KorvaneGUI::gotoVerifyMessageTab(QString addr)
{
#ifdef ENABLE_WALLET_VIEWS
    if (walletFrame) walletFrame->gotoVerifyMessageTab(addr);
#else
    Q_UNUSED(addr);
#endif
}

bool KorvaneGUI::handlePaymentRequest(const SendCoinsRecipient& recipient)
{
#ifdef ENABLE_WALLET_VIEWS
    // The window comes forward and the send page opens only if the frame accepts the request.
    // Otherwise the user's view is left alone and the caller gets false.
    if (walletFrame && walletFrame->handlePaymentRequest(recipient)) {
        showNormalIfMinimized();
        gotoSendCoinsPage();
        return true;
    }
#else
    Q_UNUSED(recipient);
#endif
    return false;
}

void KorvaneGUI::openClicked()
{
#ifdef ENABLE_PAYMENT_SERVER
    OpenURIDialog dlg(this);
    // A cancelled dialog emits nothing. An entered URI leaves by the same signal as dropped ones,
    // so both kinds take one path.
    if (dlg.exec()) Q_EMIT receivedURI(dlg.getURI());
#endif
}

void KorvaneGUI::optionsClicked()
{
    // The dialog edits the options model, so without a client or its options there is nothing to
    // open.
    if (!clientModel || !clientModel->getOptionsModel()) return;
#ifdef HAVE_OPTIONS_DIALOG
    OptionsDialog dlg(this, walletEnabled);
    dlg.setModel(clientModel->getOptionsModel());
    dlg.exec();
#endif
}

void KorvaneGUI::aboutClicked()
{
    if (!clientModel) return;
#ifdef HAVE_HELP_DIALOG
    HelpMessageDialog dlg(this, true);
    dlg.exec();
#endif
}

void KorvaneGUI::showHelpMessageClicked()
{
    if (helpMessageDialog) helpMessageDialog->show();
}

void KorvaneGUI::showDebugWindow()
{
    // showNormal() brings the console back from a minimised state; raise() and activateWindow()
    // then put it in front and give it the keyboard.
    rpcConsole->showNormal();
    rpcConsole->show();
    rpcConsole->raise();
    rpcConsole->activateWindow();
}

void KorvaneGUI::activateConsoleTab()
{
    rpcConsole->setTabFocus(RPCConsole::TAB_CONSOLE);
}

void KorvaneGUI::showDebugWindowActivateConsole()
{
    // The tab is chosen before the window appears, so it opens directly on the console.
    activateConsoleTab();
    showDebugWindow();
}

// Tests the states in order, and only the first that applies acts: hidden, minimised, covered by
// other windows, and last in plain view. So toggling a window that is covered brings it to the
// front, and a second toggle hides it. Without a client model nothing happens.
void KorvaneGUI::showNormalIfMinimized(bool fToggleHidden)
{
    if (!clientModel) return;
    if (isHidden()) {
        show();
        activateWindow();
    } else if (isMinimized()) {
        showNormal();
        activateWindow();
    } else if (GUIUtil::isObscured(this)) {
        raise();
        activateWindow();
    } else if (fToggleHidden) {
        hide();
    }
}

void KorvaneGUI::toggleHidden() { showNormalIfMinimized(true); }

void KorvaneGUI::detectShutdown()
{
    // The console is hidden first because it may be a separate window that would stay on screen
    // while the application winds down.
    if (ShutdownRequested()) {
        if (rpcConsole) rpcConsole->hide();
        qApp->quit();
    }
}

void KorvaneGUI::showProgress(const QString& title, int nProgress)
{
    UpdateProgressDialog(progressDialog, title, nProgress);
}

// A value of 0 starts a new dialog, 100 ends it and values between move the bar. The pointer is
// taken by reference, so that the caller's variable follows the dialog's life and is null after
// 100. Progress that arrives with no dialog open, say 40 after 100, is ignored.
void KorvaneGUI::UpdateProgressDialog(QProgressDialog*& dialog, const QString& title, int nProgress)
{
    if (nProgress == 0) {
        // A second start without an end replaces the earlier dialog; deleting null is harmless.
        delete dialog;
        dialog = new QProgressDialog(title, "", 0, 100);
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->setMinimumDuration(0);
        // Removes the button altogether, as the work shown here cannot be cancelled from the
        // dialog.
        dialog->setCancelButton(nullptr);
        // Closing is left to the branch for 100, which also frees the dialog and resets the
        // pointer.
        dialog->setAutoClose(false);
        dialog->setValue(0);
    } else if (nProgress == 100) {
        if (dialog) {
            dialog->close();
            // Deletion waits for the event loop, so events still under way for the dialog can
            // finish.
            dialog->deleteLater();
            dialog = nullptr;
        }
    } else if (dialog) {
        // For a modal dialog Qt processes pending events inside setValue(), so other slots may run
        // before this call returns.
        dialog->setValue(nProgress);
    }
}

void KorvaneGUI::changeEvent(QEvent* e)
{
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange && clientModel && clientModel->getOptionsModel() &&
        clientModel->getOptionsModel()->getMinimizeToTray()) {
        QWindowStateChangeEvent* wsevt = static_cast<QWindowStateChangeEvent*>(e);
        // Only the change into the minimised state counts. Restoring the window, or a change while
        // it is already minimised, must not hide it.
        if (!(wsevt->oldState() & Qt::WindowMinimized) && isMinimized()) {
            // Hiding waits for the next turn of the event loop, after the window system's state
            // change has been handled.
            QTimer::singleShot(0, this, &KorvaneGUI::hide);
            e->ignore();
        }
    }
}

void KorvaneGUI::closeEvent(QCloseEvent* event)
{
    if (clientModel && clientModel->getOptionsModel()) {
        // Unless the option keeps the program running, closing the main window ends it. The
        // console is closed along with it, as it may be a window of its own. Otherwise the close
        // request is refused and the window is minimised, which changeEvent() can in turn make
        // into hiding to the tray.
        if (!clientModel->getOptionsModel()->getMinimizeOnClose()) {
            rpcConsole->close();
            qApp->quit();
        } else {
            QMainWindow::showMinimized();
            event->ignore();
            return;
        }
    }
    QMainWindow::closeEvent(event);
}

void KorvaneGUI::showEvent(QShowEvent* event)
{
    // Counterpart to the disabling in createActions(): these windows and dialogs become reachable
    // once the main window is shown.
    openRPCConsoleAction->setEnabled(true);
    aboutAction->setEnabled(true);
    optionsAction->setEnabled(true);
    QMainWindow::showEvent(event);
}

void KorvaneGUI::dragEnterEvent(QDragEnterEvent* event)
{
    // Qt delivers a drop only if the drag was accepted on entry, so content without URLs is turned
    // away here.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void KorvaneGUI::dropEvent(QDropEvent* event)
{
    if (event->mimeData()->hasUrls()) {
        // Each URL is emitted separately, so dropping three of them sends receivedURI three times.
        for (const QUrl& uri : event->mimeData()->urls()) Q_EMIT receivedURI(uri.toString());
    }
    event->acceptProposedAction();
}

bool KorvaneGUI::eventFilter(QObject* object, QEvent* event)
{
    // While the progress widgets are up, menu status tips would replace
    // them in the status bar.
    if (event->type() == QEvent::StatusTip) {
        // Returning true stops the event, so the status bar never receives the tip. It is enough
        // that either widget is visible.
        if (progressBarLabel->isVisible() || progressBar->isVisible()) return true;
    }
    return QMainWindow::eventFilter(object, event);
}
