// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_KORVANEADDRESSVALIDATOR_H
#define VESTRALON_QT_KORVANEADDRESSVALIDATOR_H

#include <QValidator>

// What may be typed or pasted into an address field: white space and
// zero-width characters are removed in place (a pasted address often
// carries them); what remains must be ASCII letters and digits other than
// the four Base58 leaves out (0, O, I, l). No length or checksum check: any
// prefix of an address is acceptable while typing.
class KorvaneAddressEntryValidator : public QValidator
{
    Q_OBJECT
public:
    explicit KorvaneAddressEntryValidator(QObject* parent);
    State validate(QString& input, int& pos) const override;
};

// Accepts only a complete, valid address of the selected network; never
// answers Intermediate.
class KorvaneAddressCheckValidator : public QValidator
{
    Q_OBJECT
public:
    explicit KorvaneAddressCheckValidator(QObject* parent);
    State validate(QString& input, int& pos) const override;
};

#endif // VESTRALON_QT_KORVANEADDRESSVALIDATOR_H
