// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <qt/receivecoinsdialog.h>

#include "ui_receivecoinsdialog.h"

#include <qt/addressbookpage.h>
#include <qt/addresstablemodel.h>
#include <qt/guiutil.h>
#include <qt/korvaneunits.h>
#include <qt/optionsmodel.h>
#include <qt/paymenturi.h>
#include <qt/platformstyle.h>
#include <qt/receiverequestdialog.h>
#include <qt/recentrequeststablemodel.h>
#include <qt/walletmodel.h>

#include <QAction>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>

#include <algorithm>

// Connects the request form and the history table to the wallet's models. The constructor builds
// the widgets and the context menu, and setModel then attaches the table; until that call the
// model pointer is null, so the slots that need it test it first. A new request runs from the form
// fields through an address into a SendCoinsRecipient, which goes to a request dialog and then to
// the history model. The history actions start from the table's selection and read the chosen
// entry back to show it, copy it or remove it.
ReceiveCoinsDialog::ReceiveCoinsDialog(const PlatformStyle* _platformStyle, QWidget* parent)
    : QDialog(parent), ui(new Ui::ReceiveCoinsDialog), columnResizingFixer(nullptr), model(nullptr),
      platformStyle(_platformStyle)
{
    // Besides creating the widgets, setupUi connects slots by name: on_receiveButton_clicked and
    // the other on_<object>_<signal> slots have no connect call here and would stop firing if the
    // slot or the widget were renamed.
    ui->setupUi(this);

    // A null style counts as one without button images, so SingleColorIcon is reached only through
    // a valid pointer.
    if (!_platformStyle || !_platformStyle->getImagesOnButtons()) {
        ui->clearButton->setIcon(QIcon());
        ui->receiveButton->setIcon(QIcon());
        ui->showRequestButton->setIcon(QIcon());
        ui->removeRequestButton->setIcon(QIcon());
    } else {
        ui->clearButton->setIcon(_platformStyle->SingleColorIcon(":/icons/remove"));
        ui->receiveButton->setIcon(_platformStyle->SingleColorIcon(":/icons/receiving_addresses"));
        ui->showRequestButton->setIcon(_platformStyle->SingleColorIcon(":/icons/edit"));
        ui->removeRequestButton->setIcon(_platformStyle->SingleColorIcon(":/icons/remove"));
    }

    // The actions have this dialog as parent, so Qt deletes them with it and the destructor frees
    // only ui.
    QAction* copyURIAction = new QAction(tr("Copy URI"), this);
    QAction* copyLabelAction = new QAction(tr("Copy label"), this);
    QAction* copyMessageAction = new QAction(tr("Copy message"), this);
    QAction* copyAmountAction = new QAction(tr("Copy amount"), this);

    contextMenu = new QMenu(this);
    contextMenu->addAction(copyURIAction);
    contextMenu->addAction(copyLabelAction);
    contextMenu->addAction(copyMessageAction);
    contextMenu->addAction(copyAmountAction);

    // The view emits this signal only while its context menu policy is Qt::CustomContextMenu.
    connect(ui->recentRequestsView, SIGNAL(customContextMenuRequested(QPoint)), this, SLOT(showMenu(QPoint)));
    connect(copyURIAction, SIGNAL(triggered()), this, SLOT(copyURI()));
    connect(copyLabelAction, SIGNAL(triggered()), this, SLOT(copyLabel()));
    connect(copyMessageAction, SIGNAL(triggered()), this, SLOT(copyMessage()));
    connect(copyAmountAction, SIGNAL(triggered()), this, SLOT(copyAmount()));

    connect(ui->clearButton, SIGNAL(clicked()), this, SLOT(clear()));
}

// A null model, or one without an options model, is stored but leaves the table without a model
// and columnResizingFixer null; the other methods cope with both.
void ReceiveCoinsDialog::setModel(WalletModel* _model)
{
    this->model = _model;

    if (_model && _model->getOptionsModel()) {
        // Saved requests arrive in the order the wallet returns them, so they are sorted once
        // here. Requests made later are inserted at row 0, which keeps the newest on top without
        // another sort.
        _model->getRecentRequestsTableModel()->sort(RecentRequestsTableModel::Date, Qt::DescendingOrder);
        connect(_model->getOptionsModel(), SIGNAL(displayUnitChanged(int)), this, SLOT(updateDisplayUnit()));
        // The signal reports only later changes, so the current unit has to be applied by hand
        // once.
        updateDisplayUnit();

        QTableView* tableView = ui->recentRequestsView;
        tableView->verticalHeader()->hide();
        tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        tableView->setModel(_model->getRecentRequestsTableModel());
        tableView->setAlternatingRowColors(true);
        tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
        // on_removeRequestButton_clicked depends on this mode: it removes the selection as one
        // block of rows.
        tableView->setSelectionMode(QAbstractItemView::ContiguousSelection);
        // Dates and amounts are never cut: the date column fits the date
        // format in use, the amount column the largest amount in any unit.
        int amountWidth = AMOUNT_MINIMUM_COLUMN_WIDTH;
        // The width starts at the 180 minimum and only grows: measured texts of 150 and 210 pixels
        // give 210, while 150 and 170 leave it at 180.
        for (const KorvaneUnits::Unit unit : KorvaneUnits::availableUnits())
            amountWidth = std::max(amountWidth, GUIUtil::itemTextWidth(tableView, KorvaneUnits::format(
                                                    unit, KorvaneUnits::maxMoney(), false, KorvaneUnits::GroupAlways)));
        // The template argument is spelled out because std::max cannot deduce one type from an
        // enumerator and a different type.
        tableView->setColumnWidth(RecentRequestsTableModel::Date,
                                  std::max<int>(DATE_COLUMN_WIDTH, GUIUtil::dateTimeWidth(tableView)));
        tableView->setColumnWidth(RecentRequestsTableModel::Label, LABEL_COLUMN_WIDTH);
        tableView->setColumnWidth(RecentRequestsTableModel::Amount, amountWidth);

        // The view creates its selection model when it is given a model, so this connection must
        // come after setModel on the view.
        connect(tableView->selectionModel(), SIGNAL(selectionChanged(QItemSelection, QItemSelection)), this,
                SLOT(recentRequestsView_selectionChanged(QItemSelection, QItemSelection)));
        columnResizingFixer =
            new GUIUtil::TableViewLastColumnResizingFixer(tableView, amountWidth, MINIMUM_COLUMN_WIDTH, this);
    }
}

ReceiveCoinsDialog::~ReceiveCoinsDialog()
{
    delete ui;
}

void ReceiveCoinsDialog::clear()
{
    ui->reqAmount->clear();
    ui->reqLabel->setText("");
    ui->reqMessage->setText("");
    ui->reuseAddress->setChecked(false);
    // Puts the amount field back on the unit from the options.
    updateDisplayUnit();
}

// QDialog::reject is not called, since it would hide the page inside the wallet view.
void ReceiveCoinsDialog::reject()
{
    clear();
}

void ReceiveCoinsDialog::accept()
{
    clear();
}

// clear() can run before a model is set, hence the test; the amount field then keeps its unit.
void ReceiveCoinsDialog::updateDisplayUnit()
{
    if (model && model->getOptionsModel()) ui->reqAmount->setDisplayUnit(model->getOptionsModel()->getDisplayUnit());
}

// Uses model without a test, so callers must have checked it. The dialog draws nothing until it
// has its options model, and setInfo then fills in the real request. show() returns at once, so
// several requests can be open side by side.
void ReceiveCoinsDialog::showRequest(const SendCoinsRecipient& recipient)
{
    ReceiveRequestDialog* dialog = new ReceiveRequestDialog(this);
    // Without this attribute a closed dialog would stay in memory until its parent, this page, is
    // destroyed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModel(model->getOptionsModel());
    dialog->setInfo(recipient);
    dialog->show();
}

// Works in a fixed order: obtain an address, copy the form into a recipient, show it, clear the
// form, store it. Each early return comes before clear(), so the user's input survives a cancelled
// choice or a failure.
void ReceiveCoinsDialog::on_receiveButton_clicked()
{
    if (!model || !model->getOptionsModel() || !model->getAddressTableModel() || !model->getRecentRequestsTableModel()) {
        return;
    }

    QString address;
    QString label = ui->reqLabel->text();
    if (ui->reuseAddress->isChecked()) {
        AddressBookPage dlg(platformStyle, AddressBookPage::ChooseMode, AddressBookPage::ReceivingBook, this);
        dlg.setModel(model->getAddressTableModel());
        // exec() blocks until the address book closes; a zero result means that no address was
        // chosen.
        if (!dlg.exec()) return;
        address = dlg.selectedAddress();
        // A label typed in the form wins; the address book's label is used only when the field is
        // empty.
        if (label.isEmpty()) label = model->getAddressTableModel()->labelForAddress(address);
    } else {
        address = model->getAddressTableModel()->addRow(AddressTableModel::Receive, label, "");
    }

    // No address could be had (the wallet stayed locked, or no key was left
    // to draw): say why and keep the form as typed. A request without an
    // address would show a useless URI and QR code and could not be stored.
    if (address.isEmpty()) {
        QString reason;
        switch (model->getAddressTableModel()->lastEditResult()) {
        case AddressTableModel::EDIT_UNLOCK_FAILED:
            reason = tr("Could not unlock wallet.");
            break;
        case AddressTableModel::EDIT_KEY_GENERATION_FAILED:
            reason = tr("New key generation failed.");
            break;
        default:
            reason = tr("No receiving address could be made.");
            break;
        }
        QMessageBox::critical(this, tr("Request payment"), reason, QMessageBox::Ok, QMessageBox::Ok);
        return;
    }

    // The form must be read before clear() empties it. From here on only info is used, which is
    // why storing the request can come last.
    SendCoinsRecipient info(address, label, ui->reqAmount->value(), ui->reqMessage->text());
    showRequest(info);
    clear();
    model->getRecentRequestsTableModel()->addNewRequest(info);
}

// Also called directly by on_showRequestButton_clicked. View rows and model rows are the same, so
// the row number can be passed to entry() as it is.
void ReceiveCoinsDialog::on_recentRequestsView_doubleClicked(const QModelIndex& index)
{
    if (!model || !model->getRecentRequestsTableModel()) return;
    showRequest(model->getRecentRequestsTableModel()->entry(index.row()).recipient);
}

void ReceiveCoinsDialog::recentRequestsView_selectionChanged(const QItemSelection& selected,
                                                             const QItemSelection& deselected)
{
    Q_UNUSED(selected);
    Q_UNUSED(deselected);
    // Asks for the whole selection instead of using the two arguments, which hold only the change:
    // going from three selected rows to two reports a deselected row, yet the buttons must stay
    // enabled.
    const bool enable = !ui->recentRequestsView->selectionModel()->selectedRows().isEmpty();
    ui->showRequestButton->setEnabled(enable);
    ui->removeRequestButton->setEnabled(enable);
}

void ReceiveCoinsDialog::on_showRequestButton_clicked()
{
    if (!model || !model->getRecentRequestsTableModel() || !ui->recentRequestsView->selectionModel()) return;
    const QModelIndexList selection = ui->recentRequestsView->selectionModel()->selectedRows();
    // Opens one dialog per selected row, so three selected rows give three windows.
    for (const QModelIndex& index : selection) on_recentRequestsView_doubleClicked(index);
}

void ReceiveCoinsDialog::on_removeRequestButton_clicked()
{
    if (!model || !model->getRecentRequestsTableModel() || !ui->recentRequestsView->selectionModel()) return;
    const QModelIndexList selection = ui->recentRequestsView->selectionModel()->selectedRows();
    if (selection.empty()) return;
    // The selection is contiguous: one block from its first row.
    const QModelIndex firstIndex = selection.at(0);
    // With rows 2, 3 and 4 selected the call is removeRows(2, 3, parent): a first row and a count,
    // not a last row.
    model->getRecentRequestsTableModel()->removeRows(firstIndex.row(), selection.length(), firstIndex.parent());
}

void ReceiveCoinsDialog::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A resize can arrive before setModel has created the fixer. Afterwards the Message column is
    // the one that takes up the change in width.
    if (columnResizingFixer) columnResizingFixer->stretchColumnWidth(RecentRequestsTableModel::Message);
}

// Only Qt::Key_Return is handled here; Enter on the keypad is Qt::Key_Enter and goes on to
// QDialog.
void ReceiveCoinsDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return) {
        // press return -> submit form
        if (ui->reqLabel->hasFocus() || ui->reqAmount->hasFocus() || ui->reqMessage->hasFocus()) {
            event->ignore();
            on_receiveButton_clicked();
            // Returning here keeps the key from QDialog, whose own handling of Return would click
            // the default button as well.
            return;
        }
    }
    this->QDialog::keyPressEvent(event);
}

// The view has no selection model until it has been given a model, so that pointer is tested too.
// A valid result therefore also tells the caller that model is set.
QModelIndex ReceiveCoinsDialog::selectedRow()
{
    if (!model || !model->getRecentRequestsTableModel() || !ui->recentRequestsView->selectionModel()) {
        return QModelIndex();
    }
    const QModelIndexList selection = ui->recentRequestsView->selectionModel()->selectedRows();
    if (selection.empty()) return QModelIndex();
    return selection.at(0);
}

void ReceiveCoinsDialog::copyColumnToClipboard(int column)
{
    if (!selectedRow().isValid()) return;
    // The edit role makes the history model return the raw value, so a request without a label
    // does not put "(no label)" on the clipboard.
    GUIUtil::copyEntryData(ui->recentRequestsView, column, Qt::EditRole);
}

void ReceiveCoinsDialog::showMenu(const QPoint& point)
{
    Q_UNUSED(point);
    if (!selectedRow().isValid()) return;
    // The menu opens at the cursor's global position, because the point in the signal is relative
    // to the view.
    contextMenu->exec(QCursor::pos());
}

// No column holds the URI, so it is built again from the stored recipient. The valid row from
// selectedRow() is what allows model to be used without a test.
void ReceiveCoinsDialog::copyURI()
{
    const QModelIndex sel = selectedRow();
    if (!sel.isValid()) return;
    const RecentRequestsTableModel* const submodel = model->getRecentRequestsTableModel();
    GUIUtil::setClipboard(GUIUtil::formatKorvaneURI(submodel->entry(sel.row()).recipient));
}

void ReceiveCoinsDialog::copyLabel()
{
    copyColumnToClipboard(RecentRequestsTableModel::Label);
}

void ReceiveCoinsDialog::copyMessage()
{
    copyColumnToClipboard(RecentRequestsTableModel::Message);
}

void ReceiveCoinsDialog::copyAmount()
{
    copyColumnToClipboard(RecentRequestsTableModel::Amount);
}
