// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <qt/sendcoinsentry.h>
#include "ui_sendcoinsentry.h"

#include <qt/addressbookpage.h>
#include <qt/addresstablemodel.h>
#include <qt/guiutil.h>
#include <qt/optionsmodel.h>
#include <qt/platformstyle.h>
#include <qt/walletmodel.h>

#include <QApplication>
#include <QClipboard>

#include <utility>

// Shows and edits one recipient on one of three stacked pages: the editable form, a payment
// request without an authenticated merchant (widgets ending in _is) and one with it (_s).
// setValue() stores the recipient and picks the request page; validate() and getValue() then pass
// a stored request through and read the form's fields only for a plain recipient. A change of the
// address text starts the label lookup in the address book. Validation, lookup and display unit
// all go through the model, so setModel() comes before use. Changes and the wish to be removed
// leave as signals.
SendCoinsEntry::SendCoinsEntry(const PlatformStyle* _platformStyle, QWidget* parent)
    : QStackedWidget(parent), ui(new Ui::SendCoinsEntry), model(nullptr), platformStyle(_platformStyle)
{
    // Must come first, as it creates the widgets used below. It also connects slots such as
    // on_pasteButton_clicked() by their names, so renaming the slot or its widget alone cuts the
    // link without a compile error.
    ui->setupUi(this);

    ui->addressBookButton->setIcon(platformStyle->SingleColorIcon(":/icons/address-book"));
    ui->pasteButton->setIcon(platformStyle->SingleColorIcon(":/icons/editpaste"));
    ui->deleteButton->setIcon(platformStyle->SingleColorIcon(":/icons/remove"));
    ui->deleteButton_is->setIcon(platformStyle->SingleColorIcon(":/icons/remove"));
    ui->deleteButton_s->setIcon(platformStyle->SingleColorIcon(":/icons/remove"));

    setCurrentWidget(ui->SendCoins);

    if (platformStyle->getUseExtraSpacing()) ui->payToLayout->setSpacing(4);
    ui->addAsLabel->setPlaceholderText(tr("Enter a label for this address to add it to your address book"));

    // Also makes payTo the entry's focus proxy.
    GUIUtil::setupAddressWidget(ui->payTo, this);
    ui->payTo_is->setFont(GUIUtil::fixedPitchFont());

    // The entry's own signals carry no value; a listener can read the new state through
    // getValue().
    connect(ui->payAmount, SIGNAL(valueChanged()), this, SIGNAL(payAmountChanged()));
    connect(ui->checkboxSubtractFeeFromAmount, SIGNAL(toggled(bool)), this, SIGNAL(subtractFeeFromAmountChanged()));
    // Each page has a delete button of its own, and all three lead to the same slot.
    connect(ui->deleteButton, SIGNAL(clicked()), this, SLOT(deleteClicked()));
    connect(ui->deleteButton_is, SIGNAL(clicked()), this, SLOT(deleteClicked()));
    connect(ui->deleteButton_s, SIGNAL(clicked()), this, SLOT(deleteClicked()));
    setShortcutsEnabled(true);
}

void SendCoinsEntry::setShortcutsEnabled(bool enabled)
{
    // An empty QKeySequence removes a shortcut, so the same calls serve for switching on and off.
    const auto key = [enabled](int k) { return enabled ? QKeySequence(Qt::ALT + k) : QKeySequence(); };
    ui->addressBookButton->setShortcut(key(Qt::Key_A));
    ui->pasteButton->setShortcut(key(Qt::Key_P));
    // Only the page shown answers: shortcuts of hidden buttons never fire.
    ui->deleteButton->setShortcut(key(Qt::Key_X));
    ui->deleteButton_is->setShortcut(key(Qt::Key_X));
    ui->deleteButton_s->setShortcut(key(Qt::Key_X));
    // The labels' and the check box's letters too: with two entries shown,
    // Qt would only move the focus between their fields. A label answers its
    // letter only while it has a buddy.
    ui->payToLabel->setBuddy(enabled ? ui->payTo : nullptr);
    ui->labellLabel->setBuddy(enabled ? ui->addAsLabel : nullptr);
    ui->amountLabel->setBuddy(enabled ? ui->payAmount : nullptr);
    QAbstractButton* subtract = ui->checkboxSubtractFeeFromAmount;
    // mnemonic() takes the letter after the ampersand in the text, so a translated text brings its
    // own: "S&ubtract" would give Alt+U.
    subtract->setShortcut(enabled ? QKeySequence::mnemonic(subtract->text()) : QKeySequence());
}

SendCoinsEntry::~SendCoinsEntry()
{
    // Frees only the object that holds the pointers; the widgets are children of this one and are
    // deleted by QWidget's destructor.
    delete ui;
}

void SendCoinsEntry::on_pasteButton_clicked()
{
    // A changed text also runs on_payTo_textChanged(), so a pasted address that the address book
    // knows gets its label. Whether the address is valid is decided later, in validate().
    ui->payTo->setText(QApplication::clipboard()->text());
}

void SendCoinsEntry::on_addressBookButton_clicked()
{
    if (!model) return;
    AddressBookPage dlg(platformStyle, AddressBookPage::ChooseMode, AddressBookPage::SendingBook, this);
    dlg.setModel(model->getAddressTableModel());
    // exec() returns 0 when the dialog is cancelled; the address and the focus then stay as they
    // were.
    if (dlg.exec()) {
        ui->payTo->setText(dlg.selectedAddress());
        ui->payAmount->setFocus();
    }
}

void SendCoinsEntry::on_payTo_textChanged(const QString& address)
{
    updateLabel(address);
}

void SendCoinsEntry::setModel(WalletModel* _model)
{
    this->model = _model;
    if (_model && _model->getOptionsModel())
        connect(_model->getOptionsModel(), SIGNAL(displayUnitChanged(int)), this, SLOT(updateDisplayUnit()));
    // Comes after the model is stored, because clear() ends in updateDisplayUnit(), which takes
    // the unit from it. It also wipes the form's fields, so setValue() belongs after setModel().
    clear();
}

void SendCoinsEntry::clear()
{
    // Emptying payTo can run the label lookup, so the label field is cleared after it and not
    // before.
    ui->payTo->clear();
    ui->addAsLabel->clear();
    ui->payAmount->clear();
    ui->checkboxSubtractFeeFromAmount->setCheckState(Qt::Unchecked);
    ui->messageTextLabel->clear();
    ui->messageTextLabel->hide();
    ui->messageLabel->hide();
    ui->payTo_is->clear();
    ui->memoTextLabel_is->clear();
    ui->payAmount_is->clear();
    ui->payTo_s->clear();
    ui->memoTextLabel_s->clear();
    ui->payAmount_s->clear();
    // clear() of the amount fields selects the first unit; take the user's.
    updateDisplayUnit();
}

void SendCoinsEntry::deleteClicked()
{
    // The entry does not delete itself: it passes its pointer on and leaves the removal to whoever
    // receives the signal.
    Q_EMIT removeEntry(this);
}

bool SendCoinsEntry::validate()
{
    if (!model) return false;

    // A payment request was checked when it arrived; its expiry is checked
    // when sending.
    if (recipient.paymentRequest.IsInitialized()) return true;

    // There is no early return from here on: the address and the amount are both tested, so one
    // pass marks both fields if both are wrong.
    bool retval = true;
    if (!model->validateAddress(ui->payTo->text())) {
        ui->payTo->setValid(false);
        retval = false;
    }
    if (!ui->payAmount->validate()) retval = false;
    // Zero and negative amounts are refused here. The null pointer means that no validity flag is
    // wanted, as validate() has just answered that.
    if (ui->payAmount->value(nullptr) <= 0) {
        ui->payAmount->setValid(false);
        retval = false;
    }
    // The dust test needs a valid address and a positive amount.
    if (retval && GUIUtil::isDust(ui->payTo->text(), ui->payAmount->value())) {
        ui->payAmount->setValid(false);
        retval = false;
    }
    return retval;
}

SendCoinsRecipient SendCoinsEntry::getValue()
{
    // A request goes back just as setValue() stored it, whatever the widgets hold.
    if (recipient.paymentRequest.IsInitialized()) return recipient;

    // The stored recipient is updated in place: members not assigned here keep what setValue()
    // last put there.
    recipient.address = ui->payTo->text();
    recipient.label = ui->addAsLabel->text();
    recipient.amount = ui->payAmount->value();
    recipient.message = ui->messageTextLabel->text();
    recipient.fSubtractFeeFromAmount = (ui->checkboxSubtractFeeFromAmount->checkState() == Qt::Checked);
    return recipient;
}

// prev is the last widget of the chain so far. The return value is the last one of this entry,
// ready to be passed as prev to whatever follows it.
QWidget* SendCoinsEntry::setupTabChain(QWidget* prev)
{
    // The payment-request pages' widgets first: only the page shown takes
    // the focus, and the plain page ends the entry's chain.
    QWidget* w = prev;
    for (auto [amount, remove] : {std::pair{ui->payAmount_is, ui->deleteButton_is},
                                  std::pair{ui->payAmount_s, ui->deleteButton_s}}) {
        // The amount field links its own inner widgets and returns the last of them, from which
        // the chain goes on to the page's delete button.
        w = amount->setupTabChain(w); // a null w leaves the first link unset
        QWidget::setTabOrder(w, remove);
        w = remove;
    }
    // In reading order: the Pay To row with its buttons, then the label,
    // the amount and its check box.
    QWidget::setTabOrder(w, ui->payTo);
    QWidget::setTabOrder(ui->payTo, ui->addressBookButton);
    QWidget::setTabOrder(ui->addressBookButton, ui->pasteButton);
    QWidget::setTabOrder(ui->pasteButton, ui->deleteButton);
    QWidget::setTabOrder(ui->deleteButton, ui->addAsLabel);
    w = ui->payAmount->setupTabChain(ui->addAsLabel);
    QWidget::setTabOrder(w, ui->checkboxSubtractFeeFromAmount);
    return ui->checkboxSubtractFeeFromAmount;
}

void SendCoinsEntry::setValue(const SendCoinsRecipient& value)
{
    // Stored before the branch, because validate() and getValue() look at this member to tell a
    // request from the form.
    recipient = value;

    if (recipient.paymentRequest.IsInitialized()) {
        // The merchant name decides the page: empty selects the unauthenticated one, which shows
        // the address, and otherwise the name stands in the address's place.
        if (recipient.authenticatedMerchant.isEmpty()) {
            ui->payTo_is->setText(recipient.address);
            ui->memoTextLabel_is->setText(recipient.message);
            ui->payAmount_is->setValue(recipient.amount);
            ui->payAmount_is->setReadOnly(true);
            setCurrentWidget(ui->SendCoins_UnauthenticatedPaymentRequest);
        } else {
            ui->payTo_s->setText(recipient.authenticatedMerchant);
            ui->memoTextLabel_s->setText(recipient.message);
            ui->payAmount_s->setValue(recipient.amount);
            ui->payAmount_s->setReadOnly(true);
            setCurrentWidget(ui->SendCoins_AuthenticatedPaymentRequest);
        }
        return;
    }

    ui->messageTextLabel->setText(recipient.message);
    // The message and its caption are shown only when there is a message; clear() hides both
    // again.
    ui->messageTextLabel->setVisible(!recipient.message.isEmpty());
    ui->messageLabel->setVisible(!recipient.message.isEmpty());

    // Emptied first because updateLabel() leaves the field alone when the book has no label, and
    // the previous recipient's label would then stay beside the new address.
    ui->addAsLabel->clear();
    ui->payTo->setText(recipient.address); // runs the label lookup
    // A label of the recipient wins over the address book's.
    if (!recipient.label.isEmpty()) ui->addAsLabel->setText(recipient.label);
    ui->payAmount->setValue(recipient.amount);
}

void SendCoinsEntry::setAddress(const QString& address)
{
    // The new text brings the label with it if the book has one, so the focus goes on to the
    // amount.
    ui->payTo->setText(address);
    ui->payAmount->setFocus();
}

bool SendCoinsEntry::isClear()
{
    // All three pages are looked at, since a request fills only its own page's field. Only the
    // address or merchant text counts: an entry with an amount of 5 and no address is still clear.
    return ui->payTo->text().isEmpty() && ui->payTo_is->text().isEmpty() && ui->payTo_s->text().isEmpty();
}

void SendCoinsEntry::setFocus()
{
    ui->payTo->setFocus();
}

QWidget* SendCoinsEntry::firstTabStop() const
{
    // Matches setupTabChain(), where a request page starts with its amount field. That field hands
    // the focus to an inner widget, so its focus proxy is returned and not the field itself.
    if (currentWidget() == ui->SendCoins_UnauthenticatedPaymentRequest) return ui->payAmount_is->focusProxy();
    if (currentWidget() == ui->SendCoins_AuthenticatedPaymentRequest) return ui->payAmount_s->focusProxy();
    return ui->payTo;
}

void SendCoinsEntry::updateDisplayUnit()
{
    // All three amount fields are set, whichever page is shown, so that switching pages needs no
    // refresh. Without a model they keep their unit.
    if (model && model->getOptionsModel()) {
        const int unit = model->getOptionsModel()->getDisplayUnit();
        ui->payAmount->setDisplayUnit(unit);
        ui->payAmount_is->setDisplayUnit(unit);
        ui->payAmount_s->setDisplayUnit(unit);
    }
}

bool SendCoinsEntry::updateLabel(const QString& address)
{
    if (!model) return false;
    AddressTableModel* book = model->getAddressTableModel();
    if (!book) return false;
    const QString associatedLabel = book->labelForAddress(address);
    // With no label found the field is left as it is, so a label typed by hand survives further
    // edits of the address. The return value tells whether the field was filled;
    // on_payTo_textChanged() ignores it.
    if (associatedLabel.isEmpty()) return false;
    ui->addAsLabel->setText(associatedLabel);
    return true;
}
