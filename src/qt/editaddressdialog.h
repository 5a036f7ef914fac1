// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_EDITADDRESSDIALOG_H
#define VESTRALON_QT_EDITADDRESSDIALOG_H

#include <QDialog>

class AddressTableModel;

namespace Ui {
class EditAddressDialog;
}

QT_BEGIN_NAMESPACE
class QDataWidgetMapper;
QT_END_NAMESPACE

// The modal dialog that gives one address-book entry a label and, for
// sending addresses, an address: a new entry goes through the table model's
// addRow, a change of an existing row through a mapper that writes both
// fields back with setData when OK is pressed.
//
// Use: construct on the stack with a mode, setModel, then loadRow (edit
// modes) or optionally setAddress (new modes), exec(), and getAddress after
// it was accepted. The row itself changes only when the wallet's
// notification reaches the model, after the dialog has closed. A new entry
// that the model refuses keeps the dialog open with a message; an edit
// closes it as accepted whenever its row is valid and the address field is
// not empty, a refused column staying as it was. GUI thread only.
class EditAddressDialog : public QDialog
{
    Q_OBJECT

public:
    enum Mode {
        NewReceiving = 0,
        NewSending = 1,
        EditReceiving = 2,
        EditSending = 3
    };

    explicit EditAddressDialog(Mode mode, QWidget* parent = nullptr);
    ~EditAddressDialog();

    // Not owned; must outlive the dialog. Maps the label and address fields
    // to the model's columns.
    void setModel(AddressTableModel* model);
    // A row of the address table model itself (not of a proxy).
    void loadRow(int row);

    // After an accepted run: the address added or edited.
    QString getAddress() const;
    void setAddress(const QString& address);

public Q_SLOTS:
    void accept() override;

private:
    bool saveCurrentRow();

    Ui::EditAddressDialog* ui;
    QDataWidgetMapper* mapper;
    Mode mode;
    AddressTableModel* model;

    QString address;
};

#endif // VESTRALON_QT_EDITADDRESSDIALOG_H
