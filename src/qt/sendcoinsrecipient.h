// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_SENDCOINSRECIPIENT_H
#define VESTRALON_QT_SENDCOINSRECIPIENT_H

#include <qt/paymentrequestplus.h>
#include <util/amount.h>
#include <util/serialize.h>

#include <QByteArray>
#include <QString>

#include <string>

// One payee: whom to pay, how much, under which label and with which
// message, and for a signed payment request the request itself and the
// merchant it was verified for. A plain value type passed between the send
// and receive views, the wallet model, the payment URI functions and the
// payment server; copies are deep (the request included).
//
// Stored form (inside every saved receive request): int32 nVersion, then
// address, label as strings, int64 amount, message, the serialized payment
// request (empty when there is none) and authenticatedMerchant, each string
// a CompactSize length and its UTF-8 bytes. fSubtractFeeFromAmount is not
// stored. A stream that ends early throws the serializer's end-of-data
// error; stored request bytes that do not parse leave the request empty.
class SendCoinsRecipient
{
public:
    static const int CURRENT_VERSION = 1;

    SendCoinsRecipient() = default;
    SendCoinsRecipient(const QString& addr, const QString& _label, const CAmount& _amount, const QString& _message)
        : address(addr), label(_label), amount(_amount), message(_message) {}

    // The address to pay, as text; for a payment request a display text of
    // its addresses joined by "<br />".
    QString address;
    // The label for the address book.
    QString label;
    // In dorniels; for a payment request the sum of its outputs.
    CAmount amount{0};
    // The message of a payment URI or of the receive page; for a payment
    // request its memo, HTML-escaped.
    QString message;
    // The signed payment request; uninitialised when there is none.
    PaymentRequestPlus paymentRequest;
    // The merchant named by a verified payment request; empty otherwise.
    QString authenticatedMerchant;
    // Take the transaction fee out of this payee's amount.
    bool fSubtractFeeFromAmount{false};
    int nVersion{CURRENT_VERSION};

    ADD_SERIALIZE_METHODS;

    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        std::string sAddress = address.toStdString();
        std::string sLabel = label.toStdString();
        std::string sMessage = message.toStdString();
        std::string sPaymentRequest;
        if (!ser_action.ForRead() && paymentRequest.IsInitialized()) paymentRequest.SerializeToString(&sPaymentRequest);
        std::string sAuthenticatedMerchant = authenticatedMerchant.toStdString();

        READWRITE(this->nVersion);
        READWRITE(sAddress);
        READWRITE(sLabel);
        READWRITE(amount);
        READWRITE(sMessage);
        READWRITE(sPaymentRequest);
        READWRITE(sAuthenticatedMerchant);

        if (ser_action.ForRead()) {
            address = QString::fromStdString(sAddress);
            label = QString::fromStdString(sLabel);
            message = QString::fromStdString(sMessage);
            paymentRequest = PaymentRequestPlus();
            if (!sPaymentRequest.empty()) {
                paymentRequest.parse(QByteArray::fromRawData(sPaymentRequest.data(), int(sPaymentRequest.size())));
            }
            authenticatedMerchant = QString::fromStdString(sAuthenticatedMerchant);
            fSubtractFeeFromAmount = false;
        }
    }
};

#endif // VESTRALON_QT_SENDCOINSRECIPIENT_H
