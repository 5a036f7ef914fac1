// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_RECEIVECOINSDIALOG_H
#define VESTRALON_QT_RECEIVECOINSDIALOG_H

// The wallet view's receive page: a form asking for a payment (optional
// label, amount and message, optionally an address used before) and the
// history of the requests made (RecentRequestsTableModel). A request picks
// a receiving address, opens a ReceiveRequestDialog with the URI and QR
// code, stores the request in the history and clears the form. Embedded as
// a page: accept and reject (Escape) only clear the form. GUI thread only.

#include <QDialog>
#include <QItemSelection>
#include <QModelIndex>
#include <QPoint>

class PlatformStyle;
class SendCoinsRecipient;
class WalletModel;

namespace GUIUtil {
class TableViewLastColumnResizingFixer;
}

namespace Ui {
class ReceiveCoinsDialog;
}

QT_BEGIN_NAMESPACE
class QKeyEvent;
class QMenu;
class QResizeEvent;
QT_END_NAMESPACE

class ReceiveCoinsDialog : public QDialog
{
    Q_OBJECT

public:
    enum ColumnWidths {
        DATE_COLUMN_WIDTH = 130,
        LABEL_COLUMN_WIDTH = 120,
        AMOUNT_MINIMUM_COLUMN_WIDTH = 180,
        MINIMUM_COLUMN_WIDTH = 130
    };

    explicit ReceiveCoinsDialog(const PlatformStyle* platformStyle, QWidget* parent = nullptr);
    ~ReceiveCoinsDialog();

    // The wallet model (not owned); the history is sorted newest first.
    void setModel(WalletModel* model);

public Q_SLOTS:
    void clear();
    void reject() override;
    void accept() override;

protected:
    // Return in the label, amount or message field makes the request.
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Ui::ReceiveCoinsDialog* ui;
    GUIUtil::TableViewLastColumnResizingFixer* columnResizingFixer;
    WalletModel* model;
    QMenu* contextMenu;
    const PlatformStyle* platformStyle;

    // The first selected row of the history; invalid without one.
    QModelIndex selectedRow();
    void copyColumnToClipboard(int column);
    // Opens a request dialog on the recipient, owned by this page.
    void showRequest(const SendCoinsRecipient& recipient);

private Q_SLOTS:
    void on_receiveButton_clicked();
    void on_showRequestButton_clicked();
    void on_removeRequestButton_clicked();
    void on_recentRequestsView_doubleClicked(const QModelIndex& index);
    void recentRequestsView_selectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void updateDisplayUnit();
    void showMenu(const QPoint& point);
    void copyURI();
    void copyLabel();
    void copyMessage();
    void copyAmount();
};

#endif // VESTRALON_QT_RECEIVECOINSDIALOG_H
