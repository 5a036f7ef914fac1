// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The send: entries checked, wallet unlocked, transaction prepared by the
// wallet model, the summary confirmed in SendConfirmationDialog, then
// committed; every outcome reported through message().

#include <qt/sendcoinsdialog.h>
#include "ui_sendcoinsdialog.h"

#include <node/validation.h>
#include <qt/coincontroldialog.h>
#include <qt/guiutil.h>
#include <qt/korvaneunits.h>
#include <qt/optionsmodel.h>
#include <qt/sendcoinsentry.h>
#include <qt/walletmodeltransaction.h>
#include <util/ui_interface.h>
#include <wallet/coincontrol.h>

#include <QPushButton>
#include <QStringList>

// Turns the form's entries into a transaction, asks the user about it and sends it.
// on_sendButton_clicked() hands one WalletModelTransaction first to prepareTransaction() and then
// to sendCoins(), with SendConfirmationDialog in between, so the question describes the very
// object that is committed. fNewRecipientAllowed is false from just before the unlock request, and
// each way out after that sets it back. processSendCoinsReturn() turns the result of both steps
// into a message and stays silent on OK. The dialog holds back its Yes button with a countdown
// driven by a one-second timer.
void SendCoinsDialog::on_sendButton_clicked()
{
    if (!model || !model->getOptionsModel()) return;

    QList<SendCoinsRecipient> recipients;
    bool valid = true;
    for (int i = 0; i < ui->entries->count(); ++i) {
        SendCoinsEntry* entry = qobject_cast<SendCoinsEntry*>(ui->entries->itemAt(i)->widget());
        // The cast gives null for a layout item whose widget is of another type; such items are
        // skipped.
        if (!entry) continue;
        // Every entry is checked, so each faulty field is marked.
        if (entry->validate())
            recipients.append(entry->getValue());
        else
            valid = false;
    }
    // One faulty entry stops the whole send: with two good entries and one bad, nobody is paid.
    // This return comes before the flag is lowered, so there is nothing to undo.
    if (!valid || recipients.isEmpty()) return;

    fNewRecipientAllowed = false;
    // Lives to the end: the wallet stays unlocked through preparation,
    // confirmation and commit, and is locked again if it was locked.
    WalletModel::UnlockContext ctx(model->requestUnlock());
    // Nothing has been prepared at this point, so raising the flag again is all that this way out
    // has to do.
    if (!ctx.isValid()) {
        fNewRecipientAllowed = true;
        return;
    }

    WalletModelTransaction currentTransaction(recipients);
    CCoinControl ctrl;
    // A copy, so that the target set next stays out of the shared selection. With the coin control
    // features off, ctrl keeps its defaults, and neither the chosen coins nor nMinFeeTotal are
    // passed on through it.
    if (model->getOptionsModel()->getCoinControlFeatures()) ctrl = *CoinControlDialog::coinControl;
    // The custom mode passes 0 instead of a target, since payTxFee then holds the user's rate.
    ctrl.nTargetConfirmations = ui->radioSmartFee->isChecked() ? confirmationTarget() : 0;

    // The model has released its locks when it returns, so the messages
    // below (and its own creation-failure message) never hold up the node.
    const WalletModel::SendCoinsReturn prepareStatus = model->prepareTransaction(currentTransaction, &ctrl);
    const int unit = model->getOptionsModel()->getDisplayUnit();
    // The fee text is built for every result, but only the message for AmountWithFeeExceedsBalance
    // uses it.
    processSendCoinsReturn(prepareStatus,
                           KorvaneUnits::formatWithUnit(unit, currentTransaction.getTransactionFee()));
    if (prepareStatus.status != WalletModel::OK) {
        fNewRecipientAllowed = true;
        return;
    }

    const CAmount txFee = currentTransaction.getTransactionFee();

    QStringList formatted;
    // Read back from the prepared transaction and not from the list taken off the form, so that
    // the question shows what sendCoins() is given.
    for (const SendCoinsRecipient& rcp : currentTransaction.getRecipients()) {
        const QString amount = "<b>" + KorvaneUnits::formatHtmlWithUnit(unit, rcp.amount) + "</b>";
        // Addresses are base-58 text checked by the wallet model.
        const QString address = "<span style='font-family: monospace;'>" + rcp.address + "</span>";
        QString recipientElement;
        if (!rcp.paymentRequest.IsInitialized()) {
            if (rcp.label.length() > 0) {
                // The label is free text inside a rich-text question; unescaped, an angle bracket
                // in it would be read as markup.
                recipientElement = tr("%1 to %2").arg(amount, GUIUtil::HtmlEscape(rcp.label));
                // The address is filled into a string of its own. A second arg() on the whole
                // element could take a percent sign and digit in the label for a placeholder.
                recipientElement.append(QString(" (%1)").arg(address));
            } else {
                recipientElement = tr("%1 to %2").arg(amount, address);
            }
        } else if (!rcp.authenticatedMerchant.isEmpty()) {
            // A request with an authenticated merchant is shown under that name, without the
            // address. One without a merchant is shown by its address alone, and its label is left
            // out.
            recipientElement = tr("%1 to %2").arg(amount, GUIUtil::HtmlEscape(rcp.authenticatedMerchant));
        } else {
            recipientElement = tr("%1 to %2").arg(amount, address);
        }
        formatted.append(recipientElement);
    }

    QString questionString = tr("Are you sure you want to send?");
    // This %1 stays open until the recipients go in at the end. The arg() calls in between work on
    // their own fragments before these are appended, so they cannot use it up.
    questionString.append("<br /><br />%1");
    if (txFee > 0) {
        questionString.append("<hr /><span style='color:#aa0000;'>");
        questionString.append(KorvaneUnits::formatHtmlWithUnit(unit, txFee));
        questionString.append("</span> ");
        questionString.append(tr("added as transaction fee"));
        // Bytes are shown as kilobytes of 1000: 226 bytes read as 0.226 kB.
        questionString.append(" (" + QString::number((double)currentTransaction.getTransactionSize() / 1000, 'g', 6) +
                              " kB)");
    }
    questionString.append("<hr />");
    const CAmount totalAmount = currentTransaction.getTotalTransactionAmount() + txFee;
    QStringList alternativeUnits;
    for (const KorvaneUnits::Unit u : KorvaneUnits::availableUnits()) {
        if (u != unit) alternativeUnits.append(KorvaneUnits::formatHtmlWithUnit(u, totalAmount));
    }
    questionString.append(tr("Total Amount %1").arg(KorvaneUnits::formatHtmlWithUnit(unit, totalAmount)));
    // arg() fills the lowest-numbered marker it finds, which is %2 here because the fragment has
    // no %1.
    questionString.append(QString("<span style='font-size:10pt;font-weight:normal;'><br />(=%2)</span>")
                              .arg(alternativeUnits.join(" " + tr("or") + "<br />")));
    // Filled last, so that '%' in a label cannot be taken for a placeholder.
    questionString = questionString.arg(formatted.join("<br />"));

    SendConfirmationDialog confirmationDialog(tr("Confirm send coins"), questionString, 3, this);
    confirmationDialog.exec();
    const QMessageBox::StandardButton retval = (QMessageBox::StandardButton)confirmationDialog.result();
    // Any answer but Yes, Escape included, is a refusal. Nothing has been committed, and the
    // entries are left as they are for another try.
    if (retval != QMessageBox::Yes) {
        fNewRecipientAllowed = true;
        return;
    }

    const WalletModel::SendCoinsReturn sendStatus = model->sendCoins(currentTransaction);
    processSendCoinsReturn(sendStatus);

    // A transaction the pool refused is in the wallet all the same (its
    // coins are spent), so the form is cleared as after a send: pressing
    // Send again would pay twice.
    if (sendStatus.status == WalletModel::OK || sendStatus.status == WalletModel::TransactionNotRelayed) {
        accept();
        // The chosen coins are spent now, so the shared selection is emptied for the next payment.
        // The labels are refreshed after that, or they would still show the old choice.
        CoinControlDialog::coinControl->UnchooseAll();
        coinControlUpdateLabels();
    }
    fNewRecipientAllowed = true;
}

// Picks a text and a severity by status and emits message() once at the end. A warning is the
// default, so a case that reports an error must set the style itself. A status added to the model
// needs a case here, or it is passed over without a message.
void SendCoinsDialog::processSendCoinsReturn(const WalletModel::SendCoinsReturn& sendCoinsReturn,
                                             const QString& msgArg)
{
    QString msg;
    unsigned int style = STYLE_MSG_WARNING;

    switch (sendCoinsReturn.status) {
    case WalletModel::InvalidAddress:
        msg = tr("The recipient address is not valid. Please recheck.");
        break;
    case WalletModel::InvalidAmount:
        msg = tr("The amount to pay must be larger than 0.");
        break;
    case WalletModel::AmountExceedsBalance:
        msg = tr("The amount exceeds your balance.");
        break;
    case WalletModel::AmountWithFeeExceedsBalance:
        msg = tr("The total exceeds your balance when the %1 transaction fee is included.").arg(msgArg);
        break;
    case WalletModel::DuplicateAddress:
        msg = tr("Duplicate address found: addresses should only be used once each.");
        break;
    case WalletModel::TransactionCreationFailed:
        msg = tr("Transaction creation failed!");
        style = STYLE_MSG_ERROR;
        break;
    // Unlike TransactionNotRelayed, this status leaves the entries filled in, although both
    // messages give reasonCommitFailed.
    case WalletModel::TransactionCommitFailed:
        msg = tr("The transaction was rejected with the following reason: %1").arg(sendCoinsReturn.reasonCommitFailed);
        style = STYLE_MSG_ERROR;
        break;
    case WalletModel::TransactionNotRelayed:
        msg = tr("The transaction was stored in your wallet, but the network refused it with the following reason: "
                 "%1")
                  .arg(sendCoinsReturn.reasonCommitFailed);
        style = STYLE_MSG_ERROR;
        break;
    // The message names the limit maxTxFee, not the fee that went over it. Without an options
    // model to ask for the unit, VT is used.
    case WalletModel::AbsurdFee:
        msg = tr("A fee higher than %1 is considered an absurdly high fee.")
                  .arg(KorvaneUnits::formatWithUnit(
                      model && model->getOptionsModel() ? model->getOptionsModel()->getDisplayUnit() : KorvaneUnits::VT,
                      maxTxFee));
        break;
    case WalletModel::PaymentRequestExpired:
        msg = tr("Payment request expired.");
        style = STYLE_MSG_ERROR;
        break;
    case WalletModel::OK:
    default:
        return;
    }

    Q_EMIT message(tr("Send Coins"), msg, style);
}

SendConfirmationDialog::SendConfirmationDialog(const QString& title, const QString& text, int _secDelay,
                                               QWidget* parent)
    : QMessageBox(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::Cancel, parent,
                  Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint),
      secDelay(_secDelay)
{
    // With Cancel as the default button, pressing Enter out of habit does not send.
    setDefaultButton(QMessageBox::Cancel);
    button(QMessageBox::Cancel)->setText(tr("&Cancel"));
    yesButton = button(QMessageBox::Yes);
    // yesButton has to be set before this call, which dereferences it. With a delay above 0 the
    // button is disabled from the start.
    updateYesButton();
    connect(&countDownTimer, SIGNAL(timeout()), this, SLOT(countDown()));
}

int SendConfirmationDialog::exec()
{
    updateYesButton();
    // The timer must be started before QMessageBox::exec(), which returns only once the dialog is
    // closed; its event loop is what delivers the ticks.
    countDownTimer.start(1000);
    return QMessageBox::exec();
}

// With a delay of 3 the button starts at "Yes (3)" and shows 2 and 1 after the first two ticks;
// the third brings secDelay to 0, which enables the button and stops the timer. With a delay of 0
// the button is enabled at once, and the first tick, at -1, stops the timer.
void SendConfirmationDialog::countDown()
{
    secDelay--;
    updateYesButton();
    if (secDelay <= 0) countDownTimer.stop();
}

void SendConfirmationDialog::updateYesButton()
{
    if (secDelay > 0) {
        yesButton->setEnabled(false);
        yesButton->setText(tr("Yes") + " (" + QString::number(secDelay) + ")");
    } else {
        yesButton->setEnabled(true);
        yesButton->setText(tr("Yes"));
    }
}
