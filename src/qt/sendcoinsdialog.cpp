// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The send page: construction, models, entries, balance and the
// coin-control panel. The fee section is in sendcoinsdialog_fee.cpp, the
// send itself in sendcoinsdialog_send.cpp.

#include <qt/sendcoinsdialog.h>
#include "ui_sendcoinsdialog.h"

#include <common/base58.h>
#include <qt/addresstablemodel.h>
#include <qt/clientmodel.h>
#include <qt/coincontroldialog.h>
#include <qt/guiutil.h>
#include <qt/korvaneunits.h>
#include <qt/optionsmodel.h>
#include <qt/platformstyle.h>
#include <qt/sendcoinsentry.h>
#include <wallet/coincontrol.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>

SendCoinsDialog::SendCoinsDialog(const PlatformStyle* _platformStyle, QWidget* parent)
    : QDialog(parent),
      ui(new Ui::SendCoinsDialog),
      clientModel(nullptr),
      model(nullptr),
      fNewRecipientAllowed(true),
      fFeeMinimized(true),
      platformStyle(_platformStyle)
{
    ui->setupUi(this);

    if (!platformStyle->getImagesOnButtons()) {
        ui->addButton->setIcon(QIcon());
        ui->clearButton->setIcon(QIcon());
        ui->sendButton->setIcon(QIcon());
    } else {
        ui->addButton->setIcon(platformStyle->SingleColorIcon(":/icons/add"));
        ui->clearButton->setIcon(platformStyle->SingleColorIcon(":/icons/remove"));
        ui->sendButton->setIcon(platformStyle->SingleColorIcon(":/icons/send"));
    }

    GUIUtil::setupAddressWidget(ui->lineEditCoinControlChange, this);

    // The value labels stay selectable (a click, then the keyboard), but
    // Tab passes them by: they show no mark of having the focus.
    for (QLabel* label : {ui->labelCoinControlQuantity, ui->labelCoinControlBytes, ui->labelCoinControlAmount,
                          ui->labelCoinControlLowOutput, ui->labelCoinControlFee, ui->labelCoinControlAfterFee,
                          ui->labelCoinControlChange, ui->labelBalance})
        label->setFocusPolicy(Qt::ClickFocus);

    addEntry();

    // The entry holding the focus answers the entry keys (Alt+A and the rest).
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { focusChanged(now); });

    connect(ui->addButton, SIGNAL(clicked()), this, SLOT(addEntry()));
    connect(ui->clearButton, SIGNAL(clicked()), this, SLOT(clear()));

    connect(ui->pushButtonCoinControl, SIGNAL(clicked()), this, SLOT(coinControlButtonClicked()));
    connect(ui->checkBoxCoinControlChange, SIGNAL(stateChanged(int)), this, SLOT(coinControlChangeChecked(int)));
    connect(ui->lineEditCoinControlChange, SIGNAL(textEdited(const QString&)), this,
            SLOT(coinControlChangeEdited(const QString&)));

    // The value labels' context menus.
    const struct {
        const char* text;
        const char* slot;
        QLabel* label;
    } copyActions[] = {
        {QT_TR_NOOP("Copy quantity"), SLOT(coinControlClipboardQuantity()), ui->labelCoinControlQuantity},
        {QT_TR_NOOP("Copy amount"), SLOT(coinControlClipboardAmount()), ui->labelCoinControlAmount},
        {QT_TR_NOOP("Copy fee"), SLOT(coinControlClipboardFee()), ui->labelCoinControlFee},
        {QT_TR_NOOP("Copy after fee"), SLOT(coinControlClipboardAfterFee()), ui->labelCoinControlAfterFee},
        {QT_TR_NOOP("Copy bytes"), SLOT(coinControlClipboardBytes()), ui->labelCoinControlBytes},
        {QT_TR_NOOP("Copy dust"), SLOT(coinControlClipboardLowOutput()), ui->labelCoinControlLowOutput},
        {QT_TR_NOOP("Copy change"), SLOT(coinControlClipboardChange()), ui->labelCoinControlChange},
    };
    for (const auto& a : copyActions) {
        QAction* action = new QAction(tr(a.text), this);
        connect(action, SIGNAL(triggered()), this, a.slot);
        a.label->addAction(action);
    }

    restoreFeeSection();
}

void SendCoinsDialog::setClientModel(ClientModel* _clientModel)
{
    this->clientModel = _clientModel;
    if (_clientModel) {
        connect(_clientModel, SIGNAL(numBlocksChanged(int, QDateTime, double, bool)), this,
                SLOT(updateSmartFeeLabel()));
    }
}

void SendCoinsDialog::setModel(WalletModel* _model)
{
    this->model = _model;
    if (!_model || !_model->getOptionsModel()) return;

    for (int i = 0; i < ui->entries->count(); ++i) {
        SendCoinsEntry* entry = qobject_cast<SendCoinsEntry*>(ui->entries->itemAt(i)->widget());
        if (entry) entry->setModel(_model);
    }

    setBalance(_model->getBalance(), _model->getUnconfirmedBalance(), _model->getImmatureBalance(),
               _model->getWatchBalance(), _model->getWatchUnconfirmedBalance(), _model->getWatchImmatureBalance());
    connect(_model, SIGNAL(balanceChanged(CAmount, CAmount, CAmount, CAmount, CAmount, CAmount)), this,
            SLOT(setBalance(CAmount, CAmount, CAmount, CAmount, CAmount, CAmount)));
    connect(_model->getOptionsModel(), SIGNAL(displayUnitChanged(int)), this, SLOT(updateDisplayUnit()));
    updateDisplayUnit();

    connect(_model->getOptionsModel(), SIGNAL(displayUnitChanged(int)), this, SLOT(coinControlUpdateLabels()));
    connect(_model->getOptionsModel(), SIGNAL(coinControlFeaturesChanged(bool)), this,
            SLOT(coinControlFeatureChanged(bool)));
    ui->frameCoinControl->setVisible(_model->getOptionsModel()->getCoinControlFeatures());
    coinControlUpdateLabels();

    connectFeeSection();
}

SendCoinsDialog::~SendCoinsDialog()
{
    // The children lose the focus as they go; the form is gone by then.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    saveFeeSection();
    delete ui;
}

void SendCoinsDialog::clear()
{
    // Take every entry out; the widgets are deleted by the event loop, the
    // layout's items for them at once.
    while (QLayoutItem* item = ui->entries->takeAt(0)) {
        if (QWidget* entry = item->widget()) {
            entry->hide(); // its shortcuts end with it, before the deletion
            entry->deleteLater();
        }
        delete item;
    }
    addEntry();
    updateTabsAndLabels();
}

void SendCoinsDialog::reject()
{
    clear();
}

void SendCoinsDialog::accept()
{
    clear();
}

SendCoinsEntry* SendCoinsDialog::addEntry()
{
    SendCoinsEntry* entry = new SendCoinsEntry(platformStyle, this);
    entry->setModel(model);
    ui->entries->addWidget(entry);
    connect(entry, SIGNAL(removeEntry(SendCoinsEntry*)), this, SLOT(removeEntry(SendCoinsEntry*)));
    connect(entry, SIGNAL(payAmountChanged()), this, SLOT(coinControlUpdateLabels()));
    connect(entry, SIGNAL(subtractFeeFromAmountChanged()), this, SLOT(coinControlUpdateLabels()));

    // Focus the new entry's address field.
    entry->clear();
    entry->setFocus();
    setCurrentEntry(entry);
    ui->scrollAreaWidgetContents->resize(ui->scrollAreaWidgetContents->sizeHint());
    QCoreApplication::processEvents(); // let the layout settle before scrolling
    // The whole new entry in view. (Not the end of the list: the fee
    // section lies below the entries, the coin-control panel above.)
    // While the page is not shown its sizes mean nothing: it opens at the top.
    if (isVisible()) ui->scrollArea->ensureWidgetVisible(entry, 0, 0);

    updateTabsAndLabels();
    return entry;
}

void SendCoinsDialog::updateTabsAndLabels()
{
    setupTabChain(nullptr);
    coinControlUpdateLabels();
}

void SendCoinsDialog::removeEntry(SendCoinsEntry* entry)
{
    // The entry after the removed one takes its place, else the one before;
    // it gets the keys and the focus (were the focus left to the hidden
    // entry, Qt would pass it on along the chain, out of the entries).
    SendCoinsEntry* next = nullptr;
    bool after = false;
    for (int i = 0; i < ui->entries->count(); ++i) {
        SendCoinsEntry* e = qobject_cast<SendCoinsEntry*>(ui->entries->itemAt(i)->widget());
        if (e == entry) {
            after = true;
        } else if (e && !e->isHidden()) {
            next = e;
            if (after) break;
        }
    }
    if (next) {
        setCurrentEntry(next);
        next->setFocus();
    }
    entry->hide();
    // The page never stays without an entry (the new one takes the focus).
    if (!next) addEntry();
    entry->deleteLater();
    updateTabsAndLabels();
}

QWidget* SendCoinsDialog::setupTabChain(QWidget* prev)
{
    for (int i = 0; i < ui->entries->count(); ++i) {
        SendCoinsEntry* entry = qobject_cast<SendCoinsEntry*>(ui->entries->itemAt(i)->widget());
        if (entry) prev = entry->setupTabChain(prev);
    }
    // Then the coin-control panel and the fee section, so that every
    // control of the page lies on one chain and Tab from the last button
    // comes back to the first entry. Hidden or disabled ones are skipped.
    QWidget* const rest[] = {
        ui->pushButtonCoinControl, ui->checkBoxCoinControlChange, ui->lineEditCoinControlChange,
        ui->buttonChooseFee, ui->buttonMinimizeFee, ui->radioSmartFee, ui->sliderSmartFee,
        ui->radioCustomFee, ui->radioCustomPerKilobyte, ui->radioCustomAtLeast};
    for (QWidget* w : rest) {
        QWidget::setTabOrder(prev, w);
        prev = w;
    }
    prev = ui->customFee->setupTabChain(prev);
    QWidget::setTabOrder(prev, ui->checkBoxMinimumFee);
    QWidget::setTabOrder(ui->checkBoxMinimumFee, ui->sendButton);
    QWidget::setTabOrder(ui->sendButton, ui->clearButton);
    QWidget::setTabOrder(ui->clearButton, ui->addButton);
    return ui->addButton;
}

bool SendCoinsDialog::focusNextPrevChild(bool next)
{
    QWidget* first = nullptr;
    for (int i = 0; i < ui->entries->count() && !first; ++i) {
        SendCoinsEntry* entry = qobject_cast<SendCoinsEntry*>(ui->entries->itemAt(i)->widget());
        if (entry && !entry->isHidden()) first = entry->firstTabStop();
    }
    QWidget* focus = QApplication::focusWidget();
    if (first && next && focus == ui->addButton) {
        first->setFocus(Qt::TabFocusReason);
        return true;
    }
    if (first && !next && focus == first) {
        ui->addButton->setFocus(Qt::BacktabFocusReason);
        return true;
    }
    return QDialog::focusNextPrevChild(next);
}

void SendCoinsDialog::setCurrentEntry(SendCoinsEntry* current)
{
    for (int i = 0; i < ui->entries->count(); ++i) {
        SendCoinsEntry* entry = qobject_cast<SendCoinsEntry*>(ui->entries->itemAt(i)->widget());
        if (entry) entry->setShortcutsEnabled(entry == current);
    }
}

void SendCoinsDialog::focusChanged(QWidget* now)
{
    // The focus never rests on a field scrolled out of sight (Tab from the
    // last button comes back to the first entry, which may lie above).
    if (now && ui->scrollArea->widget()->isAncestorOf(now) && isVisible()) ui->scrollArea->ensureWidgetVisible(now);
    for (QWidget* w = now; w && w != this; w = w->parentWidget()) {
        SendCoinsEntry* entry = qobject_cast<SendCoinsEntry*>(w);
        if (entry && ui->entries->indexOf(entry) >= 0) {
            setCurrentEntry(entry);
            return;
        }
    }
}

SendCoinsEntry* SendCoinsDialog::entryForNewRecipient()
{
    if (ui->entries->count() == 1) {
        SendCoinsEntry* first = qobject_cast<SendCoinsEntry*>(ui->entries->itemAt(0)->widget());
        if (first && first->isClear()) return first;
    }
    return addEntry();
}

void SendCoinsDialog::setAddress(const QString& address)
{
    entryForNewRecipient()->setAddress(address);
}

void SendCoinsDialog::pasteEntry(const SendCoinsRecipient& rv)
{
    if (!fNewRecipientAllowed) return;
    entryForNewRecipient()->setValue(rv);
    updateTabsAndLabels();
}

bool SendCoinsDialog::handlePaymentRequest(const SendCoinsRecipient& rv)
{
    // A request dropped during a send is not an error for the caller.
    pasteEntry(rv);
    return true;
}

void SendCoinsDialog::setBalance(const CAmount& balance, const CAmount& unconfirmedBalance,
                                 const CAmount& immatureBalance, const CAmount& watchBalance,
                                 const CAmount& watchUnconfirmedBalance, const CAmount& watchImmatureBalance)
{
    Q_UNUSED(unconfirmedBalance);
    Q_UNUSED(immatureBalance);
    Q_UNUSED(watchBalance);
    Q_UNUSED(watchUnconfirmedBalance);
    Q_UNUSED(watchImmatureBalance);

    if (model && model->getOptionsModel()) {
        ui->labelBalance->setText(KorvaneUnits::formatWithUnit(model->getOptionsModel()->getDisplayUnit(), balance));
    }
}

void SendCoinsDialog::updateDisplayUnit()
{
    setBalance(model->getBalance(), 0, 0, 0, 0, 0);
    ui->customFee->setDisplayUnit(model->getOptionsModel()->getDisplayUnit());
    updateMinFeeLabel();
    updateSmartFeeLabel();
}

// --- Coin-control panel ---------------------------------------------------

void SendCoinsDialog::copyLabelText(const QString& text, bool fFirstWord, bool fNoApprox)
{
    QString t = text;
    if (fFirstWord) t = t.left(t.indexOf(" ")); // left(-1) is the whole text
    if (fNoApprox) t.remove(QString::fromUtf8("\xe2\x89\x88"));
    GUIUtil::setClipboard(t);
}

void SendCoinsDialog::coinControlClipboardQuantity()
{
    copyLabelText(ui->labelCoinControlQuantity->text(), false, false);
}

void SendCoinsDialog::coinControlClipboardAmount()
{
    copyLabelText(ui->labelCoinControlAmount->text(), true, false);
}

void SendCoinsDialog::coinControlClipboardFee()
{
    copyLabelText(ui->labelCoinControlFee->text(), true, true);
}

void SendCoinsDialog::coinControlClipboardAfterFee()
{
    copyLabelText(ui->labelCoinControlAfterFee->text(), true, true);
}

void SendCoinsDialog::coinControlClipboardBytes()
{
    copyLabelText(ui->labelCoinControlBytes->text(), false, true);
}

void SendCoinsDialog::coinControlClipboardLowOutput()
{
    copyLabelText(ui->labelCoinControlLowOutput->text(), false, false);
}

void SendCoinsDialog::coinControlClipboardChange()
{
    copyLabelText(ui->labelCoinControlChange->text(), true, true);
}

void SendCoinsDialog::coinControlFeatureChanged(bool checked)
{
    ui->frameCoinControl->setVisible(checked);

    // Switched off: the hand-picked selection and its change address no
    // longer apply.
    if (!checked && model) CoinControlDialog::coinControl->ResetCoinControl();

    updateGlobalFeeVariables();
    coinControlUpdateLabels();
}

void SendCoinsDialog::coinControlButtonClicked()
{
    CoinControlDialog dlg(platformStyle);
    dlg.setModel(model);
    dlg.exec();
    coinControlUpdateLabels();
}

void SendCoinsDialog::coinControlChangeChecked(int state)
{
    if (state == Qt::Unchecked) {
        CoinControlDialog::coinControl->destChangeTo = CNoDestination();
        ui->labelCoinControlChangeLabel->clear();
    } else {
        // Check an address typed before the box was ticked again.
        coinControlChangeEdited(ui->lineEditCoinControlChange->text());
    }
    ui->lineEditCoinControlChange->setEnabled((state == Qt::Checked));
}

void SendCoinsDialog::coinControlChangeEdited(const QString& text)
{
    if (!model || !model->getAddressTableModel()) return;

    CoinControlDialog::coinControl->destChangeTo = CNoDestination();
    ui->labelCoinControlChangeLabel->setStyleSheet("QLabel{color:red;}");

    CKorvaneAddress addr(text.toStdString());
    if (text.isEmpty()) {
        ui->labelCoinControlChangeLabel->setText("");
    } else if (!addr.IsValid()) {
        ui->labelCoinControlChangeLabel->setText(tr("Warning: Invalid Vestralon address"));
    } else {
        // A script address has no key id; the empty one is never the
        // wallet's, so it is asked about like a foreign address.
        CKeyID keyid;
        addr.GetKeyID(keyid);
        if (!model->havePrivKey(keyid)) {
            ui->labelCoinControlChangeLabel->setText(tr("Warning: Unknown change address"));

            QMessageBox::StandardButton btnRetVal = GUIUtil::askYesCancel(
                this, tr("Confirm custom change address"),
                tr("The address you selected for change is not part of this wallet. Any or all funds in your "
                   "wallet may be sent to this address. Are you sure?"));

            if (btnRetVal == QMessageBox::Yes) {
                CoinControlDialog::coinControl->destChangeTo = addr.Get();
            } else {
                ui->lineEditCoinControlChange->setText("");
                ui->labelCoinControlChangeLabel->setStyleSheet("QLabel{color:black;}");
                ui->labelCoinControlChangeLabel->setText("");
            }
        } else {
            ui->labelCoinControlChangeLabel->setStyleSheet("QLabel{color:black;}");
            const QString associatedLabel = model->getAddressTableModel()->labelForAddress(text);
            ui->labelCoinControlChangeLabel->setText(associatedLabel.isEmpty() ? tr("(no label)") : associatedLabel);
            CoinControlDialog::coinControl->destChangeTo = addr.Get();
        }
    }
}

void SendCoinsDialog::coinControlUpdateLabels()
{
    if (!model || !model->getOptionsModel()) return;

    if (!model->getOptionsModel()->getCoinControlFeatures()) {
        ui->radioCustomAtLeast->setVisible(false);
        return;
    }
    ui->radioCustomAtLeast->setVisible(true);
    ui->radioCustomAtLeast->setEnabled(ui->radioCustomFee->isChecked() && !ui->checkBoxMinimumFee->isChecked() &&
                                       CoinControlDialog::coinControl->HasChosen());

    CoinControlDialog::payAmounts.clear();
    CoinControlDialog::fSubtractFeeFromAmount = false;
    for (int i = 0; i < ui->entries->count(); ++i) {
        SendCoinsEntry* entry = qobject_cast<SendCoinsEntry*>(ui->entries->itemAt(i)->widget());
        if (entry && !entry->isHidden()) {
            const SendCoinsRecipient rcp = entry->getValue();
            CoinControlDialog::payAmounts.append(rcp.amount);
            if (rcp.fSubtractFeeFromAmount) CoinControlDialog::fSubtractFeeFromAmount = true;
        }
    }

    if (CoinControlDialog::coinControl->HasChosen()) {
        CoinControlDialog::updateLabels(model, this);
        ui->labelCoinControlAutomaticallySelected->hide();
        ui->widgetCoinControl->show();
    } else {
        ui->labelCoinControlAutomaticallySelected->show();
        ui->widgetCoinControl->hide();
        ui->labelCoinControlInsuffFunds->hide();
    }
}
