// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_TRANSACTIONDESCDIALOG_H
#define VESTRALON_QT_TRANSACTIONDESCDIALOG_H

#include <QDialog>

class QModelIndex;

namespace Ui {
class TransactionDescDialog;
}

/**
 * The details of one transaction in a read-only pane. The description is
 * read once, from the index's DescriptionRole, when the dialog is built;
 * it is not refreshed while the dialog stays open. An index whose
 * transaction has left the wallet gives an empty pane.
 *
 * `idx` is an index of the TransactionTableModel or of a proxy that passes
 * its roles through. The dialog owns its form. GUI thread only.
 */
class TransactionDescDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TransactionDescDialog(const QModelIndex& idx, QWidget* parent = nullptr);
    ~TransactionDescDialog();

private:
    Ui::TransactionDescDialog* ui;
};

#endif // VESTRALON_QT_TRANSACTIONDESCDIALOG_H
