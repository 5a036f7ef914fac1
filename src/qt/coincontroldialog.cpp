// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <qt/coincontroldialog.h>
#include "ui_coincontroldialog.h"

#include <qt/addresstablemodel.h>
#include <qt/guiutil.h>
#include <qt/korvaneunits.h>
#include <qt/optionsmodel.h>
#include <qt/platformstyle.h>
#include <qt/walletmodel.h>

#include <common/base58.h>
#include <node/policy/policy.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <script/standard.h>
#include <wallet/coincontrol.h>
#include <wallet/wallet.h>

#include <QCursor>
#include <QDialogButtonBox>
#include <QFlags>
#include <QHeaderView>
#include <QIcon>
#include <QSettings>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <map>
#include <vector>

// Lets the user pick the coins a payment spends, as a flat list or grouped by address, and shows
// what such a transaction would cost. updateView builds the rows from the wallet model; a changed
// check box comes back through viewItemChanged, which updates the shared coinControl, and
// updateLabels shows the figures that EstimateSelection works out. The selection lives in static
// members, not in the rows, so it outlasts a rebuild of the list and the dialog itself. The tree
// widget's enabled state doubles as a switch: while it is off, changed rows still update the
// selection but not the summary.
QList<CAmount> CoinControlDialog::payAmounts;
// One selection for the whole process. The destructor leaves it alone, so the next dialog finds
// the coins chosen in the last one and updateView checks their rows again.
CCoinControl* CoinControlDialog::coinControl = new CCoinControl();
// True when the recipients bear the fee: the change then stays free of it, and small dust change
// is raised rather than given up.
bool CoinControlDialog::fSubtractFeeFromAmount = false;

// Numeric columns compare the raw values kept under Qt::UserRole, because as text "10" would sort
// before "9". A row without such a value reads as 0, which is the case for group rows in the date
// and confirmation columns. The item must belong to a tree when it is compared.
bool CCoinControlWidgetItem::operator<(const QTreeWidgetItem& other) const
{
    const int column = treeWidget()->sortColumn();
    if (column == CoinControlDialog::COLUMN_AMOUNT || column == CoinControlDialog::COLUMN_DATE ||
        column == CoinControlDialog::COLUMN_CONFIRMATIONS) {
        return data(column, Qt::UserRole).toLongLong() < other.data(column, Qt::UserRole).toLongLong();
    }
    return QTreeWidgetItem::operator<(other);
}

namespace {
// One column, one look: every amount grouped in threes, so that digits of
// the same place line up under the right-aligned column.
QString FormatColumnAmount(int unit, CAmount amount)
{
    return KorvaneUnits::format(unit, amount, false, KorvaneUnits::GroupAlways);
}
} // namespace

// The model is still null throughout, so restoring the saved mode and sort order here only sets
// state; the rows come with setModel.
CoinControlDialog::CoinControlDialog(const PlatformStyle* _platformStyle, QWidget* parent)
    : QDialog(parent), ui(new Ui::CoinControlDialog), model(nullptr), sortColumn(COLUMN_AMOUNT),
      sortOrder(Qt::DescendingOrder), contextMenuItem(nullptr), platformStyle(_platformStyle)
{
    ui->setupUi(this);

    // Context menu of the list.
    QAction* copyAddressAction = new QAction(tr("Copy address"), this);
    QAction* copyLabelAction = new QAction(tr("Copy label"), this);
    QAction* copyAmountAction = new QAction(tr("Copy amount"), this);
    // This action and the two lock actions are members because showMenu enables or disables them
    // for the row that was clicked.
    copyTransactionHashAction = new QAction(tr("Copy transaction ID"), this);
    lockAction = new QAction(tr("Lock unspent"), this);
    unlockAction = new QAction(tr("Unlock unspent"), this);

    contextMenu = new QMenu(this);
    contextMenu->addAction(copyAddressAction);
    contextMenu->addAction(copyLabelAction);
    contextMenu->addAction(copyAmountAction);
    contextMenu->addAction(copyTransactionHashAction);
    contextMenu->addSeparator();
    contextMenu->addAction(lockAction);
    contextMenu->addAction(unlockAction);

    // Qt emits this signal only while the widget's context menu policy is Qt::CustomContextMenu.
    connect(ui->treeWidget, SIGNAL(customContextMenuRequested(QPoint)), this, SLOT(showMenu(QPoint)));
    connect(copyAddressAction, SIGNAL(triggered()), this, SLOT(copyAddress()));
    connect(copyLabelAction, SIGNAL(triggered()), this, SLOT(copyLabel()));
    connect(copyAmountAction, SIGNAL(triggered()), this, SLOT(copyAmount()));
    connect(copyTransactionHashAction, SIGNAL(triggered()), this, SLOT(copyTransactionHash()));
    connect(lockAction, SIGNAL(triggered()), this, SLOT(lockCoin()));
    connect(unlockAction, SIGNAL(triggered()), this, SLOT(unlockCoin()));

    // The summary's value labels copy their figure.
    QAction* clipboardQuantityAction = new QAction(tr("Copy quantity"), this);
    QAction* clipboardAmountAction = new QAction(tr("Copy amount"), this);
    QAction* clipboardFeeAction = new QAction(tr("Copy fee"), this);
    QAction* clipboardAfterFeeAction = new QAction(tr("Copy after fee"), this);
    QAction* clipboardBytesAction = new QAction(tr("Copy bytes"), this);
    QAction* clipboardLowOutputAction = new QAction(tr("Copy dust"), this);
    QAction* clipboardChangeAction = new QAction(tr("Copy change"), this);

    connect(clipboardQuantityAction, SIGNAL(triggered()), this, SLOT(clipboardQuantity()));
    connect(clipboardAmountAction, SIGNAL(triggered()), this, SLOT(clipboardAmount()));
    connect(clipboardFeeAction, SIGNAL(triggered()), this, SLOT(clipboardFee()));
    connect(clipboardAfterFeeAction, SIGNAL(triggered()), this, SLOT(clipboardAfterFee()));
    connect(clipboardBytesAction, SIGNAL(triggered()), this, SLOT(clipboardBytes()));
    connect(clipboardLowOutputAction, SIGNAL(triggered()), this, SLOT(clipboardLowOutput()));
    connect(clipboardChangeAction, SIGNAL(triggered()), this, SLOT(clipboardChange()));

    ui->labelCoinControlQuantity->addAction(clipboardQuantityAction);
    ui->labelCoinControlAmount->addAction(clipboardAmountAction);
    ui->labelCoinControlFee->addAction(clipboardFeeAction);
    ui->labelCoinControlAfterFee->addAction(clipboardAfterFeeAction);
    ui->labelCoinControlBytes->addAction(clipboardBytesAction);
    ui->labelCoinControlLowOutput->addAction(clipboardLowOutputAction);
    ui->labelCoinControlChange->addAction(clipboardChangeAction);

    connect(ui->radioTreeMode, SIGNAL(toggled(bool)), this, SLOT(radioTreeMode(bool)));
    connect(ui->radioListMode, SIGNAL(toggled(bool)), this, SLOT(radioListMode(bool)));
    // itemChanged fires for changes made by code as well as by the user, and for every column,
    // hence the filter at the top of viewItemChanged.
    connect(ui->treeWidget, SIGNAL(itemChanged(QTreeWidgetItem*, int)), this,
            SLOT(viewItemChanged(QTreeWidgetItem*, int)));
    // A header whose sections are not clickable emits no sectionClicked, and the sort order could
    // not be changed.
    ui->treeWidget->header()->setSectionsClickable(true);
    connect(ui->treeWidget->header(), SIGNAL(sectionClicked(int)), this, SLOT(headerSectionClicked(int)));
    connect(ui->buttonBox, SIGNAL(clicked(QAbstractButton*)), this, SLOT(buttonBoxClicked(QAbstractButton*)));
    connect(ui->pushButtonSelectAll, SIGNAL(clicked()), this, SLOT(buttonSelectAllClicked()));

    // Starting widths only: fitColumns later widens the amount and date columns where needed and
    // never narrows one.
    ui->treeWidget->setColumnWidth(COLUMN_CHECKBOX, 84);
    ui->treeWidget->setColumnWidth(COLUMN_AMOUNT, 110);
    ui->treeWidget->setColumnWidth(COLUMN_LABEL, 190);
    ui->treeWidget->setColumnWidth(COLUMN_ADDRESS, 320);
    ui->treeWidget->setColumnWidth(COLUMN_DATE, 130);
    ui->treeWidget->setColumnWidth(COLUMN_CONFIRMATIONS, 110);
    // The only link from a row to its coin; never shown.
    ui->treeWidget->setColumnHidden(COLUMN_TXHASH, true);
    ui->treeWidget->setColumnHidden(COLUMN_VOUT_INDEX, true);

    ui->treeWidget->headerItem()->setTextAlignment(COLUMN_AMOUNT, Qt::AlignRight | Qt::AlignVCenter);
    // The order in force when no complete sort setting is stored.
    sortView(COLUMN_AMOUNT, Qt::DescendingOrder);

    QSettings settings;
    // The stored value is true for list mode, so only an explicit false switches to tree mode; a
    // missing key keeps the form's own choice.
    if (settings.contains("nCoinControlMode") && !settings.value("nCoinControlMode").toBool()) {
        // The click raises radioTreeMode, which returns at once because there is no model yet.
        ui->radioTreeMode->click();
    }
    // Column and direction are used only as a pair; one without the other leaves the default sort.
    if (settings.contains("nCoinControlSortColumn") && settings.contains("nCoinControlSortOrder")) {
        sortView(settings.value("nCoinControlSortColumn").toInt(),
                 static_cast<Qt::SortOrder>(settings.value("nCoinControlSortOrder").toInt()));
    }
}

CoinControlDialog::~CoinControlDialog()
{
    QSettings settings;
    // The constructor reads this key with the same meaning: true is list mode, false is tree mode.
    // It has to be read from the radio button before ui is deleted.
    settings.setValue("nCoinControlMode", ui->radioListMode->isChecked());
    settings.setValue("nCoinControlSortColumn", sortColumn);
    settings.setValue("nCoinControlSortOrder", static_cast<int>(sortOrder));

    delete ui;
}

// The order matters: updateView drops coins that have been locked meanwhile from the selection and
// computes no summary itself, so updateLabels must follow it. A null model, or one without options
// or address table, leaves the list as it is.
void CoinControlDialog::setModel(WalletModel* _model)
{
    model = _model;
    if (model && model->getOptionsModel() && model->getAddressTableModel()) {
        updateView();
        updateLabelLocked();
        CoinControlDialog::updateLabels(model, this);
    }
}

// The outpoint a coin row stands for, rebuilt from its hidden columns.
static COutPoint RowOutPoint(const QTreeWidgetItem* item)
{
    // Reads back what updateView wrote with GetHex and QString::number. On a group row both texts
    // are empty and the result names no real coin, so callers test IsCoinRow first.
    return COutPoint(uint256S(item->text(CoinControlDialog::COLUMN_TXHASH).toStdString()),
                     item->text(CoinControlDialog::COLUMN_VOUT_INDEX).toUInt());
}

// A coin row (a group row has no transaction id).
static bool IsCoinRow(const QTreeWidgetItem* item)
{
    // A 32-byte hash is 64 hex digits. viewItemChanged also relies on this to ignore a row whose
    // hash has not been written yet.
    return item->text(CoinControlDialog::COLUMN_TXHASH).length() == 64;
}

void CoinControlDialog::buttonBoxClicked(QAbstractButton* button)
{
    // Nothing has to be applied on closing, since each check box change has already reached
    // coinControl.
    if (ui->buttonBox->buttonRole(button) == QDialogButtonBox::AcceptRole) done(QDialog::Accepted);
}

void CoinControlDialog::buttonSelectAllClicked()
{
    Qt::CheckState state = Qt::Checked;
    // One button does both jobs: if any top-level row is checked, even partially, everything is
    // cleared; only when none is checked is everything selected. With three groups of which one is
    // partially checked, a click clears all three.
    for (int i = 0; i < ui->treeWidget->topLevelItemCount(); i++) {
        if (ui->treeWidget->topLevelItem(i)->checkState(COLUMN_CHECKBOX) != Qt::Unchecked) {
            state = Qt::Unchecked;
            break;
        }
    }
    // Disabled, so that the summary is computed once rather than per row.
    ui->treeWidget->setEnabled(false);
    for (int i = 0; i < ui->treeWidget->topLevelItemCount(); i++) {
        if (ui->treeWidget->topLevelItem(i)->checkState(COLUMN_CHECKBOX) != state) {
            // On a group row Qt passes the state on to the children, and each coin row then raises
            // viewItemChanged, which updates the selection. Locked coins uncheck themselves again
            // there.
            ui->treeWidget->topLevelItem(i)->setCheckState(COLUMN_CHECKBOX, state);
        }
    }
    ui->treeWidget->setEnabled(true);
    if (state == Qt::Unchecked) coinControl->UnchooseAll(); // also the coins not listed
    CoinControlDialog::updateLabels(model, this);
}

void CoinControlDialog::showMenu(const QPoint& point)
{
    QTreeWidgetItem* item = ui->treeWidget->itemAt(point);
    if (!item) return;
    // The menu's triggered() signals carry no row, so the slots find theirs here. The tree owns
    // the item; updateView resets the pointer when it deletes the rows.
    contextMenuItem = item;

    if (IsCoinRow(item)) {
        copyTransactionHashAction->setEnabled(true);
        const COutPoint outpt = RowOutPoint(item);
        // Without a model the coin counts as unlocked; lockCoin then returns without doing
        // anything.
        const bool fLocked = model && model->isLockedCoin(outpt.hash, outpt.n);
        lockAction->setEnabled(!fLocked);
        unlockAction->setEnabled(fLocked);
    } else {
        copyTransactionHashAction->setEnabled(false);
        lockAction->setEnabled(false);
        unlockAction->setEnabled(false);
    }
    // The point received is relative to the list, while exec wants a screen position, hence the
    // cursor's.
    contextMenu->exec(QCursor::pos());
}

// Copies the bare number, in the display unit in force when updateView last ran. The grouping
// goes, so that "12 345.00" is copied as "12345.00".
void CoinControlDialog::copyAmount()
{
    if (!contextMenuItem) return;
    QString text = contextMenuItem->text(COLUMN_AMOUNT);
    text.remove(QChar(' '));
    text.remove(QChar(0x2009)); // the amount format's thin-space grouping
    GUIUtil::setClipboard(text);
}

// In tree mode a coin row without its own text in `column` copies its
// group's.
static QString RowTextOrGroup(const QTreeWidgetItem* item, int column, bool treeMode)
{
    // updateView leaves a tree row's address empty where it would repeat the group's, and its
    // label empty unless the coin is change. A change row therefore copies its own "(change)" and
    // its own address.
    if (treeMode && item->text(column).isEmpty() && item->parent()) return item->parent()->text(column);
    return item->text(column);
}

void CoinControlDialog::copyLabel()
{
    if (!contextMenuItem) return;
    GUIUtil::setClipboard(RowTextOrGroup(contextMenuItem, COLUMN_LABEL, ui->radioTreeMode->isChecked()));
}

void CoinControlDialog::copyAddress()
{
    if (!contextMenuItem) return;
    GUIUtil::setClipboard(RowTextOrGroup(contextMenuItem, COLUMN_ADDRESS, ui->radioTreeMode->isChecked()));
}

void CoinControlDialog::copyTransactionHash()
{
    if (!contextMenuItem) return;
    GUIUtil::setClipboard(contextMenuItem->text(COLUMN_TXHASH));
}

void CoinControlDialog::lockCoin()
{
    // Checked again although showMenu disables the action for group rows, because a group row has
    // no outpoint to lock.
    if (!contextMenuItem || !model || !IsCoinRow(contextMenuItem)) return;
    // A locked coin must not stay selected. Unchecking the row raises viewItemChanged, which takes
    // the coin out of coinControl.
    if (contextMenuItem->checkState(COLUMN_CHECKBOX) == Qt::Checked) {
        contextMenuItem->setCheckState(COLUMN_CHECKBOX, Qt::Unchecked); // unselects and recomputes
    }
    COutPoint outpt = RowOutPoint(contextMenuItem);
    model->lockCoin(outpt);
    // The disabled flag is more than a look: viewItemChanged reads it to refuse a check mark that
    // arrives through the group row or the select-all button.
    contextMenuItem->setDisabled(true);
    contextMenuItem->setIcon(COLUMN_CHECKBOX, platformStyle->SingleColorIcon(":/icons/lock_closed"));
    updateLabelLocked();
}

// Clears the flag and icon that lockCoin or updateView set, so the row can be checked again. The
// coin does not return to the selection by itself.
void CoinControlDialog::unlockCoin()
{
    if (!contextMenuItem || !model || !IsCoinRow(contextMenuItem)) return;
    COutPoint outpt = RowOutPoint(contextMenuItem);
    model->unlockCoin(outpt);
    contextMenuItem->setDisabled(false);
    contextMenuItem->setIcon(COLUMN_CHECKBOX, QIcon());
    updateLabelLocked();
}

// The text of a summary label up to its first space (without the unit),
// with the approximation mark removed.
static QString FigureWithoutUnit(const QLabel* label)
{
    // In a text without a space indexOf gives -1, and left(-1) returns the whole string, so a bare
    // figure comes through intact.
    return label->text().left(label->text().indexOf(" ")).remove(QString::fromUtf8(ASYMP_UTF8));
}

void CoinControlDialog::clipboardQuantity() { GUIUtil::setClipboard(ui->labelCoinControlQuantity->text()); }

void CoinControlDialog::clipboardAmount()
{
    // updateLabels never puts the approximation mark on this label, so only the unit has to be cut
    // off.
    const QString text = ui->labelCoinControlAmount->text();
    GUIUtil::setClipboard(text.left(text.indexOf(" ")));
}

void CoinControlDialog::clipboardFee() { GUIUtil::setClipboard(FigureWithoutUnit(ui->labelCoinControlFee)); }

void CoinControlDialog::clipboardAfterFee() { GUIUtil::setClipboard(FigureWithoutUnit(ui->labelCoinControlAfterFee)); }

void CoinControlDialog::clipboardBytes()
{
    // The byte count has no unit but carries the mark whenever it is above zero.
    GUIUtil::setClipboard(ui->labelCoinControlBytes->text().remove(QString::fromUtf8(ASYMP_UTF8)));
}

void CoinControlDialog::clipboardLowOutput() { GUIUtil::setClipboard(ui->labelCoinControlLowOutput->text()); }

void CoinControlDialog::clipboardChange() { GUIUtil::setClipboard(FigureWithoutUnit(ui->labelCoinControlChange)); }

// Remembers the order as well as applying it: updateView needs it to sort newly built rows and the
// destructor to save it.
void CoinControlDialog::sortView(int column, Qt::SortOrder order)
{
    sortColumn = column;
    sortOrder = order;
    ui->treeWidget->sortItems(column, order);
    ui->treeWidget->header()->setSortIndicator(sortColumn, sortOrder);
}

void CoinControlDialog::headerSectionClicked(int logicalIndex)
{
    if (logicalIndex == COLUMN_CHECKBOX) {
        // Not a sort column: only the indicator the click moved goes back.
        ui->treeWidget->header()->setSortIndicator(sortColumn, sortOrder);
        return;
    }
    // A second click on the same column reverses it; another column starts in its own default
    // direction. From amount descending, a click on the amount gives ascending, a click on the
    // label gives A to Z.
    if (sortColumn == logicalIndex) {
        sortOrder = sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    } else {
        sortColumn = logicalIndex;
        // Texts read best A to Z; numbers and dates largest or newest first.
        sortOrder = (sortColumn == COLUMN_LABEL || sortColumn == COLUMN_ADDRESS) ? Qt::AscendingOrder
                                                                                  : Qt::DescendingOrder;
    }
    sortView(sortColumn, sortOrder);
}

void CoinControlDialog::radioTreeMode(bool checked)
{
    // toggled fires on both radio buttons at each switch, once with false and once with true.
    // Acting on true alone rebuilds the list once, not twice.
    if (checked && model) updateView();
}

void CoinControlDialog::radioListMode(bool checked)
{
    if (checked && model) updateView();
}

void CoinControlDialog::viewItemChanged(QTreeWidgetItem* item, int column)
{
    // Group rows need no handling, since their children raise this signal themselves. A coin row
    // still being built is ignored too, as it has no hash yet.
    if (column != COLUMN_CHECKBOX || !IsCoinRow(item)) return;
    const COutPoint outpt = RowOutPoint(item);

    // Unchecked is tested first so that the call made for a locked row ends: setting it back to
    // unchecked enters this slot again and lands here. The isDisabled test below reads the row's
    // own flag, which switching off the whole tree widget does not change.
    if (item->checkState(COLUMN_CHECKBOX) == Qt::Unchecked) {
        coinControl->Unchoose(outpt);
    } else if (item->isDisabled()) {
        // A locked coin, checked through its group row or "(un)select all".
        item->setCheckState(COLUMN_CHECKBOX, Qt::Unchecked);
    } else {
        coinControl->Choose(outpt);
    }

    // Disabled while the list is filled or everything is (un)selected.
    if (ui->treeWidget->isEnabled()) CoinControlDialog::updateLabels(model, this);
}

void CoinControlDialog::updateLabelLocked()
{
    if (!model) return;
    std::vector<COutPoint> vOutpts;
    // The count comes from the model, not from the rows, so it does not depend on what the list
    // shows.
    model->listLockedCoins(vOutpts);
    if (!vOutpts.empty()) {
        ui->labelLocked->setText(tr("(%1 locked)").arg(vOutpts.size()));
        ui->labelLocked->setVisible(true);
    } else {
        ui->labelLocked->setVisible(false);
    }
}

// ---- Summary figures ----------------------------------------------------

// Stands for a recipient's or the change's output in the dust tests: one
// push of 24 zero bytes (25 script bytes, 34 as a serialized output).
static CScript PlaceholderScript() { return CScript() << std::vector<unsigned char>(24, 0); }

// Estimated input sizes with signature: a witness program, a key-hash
// input with a compressed or uncompressed key (any other script counts as
// compressed key-hash).
static const unsigned int INPUT_BYTES_WITNESS = 67;
// Outpoint 36, script length 1, script 107 (a 72-byte signature and a 33-byte key, each with a
// length byte) and sequence 4 make 148.
static const unsigned int INPUT_BYTES_COMPRESSED = 148;
// The same input with a 65-byte key instead of a 33-byte one: 148 + 32 = 180.
static const unsigned int INPUT_BYTES_UNCOMPRESSED = 180;
// Value 8, script length 1 and a 25-byte key-hash script make 34.
static const unsigned int OUTPUT_BYTES = 34;

// The figures of a transaction spending exactly the selected coins and
// paying payAmounts, as the summary shows them. Selected coins found spent
// are dropped from the selection.
struct SelectionSummary {
    CAmount nPayAmount = 0; // the sum of the payments
    bool fDust = false;     // some payment is dust
    CAmount nAmount = 0;    // the selected coins' value
    CAmount nPayFee = 0;
    // The selected value less the fee, held at 0 when the fee is larger.
    CAmount nAfterFee = 0;
    // Negative when the coins do not cover the payments, and the fee where that is added on top;
    // updateLabels uses this to show the warning about insufficient funds.
    CAmount nChange = 0;
    // Stays 0 while nothing is selected.
    unsigned int nBytes = 0;
    unsigned int nQuantity = 0;
    // The fee settings, read once, so that one summary uses one set of them.
    unsigned int nConfirmTarget = 0;
    CFeeRate feeRatePay;
};

// Works in stages that build on each other: payments, inputs, size, fee, then change, which may in
// turn alter the fee and the size. The model must not be null; updateLabels checks that.
static SelectionSummary EstimateSelection(WalletModel* model)
{
    const CScript placeholder = PlaceholderScript();
    SelectionSummary sum;

    // Payments.
    for (const CAmount& amount : CoinControlDialog::payAmounts) {
        sum.nPayAmount += amount;
        // An amount of zero is not tested, so a payment without an amount yet does not raise the
        // dust warning.
        if (amount > 0 && IsDust(CTxOut(amount, placeholder), ::dustRelayFee)) sum.fDust = true;
    }

    unsigned int nBytesInputs = 0;
    double dPriorityInputs = 0;
    int nQuantityUncompressed = 0;
    bool fWitness = false;

    std::vector<COutPoint> vCoinControl;
    std::vector<COutput> vOutputs;
    CCoinControl* coinControl = CoinControlDialog::coinControl;
    coinControl->ListChosen(vCoinControl);
    model->getOutputs(vCoinControl, vOutputs);

    for (const COutput& out : vOutputs) {
        const COutPoint outpt(out.ptxWallet->GetHash(), out.nOutIndex);
        if (model->isSpent(outpt)) {
            // The loop walks vOutputs, a list of its own, so taking a coin out of the selection
            // here does not disturb it. The coin is skipped before it is counted and enters none
            // of the figures.
            coinControl->Unchoose(outpt);
            continue;
        }
        const CTxOut& txout = out.ptxWallet->tx->vout[out.nOutIndex];

        sum.nQuantity++;
        sum.nAmount += txout.nValue;
        // The conversion to double comes before the multiplication, so a large value times a great
        // depth cannot overflow a 64-bit integer.
        dPriorityInputs += static_cast<double>(txout.nValue) * (out.nConfDepth + 1);

        int witnessversion = 0;
        std::vector<unsigned char> witnessprogram;
        CTxDestination address;
        // Only outputs that are witness programs themselves match. One wrapped in a script hash
        // goes through the branch below and is counted with 148 bytes, not 67.
        if (txout.scriptPubKey.IsWitnessProgram(witnessversion, witnessprogram)) {
            nBytesInputs += INPUT_BYTES_WITNESS;
            fWitness = true;
        } else if (ExtractDestination(txout.scriptPubKey, address)) {
            CPubKey pubkey;
            // The pointer form of boost::get returns null for any other kind of destination
            // instead of throwing, which sends script hashes to the else branch.
            const CKeyID* keyid = boost::get<CKeyID>(&address);
            if (keyid && model->getPubKey(*keyid, pubkey)) {
                // Compressed keys begin with 0x02 or 0x03. The size is tested first because an
                // empty key has no first byte to read; such a key counts as uncompressed, the
                // larger estimate.
                const bool fCompressed = pubkey.size() > 0 && (pubkey[0] == 0x02 || pubkey[0] == 0x03);
                nBytesInputs += fCompressed ? INPUT_BYTES_COMPRESSED : INPUT_BYTES_UNCOMPRESSED;
                if (!fCompressed) nQuantityUncompressed++;
            } else {
                nBytesInputs += INPUT_BYTES_COMPRESSED; // script hash or a key the wallet lacks
            }
        } else {
            nBytesInputs += INPUT_BYTES_COMPRESSED;
        }
    }

    // Handed back in the summary so that the tooltip in updateLabels is worked out from the same
    // settings as the fee.
    sum.nConfirmTarget = ::nTxConfirmTarget;
    sum.feeRatePay = ::payTxFee;

    // With no coin counted, size, fee and change all stay zero, whatever the payments.
    if (sum.nQuantity > 0) {
        // One output per payment and one for change (two without payments).
        const unsigned int nOutputs =
            CoinControlDialog::payAmounts.empty() ? 2 : static_cast<unsigned int>(CoinControlDialog::payAmounts.size()) + 1;
        // Two compressed key-hash coins and one payment come to 2 * 148 + 2 * 34 + 10 = 374 bytes;
        // two witness coins to 2 * 67 + 2 * 34 + 12 + 2 = 216.
        sum.nBytes = nBytesInputs + OUTPUT_BYTES * nOutputs;
        // Version, counts and lock time; with witnesses the marker and flag
        // and one item count per input.
        sum.nBytes += fWitness ? 12 + sum.nQuantity : 10;

        // The fee taken from amounts that the coins match exactly: no change.
        if (CoinControlDialog::fSubtractFeeFromAmount && sum.nAmount - sum.nPayAmount == 0) sum.nBytes -= OUTPUT_BYTES;

        // Follows the exact-match case above, so that the fee is for the size without a change
        // output there.
        sum.nPayFee =
            CWallet::GetMinimumFee(sum.nBytes, sum.nConfirmTarget, ::mempool, sum.feeRatePay.GetFee(sum.nBytes));
        // Only a fee above zero is raised. It then equals the minimum exactly, which is how
        // updateLabels recognises it: an estimate of 1000 with a minimum of 5000 becomes 5000 and
        // is shown without the mark.
        if (sum.nPayFee > 0 && coinControl->nMinFeeTotal > sum.nPayFee) sum.nPayFee = coinControl->nMinFeeTotal;

        // A free transaction, when allowed and the coins are old enough.
        const double dPriorityNeeded =
            std::max(::mempool.estimateSmartPriority(static_cast<int>(sum.nConfirmTarget)), FREE_PRIORITY_THRESHOLD);
        // Priority divides the value-times-age sum by the size without the inputs, plus 29 bytes
        // for each uncompressed key. Two compressed coins and one payment divide by 374 - 296 =
        // 78, two uncompressed ones by 78 + 58 = 136.
        if (::fSendFreeTransactions) {
            const double dPriority =
                dPriorityInputs / (sum.nBytes - nBytesInputs + (static_cast<unsigned int>(nQuantityUncompressed) * 29));
            // Comes after the minimum was applied, so a transaction that qualifies is shown as
            // free even when a minimum fee is set.
            if (dPriority >= dPriorityNeeded && sum.nBytes <= FREE_TX_CREATE_SIZE_MAX) sum.nPayFee = 0;
        }

        if (sum.nPayAmount > 0) {
            // With coins of 100000, a payment of 60000 and a fee of 1000 the change is 39000, or
            // 40000 when the fee comes out of the payment.
            sum.nChange = sum.nAmount - sum.nPayAmount;
            if (!CoinControlDialog::fSubtractFeeFromAmount) sum.nChange -= sum.nPayFee;

            // Small change may be dust: the wallet would then raise it from
            // the amounts (fee taken from them) or give it to the fee.
            if (sum.nChange > 0 && sum.nChange < MIN_CHANGE_VALUE) {
                const CTxOut txout(sum.nChange, placeholder);
                if (IsDust(txout, ::dustRelayFee)) {
                    if (CoinControlDialog::fSubtractFeeFromAmount) {
                        // The change is lifted to the smallest amount that is not dust.
                        sum.nChange = txout.GetDustThreshold(::dustRelayFee);
                    } else {
                        // The fee has to take the amount before the change is cleared. If a change
                        // of 200 is dust, a fee of 1000 becomes 1200.
                        sum.nPayFee += sum.nChange;
                        sum.nChange = 0;
                    }
                }
            }
            // Reached with no change left over or with dust given to the fee. The case of the fee
            // taken from the amounts is excluded because its change output was already subtracted
            // above and would otherwise go twice.
            if (sum.nChange == 0 && !CoinControlDialog::fSubtractFeeFromAmount) sum.nBytes -= OUTPUT_BYTES;
        }

        // Uses the final fee, including any dust change added to it.
        sum.nAfterFee = std::max<CAmount>(sum.nAmount - sum.nPayFee, 0);
    }
    return sum;
}

// Static and given the dialog to fill, so it serves any dialog whose labels carry these object
// names, not just this one. Without a model the labels keep their old text.
void CoinControlDialog::updateLabels(WalletModel* model, QDialog* dialog)
{
    if (!model) return;
    const SelectionSummary sum = EstimateSelection(model);

    int nDisplayUnit = KorvaneUnits::VT;
    if (model->getOptionsModel()) nDisplayUnit = model->getOptionsModel()->getDisplayUnit();

    // The lookup is by object name at run time: a label renamed in a form still compiles, but
    // findChild then returns null and the calls below dereference it.
    QLabel* l1 = dialog->findChild<QLabel*>("labelCoinControlQuantity");
    QLabel* l2 = dialog->findChild<QLabel*>("labelCoinControlAmount");
    QLabel* l3 = dialog->findChild<QLabel*>("labelCoinControlFee");
    QLabel* l4 = dialog->findChild<QLabel*>("labelCoinControlAfterFee");
    QLabel* l5 = dialog->findChild<QLabel*>("labelCoinControlBytes");
    QLabel* l7 = dialog->findChild<QLabel*>("labelCoinControlLowOutput");
    QLabel* l8 = dialog->findChild<QLabel*>("labelCoinControlChange");

    // Dust and change only mean something with payments.
    dialog->findChild<QLabel*>("labelCoinControlLowOutputText")->setEnabled(sum.nPayAmount > 0);
    l7->setEnabled(sum.nPayAmount > 0);
    dialog->findChild<QLabel*>("labelCoinControlChangeText")->setEnabled(sum.nPayAmount > 0);
    l8->setEnabled(sum.nPayAmount > 0);

    const QString asymp = QString::fromUtf8(ASYMP_UTF8);
    l1->setText(QString::number(sum.nQuantity));
    l2->setText(KorvaneUnits::formatWithUnit(nDisplayUnit, sum.nAmount));
    l3->setText(KorvaneUnits::formatWithUnit(nDisplayUnit, sum.nPayFee));
    l4->setText(KorvaneUnits::formatWithUnit(nDisplayUnit, sum.nAfterFee));
    l5->setText(sum.nBytes > 0 ? asymp + QString::number(sum.nBytes) : QString("0"));
    l7->setText(sum.fDust ? tr("yes") : tr("no"));
    l8->setText(KorvaneUnits::formatWithUnit(nDisplayUnit, sum.nChange));
    // An estimated fee is approximate; one raised to the chosen minimum is exact.
    if (sum.nPayFee > 0 && coinControl->nMinFeeTotal < sum.nPayFee) {
        // Prepended to the finished text, so it must come after the labels were set above; the
        // clipboard slots strip it again.
        l3->setText(asymp + l3->text());
        l4->setText(asymp + l4->text());
        // When the fee is taken from the amounts, the change does not depend on the estimated fee
        // and needs no mark.
        if (sum.nChange > 0 && !CoinControlDialog::fSubtractFeeFromAmount) l8->setText(asymp + l8->text());
    }

    // The empty style sheet takes the red away again once no payment is dust.
    l7->setStyleSheet(sum.fDust ? "color:red;" : "");

    // The user's own rate if it gives a fee above zero, otherwise the pool's estimate for the
    // confirmation target.
    const CAmount nRatePerK = sum.feeRatePay.GetFee(1000) > 0
                                  ? sum.feeRatePay.GetFee(1000)
                                  : ::mempool.estimateSmartFee(static_cast<int>(sum.nConfirmTarget)).GetFee(1000);
    // The required fee is the floor, and dividing by 1000 turns the rate into the price of one
    // byte. A rate of 20000 per 1000 bytes makes the tooltip say 20 per input.
    const double dFeeVary = static_cast<double>(std::max(CWallet::GetRequiredFee(1000), nRatePerK)) / 1000;
    const QString toolTipFee = tr("Can vary +/- %1 dorniel(s) per input.").arg(dFeeVary);
    l3->setToolTip(toolTipFee);
    l4->setToolTip(toolTipFee);
    l7->setToolTip(tr("This label turns red if any recipient receives an amount smaller than the current dust "
                      "threshold."));
    l8->setToolTip(toolTipFee);
    // The captions copy the tooltips of their values, so this has to follow the calls that set
    // them.
    dialog->findChild<QLabel*>("labelCoinControlFeeText")->setToolTip(l3->toolTip());
    dialog->findChild<QLabel*>("labelCoinControlAfterFeeText")->setToolTip(l4->toolTip());
    dialog->findChild<QLabel*>("labelCoinControlBytesText")->setToolTip(l5->toolTip());
    dialog->findChild<QLabel*>("labelCoinControlLowOutputText")->setToolTip(l7->toolTip());
    dialog->findChild<QLabel*>("labelCoinControlChangeText")->setToolTip(l8->toolTip());

    // Only the send page has this label.
    QLabel* label = dialog->findChild<QLabel*>("labelCoinControlInsuffFunds");
    if (label) label->setVisible(sum.nChange < 0);
}

// Rebuilds every row from the wallet and takes the check marks from coinControl, so switching the
// mode keeps the selection. It returns early on the same conditions under which setModel does not
// fill the list.
void CoinControlDialog::updateView()
{
    if (!model || !model->getOptionsModel() || !model->getAddressTableModel()) return;

    const bool treeMode = ui->radioTreeMode->isChecked();

    ui->treeWidget->clear();
    // clear() has just deleted the item this pointed to, and the copy and lock slots would
    // otherwise use it.
    contextMenuItem = nullptr;
    // Disabled, so that checking selected rows does not recompute the summary per row.
    ui->treeWidget->setEnabled(false);
    ui->treeWidget->setAlternatingRowColors(!treeMode);
    const QFlags<Qt::ItemFlag> flgCheckbox = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
    // With auto-tristate Qt derives a group's check state from its children and passes a click on
    // the group down to them.
    const QFlags<Qt::ItemFlag> flgTristate = flgCheckbox | Qt::ItemIsAutoTristate;

    const int nDisplayUnit = model->getOptionsModel()->getDisplayUnit();
    AddressTableModel* addressTable = model->getAddressTableModel();

    std::map<QString, std::vector<COutput>> mapCoins;
    model->listCoins(mapCoins);

    for (const auto& coins : mapCoins) {
        CCoinControlWidgetItem* itemWalletAddress = nullptr;
        const QString sWalletAddress = coins.first;
        QString sWalletLabel = addressTable->labelForAddress(sWalletAddress);
        if (sWalletLabel.isEmpty()) sWalletLabel = tr("(no label)");

        if (treeMode) {
            // Giving the tree as parent inserts the row and hands over ownership; clear() deletes
            // it along with its children.
            itemWalletAddress = new CCoinControlWidgetItem(ui->treeWidget);
            itemWalletAddress->setFlags(flgTristate);
            itemWalletAddress->setCheckState(COLUMN_CHECKBOX, Qt::Unchecked);
            itemWalletAddress->setText(COLUMN_LABEL, sWalletLabel);
            itemWalletAddress->setText(COLUMN_ADDRESS, sWalletAddress);
        }

        CAmount nSum = 0;
        int nChildren = 0;
        for (const COutput& out : coins.second) {
            const CTxOut& txout = out.ptxWallet->tx->vout[out.nOutIndex];
            // Locked coins are included in the group's sum and count as well.
            nSum += txout.nValue;
            nChildren++;

            CCoinControlWidgetItem* itemOutput = treeMode ? new CCoinControlWidgetItem(itemWalletAddress)
                                                          : new CCoinControlWidgetItem(ui->treeWidget);
            itemOutput->setFlags(flgCheckbox);
            // Must come before the transaction id is written. Setting the state raises
            // viewItemChanged, which for a recognised coin row would take the coin out of the
            // selection before it is looked up below.
            itemOutput->setCheckState(COLUMN_CHECKBOX, Qt::Unchecked);

            QString sAddress;
            CTxDestination outputAddress;
            if (ExtractDestination(txout.scriptPubKey, outputAddress)) {
                sAddress = QString::fromStdString(CKorvaneAddress(outputAddress).ToString());
                // In tree mode the address is written only where it differs from the group's;
                // RowTextOrGroup falls back on the group for the empty cell.
                if (!treeMode || sAddress != sWalletAddress) itemOutput->setText(COLUMN_ADDRESS, sAddress);
            }

            if (sAddress != sWalletAddress) {
                // Change: its value came from the group's address.
                itemOutput->setToolTip(COLUMN_LABEL, tr("change from %1 (%2)").arg(sWalletLabel).arg(sWalletAddress));
                itemOutput->setText(COLUMN_LABEL, tr("(change)"));
            } else if (!treeMode) {
                QString sLabel = addressTable->labelForAddress(sAddress);
                if (sLabel.isEmpty()) sLabel = tr("(no label)");
                itemOutput->setText(COLUMN_LABEL, sLabel);
            }

            itemOutput->setText(COLUMN_AMOUNT, FormatColumnAmount(nDisplayUnit, txout.nValue));
            itemOutput->setTextAlignment(COLUMN_AMOUNT, Qt::AlignRight | Qt::AlignVCenter);
            // The raw value that operator< sorts by; the formatted text would not sort by size.
            itemOutput->setData(COLUMN_AMOUNT, Qt::UserRole, QVariant(static_cast<qlonglong>(txout.nValue)));

            const qint64 nTime = out.ptxWallet->GetTxTime();
            itemOutput->setText(COLUMN_DATE, GUIUtil::dateTimeStr(nTime));
            itemOutput->setData(COLUMN_DATE, Qt::UserRole, QVariant(static_cast<qlonglong>(nTime)));

            itemOutput->setText(COLUMN_CONFIRMATIONS, QString::number(out.nConfDepth));
            itemOutput->setData(COLUMN_CONFIRMATIONS, Qt::UserRole, QVariant(static_cast<qlonglong>(out.nConfDepth)));

            const uint256 txhash = out.ptxWallet->GetHash();
            // From here on the row counts as a coin row, so its output index has to be in place
            // before the check state is touched again.
            itemOutput->setText(COLUMN_TXHASH, QString::fromStdString(txhash.GetHex()));
            itemOutput->setText(COLUMN_VOUT_INDEX, QString::number(out.nOutIndex));

            const COutPoint outpt(txhash, out.nOutIndex);
            // Looked at before the check mark is restored: a coin found locked leaves the
            // selection first and so stays unchecked.
            if (model->isLockedCoin(txhash, out.nOutIndex)) {
                // Locked since it was selected (perhaps by another tool).
                coinControl->Unchoose(outpt);
                itemOutput->setDisabled(true);
                itemOutput->setIcon(COLUMN_CHECKBOX, platformStyle->SingleColorIcon(":/icons/lock_closed"));
            }

            // Raises viewItemChanged, which now recognises the row and chooses the same coin
            // again; the disabled tree keeps the summary out of it.
            if (coinControl->IsChosen(outpt)) itemOutput->setCheckState(COLUMN_CHECKBOX, Qt::Checked);
        }

        if (treeMode) {
            // Count and sum are known only after the loop over the coins, so the group row is
            // completed here.
            itemWalletAddress->setText(COLUMN_CHECKBOX, "(" + QString::number(nChildren) + ")");
            itemWalletAddress->setText(COLUMN_AMOUNT, FormatColumnAmount(nDisplayUnit, nSum));
            itemWalletAddress->setTextAlignment(COLUMN_AMOUNT, Qt::AlignRight | Qt::AlignVCenter);
            itemWalletAddress->setData(COLUMN_AMOUNT, Qt::UserRole, QVariant(static_cast<qlonglong>(nSum)));
        }
    }

    // Groups holding a selected coin open, so that it can be seen.
    if (treeMode) {
        for (int i = 0; i < ui->treeWidget->topLevelItemCount(); i++) {
            if (ui->treeWidget->topLevelItem(i)->checkState(COLUMN_CHECKBOX) == Qt::PartiallyChecked) {
                ui->treeWidget->topLevelItem(i)->setExpanded(true);
            }
        }
    }

    fitColumns();
    // New rows stand in the order of the address map until the remembered sort is applied to them.
    sortView(sortColumn, sortOrder);
    // Switched back on last, so that none of the changes above reached the summary. From now on a
    // click on a check box recomputes it.
    ui->treeWidget->setEnabled(true);
}

void CoinControlDialog::fitColumns()
{
    // Every row counts, those of closed groups too; a list wider than the
    // dialog scrolls sideways.
    QTreeWidget* tree = ui->treeWidget;
    // With an empty list this stays 0 and the header's own width decides.
    int amountWidth = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        amountWidth = std::max(amountWidth, GUIUtil::itemTextWidth(tree, (*it)->text(COLUMN_AMOUNT)));
    const auto widen = [tree](int column, int width) {
        width = std::max(width, tree->header()->sectionSizeHint(column));
        // Only ever widens, so a column the user has dragged wider keeps its width when the list
        // is rebuilt.
        if (tree->columnWidth(column) < width) tree->setColumnWidth(column, width);
    };
    widen(COLUMN_AMOUNT, amountWidth);
    // Dates are given one common width, whereas amounts are measured row by row.
    widen(COLUMN_DATE, GUIUtil::dateTimeWidth(tree));
}
