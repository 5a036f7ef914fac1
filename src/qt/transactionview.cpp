// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <qt/transactionview.h>

#include <qt/addresstablemodel.h>
#include <qt/csvmodelwriter.h>
#include <qt/editaddressdialog.h>
#include <qt/guiutil.h>
#include <qt/korvaneunits.h>
#include <qt/optionsmodel.h>
#include <qt/platformstyle.h>
#include <qt/transactiondescdialog.h>
#include <qt/transactionfilterproxy.h>
#include <qt/transactionrecord.h>
#include <qt/transactiontablemodel.h>
#include <qt/walletmodel.h>
#include <util/ui_interface.h>
#include <util/uint256.h>

#include <QComboBox>
#include <QCursor>
#include <QDateTimeEdit>
#include <QDesktopServices>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPoint>
#include <QScrollBar>
#include <QSet>
#include <QSignalMapper>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

namespace {

// Builds the wallet's history page: a row of filter fields above a table, with a context menu,
// keyboard handling and CSV export. Data runs from the wallet model's transaction table through a
// TransactionFilterProxy into the table view; each filter field's slot only sets a criterion on
// that proxy. The constructor makes the widgets, but nothing has data until setModel creates the
// proxy and the column fixer, so many methods test those pointers first. Menu and keyboard actions
// work on firstSelected, read record data by model role and hand changes to the wallet or address
// book model. Column widths are fitted again as the source model reports changes.
uint256 HashFromHex(const QString& hex)
{
    uint256 hash;
    hash.SetHex(hex.toStdString());
    return hash;
}

} // namespace

// Builds widgets, menu and connections only. The proxy and the column fixer stay null until
// setModel, and the slots connected here can run before that, which is why they test for null.
TransactionView::TransactionView(const PlatformStyle* platformStyle, QWidget* parent)
    : QWidget(parent), model(nullptr), transactionProxyModel(nullptr), transactionView(nullptr),
      abandonAction(nullptr), columnResizingFixer(nullptr)
{
    // A null platformStyle is accepted: it means no extra spacing, and the eye icons below are
    // then loaded without recolouring.
    const bool extraSpacing = platformStyle && platformStyle->getUseExtraSpacing();

    QHBoxLayout* hlayout = new QHBoxLayout();
    hlayout->setContentsMargins(0, 0, 0, 0);
    // The leading space stands over the Status column, which has no filter field, so that the
    // first combo box starts above the Watchonly column.
    if (extraSpacing) {
        hlayout->setSpacing(5);
        hlayout->addSpacing(26);
    } else {
        hlayout->setSpacing(0);
        hlayout->addSpacing(23);
    }

    watchOnlyWidget = new QComboBox(this);
    watchOnlyWidget->setFixedWidth(24);
    // Every combo entry carries its filter value as item data, and the choose slots read that data
    // rather than the position. Entries can be reordered or inserted without touching the slots.
    watchOnlyWidget->addItem("", TransactionFilterProxy::WatchOnlyFilter_All);
    const QIcon eyePlus = platformStyle ? platformStyle->SingleColorIcon(":/icons/eye_plus") : QIcon(":/icons/eye_plus");
    const QIcon eyeMinus = platformStyle ? platformStyle->SingleColorIcon(":/icons/eye_minus") : QIcon(":/icons/eye_minus");
    watchOnlyWidget->addItem(eyePlus, "", TransactionFilterProxy::WatchOnlyFilter_Yes);
    watchOnlyWidget->addItem(eyeMinus, "", TransactionFilterProxy::WatchOnlyFilter_No);
    hlayout->addWidget(watchOnlyWidget);

    dateWidget = new QComboBox(this);
    dateWidget->setFixedWidth(extraSpacing ? 121 : 120);
    dateWidget->addItem(tr("All"), All);
    dateWidget->addItem(tr("Today"), Today);
    dateWidget->addItem(tr("This week"), ThisWeek);
    dateWidget->addItem(tr("This month"), ThisMonth);
    dateWidget->addItem(tr("Last month"), LastMonth);
    dateWidget->addItem(tr("This year"), ThisYear);
    dateWidget->addItem(tr("Range..."), Range);
    hlayout->addWidget(dateWidget);

    typeWidget = new QComboBox(this);
    typeWidget->setFixedWidth(extraSpacing ? 121 : 120);
    typeWidget->addItem(tr("All"), TransactionFilterProxy::ALL_TYPES);
    // Type entries hold a bit mask, so one entry can accept several record types: this one ORs the
    // masks of ReceivedWithAddress and ReceivedFromOther, and chooseType passes the result on as
    // it is.
    typeWidget->addItem(tr("Received with"), TransactionFilterProxy::TYPE(TransactionRecord::ReceivedWithAddress) |
                                                 TransactionFilterProxy::TYPE(TransactionRecord::ReceivedFromOther));
    typeWidget->addItem(tr("Sent to"), TransactionFilterProxy::TYPE(TransactionRecord::SentToAddress) |
                                           TransactionFilterProxy::TYPE(TransactionRecord::SentToOther));
    typeWidget->addItem(tr("To yourself"), TransactionFilterProxy::TYPE(TransactionRecord::PaymentToSelf));
    typeWidget->addItem(tr("Mined"), TransactionFilterProxy::TYPE(TransactionRecord::Mined));
    typeWidget->addItem(tr("Other"), TransactionFilterProxy::TYPE(TransactionRecord::Other));
    hlayout->addWidget(typeWidget);

    addressWidget = new QLineEdit(this);
    addressWidget->setPlaceholderText(tr("Enter address or label to search"));
    hlayout->addWidget(addressWidget);

    amountWidget = new QLineEdit(this);
    amountWidget->setPlaceholderText(tr("Min amount"));
    amountWidget->setFixedWidth(extraSpacing ? 97 : 100);
    // Accepts numbers from 0 up with at most 8 decimals. The validator limits typing only;
    // changedAmount still has to parse the text in the current display unit and deal with failure.
    amountWidget->setValidator(new QDoubleValidator(0, 1e20, 8, this));
    hlayout->addWidget(amountWidget);

    QVBoxLayout* vlayout = new QVBoxLayout(this);
    vlayout->setContentsMargins(0, 0, 0, 0);
    vlayout->setSpacing(0);

    QTableView* view = new QTableView(this);
    vlayout->addLayout(hlayout);
    // The frame is created without a parent; adding it to vlayout, which already belongs to this
    // widget, makes it a child and so settles its ownership.
    vlayout->addWidget(createDateRangeWidget());
    vlayout->addWidget(view);

    // The filter fields line up with the columns above the scroll bar.
    const int width = view->verticalScrollBar()->sizeHint().width();
    hlayout->addSpacing(extraSpacing ? width + 2 : width);

    // Kept visible even for a short list, because the width reserved for it beside the filter
    // fields above is fixed once, here in the constructor.
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // With this off, Tab moves the focus on to the next widget instead of stepping from cell to
    // cell.
    view->setTabKeyNavigation(false);
    // This policy makes the view emit customContextMenuRequested, which contextualMenu answers,
    // instead of handling the menu itself.
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    // Lets eventFilter see the table's key presses before the table does, which is how Ctrl+C,
    // Return and the Menu key get their own meaning here.
    view->installEventFilter(this);
    transactionView = view;

    QAction* copyAddressAction = new QAction(tr("Copy address"), this);
    QAction* copyLabelAction = new QAction(tr("Copy label"), this);
    QAction* copyAmountAction = new QAction(tr("Copy amount"), this);
    QAction* copyTxIDAction = new QAction(tr("Copy transaction ID"), this);
    QAction* copyTxHexAction = new QAction(tr("Copy raw transaction"), this);
    QAction* copyTxPlainText = new QAction(tr("Copy full transaction details"), this);
    QAction* showDetailsAction = new QAction(tr("Show transaction details"), this);
    abandonAction = new QAction(tr("Abandon transaction"), this);
    QAction* editLabelAction = new QAction(tr("Edit label"), this);

    contextMenu = new QMenu(this);
    contextMenu->addAction(copyAddressAction);
    contextMenu->addAction(copyLabelAction);
    contextMenu->addAction(copyAmountAction);
    contextMenu->addAction(copyTxIDAction);
    contextMenu->addAction(copyTxHexAction);
    contextMenu->addAction(copyTxPlainText);
    contextMenu->addAction(showDetailsAction);
    contextMenu->addSeparator();
    contextMenu->addAction(abandonAction);
    contextMenu->addAction(editLabelAction);

    // One mapper serves all the external link actions: it turns an action's plain triggered signal
    // into mapped with the URL text registered for that action.
    mapperThirdPartyTxUrls = new QSignalMapper(this);

    // The activated signal comes from a user's choice, not from code setting the index, and also
    // when the same entry is picked again. Choosing "Today" once more after midnight therefore
    // moves the range to the new day.
    connect(dateWidget, SIGNAL(activated(int)), this, SLOT(chooseDate(int)));
    connect(typeWidget, SIGNAL(activated(int)), this, SLOT(chooseType(int)));
    connect(watchOnlyWidget, SIGNAL(activated(int)), this, SLOT(chooseWatchonly(int)));
    connect(addressWidget, SIGNAL(textChanged(QString)), this, SLOT(changedPrefix(QString)));
    connect(amountWidget, SIGNAL(textChanged(QString)), this, SLOT(changedAmount(QString)));

    // Forwarded as it is, so receivers get an index of the proxy, not of the transaction table
    // model. They must map it before using it with the source model.
    connect(view, SIGNAL(doubleClicked(QModelIndex)), this, SIGNAL(doubleClicked(QModelIndex)));
    connect(view, SIGNAL(customContextMenuRequested(QPoint)), this, SLOT(contextualMenu(QPoint)));

    connect(abandonAction, SIGNAL(triggered()), this, SLOT(abandonTx()));
    connect(copyAddressAction, SIGNAL(triggered()), this, SLOT(copyAddress()));
    connect(copyLabelAction, SIGNAL(triggered()), this, SLOT(copyLabel()));
    connect(copyAmountAction, SIGNAL(triggered()), this, SLOT(copyAmount()));
    connect(copyTxIDAction, SIGNAL(triggered()), this, SLOT(copyTxID()));
    connect(copyTxHexAction, SIGNAL(triggered()), this, SLOT(copyTxHex()));
    connect(copyTxPlainText, SIGNAL(triggered()), this, SLOT(copyTxPlainText()));
    connect(editLabelAction, SIGNAL(triggered()), this, SLOT(editLabel()));
    connect(showDetailsAction, SIGNAL(triggered()), this, SLOT(showDetails()));
    connect(mapperThirdPartyTxUrls, SIGNAL(mapped(QString)), this, SLOT(openThirdPartyTxUrl(QString)));
}

// Builds the hidden From/To frame that chooseDate shows for the "Range..." entry. The dates start
// at a week ago and today, so the first use of the range already has sensible limits.
QWidget* TransactionView::createDateRangeWidget()
{
    dateRangeWidget = new QFrame();
    dateRangeWidget->setFrameStyle(QFrame::Panel | QFrame::Raised);
    dateRangeWidget->setContentsMargins(1, 1, 1, 1);
    QHBoxLayout* layout = new QHBoxLayout(dateRangeWidget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addSpacing(23);
    layout->addWidget(new QLabel(tr("Range:")));

    dateFrom = new QDateTimeEdit(this);
    dateFrom->setDisplayFormat("dd/MM/yy");
    dateFrom->setCalendarPopup(true);
    dateFrom->setMinimumWidth(100);
    // Both dates are set before the dateChanged connections below are made, so filling in the
    // defaults does not trigger dateRangeChanged.
    dateFrom->setDate(QDate::currentDate().addDays(-7));
    layout->addWidget(dateFrom);
    layout->addWidget(new QLabel(tr("to")));

    dateTo = new QDateTimeEdit(this);
    dateTo->setDisplayFormat("dd/MM/yy");
    dateTo->setCalendarPopup(true);
    dateTo->setMinimumWidth(100);
    dateTo->setDate(QDate::currentDate());
    layout->addWidget(dateTo);
    layout->addStretch();

    dateRangeWidget->setVisible(false);

    connect(dateFrom, SIGNAL(dateChanged(QDate)), this, SLOT(dateRangeChanged()));
    connect(dateTo, SIGNAL(dateChanged(QDate)), this, SLOT(dateRangeChanged()));
    return dateRangeWidget;
}

// Connects the page to a wallet. The order matters: proxy set up and sorted, then given to the
// view, then column widths, then the fixer that works on them, and last the signals and a first
// fit for rows already loaded. A null model only clears the pointer.
void TransactionView::setModel(WalletModel* _model)
{
    model = _model;
    if (!_model) return;

    transactionProxyModel = new TransactionFilterProxy(this);
    transactionProxyModel->setSourceModel(_model->getTransactionTableModel());
    transactionProxyModel->setDynamicSortFilter(true);
    transactionProxyModel->setSortCaseSensitivity(Qt::CaseInsensitive);
    transactionProxyModel->setFilterCaseSensitivity(Qt::CaseInsensitive);
    // The model's prepared comparisons (editRoleLess, makeSortKeys) are made for the edit role and
    // leave texts compared with regard to case to the proxy. This role and the case-insensitive
    // sort above belong together; changing either gives up the fast path for text columns.
    transactionProxyModel->setSortRole(Qt::EditRole);

    // Sorted before the view asks for the rows, so that they are filtered
    // and sorted in one pass (the view's sort, by the header's indicator
    // set to the same, finds them in order).
    transactionProxyModel->sort(TransactionTableModel::Date, Qt::DescendingOrder);

    transactionView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    transactionView->setModel(transactionProxyModel);
    transactionView->setAlternatingRowColors(true);
    // Whole-row selection is needed by firstSelected: selectedRows lists only rows whose cells are
    // all selected.
    transactionView->setSelectionBehavior(QAbstractItemView::SelectRows);
    transactionView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Must come before setSortingEnabled, which sorts at once by whatever column and order the
    // header's indicator shows at that moment.
    transactionView->horizontalHeader()->setSortIndicator(TransactionTableModel::Date, Qt::DescendingOrder);
    transactionView->setSortingEnabled(true);
    transactionView->verticalHeader()->hide();

    // Starting widths. ToAddress gets none because it is stretched over the remaining space;
    // fitColumns later widens Date and Type where their texts need more.
    transactionView->setColumnWidth(TransactionTableModel::Status, STATUS_COLUMN_WIDTH);
    transactionView->setColumnWidth(TransactionTableModel::Watchonly, WATCHONLY_COLUMN_WIDTH);
    transactionView->setColumnWidth(TransactionTableModel::Date, DATE_COLUMN_WIDTH);
    transactionView->setColumnWidth(TransactionTableModel::Type, TYPE_COLUMN_WIDTH);
    transactionView->setColumnWidth(TransactionTableModel::Amount, AMOUNT_MINIMUM_COLUMN_WIDTH);

    columnResizingFixer = new GUIUtil::TableViewLastColumnResizingFixer(transactionView, AMOUNT_MINIMUM_COLUMN_WIDTH,
                                                                        MINIMUM_COLUMN_WIDTH, this);

    if (_model->getOptionsModel()) addThirdPartyTxUrlActions(_model->getOptionsModel()->getThirdPartyTxUrls());

    updateWatchOnlyColumn(_model->haveWatchOnly());
    // Follows later changes; the call just above covers the present state, for which no signal
    // will come.
    connect(_model, SIGNAL(notifyWatchonlyChanged(bool)), this, SLOT(updateWatchOnlyColumn(bool)));

    // The columns follow what the model holds: new rows, changed amounts
    // (a new display unit changes every one) and the amount's title.
    TransactionTableModel* source = _model->getTransactionTableModel();
    connect(source, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { fitColumns(first, last); });
    // A reset replaces all rows, so the remembered largest amount is dropped and measured anew.
    // Otherwise it only ever grows, and one huge amount no longer in the table would keep the
    // column wide.
    connect(source, &QAbstractItemModel::modelReset, this, [this, source] {
        widestAmount = 0;
        fitColumns(0, source->rowCount() - 1);
    });
    connect(source, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                // Skips changes that do not touch columns Type (3) to Amount (5). A change of
                // columns 0 to 2 ends at 2, below 3, and returns; one of columns 0 to 4 overlaps
                // and is measured.
                if (bottomRight.column() < TransactionTableModel::Type ||
                    topLeft.column() > TransactionTableModel::Amount)
                    return;
                fitColumns(topLeft.row(), bottomRight.row());
            });
    // The range 0 to -1 is empty: no row is read, but the header titles and the amount in its
    // present unit are measured again.
    connect(source, &QAbstractItemModel::headerDataChanged, this, [this] { fitColumns(0, -1); });
    // Rows loaded before the connections were made send no rowsInserted, so they are measured
    // here.
    fitColumns(0, source->rowCount() - 1);
}

// Widens the columns for source rows first to last, both included. Only these rows are read; the
// members widestAmount and typeWidth carry the maxima of earlier calls, so inserting one row costs
// one row's work even in a long history. The rows are source rows, not proxy rows, so filtered-out
// rows count too.
void TransactionView::fitColumns(int first, int last)
{
    if (!model || !columnResizingFixer) return;
    TransactionTableModel* source = model->getTransactionTableModel();
    // A few type texts over many rows: each is measured once.
    QSet<QString> types;
    for (int row = first; row <= last; ++row) {
        const QModelIndex amount = source->index(row, TransactionTableModel::Amount);
        if (!amount.isValid()) continue;
        const qint64 value = amount.data(TransactionTableModel::AmountRole).toLongLong();
        // Compares by size without sign, since sent amounts are negative: with 5 and -12 the
        // widest becomes 12, and the text measured below is made from -12.
        widestAmount = std::max<qint64>(widestAmount, std::abs(value));
        types.insert(source->index(row, TransactionTableModel::Type).data().toString());
    }
    for (const QString& type : types) typeWidth = std::max(typeWidth, GUIUtil::itemTextWidth(transactionView, type));

    QHeaderView* header = transactionView->horizontalHeader();
    // Only ever widens, and never below the header title's own width, so a column the user has
    // dragged wider keeps its width.
    const auto widen = [&](int column, int width) {
        width = std::max(width, header->sectionSizeHint(column));
        if (transactionView->columnWidth(column) < width) transactionView->setColumnWidth(column, width);
    };
    widen(TransactionTableModel::Date, std::max<int>(DATE_COLUMN_WIDTH, GUIUtil::dateTimeWidth(transactionView)));
    widen(TransactionTableModel::Type, typeWidth);

    // The widest amount text: the largest amount, negative and in the
    // brackets of an unconfirmed one, in the current unit.
    const int unit = model->getOptionsModel() ? model->getOptionsModel()->getDisplayUnit() : KorvaneUnits::VT;
    const QString widest = "[" + KorvaneUnits::format(unit, -widestAmount, false, KorvaneUnits::GroupAlways) + "]";
    const int amountWidth = std::max({int(AMOUNT_MINIMUM_COLUMN_WIDTH), GUIUtil::itemTextWidth(transactionView, widest),
                                      header->sectionSizeHint(TransactionTableModel::Amount)});
    // The minimum comes before the stretch, and Date and Type are settled before both, because
    // ToAddress is fitted into what the other columns leave.
    columnResizingFixer->setLastColumnMinimumWidth(amountWidth);
    columnResizingFixer->stretchColumnWidth(TransactionTableModel::ToAddress);

    // The filter fields stay as wide as the columns below them.
    const auto follow = [&](QWidget* field, int column) {
        // setFixedWidth also sets the minimum width, so the width reached here is the lower bound
        // at the next call: a field grows with its column but does not shrink again.
        field->setFixedWidth(std::max(field->minimumWidth(), transactionView->columnWidth(column)));
    };
    follow(dateWidget, TransactionTableModel::Date);
    follow(typeWidget, TransactionTableModel::Type);
    follow(amountWidget, TransactionTableModel::Amount);
}

// Adds one menu action per URL template in the setting, whose entries are separated by "|". Empty
// entries are dropped, so "a||b" is read as two entries. The action shows just the host, while the
// mapper keeps the full template.
void TransactionView::addThirdPartyTxUrlActions(const QString& setting)
{
    const QStringList listUrls = setting.split("|", Qt::SkipEmptyParts);
    for (int i = 0; i < listUrls.size(); ++i) {
        const QString url = listUrls[i].trimmed();
        const QString host = QUrl(url, QUrl::StrictMode).host(QUrl::FullyDecoded);
        // Without a host there is no text to label the action with, so the entry is left out.
        if (host.isEmpty()) continue;
        QAction* thirdPartyTxUrlAction = new QAction(host, this);
        if (i == 0) contextMenu->addSeparator();
        contextMenu->addAction(thirdPartyTxUrlAction);
        connect(thirdPartyTxUrlAction, SIGNAL(triggered()), mapperThirdPartyTxUrls, SLOT(map()));
        mapperThirdPartyTxUrls->setMapping(thirdPartyTxUrlAction, url);
    }
}

// Turns the chosen period into a start and end for the proxy. Each start is the local beginning of
// a day, and open-ended periods use MAX_DATE as their end.
void TransactionView::chooseDate(int idx)
{
    if (!transactionProxyModel) return;
    const QDate current = QDate::currentDate();
    // Hidden for every choice first; only the Range case shows it again, so leaving "Range..."
    // needs no handling of its own.
    dateRangeWidget->setVisible(false);
    switch (dateWidget->itemData(idx).toInt()) {
    case All:
        transactionProxyModel->setDateRange(TransactionFilterProxy::MIN_DATE, TransactionFilterProxy::MAX_DATE);
        break;
    case Today:
        transactionProxyModel->setDateRange(current.startOfDay(), TransactionFilterProxy::MAX_DATE);
        break;
    case ThisWeek: {
        // Week starts on Monday (day 1).
        const QDate startOfWeek = current.addDays(-(current.dayOfWeek() - 1));
        transactionProxyModel->setDateRange(startOfWeek.startOfDay(), TransactionFilterProxy::MAX_DATE);
    } break;
    case ThisMonth:
        transactionProxyModel->setDateRange(QDate(current.year(), current.month(), 1).startOfDay(),
                                            TransactionFilterProxy::MAX_DATE);
        break;
    // Runs from the first of the previous month to the first of this one. Starting from day 1
    // keeps addMonths exact, and it crosses the year by itself: on 15 January the start is 1
    // December.
    case LastMonth: {
        const QDate first(current.year(), current.month(), 1);
        transactionProxyModel->setDateRange(first.addMonths(-1).startOfDay(), first.startOfDay());
    } break;
    case ThisYear:
        transactionProxyModel->setDateRange(QDate(current.year(), 1, 1).startOfDay(), TransactionFilterProxy::MAX_DATE);
        break;
    case Range:
        dateRangeWidget->setVisible(true);
        // Applies the dates already in the fields at once, without waiting for the user to edit
        // one.
        dateRangeChanged();
        break;
    }
}

void TransactionView::chooseType(int idx)
{
    if (!transactionProxyModel) return;
    transactionProxyModel->setTypeFilter(typeWidget->itemData(idx).toUInt());
}

void TransactionView::chooseWatchonly(int idx)
{
    if (!transactionProxyModel) return;
    transactionProxyModel->setWatchOnlyFilter(
        (TransactionFilterProxy::WatchOnlyFilter)watchOnlyWidget->itemData(idx).toInt());
}

void TransactionView::changedPrefix(const QString& prefix)
{
    if (!transactionProxyModel) return;
    transactionProxyModel->setAddressPrefix(prefix);
}

// Runs at each edit, so half-typed text is normal here. The text is read in the current display
// unit; whatever does not parse sets the minimum to 0 rather than keeping the previous one.
void TransactionView::changedAmount(const QString& amount)
{
    if (!transactionProxyModel) return;
    const int unit = model->getOptionsModel() ? model->getOptionsModel()->getDisplayUnit() : KorvaneUnits::VT;
    CAmount amount_parsed = 0;
    if (KorvaneUnits::parse(unit, amount, &amount_parsed))
        transactionProxyModel->setMinAmount(amount_parsed);
    else
        transactionProxyModel->setMinAmount(0);
}

// Writes the history to a CSV file the user picks and reports success or failure through the
// message signal.
void TransactionView::exportClicked()
{
    if (!model || !transactionProxyModel) return;
    const QString filename = GUIUtil::getSaveFileName(this, tr("Export Transaction History"), QString(),
                                                      tr("Comma separated file (*.csv)"), nullptr);
    // A null name means the dialog was cancelled: nothing is written and no message is shown.
    if (filename.isNull()) return;

    const int unit = model->getOptionsModel() ? model->getOptionsModel()->getDisplayUnit() : KorvaneUnits::VT;
    CSVModelWriter writer(filename);
    // The rows as the table shows them: current filter and sort order.
    writer.setModel(transactionProxyModel);
    // Column 0 is named for most fields because the model answers its own roles in any column; the
    // role alone selects the value.
    writer.addColumn(tr("Confirmed"), 0, TransactionTableModel::ConfirmedRole);
    if (model->haveWatchOnly()) writer.addColumn(tr("Watch-only"), TransactionTableModel::Watchonly);
    writer.addColumn(tr("Date"), 0, TransactionTableModel::DateRole);
    writer.addColumn(tr("Type"), TransactionTableModel::Type, Qt::EditRole);
    writer.addColumn(tr("Label"), 0, TransactionTableModel::LabelRole);
    writer.addColumn(tr("Address"), 0, TransactionTableModel::AddressRole);
    // This role gives amounts without brackets or separators, so they stay plain numbers in the
    // file. The title is made for the current display unit.
    writer.addColumn(KorvaneUnits::getAmountColumnTitle(unit), 0, TransactionTableModel::FormattedAmountRole);
    writer.addColumn(tr("ID"), 0, TransactionTableModel::TxIDRole);

    if (!writer.write()) {
        Q_EMIT message(tr("Exporting Failed"),
                       tr("There was an error trying to save the transaction history to %1.").arg(filename),
                       STYLE_MSG_ERROR);
    } else {
        Q_EMIT message(tr("Exporting Successful"),
                       tr("The transaction history was successfully saved to %1.").arg(filename),
                       STYLE_MSG_INFORMATION);
    }
}

// Gives the first of the selected rows as a proxy index in column 0, or an invalid index when
// nothing is selected or the view has no model yet. Callers must test isValid; with several rows
// selected, the actions that use this work on just one.
QModelIndex TransactionView::firstSelected() const
{
    if (!transactionView->selectionModel()) return QModelIndex();
    const QModelIndexList selection = transactionView->selectionModel()->selectedRows(0);
    return selection.isEmpty() ? QModelIndex() : selection.at(0);
}

void TransactionView::contextualMenu(const QPoint& point)
{
    // A click on the empty area below the rows opens no menu.
    if (transactionView->indexAt(point).isValid()) popupMenu(QCursor::pos());
}

// Shared by the right click and the Menu key, so it relies on the selection and not on a position
// in the table.
void TransactionView::popupMenu(const QPoint& globalPos)
{
    const QModelIndex selected = firstSelected();
    if (!selected.isValid()) return;

    const uint256 hash = HashFromHex(selected.data(TransactionTableModel::TxHashRole).toString());
    // Asked at each opening, since whether a transaction can be abandoned changes with its state.
    abandonAction->setEnabled(model && model->transactionCanBeAbandoned(hash));
    contextMenu->popup(globalPos);
}

// Makes the keyboard's current row the selected one, as firstSelected looks only at the selection.
// Returns false when there is no current row; a selection that already includes it is left alone.
bool TransactionView::selectCurrentRow()
{
    const QModelIndex current = transactionView->currentIndex();
    if (!current.isValid()) return false;
    // The keyboard's row is the current one, which the view shows with the
    // focus whether or not it was chosen; choosing it makes it the row the
    // actions work on.
    if (!transactionView->selectionModel()->isRowSelected(current.row(), current.parent()))
        transactionView->selectionModel()->select(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return true;
}

void TransactionView::abandonTx()
{
    if (!model) return;
    const QModelIndex selected = firstSelected();
    if (!selected.isValid()) return;

    // The hash is taken as text before the calls below: they remove the row, after which the index
    // must not be read.
    const QString hashQStr = selected.data(TransactionTableModel::TxHashRole).toString();
    model->abandonTransaction(HashFromHex(hashQStr));
    // The rows go at once; the wallet's own notification of the abandoned
    // transaction puts them back with their new status.
    model->getTransactionTableModel()->updateTransaction(hashQStr, CHANGE_UPDATED, false);
}

// The copy slots differ only in the role they pass; column 0 will do for all of them, as these
// roles do not depend on the column.
void TransactionView::copyAddress()
{
    GUIUtil::copyEntryData(transactionView, 0, TransactionTableModel::AddressRole);
}

void TransactionView::copyLabel()
{
    GUIUtil::copyEntryData(transactionView, 0, TransactionTableModel::LabelRole);
}

void TransactionView::copyAmount()
{
    GUIUtil::copyEntryData(transactionView, 0, TransactionTableModel::FormattedAmountRole);
}

void TransactionView::copyTxID()
{
    GUIUtil::copyEntryData(transactionView, 0, TransactionTableModel::TxIDRole);
}

// Producing the raw hex makes the model wait for cs_main and cs_wallet, so unlike the other copies
// this one can pause the GUI while the node is busy.
void TransactionView::copyTxHex()
{
    GUIUtil::copyEntryData(transactionView, 0, TransactionTableModel::TxHexRole);
}

void TransactionView::copyTxPlainText()
{
    GUIUtil::copyEntryData(transactionView, 0, TransactionTableModel::TxPlainTextRole);
}

// Opens the address dialog for the selected row's address: in edit mode if the address book has
// it, otherwise as a new entry. exec blocks until the dialog closes, so it can live on the stack.
void TransactionView::editLabel()
{
    if (!transactionView->selectionModel() || !model) return;
    const QModelIndex selected = firstSelected();
    if (!selected.isValid()) return;
    AddressTableModel* addressBook = model->getAddressTableModel();
    if (!addressBook) return;
    const QString address = selected.data(TransactionTableModel::AddressRole).toString();
    // A record without an address has nothing a label could be attached to.
    if (address.isEmpty()) return;

    const int idx = addressBook->lookupAddress(address);
    // lookupAddress answers -1 for an address that is not in the book; any other value is its row
    // there.
    if (idx != -1) {
        // Edit the entry where it is, in its own book.
        const QString type =
            addressBook->index(idx, 0, QModelIndex()).data(AddressTableModel::EntryTypeRole).toString();
        EditAddressDialog dlg(type == AddressTableModel::Receive ? EditAddressDialog::EditReceiving
                                                                 : EditAddressDialog::EditSending,
                              this);
        dlg.setModel(addressBook);
        dlg.loadRow(idx);
        dlg.exec();
    } else {
        // Not in the book yet: offer it as a new sending address.
        EditAddressDialog dlg(EditAddressDialog::NewSending, this);
        dlg.setModel(addressBook);
        dlg.setAddress(address);
        dlg.exec();
    }
}

void TransactionView::showDetails()
{
    const QModelIndex selected = firstSelected();
    if (!selected.isValid()) return;
    TransactionDescDialog* dlg = new TransactionDescDialog(selected);
    // The dialog has no parent and is not modal, so several can be open side by side; this
    // attribute makes each free itself when closed.
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->show();
}

// Takes the template by value because replace changes the string in place. Every "%s" becomes the
// transaction's hex id, and a template without one is opened unchanged.
void TransactionView::openThirdPartyTxUrl(QString url)
{
    const QModelIndex selected = firstSelected();
    if (!selected.isValid()) return;
    const QString hash = selected.data(TransactionTableModel::TxHashRole).toString();
    QDesktopServices::openUrl(QUrl::fromUserInput(url.replace("%s", hash, Qt::CaseSensitive)));
}

void TransactionView::dateRangeChanged()
{
    if (!transactionProxyModel) return;
    // The end is the start of the day after dateTo, so that the last day is covered in full: 3 to
    // 5 March gives 3 March 00:00 to 6 March 00:00.
    transactionProxyModel->setDateRange(dateFrom->date().startOfDay(), dateTo->date().addDays(1).startOfDay());
}

// Takes an index of the transaction table model, not of the proxy, and brings that row into view
// as the current one.
void TransactionView::focusTransaction(const QModelIndex& idx)
{
    if (!transactionProxyModel) return;
    // A row the present filter hides has no place in the proxy and maps to an invalid index.
    const QModelIndex targetIdx = transactionProxyModel->mapFromSource(idx);
    transactionView->scrollTo(targetIdx);
    transactionView->setCurrentIndex(targetIdx);
    transactionView->setFocus();
}

// Shows or hides the watch-only filter and its column together, so the filter fields stay lined up
// with the columns.
void TransactionView::updateWatchOnlyColumn(bool fHaveWatchOnly)
{
    watchOnlyWidget->setVisible(fHaveWatchOnly);
    transactionView->setColumnHidden(TransactionTableModel::Watchonly, !fHaveWatchOnly);
}

void TransactionView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Resizing can happen before setModel has created the fixer. The base class goes first so that
    // the stretch comes after its handling.
    if (columnResizingFixer) columnResizingFixer->stretchColumnWidth(TransactionTableModel::ToAddress);
}

// Handles key presses meant for the table. Returning true ends the event here, so the table's own
// reaction to the key does not run as well; all other events go on to the base class.
bool TransactionView::eventFilter(QObject* obj, QEvent* event)
{
    if (obj == transactionView && event->type() == QEvent::KeyPress) {
        QKeyEvent* ke = static_cast<QKeyEvent*>(event);
        // testFlag asks only that Ctrl is among the modifiers, so Ctrl+Shift+C copies too. Taking
        // the key here replaces the table's built-in copying of a cell.
        if (ke->key() == Qt::Key_C && ke->modifiers().testFlag(Qt::ControlModifier)) {
            GUIUtil::copyEntryData(transactionView, 0, TransactionTableModel::TxPlainTextRole);
            return true;
        }
        // Return opens the details and the Menu key the row's menu, both
        // for the current row (as a double click and a right click do).
        if ((ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) && ke->modifiers() == Qt::NoModifier) {
            // The selection has to be set first, because showDetails reads the selected row and
            // not the current one. The key is used up even when there is no current row.
            if (selectCurrentRow()) showDetails();
            return true;
        }
        if (ke->key() == Qt::Key_Menu) {
            if (selectCurrentRow()) {
                const QRect row = transactionView->visualRect(transactionView->currentIndex());
                // visualRect is in viewport coordinates, so the viewport does the mapping to the
                // screen. Without a valid rectangle the menu opens at the viewport's top left
                // corner.
                popupMenu(transactionView->viewport()->mapToGlobal(row.isValid() ? row.center() : QPoint(0, 0)));
            }
            return true;
        }
    }
    return QWidget::eventFilter(obj, event);
}
