// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_SENDCOINSENTRY_H
#define VESTRALON_QT_SENDCOINSENTRY_H

#include <qt/sendcoinsrecipient.h>

#include <QStackedWidget>

class PlatformStyle;
class WalletModel;

namespace Ui {
class SendCoinsEntry;
}

/**
 * One recipient row of the send page: a plain payment (address, label,
 * amount, subtract-fee box, the message of a payment URI), or a payment
 * request, unauthenticated (yellow page) or authenticated (green page).
 *
 * For a plain payment the widgets are the source of truth and getValue()
 * copies them into the record; for a payment request the record given to
 * setValue() is returned unchanged and validates without checks.
 *
 * Ownership: the form is owned; the wallet model and the platform style
 * are not and must outlive the entry. GUI thread only.
 */
class SendCoinsEntry : public QStackedWidget
{
    Q_OBJECT

public:
    explicit SendCoinsEntry(const PlatformStyle* platformStyle, QWidget* parent = nullptr);
    ~SendCoinsEntry();

    // May be null; clears the entry either way.
    void setModel(WalletModel* model);
    // Marks every faulty field (no message) and returns whether the entry
    // may be sent. False without a model.
    bool validate();
    SendCoinsRecipient getValue();

    // True when no page shows a pay-to text.
    bool isClear();

    void setValue(const SendCoinsRecipient& value);
    void setAddress(const QString& address);

    // Chains prev (when not null) to the entry's widgets and returns the
    // last of them (the delete button).
    QWidget* setupTabChain(QWidget* prev);

    // Alt+A (address book), Alt+P (paste) and Alt+X (remove) press this
    // entry's buttons while enabled. The send page enables them on one
    // entry at a time, so that each key presses one button of the window.
    void setShortcutsEnabled(bool enabled);
    // The first widget of the page shown that Tab stops at.
    QWidget* firstTabStop() const;

    void setFocus();

public Q_SLOTS:
    // Empties every field; keeps the record and the page shown.
    void clear();

Q_SIGNALS:
    void removeEntry(SendCoinsEntry* entry);
    void payAmountChanged();
    void subtractFeeFromAmountChanged();

private Q_SLOTS:
    void deleteClicked();
    void on_payTo_textChanged(const QString& address);
    void on_addressBookButton_clicked();
    void on_pasteButton_clicked();
    void updateDisplayUnit();

private:
    SendCoinsRecipient recipient;
    Ui::SendCoinsEntry* ui;
    WalletModel* model;
    const PlatformStyle* platformStyle;

    // Writes the address book's label of `address` into the label field
    // when it has one; true when it did.
    bool updateLabel(const QString& address);
};

#endif // VESTRALON_QT_SENDCOINSENTRY_H
