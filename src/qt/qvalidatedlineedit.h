// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_QVALIDATEDLINEEDIT_H
#define VESTRALON_QT_QVALIDATEDLINEEDIT_H

#include <QLineEdit>

// A line edit that shows its content as wrong (red background) only once
// the user has left it: every edit or focus shows it as valid again, losing
// the focus (or being enabled) checks it. The check uses the line edit's own
// validator and, when set, a second check validator that only a complete
// value passes (the address field's checksum test).
class QValidatedLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit QValidatedLineEdit(QWidget* parent);
    void clear();
    // Not owned; must outlive this widget or be reset first.
    void setCheckValidator(const QValidator* v);
    // True when the check validator accepts the text; otherwise the shown
    // state (so a field being typed into, an empty or a disabled one answers
    // true).
    bool isValid();

protected:
    void focusInEvent(QFocusEvent* evt) override;
    void focusOutEvent(QFocusEvent* evt) override;

private:
    bool valid;
    const QValidator* checkValidator;

public Q_SLOTS:
    void setValid(bool valid);
    void setEnabled(bool enabled);

Q_SIGNALS:
    void validationDidChange(QValidatedLineEdit* validatedLineEdit);

private Q_SLOTS:
    void markValid();
    void checkValidity();
};

#endif // VESTRALON_QT_QVALIDATEDLINEEDIT_H
