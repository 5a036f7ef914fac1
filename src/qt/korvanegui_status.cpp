// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The main window's status bar: synchronisation progress, the spinner and
// tick, the connections icon, the wallet's encryption and HD icons, and the
// display-unit selector.

#include <qt/korvanegui.h>

#include <qt/clientmodel.h>
#include <qt/guiutil.h>
#include <qt/korvaneunits.h>
#include <qt/modaloverlay.h>
#include <qt/optionsmodel.h>
#include <qt/platformstyle.h>
#ifdef ENABLE_WALLET_VIEWS
#include <qt/walletframe.h>
#endif

#include <common/chainparams.h>
#include <util/time.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QStatusBar>
#include <QStyle>

namespace {

// Two slots feed the window's network and progress display, and both ask the client model for
// state instead of relying on their arguments alone. The connection slots both end in
// updateNetworkState(), which redraws the icon, its tooltip and the check mark together.
// setNumBlocks() passes each update to the overlay, picks the label text by block source, then
// compares the block's age with the clock to choose the synced or the catching-up display. The
// wallet icons and the unit selector change independently of this. createStatusBar() has to run
// before any of these slots, since they use its widgets without null checks.
int64_t LocalSecs() { return QDateTime::currentSecsSinceEpoch(); }

KorvaneGUI::SecsClock g_clock = LocalSecs;

} // namespace

void KorvaneGUI::SetClock(SecsClock clock) { g_clock = clock ? clock : LocalSecs; }

// Defined here because the header only forward-declares the clickable widget types, and converting
// them to their Qt base classes needs the full definitions.
QLabel* KorvaneGUI::blocksIcon() const { return labelBlocksIcon; }
QLabel* KorvaneGUI::connectionsIcon() const { return labelConnectionsIcon; }
QProgressBar* KorvaneGUI::progressBarWidget() const { return progressBar; }

void KorvaneGUI::createStatusBar()
{
    statusBar()->setSizeGripEnabled(false);

    QFrame* frameBlocks = new QFrame();
    frameBlocks->setContentsMargins(0, 0, 0, 0);
    frameBlocks->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    QHBoxLayout* frameBlocksLayout = new QHBoxLayout(frameBlocks);
    frameBlocksLayout->setContentsMargins(3, 0, 3, 0);
    frameBlocksLayout->setSpacing(3);
    // These widgets are created in both layouts, so setHDStatus() and setEncryptionStatus() can
    // dereference their labels without checking for a wallet.
    unitDisplayControl = new UnitDisplayStatusBarControl(platformStyle);
    labelWalletEncryptionIcon = new QLabel();
    labelWalletHDStatusIcon = new QLabel();
    labelConnectionsIcon = new GUIUtil::ClickableLabel();
    labelBlocksIcon = new GUIUtil::ClickableLabel();
    if (walletEnabled) {
        frameBlocksLayout->addStretch();
        frameBlocksLayout->addWidget(unitDisplayControl);
        frameBlocksLayout->addStretch();
        frameBlocksLayout->addWidget(labelWalletEncryptionIcon);
        frameBlocksLayout->addWidget(labelWalletHDStatusIcon);
    } else {
        // Not laid out, so owned by the frame explicitly.
        unitDisplayControl->setParent(frameBlocks);
        labelWalletEncryptionIcon->setParent(frameBlocks);
        labelWalletHDStatusIcon->setParent(frameBlocks);
        unitDisplayControl->hide();
        labelWalletEncryptionIcon->hide();
        labelWalletHDStatusIcon->hide();
    }
    frameBlocksLayout->addStretch();
    frameBlocksLayout->addWidget(labelConnectionsIcon);
    frameBlocksLayout->addStretch();
    frameBlocksLayout->addWidget(labelBlocksIcon);
    frameBlocksLayout->addStretch();

    progressBarLabel = new QLabel();
    progressBarLabel->setVisible(false);
    progressBar = new GUIUtil::ClickableProgressBar();
    progressBar->setAlignment(Qt::AlignCenter);
    progressBar->setVisible(false);

    const QString curStyle = QApplication::style()->metaObject()->className();
    // Only these two style classes get the custom look; under any other style the bar keeps its
    // native drawing.
    if (curStyle == "QWindowsStyle" || curStyle == "QWindowsXPStyle") {
        progressBar->setStyleSheet(
            "QProgressBar { background-color: #e8e8e8; border: 1px solid grey; border-radius: 7px; padding: 1px; "
            "text-align: center; } QProgressBar::chunk { background: QLinearGradient(x1: 0, y1: 0, x2: 1, y2: 0, "
            "stop: 0 #FF8000, stop: 1 orange); border-radius: 7px; margin: 0px; }");
    }

    // Widgets added this way are covered while the status bar shows a temporary message; the
    // permanent frame with the icons stays visible.
    statusBar()->addWidget(progressBarLabel);
    statusBar()->addWidget(progressBar);
    statusBar()->addPermanentWidget(frameBlocks);
}

QString KorvaneGUI::ConnectionsIcon(int count, bool networkActive)
{
    // The network switch outranks the peer count, so leftover peers don't show as a connection.
    // Otherwise the steps are 1-3, 4-6, 7-9 and 10 or more: 7 peers give connect_3.
    if (!networkActive) return ":/icons/network_disabled";
    if (count <= 0) return ":/icons/connect_0";
    if (count <= 3) return ":/icons/connect_1";
    if (count <= 6) return ":/icons/connect_2";
    if (count <= 9) return ":/icons/connect_3";
    return ":/icons/connect_4";
}

void KorvaneGUI::updateNetworkState()
{
    if (!clientModel) return;
    const int count = clientModel->getNumConnections();
    const bool active = clientModel->getNetworkActive();
    const QString icon = ConnectionsIcon(count, active);

    QString tooltip;
    if (active) {
        tooltip = tr("%n active connection(s) to Vestralon network", "", count) + QString(".<br>") +
                  tr("Click to disable network activity.");
    } else {
        tooltip = tr("Network activity disabled.") + QString("<br>") + tr("Click to enable network activity again.");
    }
    // The tags make Qt treat the tooltip as rich text and keep its lines from wrapping, so it
    // breaks only at the explicit <br>.
    tooltip = QString("<nobr>") + tooltip + QString("</nobr>");
    labelConnectionsIcon->setToolTip(tooltip);
    networkActiveAction->setEnabled(true);
    networkActiveAction->setChecked(active);
    labelConnectionsIcon->setPixmap(
        platformStyle->SingleColorIcon(icon).pixmap(STATUSBAR_ICONSIZE, STATUSBAR_ICONSIZE));
}

void KorvaneGUI::setNumConnections(int count)
{
    // The argument is ignored on purpose: count and network flag are both read afresh from the
    // model, so icon and tooltip describe the same moment whichever slot ran.
    Q_UNUSED(count);
    updateNetworkState();
}

void KorvaneGUI::setNetworkActive(bool networkActive)
{
    Q_UNUSED(networkActive);
    updateNetworkState();
}

void KorvaneGUI::toggleNetworkActive()
{
    // Only the model is changed here; the icon and the action's check mark follow at the next
    // updateNetworkState().
    if (clientModel) clientModel->setNetworkActive(!clientModel->getNetworkActive());
}

void KorvaneGUI::updateHeadersSyncProgressLabel()
{
    // The model is used unchecked, so callers must have ruled out null, as setNumBlocks() does.
    const int64_t headersTipTime = clientModel->getHeaderTipTime();
    const int headersTipHeight = clientModel->getHeaderTipHeight();
    const int64_t spacing = Params().GetConsensus().nPowTargetSpacing;
    if (spacing <= 0) return;
    // Estimates the missing headers from the age of the header tip. With a spacing of 600 s, a tip
    // at height 90000 that is 6000000 s old gives 10000 headers left, and the label reads 100.0 /
    // 100000 * 90000 = 90.0%. With 24 or fewer left the label keeps its present text.
    const int estHeadersLeft = int((GetTime() - headersTipTime) / spacing);
    if (estHeadersLeft > 24) {
        progressBarLabel->setText(
            tr("Syncing Headers (%1%)...")
                .arg(QString::number(100.0 / (headersTipHeight + estHeadersLeft) * headersTipHeight, 'f', 1)));
    }
}

void KorvaneGUI::setNumBlocks(int count, const QDateTime& blockDate, double nVerificationProgress, bool headers)
{
    // The overlay is updated before the model check and the early returns below, so it also learns
    // of header updates that leave the rest of the status bar alone.
    if (overlay) {
        if (headers)
            overlay->setKnownBestHeight(count, blockDate);
        else
            overlay->tipUpdate(count, blockDate, nVerificationProgress);
    }
    if (!clientModel) return;

    // A temporary message would hide the progress label and bar.
    statusBar()->clearMessage();

    switch (clientModel->getBlockSource()) {
    case BLOCK_SOURCE_NETWORK:
        // Header progress changes the label text at most. Returning here keeps the icon, bar and
        // tooltip as the last block update left them.
        if (headers) {
            updateHeadersSyncProgressLabel();
            return;
        }
        progressBarLabel->setText(tr("Synchronizing with network..."));
        // Must follow the general text, which it replaces with the header percentage while the
        // headers are far behind.
        updateHeadersSyncProgressLabel();
        break;
    case BLOCK_SOURCE_DISK:
        progressBarLabel->setText(headers ? tr("Indexing blocks on disk...") : tr("Processing blocks on disk..."));
        break;
    case BLOCK_SOURCE_REINDEX:
        progressBarLabel->setText(tr("Reindexing blocks on disk..."));
        break;
    case BLOCK_SOURCE_NONE:
        if (headers) return;
        progressBarLabel->setText(tr("Connecting to peers..."));
        break;
    }

    // Negative when the block's timestamp is ahead of the local clock; such a tip counts as up to
    // date below. At exactly 5400 s the tip already counts as behind.
    const int64_t secs = g_clock() - blockDate.toSecsSinceEpoch();
    QString tooltip = tr("Processed %n block(s) of transaction history.", "", count);

    if (secs < MAX_TIP_AGE_SYNCED) {
        tooltip = tr("Up to date") + QString(".<br>") + tooltip;
        labelBlocksIcon->setPixmap(
            platformStyle->SingleColorIcon(":/icons/synced").pixmap(STATUSBAR_ICONSIZE, STATUSBAR_ICONSIZE));
#ifdef ENABLE_WALLET_VIEWS
        if (walletFrame) {
            walletFrame->showOutOfSyncWarning(false);
            overlay->showHide(true, true);
        }
#endif
        progressBarLabel->setVisible(false);
        progressBar->setVisible(false);
    } else {
        const QString timeBehindText = GUIUtil::formatNiceTimeOffset(secs);
        progressBarLabel->setVisible(true);
        progressBar->setFormat(tr("%1 behind").arg(timeBehindText));
        // The progress fraction is scaled to an integer range that still fits a 32-bit int: 0.25
        // becomes 250000000. Adding 0.5 rounds to nearest instead of truncating.
        progressBar->setMaximum(1000000000);
        progressBar->setValue(int(nVerificationProgress * 1000000000.0 + 0.5));
        progressBar->setVisible(true);

        tooltip = tr("Catching up...") + QString("<br>") + tooltip;
        // The spinner turns only when the height has changed, so repeated updates for one block
        // don't fake progress. The index is padded to three digits, frame 7 being spinner-007, and
        // after 35 it wraps to 0.
        if (count != lastBlockCount) {
            labelBlocksIcon->setPixmap(
                platformStyle->SingleColorIcon(QString(":/movies/spinner-%1").arg(spinnerFrameIndex, 3, 10, QChar('0')))
                    .pixmap(STATUSBAR_ICONSIZE, STATUSBAR_ICONSIZE));
            spinnerFrameIndex = (spinnerFrameIndex + 1) % SPINNER_FRAMES;
        }
        lastBlockCount = count;
#ifdef ENABLE_WALLET_VIEWS
        if (walletFrame) {
            walletFrame->showOutOfSyncWarning(true);
            overlay->showHide(false, false);
        }
#endif
        tooltip += QString("<br>");
        tooltip += tr("Last received block was generated %1 ago.").arg(timeBehindText);
        tooltip += QString("<br>");
        tooltip += tr("Transactions after this will not yet be visible.");
    }

    tooltip = QString("<nobr>") + tooltip + QString("</nobr>");
    labelBlocksIcon->setToolTip(tooltip);
    progressBarLabel->setToolTip(tooltip);
    progressBar->setToolTip(tooltip);
}

void KorvaneGUI::showModalOverlay()
{
    // The overlay can be opened only while the progress bar is visible, but one already showing
    // can still be closed after the bar has gone.
    if (overlay && (progressBar->isVisible() || overlay->isLayerVisible())) overlay->toggleVisibility();
}

void KorvaneGUI::setHDStatus(int hdEnabled)
{
    labelWalletHDStatusIcon->setPixmap(
        platformStyle->SingleColorIcon(hdEnabled ? ":/icons/hd_enabled" : ":/icons/hd_disabled")
            .pixmap(STATUSBAR_ICONSIZE, STATUSBAR_ICONSIZE));
    labelWalletHDStatusIcon->setToolTip(hdEnabled ? tr("HD key generation is <b>enabled</b>")
                                                  : tr("HD key generation is <b>disabled</b>"));
    // Disabling the label makes Qt draw its pixmap greyed out.
    labelWalletHDStatusIcon->setEnabled(hdEnabled);
}

void KorvaneGUI::setEncryptionStatus(int status)
{
    // The menu actions follow the state: encrypting is offered only for an unencrypted wallet,
    // changing the passphrase only for an encrypted one, locked or not. Any other status leaves
    // icon and actions unchanged.
    switch (status) {
    case 0: // unencrypted
        labelWalletEncryptionIcon->hide();
        encryptWalletAction->setChecked(false);
        changePassphraseAction->setEnabled(false);
        encryptWalletAction->setEnabled(true);
        break;
    case 1: // locked
    case 2: // unlocked
        labelWalletEncryptionIcon->show();
        labelWalletEncryptionIcon->setPixmap(
            platformStyle->SingleColorIcon(status == 1 ? ":/icons/lock_closed" : ":/icons/lock_open")
                .pixmap(STATUSBAR_ICONSIZE, STATUSBAR_ICONSIZE));
        labelWalletEncryptionIcon->setToolTip(status == 1
                                                  ? tr("Wallet is <b>encrypted</b> and currently <b>locked</b>")
                                                  : tr("Wallet is <b>encrypted</b> and currently <b>unlocked</b>"));
        encryptWalletAction->setChecked(true);
        changePassphraseAction->setEnabled(true);
        encryptWalletAction->setEnabled(false);
        break;
    default:
        break;
    }
}

UnitDisplayStatusBarControl::UnitDisplayStatusBarControl(const PlatformStyle* platformStyle)
{
    createContextMenu();
    setToolTip(tr("Unit to show amounts in. Click to select another unit."));
    // The widest unit name sets the minimum width, so switching units doesn't shift the
    // neighbouring icons.
    int max_width = 0;
    const QFontMetrics fm(font());
    for (const KorvaneUnits::Unit unit : KorvaneUnits::availableUnits()) {
        max_width = qMax(max_width, fm.horizontalAdvance(KorvaneUnits::name(unit)));
    }
    setMinimumSize(max_width, 0);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setStyleSheet(QString("QLabel { color : %1 }").arg(platformStyle->SingleColor().name()));
}

void UnitDisplayStatusBarControl::mousePressEvent(QMouseEvent* event) { onDisplayUnitsClicked(event->pos()); }

void UnitDisplayStatusBarControl::createContextMenu()
{
    menu = new QMenu(this);
    for (const KorvaneUnits::Unit u : KorvaneUnits::availableUnits()) {
        QAction* menuAction = new QAction(QString(KorvaneUnits::name(u)), this);
        // The action carries the unit's number, which onMenuSelection() hands to the options
        // model; the visible name is never parsed back.
        menuAction->setData(QVariant(int(u)));
        menu->addAction(menuAction);
    }
    connect(menu, &QMenu::triggered, this, &UnitDisplayStatusBarControl::onMenuSelection);
}

void UnitDisplayStatusBarControl::setOptionsModel(OptionsModel* _optionsModel)
{
    if (!_optionsModel) return;
    optionsModel = _optionsModel;
    connect(optionsModel, &OptionsModel::displayUnitChanged, this, &UnitDisplayStatusBarControl::updateDisplayUnit);
    // The signal reports later changes only, so the current unit is shown explicitly once.
    updateDisplayUnit(optionsModel->getDisplayUnit());
}

void UnitDisplayStatusBarControl::updateDisplayUnit(int newUnits) { setText(KorvaneUnits::name(newUnits)); }

void UnitDisplayStatusBarControl::onDisplayUnitsClicked(const QPoint& point)
{
    const QPoint globalPos = mapToGlobal(point);
    // Blocks in a nested event loop until the menu closes; the choice arrives through the
    // triggered signal, so the return value isn't needed.
    menu->exec(globalPos);
}

void UnitDisplayStatusBarControl::onMenuSelection(QAction* action)
{
    // The label isn't touched here: it changes when the model's displayUnitChanged signal reaches
    // updateDisplayUnit(). Before a model is set, a choice has no effect.
    if (action && optionsModel) optionsModel->setDisplayUnit(action->data());
}
