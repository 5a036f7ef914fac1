// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_ADDRESSBOOKPAGE_H
#define VESTRALON_QT_ADDRESSBOOKPAGE_H

#include <QDialog>

class AddressTableModel;
class PlatformStyle;

namespace Ui {
class AddressBookPage;
}

QT_BEGIN_NAMESPACE
class QItemSelection;
class QMenu;
class QModelIndex;
class QSortFilterProxyModel;
QT_END_NAMESPACE

// One of the two address books (sending or receiving) as a dialog.
//
// ChooseMode: run it modally; after it was accepted, selectedAddress() is
// the address the user picked (no selection closes it as rejected).
// ManageMode: the wallet view keeps one page per book as a window in which
// the user creates, edits, copies, deletes (sending book only) and exports
// entries.
//
// The page shows the address table model through a sorting and filtering
// proxy of its own that keeps only the rows of its book. The model is not
// owned and must be set (setModel) before the page is shown. GUI thread
// only; the wallet is reached only through the model.
class AddressBookPage : public QDialog
{
    Q_OBJECT

public:
    enum Tabs {
        SendingBook = 0,
        ReceivingBook = 1
    };

    enum Mode {
        ChooseMode, // pick an address and close
        ManageMode  // create, edit, delete and export entries
    };

    explicit AddressBookPage(const PlatformStyle* platformStyle, Mode mode, Tabs tab, QWidget* parent = nullptr);
    ~AddressBookPage();

    void setModel(AddressTableModel* model);
    // The address taken when the dialog closed (empty when rejected).
    const QString& selectedAddress() const { return m_selectedAddress; }

public Q_SLOTS:
    // Takes the selected row's address, then closes; with none selected the
    // result becomes rejected. Does nothing before setModel.
    void done(int retval) override;

private:
    Ui::AddressBookPage* ui;
    AddressTableModel* model;
    Mode mode;
    Tabs tab;
    QString m_selectedAddress;
    QSortFilterProxyModel* proxyModel;
    QMenu* contextMenu;
    QAction* deleteAction; // the delete action of the context menu
    // An address made with the New button whose row has not arrived yet.
    QString pendingNewAddress;

private Q_SLOTS:
    void on_deleteAddress_clicked();
    void on_newAddress_clicked();
    void on_copyAddress_clicked();
    void onCopyLabelAction();
    void onEditAction();
    void on_exportButton_clicked();

    void selectionChanged();
    void contextualMenu(const QPoint& point);
    // Selects the row of pendingNewAddress once the model inserts it.
    void selectNewAddress(const QModelIndex& parent, int begin, int /*end*/);
};

#endif // VESTRALON_QT_ADDRESSBOOKPAGE_H
