// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_KORVANEGUI_H
#define VESTRALON_QT_KORVANEGUI_H

// The main window: title and icon of the network, the central area (the
// wallet frame, or the debug window when the wallet is off), the actions,
// menus, tool bar and tray icon, the status bar with the synchronisation
// progress and the overlay, and the path by which node messages become
// message boxes or tray notifications.
//
// The application object creates it hidden before the node starts, attaches
// the client model (and the wallet) once initialisation succeeded, shows it,
// and at shutdown hides it and detaches the models before the node stops;
// the window is destroyed after the node has stopped. GUI thread only;
// node threads reach it through the client model's queued signals and
// through ThreadSafeMessageBox.
//
// The wallet views (WalletFrame, WalletModel) are compiled in only with
// ENABLE_WALLET_VIEWS; without it the window always takes the node-only
// layout, exactly as with -disablewallet.

#include <util/amount.h>

#include <QDateTime>
#include <QLabel>
#include <QMainWindow>
#include <QPoint>
#include <QString>
#include <QSystemTrayIcon>

#include <boost/signals2/connection.hpp>

#include <string>
#include <vector>

class ClientModel;
class ModalOverlay;
class NetworkStyle;
class Notificator;
class OptionsModel;
class PlatformStyle;
class RPCConsole;
class SendCoinsRecipient;
class UnitDisplayStatusBarControl;
class WalletFrame;
class WalletModel;

class QAction;
class QActionGroup;
class QFrame;
class QMenu;
class QProgressBar;
class QProgressDialog;
class QToolBar;

namespace GUIUtil {
class ClickableLabel;
class ClickableProgressBar;
}

class KorvaneGUI : public QMainWindow
{
    Q_OBJECT

public:
    static const QString DEFAULT_WALLET;
    static const std::string DEFAULT_UIPLATFORM;

    // The status icons' edge, in pixels.
    static constexpr int STATUSBAR_ICONSIZE = 16;
    // A tip younger than this counts as synchronised.
    static constexpr int64_t MAX_TIP_AGE_SYNCED = 90 * 60;
    static constexpr int SPINNER_FRAMES = 36;

    explicit KorvaneGUI(const PlatformStyle* platformStyle, const NetworkStyle* networkStyle,
                        QWidget* parent = nullptr);
    ~KorvaneGUI() override;

    // Attach (non-null) or detach (null, before the node shuts down).
    void setClientModel(ClientModel* clientModel);

    // Without a wallet frame these answer false (or do nothing).
    bool addWallet(const QString& name, WalletModel* walletModel);
    bool setCurrentWallet(const QString& name);
    void removeAllWallets();

    // Whether the window took the wallet layout (wallet views compiled in
    // and -disablewallet not set); fixed at construction.
    bool isWalletEnabled() const { return walletEnabled; }

    // The frame's parts, for the application object and tests.
    RPCConsole* debugWindow() const { return rpcConsole; }
    ModalOverlay* modalOverlay() const { return overlay; }
    Notificator* notificator() const { return notificatorPtr; }
    QSystemTrayIcon* trayIcon() const { return trayIconPtr; }
    QMenu* trayMenu() const { return trayIconMenu; }
    QProgressDialog* progressDialogWindow() const { return progressDialog; }
    QLabel* blocksIcon() const;
    QLabel* connectionsIcon() const;
    QLabel* progressLabel() const { return progressBarLabel; }
    QProgressBar* progressBarWidget() const;
    int spinnerFrame() const { return spinnerFrameIndex; }

    // The window title and the message-box icon a style word gives (without
    // an explicit title). Shared by message() and its tests.
    static QString MessageTitle(const QString& title, unsigned int style);

    // The connections icon for `count` peers, or the network-off icon.
    static QString ConnectionsIcon(int count, bool networkActive);

    // The title and text of an incoming- or sent-transaction notice.
    static void IncomingTransactionNotice(const QString& date, int unit, const CAmount& amount, const QString& type,
                                          const QString& address, const QString& label, QString& title,
                                          QString& text);

    // The progress dialog of a long node or wallet operation in `dialog`:
    // 0 opens a new one (without parent, application-modal, no cancel
    // button), 100 closes and forgets it, other values move its bar; with
    // no dialog open only 0 does anything.
    static void UpdateProgressDialog(QProgressDialog*& dialog, const QString& title, int nProgress);

    // The local clock the status bar measures the tip's age with, in seconds
    // since the epoch. A test seam: set before the updates it should time,
    // restore with nullptr. Process-wide.
    using SecsClock = int64_t (*)();
    static void SetClock(SecsClock clock);

protected:
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    bool walletEnabled;
    ClientModel* clientModel = nullptr;
    WalletFrame* walletFrame = nullptr;

    UnitDisplayStatusBarControl* unitDisplayControl = nullptr;
    QLabel* labelWalletEncryptionIcon = nullptr;
    QLabel* labelWalletHDStatusIcon = nullptr;
    GUIUtil::ClickableLabel* labelConnectionsIcon = nullptr;
    GUIUtil::ClickableLabel* labelBlocksIcon = nullptr;
    QLabel* progressBarLabel = nullptr;
    GUIUtil::ClickableProgressBar* progressBar = nullptr;
    QProgressDialog* progressDialog = nullptr;

    QMenuBar* appMenuBar = nullptr;
    QAction* overviewAction = nullptr;
    QAction* historyAction = nullptr;
    QAction* quitAction = nullptr;
    QAction* sendCoinsAction = nullptr;
    QAction* sendCoinsMenuAction = nullptr;
    QAction* usedSendingAddressesAction = nullptr;
    QAction* usedReceivingAddressesAction = nullptr;
    QAction* signMessageAction = nullptr;
    QAction* verifyMessageAction = nullptr;
    QAction* aboutAction = nullptr;
    QAction* receiveCoinsAction = nullptr;
    QAction* receiveCoinsMenuAction = nullptr;
    QAction* optionsAction = nullptr;
    QAction* toggleHideAction = nullptr;
    QAction* encryptWalletAction = nullptr;
    QAction* backupWalletAction = nullptr;
    QAction* changePassphraseAction = nullptr;
    QAction* aboutQtAction = nullptr;
    QAction* openRPCConsoleAction = nullptr;
    QAction* openAction = nullptr;
    QAction* showHelpMessageAction = nullptr;
    // The keyboard's way to the status bar's network-activity switch.
    QAction* networkActiveAction = nullptr;
    QActionGroup* tabGroup = nullptr;

    QSystemTrayIcon* trayIconPtr = nullptr;
    QMenu* trayIconMenu = nullptr;
    Notificator* notificatorPtr = nullptr;
    RPCConsole* rpcConsole = nullptr;
    QWidget* helpMessageDialog = nullptr;
    ModalOverlay* overlay = nullptr;

    std::vector<boost::signals2::connection> coreConnections;

    int lastBlockCount = 0;
    int spinnerFrameIndex = 0;

    const PlatformStyle* platformStyle;

    void createActions();
    void createMenuBar();
    void createToolBars();
    void createTrayIcon(const NetworkStyle* networkStyle);
    void createTrayIconMenu();
    void createStatusBar();
    void setWalletActionsEnabled(bool enabled);
    void subscribeToCoreSignals();
    void unsubscribeFromCoreSignals();
    void updateNetworkState();
    void updateHeadersSyncProgressLabel();
    // Brings the debug window's console tab to the front (the tabs other
    // than the console come with the debug window's frame).
    void activateConsoleTab();

Q_SIGNALS:
    void receivedURI(const QString& uri);

public Q_SLOTS:
    void setNumConnections(int count);
    void setNetworkActive(bool networkActive);
    void setNumBlocks(int count, const QDateTime& blockDate, double nVerificationProgress, bool headers);

    // Shows `message` as a modal box (STYLE_MODAL; `ret`, when given, tells
    // whether OK was pressed) or as a tray notification. A text longer than
    // MAX_BOX_TEXT characters shows its start in the box and all of it under
    // the box's details.
    void message(const QString& title, const QString& message, unsigned int style, bool* ret);
    void message(const QString& title, const QString& message, unsigned int style)
    {
        this->message(title, message, style, nullptr);
    }

    void setEncryptionStatus(int status);
    void setHDStatus(int hdEnabled);
    bool handlePaymentRequest(const SendCoinsRecipient& recipient);
    void incomingTransaction(const QString& date, int unit, const CAmount& amount, const QString& type,
                             const QString& address, const QString& label);

    void gotoOverviewPage();
    void gotoHistoryPage();
    void gotoReceiveCoinsPage();
    void gotoSendCoinsPage(QString addr = QString());
    void gotoSignMessageTab(QString addr = QString());
    void gotoVerifyMessageTab(QString addr = QString());
    void openClicked();
    void optionsClicked();
    void aboutClicked();
    void showDebugWindow();
    void showDebugWindowActivateConsole();
    void showHelpMessageClicked();
    void trayIconActivated(QSystemTrayIcon::ActivationReason reason);
    void showNormalIfMinimized(bool fToggleHidden = false);
    void toggleHidden();
    void detectShutdown();
    void showProgress(const QString& title, int nProgress);
    void setTrayIconVisible(bool);
    void toggleNetworkActive();
    void showModalOverlay();

public:
    static constexpr int MAX_BOX_TEXT = 4000;
};

// The display-unit selector of the status bar: shows the current unit's
// short name; a press opens a menu of the units and a choice stores it in
// the options model.
class UnitDisplayStatusBarControl : public QLabel
{
    Q_OBJECT

public:
    explicit UnitDisplayStatusBarControl(const PlatformStyle* platformStyle);
    // A null model is ignored.
    void setOptionsModel(OptionsModel* optionsModel);
    QMenu* unitsMenu() const { return menu; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    OptionsModel* optionsModel = nullptr;
    QMenu* menu = nullptr;

    void onDisplayUnitsClicked(const QPoint& point);
    void createContextMenu();

private Q_SLOTS:
    void updateDisplayUnit(int newUnits);
    void onMenuSelection(QAction* action);
};

#endif // VESTRALON_QT_KORVANEGUI_H
