// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_SENDCOINSRECIPIENT_H
#define VESTRALON_QT_SENDCOINSRECIPIENT_H

#include "amount.h"

#include <QString>

// One payee: whom to pay, how much, under which label and with which
// message; a plain value type passed between the send and receive views,
// the wallet model, the payment URI functions and the payment server.
// The signed payment request a record can carry, and the record's stored
// form, belong with the payment-request code and join this type there.
class SendCoinsRecipient
{
public:
    static const int CURRENT_VERSION = 1;

    SendCoinsRecipient() = default;
    SendCoinsRecipient(const QString& addr, const QString& _label, const CAmount& _amount, const QString& _message)
        : address(addr), label(_label), amount(_amount), message(_message) {}

    // The address to pay, as text.
    QString address;
    // The label for the address book.
    QString label;
    // In dorniels.
    CAmount amount{0};
    // The message of a payment URI or of the receive page.
    QString message;
    // The merchant named by a verified payment request; empty otherwise.
    QString authenticatedMerchant;
    // Take the transaction fee out of this payee's amount.
    bool fSubtractFeeFromAmount{false};
    int nVersion{CURRENT_VERSION};
};

#endif // VESTRALON_QT_SENDCOINSRECIPIENT_H
