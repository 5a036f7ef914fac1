// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <qt/qvalidatedlineedit.h>

#include <qt/guiconstants.h>

#include <QValidator>

// Marks a text field as wrong through its style sheet and clears the mark as the user works on it.
// Edits, gaining focus and disabling go straight to setValid(true), whereas losing focus or being
// enabled runs checkValidity, which emits validationDidChange after every run, whether or not the
// state changed.
QValidatedLineEdit::QValidatedLineEdit(QWidget* parent) : QLineEdit(parent), valid(true), checkValidator(nullptr)
{
    connect(this, &QLineEdit::textChanged, this, &QValidatedLineEdit::markValid);
}

void QValidatedLineEdit::setValid(bool _valid)
{
    // Each edit arrives here through markValid; returning early avoids setting the same style
    // sheet again.
    if (_valid == this->valid) return;
    setStyleSheet(_valid ? QString() : QString(STYLE_INVALID));
    this->valid = _valid;
}

void QValidatedLineEdit::focusInEvent(QFocusEvent* evt)
{
    // Typing into a field marked wrong clears the mark at once.
    setValid(true);
    QLineEdit::focusInEvent(evt);
}

void QValidatedLineEdit::focusOutEvent(QFocusEvent* evt)
{
    checkValidity();
    QLineEdit::focusOutEvent(evt);
}

void QValidatedLineEdit::markValid()
{
    setValid(true);
}

void QValidatedLineEdit::clear()
{
    setValid(true);
    QLineEdit::clear();
}

void QValidatedLineEdit::setEnabled(bool enabled)
{
    if (!enabled) {
        // A disabled field is never shown as wrong.
        setValid(true);
    } else {
        checkValidity();
    }
    QLineEdit::setEnabled(enabled);
}

void QValidatedLineEdit::checkValidity()
{
    if (text().isEmpty()) {
        setValid(true);
    } else if (hasAcceptableInput()) {
        setValid(true);
        if (checkValidator) {
            QString address = text();
            int pos = 0;
            // validate() may modify its arguments, so it gets copies and the field's text stays as
            // typed. An Intermediate result counts as wrong here.
            if (checkValidator->validate(address, pos) != QValidator::Acceptable) setValid(false);
        }
    } else {
        setValid(false);
    }
    Q_EMIT validationDidChange(this);
}

void QValidatedLineEdit::setCheckValidator(const QValidator* v)
{
    checkValidator = v;
}

bool QValidatedLineEdit::isValid()
{
    // Checked afresh, so text the validator accepts answers true even while the mark is still set.
    if (checkValidator) {
        QString address = text();
        int pos = 0;
        if (checkValidator->validate(address, pos) == QValidator::Acceptable) return true;
    }
    return valid;
}
