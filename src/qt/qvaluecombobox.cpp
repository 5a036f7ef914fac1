// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <qt/qvaluecombobox.h>

// Turns the combo box's index changes into valueChanged, while reads and writes of the value go
// through the item data stored under the current role.
QValueComboBox::QValueComboBox(QWidget* parent) : QComboBox(parent), role(Qt::UserRole)
{
    connect(this, static_cast<void (QComboBox::*)(int)>(&QComboBox::currentIndexChanged), this,
            &QValueComboBox::handleSelectionChanged);
}

QVariant QValueComboBox::value() const
{
    return itemData(currentIndex(), role);
}

void QValueComboBox::setValue(const QVariant& value)
{
    setCurrentIndex(findData(value, role, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

// Changes only where later lookups read; the selection stays and valueChanged is not emitted.
void QValueComboBox::setRole(int _role)
{
    this->role = _role;
}

void QValueComboBox::handleSelectionChanged(int idx)
{
    Q_UNUSED(idx);
    Q_EMIT valueChanged();
}
