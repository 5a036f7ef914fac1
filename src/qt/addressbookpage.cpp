// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <qt/addressbookpage.h>
#include "ui_addressbookpage.h"

#include <qt/addresstablemodel.h>
#include <qt/csvmodelwriter.h>
#include <qt/editaddressdialog.h>
#include <qt/guiutil.h>
#include <qt/platformstyle.h>

#include <QIcon>
#include <QMenu>
#include <QMessageBox>
#include <QSortFilterProxyModel>

// Shows one of the two address books in a table and either returns a picked address or lets the
// user manage the entries. The constructor sets texts, icons, menu and connections from mode and
// tab; setModel then puts a filtering and sorting proxy between the address table model and the
// view. Rows in the view are proxy rows, so they must be mapped before they are used on the model.
// Edits and deletions go to the model, and a newly made address is remembered in pendingNewAddress
// until selectNewAddress sees its row inserted.
AddressBookPage::AddressBookPage(const PlatformStyle* platformStyle, Mode _mode, Tabs _tab, QWidget* parent)
    : QDialog(parent), ui(new Ui::AddressBookPage), model(nullptr), mode(_mode), tab(_tab), proxyModel(nullptr)
{
    // setupUi also connects slots by name: on_newAddress_clicked is bound to the clicked signal of
    // the widget newAddress, and so on. Renaming such a slot or its widget breaks the link without
    // a compile error.
    ui->setupUi(this);

    if (!platformStyle->getImagesOnButtons()) {
        ui->newAddress->setIcon(QIcon());
        ui->copyAddress->setIcon(QIcon());
        ui->deleteAddress->setIcon(QIcon());
        ui->exportButton->setIcon(QIcon());
    } else {
        ui->newAddress->setIcon(platformStyle->SingleColorIcon(":/icons/add"));
        ui->copyAddress->setIcon(platformStyle->SingleColorIcon(":/icons/editcopy"));
        ui->deleteAddress->setIcon(platformStyle->SingleColorIcon(":/icons/remove"));
        ui->exportButton->setIcon(platformStyle->SingleColorIcon(":/icons/export"));
    }

    switch (mode) {
    case ChooseMode:
        switch (tab) {
        case SendingBook:
            setWindowTitle(tr("Choose the address to send coins to"));
            break;
        case ReceivingBook:
            setWindowTitle(tr("Choose the address to receive coins with"));
            break;
        }
        // accept() ends in done(), which reads the selected row. Editing is switched off below so
        // that a double click picks the address instead of opening a cell editor.
        connect(ui->tableView, SIGNAL(doubleClicked(QModelIndex)), this, SLOT(accept()));
        ui->tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
        ui->tableView->setFocus();
        ui->closeButton->setText(tr("C&hoose"));
        ui->exportButton->hide();
        break;
    case ManageMode:
        switch (tab) {
        case SendingBook:
            setWindowTitle(tr("Sending addresses"));
            break;
        case ReceivingBook:
            setWindowTitle(tr("Receiving addresses"));
            break;
        }
        break;
    }
    switch (tab) {
    case SendingBook:
        ui->labelExplanation->setText(tr("These are your Vestralon addresses for sending payments. Always check the "
                                         "amount and the receiving address before sending coins."));
        ui->deleteAddress->setVisible(true);
        break;
    case ReceivingBook:
        ui->labelExplanation->setText(tr("These are your Vestralon addresses for receiving payments. It is "
                                         "recommended to use a new receiving address for each transaction."));
        ui->deleteAddress->setVisible(false);
        break;
    }

    QAction* copyAddressAction = new QAction(tr("&Copy Address"), this);
    QAction* copyLabelAction = new QAction(tr("Copy &Label"), this);
    QAction* editAction = new QAction(tr("&Edit"), this);
    // Created for both books because selectionChanged() enables or disables it in either one; only
    // the sending book adds it to the menu.
    deleteAction = new QAction(ui->deleteAddress->text(), this);

    contextMenu = new QMenu(this);
    contextMenu->addAction(copyAddressAction);
    contextMenu->addAction(copyLabelAction);
    contextMenu->addAction(editAction);
    if (tab == SendingBook) contextMenu->addAction(deleteAction);
    contextMenu->addSeparator();

    connect(copyAddressAction, SIGNAL(triggered()), this, SLOT(on_copyAddress_clicked()));
    connect(copyLabelAction, SIGNAL(triggered()), this, SLOT(onCopyLabelAction()));
    connect(editAction, SIGNAL(triggered()), this, SLOT(onEditAction()));
    connect(deleteAction, SIGNAL(triggered()), this, SLOT(on_deleteAddress_clicked()));

    // The view emits this signal only while its context menu policy is Qt::CustomContextMenu.
    connect(ui->tableView, SIGNAL(customContextMenuRequested(QPoint)), this, SLOT(contextualMenu(QPoint)));

    // Used in both modes: in ChooseMode the same button is labelled as the choose button, so
    // closing with it is what confirms the pick.
    connect(ui->closeButton, SIGNAL(clicked()), this, SLOT(accept()));
}

// Frees only the struct of widget pointers. The widgets, menu, actions and proxy are children of
// the dialog, and Qt deletes them with it.
AddressBookPage::~AddressBookPage() { delete ui; }

// Call this once with a model: each such call builds another proxy and adds another set of
// connections.
void AddressBookPage::setModel(AddressTableModel* _model)
{
    this->model = _model;
    if (!_model) return;

    proxyModel = new QSortFilterProxyModel(this);
    proxyModel->setSourceModel(_model);
    // Sorts and filters again when the model's data changes, so a renamed label moves its row to
    // the new place.
    proxyModel->setDynamicSortFilter(true);
    proxyModel->setSortCaseSensitivity(Qt::CaseInsensitive);
    proxyModel->setFilterCaseSensitivity(Qt::CaseInsensitive);
    // Hidden entries have no type text, so neither book shows them.
    proxyModel->setFilterRole(AddressTableModel::EntryTypeRole);
    // The fixed string is matched as a substring of the row's type code: in the receiving book "R"
    // keeps rows of type "R" and drops those of type "S".
    proxyModel->setFilterFixedString(tab == ReceivingBook ? AddressTableModel::Receive : AddressTableModel::Send);

    ui->tableView->setModel(proxyModel);
    ui->tableView->sortByColumn(AddressTableModel::LabelColumn, Qt::AscendingOrder);

    ui->tableView->horizontalHeader()->setSectionResizeMode(AddressTableModel::LabelColumn, QHeaderView::Stretch);
    ui->tableView->horizontalHeader()->setSectionResizeMode(AddressTableModel::AddressColumn,
                                                            QHeaderView::ResizeToContents);

    // The header sizes a column to its contents only when its layout is
    // redone: rows that arrive later (a new address, whose row is filled
    // after it is inserted) would show cut. Setting the mode again redoes it.
    const auto fitAddressColumn = [this] {
        QHeaderView* header = ui->tableView->horizontalHeader();
        header->setSectionResizeMode(AddressTableModel::AddressColumn, QHeaderView::Interactive);
        header->setSectionResizeMode(AddressTableModel::AddressColumn, QHeaderView::ResizeToContents);
    };
    // Listening to the proxy rather than the model means that only rows of this book cause a new
    // layout.
    connect(proxyModel, &QAbstractItemModel::rowsInserted, this, fitAddressColumn);
    connect(proxyModel, &QAbstractItemModel::dataChanged, this, fitAddressColumn);

    // The view gets a new selection model when its model is set, so this connection has to come
    // after setModel on the view.
    connect(ui->tableView->selectionModel(), SIGNAL(selectionChanged(QItemSelection, QItemSelection)), this,
            SLOT(selectionChanged()));

    // The row of an address made here arrives later, through the wallet's
    // notification.
    connect(_model, SIGNAL(rowsInserted(QModelIndex, int, int)), this, SLOT(selectNewAddress(QModelIndex, int, int)));

    // No selection signal has fired yet, so the button states are set once by hand.
    selectionChanged();
}

// Reached from the copy button by its name and from the menu action by the connect in the
// constructor.
void AddressBookPage::on_copyAddress_clicked()
{
    GUIUtil::copyEntryData(ui->tableView, AddressTableModel::AddressColumn);
}

void AddressBookPage::onCopyLabelAction()
{
    GUIUtil::copyEntryData(ui->tableView, AddressTableModel::LabelColumn);
}

void AddressBookPage::onEditAction()
{
    if (!model) return;
    if (!ui->tableView->selectionModel()) return;
    const QModelIndexList indexes = ui->tableView->selectionModel()->selectedRows();
    if (indexes.isEmpty()) return;

    EditAddressDialog dlg(tab == SendingBook ? EditAddressDialog::EditSending : EditAddressDialog::EditReceiving,
                          this);
    dlg.setModel(model);
    // Source rows are ordered by address, view rows by label within one book. With source rows 0
    // (sending, "zoe"), 1 (receiving) and 2 (sending, "amy"), view row 0 of the sending book is
    // source row 2, and loadRow needs the 2.
    const QModelIndex origIndex = proxyModel->mapToSource(indexes.at(0));
    dlg.loadRow(origIndex.row());
    dlg.exec();
}

void AddressBookPage::on_newAddress_clicked()
{
    if (!model) return;

    EditAddressDialog dlg(tab == SendingBook ? EditAddressDialog::NewSending : EditAddressDialog::NewReceiving,
                          this);
    dlg.setModel(model);
    // Only remembered here; selectNewAddress selects the row when it arrives. A cancelled dialog
    // leaves pendingNewAddress as it was.
    if (dlg.exec()) pendingNewAddress = dlg.getAddress();
}

void AddressBookPage::on_deleteAddress_clicked()
{
    QTableView* table = ui->tableView;
    if (!table->selectionModel()) return;

    const QModelIndexList indexes = table->selectionModel()->selectedRows();
    // The view's model is the proxy, which maps the row and passes the request to
    // AddressTableModel::removeRows.
    if (!indexes.isEmpty()) table->model()->removeRow(indexes.at(0).row());
}

void AddressBookPage::selectionChanged()
{
    // Set button states based on the selected tab and selection.
    QTableView* table = ui->tableView;
    if (!table->selectionModel()) return;

    if (table->selectionModel()->hasSelection()) {
        switch (tab) {
        case SendingBook:
            ui->deleteAddress->setEnabled(true);
            ui->deleteAddress->setVisible(true);
            deleteAction->setEnabled(true);
            break;
        case ReceivingBook:
            // The wallet's own addresses cannot be deleted.
            ui->deleteAddress->setEnabled(false);
            ui->deleteAddress->setVisible(false);
            deleteAction->setEnabled(false);
            break;
        }
        ui->copyAddress->setEnabled(true);
    } else {
        // Without a selection the sending book's delete button stays visible but greyed out.
        ui->deleteAddress->setEnabled(false);
        ui->copyAddress->setEnabled(false);
    }
}

void AddressBookPage::done(int retval)
{
    QTableView* table = ui->tableView;
    // The base class is not called on this path, so the dialog stays open.
    if (!table->selectionModel() || !table->model()) return;

    // The address of the selected row (single selection: at most one).
    const QModelIndexList indexes = table->selectionModel()->selectedRows(AddressTableModel::AddressColumn);
    for (const QModelIndex& index : indexes) {
        // The address column gives the same text for the display role read here as for the edit
        // role.
        m_selectedAddress = table->model()->data(index).toString();
    }

    if (m_selectedAddress.isEmpty()) {
        // Nothing chosen.
        retval = Rejected;
    }

    // Must come last: it hides the dialog and ends exec(), after which the caller may read
    // selectedAddress().
    QDialog::done(retval);
}

void AddressBookPage::on_exportButton_clicked()
{
    const QString filename = GUIUtil::getSaveFileName(this, tr("Export Address List"), QString(),
                                                      tr("Comma separated file (*.csv)"), nullptr);
    // An empty name means that the user cancelled.
    if (filename.isEmpty()) return;

    CSVModelWriter writer(filename);

    // Only the rows of this book, in the order shown.
    writer.setModel(proxyModel);
    // The edit role writes an unnamed entry's label as an empty field; the display role would
    // write the "(no label)" placeholder into the file.
    writer.addColumn("Label", AddressTableModel::LabelColumn, Qt::EditRole);
    writer.addColumn("Address", AddressTableModel::AddressColumn, Qt::EditRole);

    if (!writer.write()) {
        QMessageBox::critical(this, tr("Exporting Failed"),
                              tr("There was an error trying to save the address list to %1. Please try again.")
                                  .arg(filename));
    }
}

void AddressBookPage::contextualMenu(const QPoint& point)
{
    const QModelIndex index = ui->tableView->indexAt(point);
    // The menu opens only over a row. It needs global coordinates, while point is relative to the
    // view, hence the cursor position.
    if (index.isValid()) contextMenu->exec(QCursor::pos());
}

void AddressBookPage::selectNewAddress(const QModelIndex& parent, int begin, int /*end*/)
{
    // The signal carries a source row. The proxy was connected to the model earlier, in
    // setSourceModel, so it has already taken in the row; a row of the other book maps to an
    // invalid index. Looking at begin alone is enough because the model inserts one row at a time.
    const QModelIndex idx = proxyModel->mapFromSource(model->index(begin, AddressTableModel::AddressColumn, parent));
    if (idx.isValid() && (idx.data(Qt::EditRole).toString() == pendingNewAddress)) {
        // Select the new row and clear the pending address.
        ui->tableView->setFocus();
        ui->tableView->selectRow(idx.row());
        pendingNewAddress.clear();
    }
}
