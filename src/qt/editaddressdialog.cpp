// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <qt/editaddressdialog.h>
#include "ui_editaddressdialog.h"

#include <qt/addresstablemodel.h>
#include <qt/guiutil.h>

#include <QDataWidgetMapper>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QMessageBox>

// Carries one address-book entry from the form into the table model. The mode fixed here decides
// the title, whether the address field can be typed in, and which path saveCurrentRow takes:
// addRow for a new entry, the mapper for an existing one. setModel has to come before loadRow,
// since the mapper has no rows to load until then. On OK, accept calls saveCurrentRow, which
// reports success when the address member is not empty; getAddress later hands that member to the
// caller.
EditAddressDialog::EditAddressDialog(Mode _mode, QWidget* parent)
    : QDialog(parent), ui(new Ui::EditAddressDialog), mapper(nullptr), mode(_mode), model(nullptr)
{
    ui->setupUi(this);
    ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("&Cancel"));

    GUIUtil::setupAddressWidget(ui->addressEdit, this);

    switch (mode) {
    case NewReceiving:
        setWindowTitle(tr("New receiving address"));
        ui->addressEdit->setEnabled(false);
        break;
    case NewSending:
        setWindowTitle(tr("New sending address"));
        break;
    case EditReceiving:
        setWindowTitle(tr("Edit receiving address"));
        ui->addressEdit->setEnabled(false);
        break;
    case EditSending:
        setWindowTitle(tr("Edit sending address"));
        break;
    }

    mapper = new QDataWidgetMapper(this);
    // Under the default policy the mapper would write a field back as soon as it loses focus.
    // Manual submission holds both edits until saveCurrentRow, so Cancel leaves the row alone.
    mapper->setSubmitPolicy(QDataWidgetMapper::ManualSubmit);
}

EditAddressDialog::~EditAddressDialog() { delete ui; }

void EditAddressDialog::setModel(AddressTableModel* _model)
{
    this->model = _model;
    if (!_model) return;

    // Set before the mappings are added, because giving the mapper a different model clears those
    // it holds.
    mapper->setModel(_model);
    mapper->addMapping(ui->labelEdit, AddressTableModel::LabelColumn);
    mapper->addMapping(ui->addressEdit, AddressTableModel::AddressColumn);
    GUIUtil::setupDialogFieldKeys(this, mapper);
}

void EditAddressDialog::loadRow(int row) { mapper->setCurrentIndex(row); }

bool EditAddressDialog::saveCurrentRow()
{
    if (!model) return false;

    switch (mode) {
    case NewReceiving:
    case NewSending:
        // Overwrites the member whatever the outcome, so a value left by setAddress cannot pass
        // for success: an empty result from addRow makes the return below false.
        address = model->addRow(mode == NewSending ? AddressTableModel::Send : AddressTableModel::Receive,
                                ui->labelEdit->text(), ui->addressEdit->text());
        break;
    case EditReceiving:
    case EditSending:
        // Succeeds whenever the row is valid, whatever setData answered for
        // each column.
        if (mapper->submit()) address = ui->addressEdit->text();
        break;
    }
    return !address.isEmpty();
}

void EditAddressDialog::accept()
{
    if (!model) return;

    if (!saveCurrentRow()) {
        QMessageBox::Icon icon = QMessageBox::Warning;
        QString text;
        switch (model->lastEditResult()) {
        case AddressTableModel::EDIT_OK:
        case AddressTableModel::EDIT_NO_CHANGES:
            // Nothing the user can act on: an unknown type, or a row that
            // vanished under the dialog.
            return;
        case AddressTableModel::EDIT_INVALID_ADDRESS:
            text = tr("The entered address \"%1\" is not a valid Vestralon address.").arg(ui->addressEdit->text());
            break;
        case AddressTableModel::EDIT_DUPLICATE_ADDRESS:
            text = tr("The entered address \"%1\" is already in the address book.").arg(ui->addressEdit->text());
            break;
        case AddressTableModel::EDIT_UNLOCK_FAILED:
            icon = QMessageBox::Critical;
            text = tr("Could not unlock wallet.");
            break;
        case AddressTableModel::EDIT_KEY_GENERATION_FAILED:
            icon = QMessageBox::Critical;
            text = tr("New key generation failed.");
            break;
        }
        QMessageBox box(icon, windowTitle(), text, QMessageBox::Ok, this);
        box.setDefaultButton(QMessageBox::Ok);
        box.exec();
        // The dialog stays open with its fields intact, so the user can correct the entry and
        // press OK again.
        return;
    }
    QDialog::accept();
}

QString EditAddressDialog::getAddress() const { return address; }

void EditAddressDialog::setAddress(const QString& _address)
{
    // Both copies are set because addRow is given the field's text, while getAddress returns the
    // member.
    this->address = _address;
    ui->addressEdit->setText(_address);
}
