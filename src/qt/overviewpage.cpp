// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <qt/overviewpage.h>
#include "ui_overviewpage.h"

#include <qt/clientmodel.h>
#include <qt/guiutil.h>
#include <qt/korvaneunits.h>
#include <qt/optionsmodel.h>
#include <qt/platformstyle.h>
#include <qt/transactionfilterproxy.h>
#include <qt/transactiontablemodel.h>
#include <qt/walletmodel.h>

#include <QAbstractItemDelegate>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

#define DECORATION_SIZE 54
#define NUM_ITEMS 5
// The least room between a row's date and its amount.
#define DATE_AMOUNT_GAP 16
// The gap and the watch-only icon after a row's address or label.
#define WATCHONLY_ICON_ROOM (5 + 16)

namespace {

// The recent list: newest first, and transactions of the same second in
// the order the wallet took them in, newest first as well (rather than in
// the source's transaction-id order).
class RecentTransactionsProxy : public TransactionFilterProxy
{
protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override
    {
        const qint64 l = left.data(Qt::EditRole).toLongLong(), r = right.data(Qt::EditRole).toLongLong();
        if (l != r) return l < r;
        return left.data(TransactionTableModel::OrderRole).toLongLong() <
               right.data(TransactionTableModel::OrderRole).toLongLong();
    }
};

} // namespace

/** Draws one recent transaction: its icon on the left, then the date and
 * the amount on the first line and the address or label on the second. */
class TxViewDelegate : public QAbstractItemDelegate
{
    Q_OBJECT
public:
    explicit TxViewDelegate(const PlatformStyle* _platformStyle, QObject* parent = nullptr)
        : QAbstractItemDelegate(parent), unit(KorvaneUnits::VT), platformStyle(_platformStyle)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->save();

        QIcon icon = qvariant_cast<QIcon>(index.data(TransactionTableModel::RawDecorationRole));
        QRect mainRect = option.rect;
        QRect decorationRect(mainRect.topLeft(), QSize(DECORATION_SIZE, DECORATION_SIZE));
        int xspace = DECORATION_SIZE + 8;
        int ypad = 6;
        int halfheight = (mainRect.height() - 2 * ypad) / 2;
        QRect amountRect(mainRect.left() + xspace, mainRect.top() + ypad, mainRect.width() - xspace, halfheight);
        QRect addressRect(mainRect.left() + xspace, mainRect.top() + ypad + halfheight, mainRect.width() - xspace,
                          halfheight);
        icon = platformStyle->SingleColorIcon(icon);
        icon.paint(painter, decorationRect);

        // The row the keys act on, while the list has the focus.
        if (option.state & QStyle::State_HasFocus) {
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(QPen(option.palette.color(QPalette::Active, QPalette::Highlight), 2));
            painter->drawRoundedRect(QRectF(mainRect).adjusted(1, 1, -1, -1), 2, 2);
            painter->restore();
        }

        QDateTime date = index.data(TransactionTableModel::DateRole).toDateTime();
        QString address = index.data(Qt::DisplayRole).toString();
        qint64 amount = index.data(TransactionTableModel::AmountRole).toLongLong();
        bool confirmed = index.data(TransactionTableModel::ConfirmedRole).toBool();
        QVariant value = index.data(Qt::ForegroundRole);
        QColor foreground = option.palette.color(QPalette::Text);
        if (value.canConvert<QBrush>()) {
            QBrush brush = qvariant_cast<QBrush>(value);
            foreground = brush.color();
        }

        painter->setPen(foreground);
        // A label longer than the row ends in an ellipsis, leaving room for
        // the watch-only icon after it.
        const bool watchOnly = index.data(TransactionTableModel::WatchonlyRole).toBool();
        const int addressWidth = std::max(0, addressRect.width() - (watchOnly ? WATCHONLY_ICON_ROOM : 0));
        address = painter->fontMetrics().elidedText(address, Qt::ElideRight, addressWidth);
        QRect boundingRect;
        painter->drawText(addressRect, Qt::AlignLeft | Qt::AlignVCenter, address, &boundingRect);

        if (watchOnly) {
            QIcon iconWatchonly = qvariant_cast<QIcon>(index.data(TransactionTableModel::WatchonlyDecorationRole));
            QRect watchonlyRect(boundingRect.right() + 5, mainRect.top() + ypad + halfheight, 16, halfheight);
            iconWatchonly.paint(painter, watchonlyRect);
        }

        if (amount < 0) {
            foreground = QColor(255, 0, 0);
        } else if (!confirmed) {
            foreground = QColor(128, 128, 128);
        } else {
            foreground = option.palette.color(QPalette::Text);
        }
        painter->setPen(foreground);
        painter->drawText(amountRect, Qt::AlignRight | Qt::AlignVCenter, amountText(index));

        painter->setPen(option.palette.color(QPalette::Text));
        painter->drawText(amountRect, Qt::AlignLeft | Qt::AlignVCenter, GUIUtil::dateTimeStr(date));

        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        (void)option;
        (void)index;
        return QSize(DECORATION_SIZE, DECORATION_SIZE);
    }

    // The row's amount as painted, in the delegate's unit.
    QString amountText(const QModelIndex& index) const
    {
        const qint64 amount = index.data(TransactionTableModel::AmountRole).toLongLong();
        const QString text = KorvaneUnits::formatWithUnit(unit, amount, true, KorvaneUnits::GroupAlways);
        return index.data(TransactionTableModel::ConfirmedRole).toBool() ? text : "[" + text + "]";
    }

    // The width a row needs so that its date and its amount both show
    // whole, side by side, in `font`.
    int rowWidth(const QFont& font, const QModelIndex& index) const
    {
        const QFontMetrics fm(font);
        const QString date = GUIUtil::dateTimeStr(index.data(TransactionTableModel::DateRole).toDateTime());
        return DECORATION_SIZE + 8 + fm.horizontalAdvance(date) + DATE_AMOUNT_GAP +
               fm.horizontalAdvance(amountText(index)) + 2;
    }

    int unit;
    const PlatformStyle* platformStyle;
};
#include "overviewpage.moc"

OverviewPage::OverviewPage(const PlatformStyle* platformStyle, QWidget* parent)
    : QWidget(parent), ui(new Ui::OverviewPage), clientModel(nullptr), walletModel(nullptr), currentBalance(-1),
      currentUnconfirmedBalance(-1), currentImmatureBalance(-1), currentWatchOnlyBalance(-1),
      currentWatchUnconfBalance(-1), currentWatchImmatureBalance(-1),
      txdelegate(new TxViewDelegate(platformStyle, this))
{
    ui->setupUi(this);

    // The warning icon, drawn the same when the button is disabled.
    QIcon icon = platformStyle->SingleColorIcon(":/icons/warning");
    icon.addPixmap(icon.pixmap(QSize(64, 64), QIcon::Normal), QIcon::Disabled);
    ui->labelTransactionsStatus->setIcon(icon);
    ui->labelWalletStatus->setIcon(icon);

    // Five rows of DECORATION_SIZE, 2 pixels to spare each.
    ui->listTransactions->setItemDelegate(txdelegate);
    ui->listTransactions->setIconSize(QSize(DECORATION_SIZE, DECORATION_SIZE));
    ui->listTransactions->setMinimumHeight(NUM_ITEMS * (DECORATION_SIZE + 2));
    ui->listTransactions->setAttribute(Qt::WA_MacShowFocusRect, false);

    connect(ui->listTransactions, SIGNAL(clicked(QModelIndex)), this, SLOT(handleTransactionClicked(QModelIndex)));
    // Return on a row does what a click on it does.
    ui->listTransactions->installEventFilter(this);

    // Until the wallet view learns the node is in sync.
    showOutOfSyncWarning(true);
    connect(ui->labelWalletStatus, SIGNAL(clicked()), this, SLOT(handleOutOfSyncWarningClicks()));
    connect(ui->labelTransactionsStatus, SIGNAL(clicked()), this, SLOT(handleOutOfSyncWarningClicks()));
}

bool OverviewPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->listTransactions && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const QModelIndex current = ui->listTransactions->currentIndex();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && current.isValid()) {
            handleTransactionClicked(current);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void OverviewPage::handleTransactionClicked(const QModelIndex& index)
{
    if (filter) Q_EMIT transactionClicked(filter->mapToSource(index));
}

void OverviewPage::handleOutOfSyncWarningClicks() { Q_EMIT outOfSyncWarningClicked(); }

OverviewPage::~OverviewPage() { delete ui; }

void OverviewPage::setBalance(const CAmount& balance, const CAmount& unconfirmedBalance,
                              const CAmount& immatureBalance, const CAmount& watchOnlyBalance,
                              const CAmount& watchUnconfBalance, const CAmount& watchImmatureBalance)
{
    const int unit = (walletModel && walletModel->getOptionsModel()) ? walletModel->getOptionsModel()->getDisplayUnit()
                                                                  : (int)KorvaneUnits::VT;
    currentBalance = balance;
    currentUnconfirmedBalance = unconfirmedBalance;
    currentImmatureBalance = immatureBalance;
    currentWatchOnlyBalance = watchOnlyBalance;
    currentWatchUnconfBalance = watchUnconfBalance;
    currentWatchImmatureBalance = watchImmatureBalance;
    auto fmt = [unit](const CAmount& amount) {
        return KorvaneUnits::formatWithUnit(unit, amount, false, KorvaneUnits::GroupAlways);
    };
    ui->labelBalance->setText(fmt(balance));
    ui->labelUnconfirmed->setText(fmt(unconfirmedBalance));
    ui->labelImmature->setText(fmt(immatureBalance));
    ui->labelTotal->setText(fmt(balance + unconfirmedBalance + immatureBalance));
    ui->labelWatchAvailable->setText(fmt(watchOnlyBalance));
    ui->labelWatchPending->setText(fmt(watchUnconfBalance));
    ui->labelWatchImmature->setText(fmt(watchImmatureBalance));
    ui->labelWatchTotal->setText(fmt(watchOnlyBalance + watchUnconfBalance + watchImmatureBalance));

    // The immature row shows when either column has an immature amount;
    // the watch-only cell only for its own.
    const bool showImmature = immatureBalance != 0;
    const bool showWatchOnlyImmature = watchImmatureBalance != 0;
    ui->labelImmature->setVisible(showImmature || showWatchOnlyImmature);
    ui->labelImmatureText->setVisible(showImmature || showWatchOnlyImmature);
    ui->labelWatchImmature->setVisible(showWatchOnlyImmature);
}

void OverviewPage::updateWatchOnlyLabels(bool showWatchOnly)
{
    ui->labelSpendable->setVisible(showWatchOnly);
    ui->labelWatchonly->setVisible(showWatchOnly);
    ui->lineWatchBalance->setVisible(showWatchOnly);
    ui->labelWatchAvailable->setVisible(showWatchOnly);
    ui->labelWatchPending->setVisible(showWatchOnly);
    ui->labelWatchTotal->setVisible(showWatchOnly);

    if (!showWatchOnly) ui->labelWatchImmature->hide();
}

void OverviewPage::setClientModel(ClientModel* model)
{
    this->clientModel = model;
    if (model) {
        connect(model, SIGNAL(alertsChanged(QString)), this, SLOT(updateAlerts(QString)));
        updateAlerts(model->getStatusBarWarnings());
    }
}

void OverviewPage::setWalletModel(WalletModel* model)
{
    this->walletModel = model;
    if (model && model->getOptionsModel()) {
        // The five newest transactions, conflicted ones left out.
        // Configured before it has rows, so that the sort below filters and
        // sorts them in one pass.
        filter.reset(new RecentTransactionsProxy());
        filter->setLimit(NUM_ITEMS);
        filter->setDynamicSortFilter(true);
        filter->setSortRole(Qt::EditRole);
        filter->setShowInactive(false);
        filter->setSourceModel(model->getTransactionTableModel());
        filter->sort(TransactionTableModel::Date, Qt::DescendingOrder);

        ui->listTransactions->setModel(filter.get());
        ui->listTransactions->setModelColumn(TransactionTableModel::ToAddress);
        // Whatever the rows show, the list stays wide enough for their
        // dates and amounts.
        const auto fit = [this] { fitTransactionList(); };
        connect(filter.get(), &QAbstractItemModel::rowsInserted, this, fit);
        connect(filter.get(), &QAbstractItemModel::rowsRemoved, this, fit);
        connect(filter.get(), &QAbstractItemModel::modelReset, this, fit);
        connect(filter.get(), &QAbstractItemModel::layoutChanged, this, fit);
        connect(filter.get(), &QAbstractItemModel::dataChanged, this, fit);

        setBalance(model->getBalance(), model->getUnconfirmedBalance(), model->getImmatureBalance(),
                   model->getWatchBalance(), model->getWatchUnconfirmedBalance(), model->getWatchImmatureBalance());
        connect(model, SIGNAL(balanceChanged(CAmount, CAmount, CAmount, CAmount, CAmount, CAmount)), this,
                SLOT(setBalance(CAmount, CAmount, CAmount, CAmount, CAmount, CAmount)));

        connect(model->getOptionsModel(), SIGNAL(displayUnitChanged(int)), this, SLOT(updateDisplayUnit()));

        updateWatchOnlyLabels(model->haveWatchOnly());
        connect(model, SIGNAL(notifyWatchonlyChanged(bool)), this, SLOT(updateWatchOnlyLabels(bool)));
    }

    // The unit of the list and the balances follows the options.
    updateDisplayUnit();
}

void OverviewPage::updateDisplayUnit()
{
    if (walletModel && walletModel->getOptionsModel()) {
        if (currentBalance != -1)
            setBalance(currentBalance, currentUnconfirmedBalance, currentImmatureBalance, currentWatchOnlyBalance,
                       currentWatchUnconfBalance, currentWatchImmatureBalance);

        // The list shows the amounts in the new unit after a repaint.
        txdelegate->unit = walletModel->getOptionsModel()->getDisplayUnit();

        fitTransactionList();
        ui->listTransactions->update();
    }
}

void OverviewPage::fitTransactionList()
{
    if (!filter) return;
    int width = 0;
    for (int row = 0; row < filter->rowCount(); ++row)
        width = std::max(width, txdelegate->rowWidth(ui->listTransactions->font(),
                                                     filter->index(row, TransactionTableModel::ToAddress)));
    const QMargins m = ui->listTransactions->contentsMargins();
    ui->listTransactions->setMinimumWidth(width + m.left() + m.right());
}

void OverviewPage::updateAlerts(const QString& warnings)
{
    this->ui->labelAlerts->setVisible(!warnings.isEmpty());
    this->ui->labelAlerts->setText(warnings);
}

void OverviewPage::showOutOfSyncWarning(bool fShow)
{
    ui->labelWalletStatus->setVisible(fShow);
    ui->labelTransactionsStatus->setVisible(fShow);
}
