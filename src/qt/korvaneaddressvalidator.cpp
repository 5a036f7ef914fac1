// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <qt/korvaneaddressvalidator.h>

#include <common/base58.h>

KorvaneAddressEntryValidator::KorvaneAddressEntryValidator(QObject* parent) : QValidator(parent) {}

QValidator::State KorvaneAddressEntryValidator::validate(QString& input, int& pos) const
{
    Q_UNUSED(pos);
    if (input.isEmpty()) return QValidator::Intermediate;

    // Correction: drop what a copy from a web page or a chat tends to add.
    for (int idx = 0; idx < input.size();) {
        const QChar ch = input.at(idx);
        if (ch.isSpace() || ch == QChar(0x200B) || ch == QChar(0xFEFF)) {
            input.remove(idx, 1);
        } else {
            ++idx;
        }
    }

    // Validation: Base58 characters only. Look-alikes are refused, not
    // replaced, so the user sees that the text is not what it seems.
    for (const QChar ch : input) {
        const ushort c = ch.unicode();
        const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alnum || c == '0' || c == 'O' || c == 'I' || c == 'l') return QValidator::Invalid;
    }
    return QValidator::Acceptable;
}

KorvaneAddressCheckValidator::KorvaneAddressCheckValidator(QObject* parent) : QValidator(parent) {}

QValidator::State KorvaneAddressCheckValidator::validate(QString& input, int& pos) const
{
    Q_UNUSED(pos);
    const CKorvaneAddress addr(input.toStdString());
    return addr.IsValid() ? QValidator::Acceptable : QValidator::Invalid;
}
