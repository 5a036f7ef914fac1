// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_KORVANEAMOUNTFIELD_H
#define VESTRALON_QT_KORVANEAMOUNTFIELD_H

#include <util/amount.h>

#include <QWidget>

class AmountSpinBox;
class QValueComboBox;

// The widget in which the user enters an amount: a spin box for the number
// beside a combo box for the display unit. The amount lives only in the
// spin box's text, read and written by KorvaneUnits in the selected unit;
// changing the unit keeps the amount and rewrites the text. Keystrokes that
// would make the text anything but an amount from 0 to maxMoney in the
// current unit are refused; a comma types the decimal point. GUI thread
// only.
class KorvaneAmountField : public QWidget
{
    Q_OBJECT

    // A user property, so item delegates and QDataWidgetMapper read and
    // write the amount in dorniels.
    Q_PROPERTY(qlonglong value READ value WRITE setValue NOTIFY valueChanged USER true)

public:
    explicit KorvaneAmountField(QWidget* parent = nullptr);

    // The amount in dorniels; 0 when the text is empty or not a valid
    // amount, which `valid_out` (may be null) then reports as false.
    qint64 value(bool* valid_out = nullptr) const;
    // Writes the amount in the current unit and emits valueChanged.
    void setValue(const CAmount& value);

    // Selects the unit; the text is rewritten in it (cleared when it held
    // no valid amount).
    void setDisplayUnit(int unit);

    // The amount one step up or down adds (default 100000 dorniels).
    void setSingleStep(const CAmount& step);

    // Empties the text and selects the first unit (VT); the owner sets its
    // display unit again.
    void clear();

    void setEnabled(bool fEnabled);
    // Read-only text; the unit can still be changed.
    void setReadOnly(bool fReadOnly);

    // Marks the field by the validity of its amount and returns it.
    bool validate();
    // Invalid shows the spin box in the error colour, until it is focused.
    void setValid(bool valid);

    // Tab order prev -> spin box -> unit box; returns the unit box, after
    // which the caller chains its next widget.
    QWidget* setupTabChain(QWidget* prev);

Q_SIGNALS:
    void valueChanged();

protected:
    // Clears the error colour when the spin box receives the focus.
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    AmountSpinBox* amount;
    QValueComboBox* unit;

private Q_SLOTS:
    void unitChanged(int idx);
};

#endif // VESTRALON_QT_KORVANEAMOUNTFIELD_H
