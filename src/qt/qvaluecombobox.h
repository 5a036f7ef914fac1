// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_QVALUECOMBOBOX_H
#define VESTRALON_QT_QVALUECOMBOBOX_H

#include <QComboBox>
#include <QVariant>

// A combo box whose value is the data of the selected item (under `role`,
// Qt::UserRole unless set) rather than its text. The value is the widget's
// user property, so a QDataWidgetMapper reads and writes the item data.
class QValueComboBox : public QComboBox
{
    Q_OBJECT
    Q_PROPERTY(QVariant value READ value WRITE setValue NOTIFY valueChanged USER true)
public:
    explicit QValueComboBox(QWidget* parent = nullptr);

    // The current item's data; an invalid QVariant when none is selected.
    QVariant value() const;
    // Selects the first item whose data equals `value` exactly; with no such
    // item the selection becomes empty (index -1).
    void setValue(const QVariant& value);

    void setRole(int role);

Q_SIGNALS:
    // Once per change of the selected index, by the user or by setValue.
    void valueChanged();

private:
    int role;

private Q_SLOTS:
    void handleSelectionChanged(int idx);
};

#endif // VESTRALON_QT_QVALUECOMBOBOX_H
