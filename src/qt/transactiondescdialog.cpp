// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <qt/transactiondescdialog.h>

#include <qt/transactiontablemodel.h>

#include "ui_transactiondescdialog.h"

#include <QModelIndex>

TransactionDescDialog::TransactionDescDialog(const QModelIndex& idx, QWidget* parent)
    : QDialog(parent), ui(new Ui::TransactionDescDialog)
{
    // Creates detailText, so it must run before the description is set.
    ui->setupUi(this);
    setWindowTitle(tr("Details for %1").arg(idx.data(TransactionTableModel::TxIDRole).toString()));
    ui->detailText->setHtml(idx.data(TransactionTableModel::DescriptionRole).toString());
}

TransactionDescDialog::~TransactionDescDialog()
{
    // The form object is not a QObject child, so the dialog must delete it; the widgets it created
    // belong to the dialog.
    delete ui;
}
