// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The address book over a wallet on a file: the table model's rows, types
// and edits (which reach the rows only through the wallet's notification),
// entries that keep their place in memory across inserts, the edit dialog's
// messages, and both books' pages: create, edit, delete, copy, export
// (checked byte for byte against Python's csv module) and choose.

#include <qt/test/util/guitest.h>
#include <qt/test/util/keyboard.h>
#include <qt/test/util/pagetest.h>

#include <common/base58.h>
#include <common/chainparams.h>
#include <key/key.h>
#include <key/pubkey.h>
#include <node/chain.h>
#include <node/validation.h>
#include <qt/addressbookpage.h>
#include <qt/addresstablemodel.h>
#include <qt/editaddressdialog.h>
#include <qt/guiutil.h>
#include <qt/platformstyle.h>
#include <qt/qvalidatedlineedit.h>
#include <qt/signverifymessagedialog.h>
#include <qt/walletmodel.h>
#include <qt/walletview.h>
#include <script/ismine.h>
#include <script/standard.h>
#include <util/args.h>
#include <wallet/wallet.h>

#include <QClipboard>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTimer>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>

#include <memory>

namespace {

// Runs the address book's model, dialogs and pages against wallet files, one wallet per case. A
// case that needs entries writes them with PutEntry and only then builds a WalletModel, whose
// table starts from what the book holds. From there an edit travels to the wallet and returns as a
// queued notification, so the cases call Deliver before they look for the new rows. Modal windows
// block the call that opens them, so their handlers are registered beforehand through
// CaptureNextBox or GuiTest::OnNextModal. The cases share the pages setup, this message log and
// the clipboard.
QStringList g_log;
// Collects every message above debug level, so that a case can compare the exact list of warnings.
// The log is never emptied by itself: a case clears g_log just before the step it wants to
// observe.
void CaptureMessages(QtMsgType type, const QMessageLogContext&, const QString& msg)
{
    if (type != QtDebugMsg) g_log << msg;
}

// Goes through the same text encoding that the model shows, so the result can be compared with
// cell texts and passed to lookupAddress.
QString AddressOf(const CTxDestination& dest) { return QString::fromStdString(CKorvaneAddress(dest).ToString()); }

// A key of the wallet's pool (invalid when none can be drawn).
CPubKey OwnKey(CWallet& wallet)
{
    // Callers test the returned key with IsValid(), because a default-constructed CPubKey is the
    // only sign that the pool gave nothing.
    CPubKey key;
    if (!wallet.GetKeyFromPool(key)) return CPubKey();
    return key;
}

// The private key is dropped when the function returns and is never given to a wallet, so the id
// belongs to an address that no test wallet can spend from. Each call makes a new random key,
// which also means that the sort position of such an address differs from run to run.
CKeyID ForeignKey()
{
    CKey key;
    key.MakeNewKey(true);
    return key.GetPubKey().GetID();
}

// An entry written straight into the wallet's book (an empty purpose can
// only be made this way; SetAddressBook keeps the stored one).
void PutEntry(CWallet& wallet, const CTxDestination& dest, const std::string& name, const std::string& purpose)
{
    // Writing into the map sends no notification, so an existing table model would not learn of
    // the entry. Call this before the WalletModel is created. An entry already stored for the
    // destination is overwritten.
    LOCK(wallet.cs_wallet);
    CAddressBookData& data = wallet.mapAddressBook[dest];
    data.name = name;
    data.purpose = purpose;
}

// Delivers the queued address-book notifications.
void Deliver()
{
    // Rows change only when the event loop runs, and the tests call the model outside of it. The
    // repeated rounds also give events that were posted by a handler a turn.
    for (int i = 0; i < 3; i++) QCoreApplication::processEvents();
}

// Every row of the model as [type, label, address], the input of the CSV
// oracle.
QJsonArray RowsOf(const AddressTableModel& model)
{
    QJsonArray rows;
    for (int r = 0; r < model.rowCount(); r++) {
        // Labels are read with the edit role, so an unlabelled entry yields an empty string and
        // not the "(no label)" shown on screen. A hidden entry has no type, and its invalid
        // variant becomes an empty string in the first position.
        rows.append(QJsonArray{model.index(r, 0).data(AddressTableModel::EntryTypeRole).toString(),
                               model.index(r, AddressTableModel::LabelColumn).data(Qt::EditRole).toString(),
                               model.index(r, AddressTableModel::AddressColumn).data(Qt::EditRole).toString()});
    }
    return rows;
}

// The text of the next message box, which is then closed with OK.
void CaptureNextBox(QString* text, QString* title = nullptr, QMessageBox::Icon* icon = nullptr)
{
    // Only registers the handler, so it must be called before the step that opens the box. The
    // pointers are copied into the handler and written when the box appears; the caller's
    // variables therefore have to live until then. A modal that is no message box is rejected,
    // which ends its event loop and lets the case fail on the text instead of hanging.
    GuiTest::OnNextModal([=](QWidget* modal) {
        QMessageBox* box = qobject_cast<QMessageBox*>(modal);
        if (!box) {
            *text = QString("unexpected modal ") + modal->metaObject()->className();
            qobject_cast<QDialog*>(modal)->reject();
            return;
        }
        *text = box->text();
        // Title and icon are optional outputs. They are read before the click, as the box may be
        // gone once its own exec() has returned.
        if (title) *title = box->windowTitle();
        if (icon) *icon = box->icon();
        box->button(QMessageBox::Ok)->click();
    });
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order of their
// declaration. Each case opens a wallet file of its own name, so entries do not leak from one to
// the next. One setting does carry over: the pool size forced in receivingKeyOnLockedWallet stays
// in force for the cases after it.
class AddressBookTests : public QObject
{
    Q_OBJECT

    std::unique_ptr<GuiTest::WalletPagesSetup> setup;
    const PlatformStyle* style() const { return setup->Style(); }

private Q_SLOTS:
    // Runs once, before the first case. The handler is installed after the setup is built, so
    // messages from that step do not enter the log; cleanupTestCase puts Qt's own handler back
    // before it takes the setup down.
    void initTestCase()
    {
        setup.reset(new GuiTest::WalletPagesSetup);
        qInstallMessageHandler(CaptureMessages);
    }
    void cleanupTestCase()
    {
        qInstallMessageHandler(nullptr);
        setup.reset();
    }

    // Types from purpose and ownership, display against edit role, flags,
    // the header, fonts and both look-ups.
    void rowsAndRoles()
    {
        std::unique_ptr<CWallet> wallet = GuiTest::OpenWallet("rows.dat");
        QVERIFY(wallet);
        CPubKey own, ownUnknown;
        const CKeyID foreign = ForeignKey(), foreignEmpty = ForeignKey(), watched = ForeignKey(),
                     refund = ForeignKey();
        {
            // Three kinds of ownership are prepared under one lock: two keys from the pool, one
            // destination that is merely watched, and keys the wallet knows nothing about. The
            // table has to derive the type from these whenever the stored purpose does not settle
            // it.
            LOCK(wallet->cs_wallet);
            QVERIFY(wallet->GetKeyFromPool(own));
            QVERIFY(wallet->GetKeyFromPool(ownUnknown));
            QVERIFY(wallet->AddWatchOnly(GetScriptForDestination(watched)));
        }
        // The hash of a small script gives an address that stands for no key, so the table is also
        // tested with a destination of another kind.
        const CScriptID script(CScript() << OP_TRUE);
        PutEntry(*wallet, foreign, "shop", "send");
        PutEntry(*wallet, own.GetID(), "", "receive");
        PutEntry(*wallet, ownUnknown.GetID(), "old own", "unknown");
        PutEntry(*wallet, foreignEmpty, "old foreign", "");
        PutEntry(*wallet, watched, "watched", "unknown");
        PutEntry(*wallet, refund, "refund", "refund");
        PutEntry(*wallet, script, "script", "send");

        WalletModel walletModel(style(), wallet.get(), nullptr);
        AddressTableModel* model = walletModel.getAddressTableModel();
        QVERIFY(model);
        // Seven entries were written and seven rows are expected: the "refund" entry is a row too,
        // although it has no type and appears in neither book.
        QCOMPARE(model->rowCount(), 7);
        QCOMPARE(model->columnCount(), 2);
        QCOMPARE(model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QString("Label"));
        QCOMPARE(model->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QString("Address"));
        // Only sections 0 and 1 exist, and only the horizontal header has titles; anything else
        // must give an invalid variant.
        QVERIFY(!model->headerData(2, Qt::Horizontal, Qt::DisplayRole).isValid());
        QVERIFY(!model->headerData(0, Qt::Vertical, Qt::DisplayRole).isValid());
        QVERIFY(!model->index(7, 0).isValid());
        QVERIFY(!model->index(-1, 0).isValid());

        // Sorted by address text.
        for (int r = 1; r < model->rowCount(); r++) {
            // The comparison is strict, so it proves both the order and that no address occurs
            // twice. Look-ups in a sorted table depend on that order.
            QVERIFY(model->index(r - 1, 1).data().toString() < model->index(r, 1).data().toString());
        }

        const Qt::ItemFlags base = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
        // One line per entry, with the expected type and the flags of both columns. A label can be
        // edited in either book, an address only in a sending entry, since a receiving address is
        // fixed by its key. The hidden entry is read-only in both columns. For "unknown" and empty
        // purposes the ownership decides: ownUnknown becomes "R" and foreignEmpty becomes "S".
        const struct {
            CTxDestination dest;
            QVariant type; // invalid for hidden entries
            Qt::ItemFlags labelFlags, addressFlags;
        } cases[] = {
            {foreign, "S", base | Qt::ItemIsEditable, base | Qt::ItemIsEditable},
            {own.GetID(), "R", base | Qt::ItemIsEditable, base},
            {ownUnknown.GetID(), "R", base | Qt::ItemIsEditable, base},
            {foreignEmpty, "S", base | Qt::ItemIsEditable, base | Qt::ItemIsEditable},
            {watched, "R", base | Qt::ItemIsEditable, base}, // watching counts as owning
            {refund, QVariant(), base, base},
            {script, "S", base | Qt::ItemIsEditable, base | Qt::ItemIsEditable},
        };
        for (const auto& c : cases) {
            const QString addr = AddressOf(c.dest);
            // Rows are found by address because the random keys make the row numbers
            // unpredictable.
            const int row = model->lookupAddress(addr);
            QVERIFY2(row >= 0, qPrintable(addr));
            const QModelIndex label = model->index(row, AddressTableModel::LabelColumn);
            const QModelIndex address = model->index(row, AddressTableModel::AddressColumn);
            QCOMPARE(label.data(AddressTableModel::EntryTypeRole), c.type);
            QCOMPARE(int(model->flags(label)), int(c.labelFlags));
            QCOMPARE(int(model->flags(address)), int(c.addressFlags));
            QCOMPARE(address.data(Qt::DisplayRole).toString(), addr);
            QCOMPARE(address.data(Qt::FontRole).value<QFont>(), GUIUtil::fixedPitchFont());
            QCOMPARE(label.data(Qt::FontRole).value<QFont>(), QFont());
            QVERIFY(!label.data(Qt::ToolTipRole).isValid());
            QCOMPARE(model->labelForAddress(addr), label.data(Qt::EditRole).toString());
        }
        const QModelIndex noLabel = model->index(model->lookupAddress(AddressOf(own.GetID())), 0);
        // An empty label has a placeholder for display but stays empty for editing. Otherwise
        // opening and closing an editor could store the placeholder as a real label.
        QCOMPARE(noLabel.data(Qt::DisplayRole).toString(), QString("(no label)"));
        QCOMPARE(noLabel.data(Qt::EditRole).toString(), QString(""));
        QCOMPARE(int(model->flags(QModelIndex())), 0);
        QVERIFY(!model->data(QModelIndex(), Qt::DisplayRole).isValid());
        // An address that is not in the book gives -1, and its label is empty, as is the label for
        // text that is no address at all.
        QCOMPARE(model->lookupAddress(AddressOf(ForeignKey())), -1);
        QCOMPARE(model->labelForAddress(AddressOf(ForeignKey())), QString());
        QCOMPARE(model->labelForAddress("not an address"), QString());
    }

    // Every edit goes to the wallet; the rows follow its notifications.
    void editsThroughTheWallet()
    {
        std::unique_ptr<CWallet> wallet = GuiTest::OpenWallet("edits.dat");
        QVERIFY(wallet);
        const CPubKey own = OwnKey(*wallet);
        QVERIFY(own.IsValid());
        const CKeyID a = ForeignKey(), b = ForeignKey(), c = ForeignKey(), hidden = ForeignKey();
        PutEntry(*wallet, a, "alice", "send");
        PutEntry(*wallet, own.GetID(), "mine", "receive");
        PutEntry(*wallet, hidden, "refund", "refund");
        WalletModel walletModel(style(), wallet.get(), nullptr);
        AddressTableModel& model = *walletModel.getAddressTableModel();
        // Records every dataChanged signal, so the case can check that refused edits raise none
        // and that a real change raises exactly one.
        QSignalSpy changed(&model, SIGNAL(dataChanged(QModelIndex, QModelIndex, QVector<int>)));
        // The row is looked up again at each use, since any delivered insert or removal can shift
        // it. For an absent address rowOf gives -1 and idx therefore an invalid index.
        auto rowOf = [&](const CTxDestination& d) { return model.lookupAddress(AddressOf(d)); };
        auto idx = [&](const CTxDestination& d, int col) { return model.index(rowOf(d), col); };

        // Labels: unchanged text, another role, a real change.
        QVERIFY(!model.setData(idx(a, 0), "alice", Qt::EditRole));
        QCOMPARE(model.lastEditResult(), AddressTableModel::EDIT_NO_CHANGES);
        QVERIFY(!model.setData(idx(a, 0), "other", Qt::DisplayRole));
        // The return value and the edit result answer different questions. A call with a role
        // other than the edit role is refused, yet it resets the result to EDIT_OK, so the
        // EDIT_NO_CHANGES of the call before does not linger.
        QCOMPARE(model.lastEditResult(), AddressTableModel::EDIT_OK);
        QVERIFY(!model.setData(QModelIndex(), "x", Qt::EditRole));
        QVERIFY(model.setData(idx(a, 0), "Alice B.", Qt::EditRole));
        QCOMPARE(idx(a, 0).data(Qt::EditRole).toString(), QString("alice")); // not yet
        Deliver();
        QCOMPARE(idx(a, 0).data(Qt::EditRole).toString(), QString("Alice B."));
        QCOMPARE(changed.count(), 1);
        // The one signal spans both columns of the row, from the label to the address, even though
        // only the label changed.
        QCOMPARE(changed.at(0).at(0).value<QModelIndex>(), idx(a, 0));
        QCOMPARE(changed.at(0).at(1).value<QModelIndex>(), idx(a, 1));
        QVERIFY(model.setData(idx(own.GetID(), 0), "mine 2", Qt::EditRole));
        Deliver();
        QCOMPARE(idx(own.GetID(), 0).data().toString(), QString("mine 2"));
        QCOMPARE(idx(own.GetID(), 0).data(AddressTableModel::EntryTypeRole).toString(), QString("R"));
        {
            LOCK(wallet->cs_wallet);
            // Renaming must leave the purpose alone; an entry that lost "receive" here could
            // change its book the next time the wallet is loaded.
            QCOMPARE(wallet->mapAddressBook[own.GetID()].purpose, std::string("receive"));
        }

        // Addresses of a sending entry.
        const struct {
            QString text;
            AddressTableModel::EditResult result;
        } refused[] = {
            {"not an address", AddressTableModel::EDIT_INVALID_ADDRESS},
            {"", AddressTableModel::EDIT_INVALID_ADDRESS},
            {AddressOf(a), AddressTableModel::EDIT_NO_CHANGES},
            {AddressOf(own.GetID()), AddressTableModel::EDIT_DUPLICATE_ADDRESS},
            {AddressOf(hidden), AddressTableModel::EDIT_DUPLICATE_ADDRESS},
        };
        // Each refused text has its own reason. The entry's own address counts as no change and
        // not as a duplicate, while a clash with the hidden entry is reported as a duplicate even
        // though the user sees that entry in no book.
        for (const auto& r : refused) {
            QVERIFY(!model.setData(idx(a, 1), r.text, Qt::EditRole));
            QCOMPARE(model.lastEditResult(), r.result);
        }
        QVERIFY(model.setData(idx(a, 1), AddressOf(b), Qt::EditRole));
        // The edit has succeeded, but the old address is still listed until the wallet's
        // notifications are delivered. After that the row of a is gone, and b has taken over the
        // label "Alice B." and the sending type.
        QCOMPARE(rowOf(a) >= 0, true);
        Deliver();
        QCOMPARE(rowOf(a), -1);
        QCOMPARE(idx(b, 0).data().toString(), QString("Alice B."));
        QCOMPARE(idx(b, 0).data(AddressTableModel::EntryTypeRole).toString(), QString("S"));
        // A receiving or hidden entry's address is accepted and left alone.
        QVERIFY(model.setData(idx(own.GetID(), 1), AddressOf(c), Qt::EditRole));
        QVERIFY(model.setData(idx(hidden, 1), AddressOf(c), Qt::EditRole));
        Deliver();
        // The two edits above returned true although nothing was stored: c never appears, and the
        // count remains at the three entries the case began with. A true result therefore does not
        // prove that an address was changed.
        QCOMPARE(rowOf(c), -1);
        QVERIFY(rowOf(own.GetID()) >= 0);
        QCOMPARE(model.rowCount(), 3);

        // addRow.
        const struct {
            QString type, address;
            AddressTableModel::EditResult result;
        } refusedRows[] = {
            {AddressTableModel::Send, "not an address", AddressTableModel::EDIT_INVALID_ADDRESS},
            {AddressTableModel::Send, AddressOf(b), AddressTableModel::EDIT_DUPLICATE_ADDRESS},
            {AddressTableModel::Send, AddressOf(own.GetID()), AddressTableModel::EDIT_DUPLICATE_ADDRESS},
            {"X", AddressOf(c), AddressTableModel::EDIT_OK},
            {"s", AddressOf(c), AddressTableModel::EDIT_OK},
        };
        // An empty returned address is the sign of failure. The edit result alone does not show
        // it: the unknown types "X" and "s" add nothing and still leave EDIT_OK. The lower-case
        // "s" also shows that the type is compared with regard to case.
        for (const auto& r : refusedRows) {
            QCOMPARE(model.addRow(r.type, "label", r.address), QString());
            QCOMPARE(model.lastEditResult(), r.result);
        }
        // The new address is returned at once, while its row appears only after delivery; code
        // that wants to select the new row has to wait for it.
        QCOMPARE(model.addRow(AddressTableModel::Send, "carol", AddressOf(c)), AddressOf(c));
        QCOMPARE(rowOf(c), -1);
        Deliver();
        QCOMPARE(idx(c, 0).data().toString(), QString("carol"));
        QCOMPARE(idx(c, 0).data(AddressTableModel::EntryTypeRole).toString(), QString("S"));
        // For a receiving entry the address argument has no effect. The wallet supplies the key,
        // and the caller learns the address from the return value.
        const QString fresh = model.addRow(AddressTableModel::Receive, "fresh", "ignored");
        QCOMPARE(model.lastEditResult(), AddressTableModel::EDIT_OK);
        const CTxDestination freshDest = CKorvaneAddress(fresh.toStdString()).Get();
        // The pointer form of boost::get gives null when the destination holds another kind, so
        // this line checks that the new address stands for a key. The next one checks that the
        // wallet can spend from it.
        QVERIFY(boost::get<CKeyID>(&freshDest));
        QCOMPARE(int(::IsMine(*wallet, freshDest)), int(ISMINE_SPENDABLE));
        Deliver();
        QCOMPARE(model.index(model.lookupAddress(fresh), 0).data(AddressTableModel::EntryTypeRole).toString(),
                 QString("R"));
        {
            LOCK(wallet->cs_wallet);
            QCOMPARE(wallet->mapAddressBook[freshDest].purpose, std::string("receive"));
            QCOMPARE(wallet->mapAddressBook[freshDest].name, std::string("fresh"));
        }

        // removeRows: one sending or hidden row at a time.
        const int rows = model.rowCount();
        // Refused are a count other than one, a receiving row, and rows past either end of the
        // table. Only the first of these uses a row that could be removed alone, so there the
        // count is what matters.
        QVERIFY(!model.removeRows(rowOf(c), 2));
        QVERIFY(!model.removeRows(rowOf(own.GetID()), 1));
        QVERIFY(!model.removeRows(rows, 1));
        QVERIFY(!model.removeRows(-1, 1));
        Deliver();
        QCOMPARE(model.rowCount(), rows);
        QVERIFY(model.removeRows(rowOf(c), 1));
        QVERIFY(model.removeRows(rowOf(hidden), 1));
        // Both removals were accepted, but the table still has its five rows until delivery, after
        // which three are left.
        QCOMPARE(model.rowCount(), rows);
        Deliver();
        QCOMPARE(model.rowCount(), rows - 2);
        QCOMPARE(rowOf(c), -1);
        QCOMPARE(rowOf(hidden), -1);

        // Notifications that do not fit the rows are logged and ignored.
        const struct {
            QString address;
            int status;
            const char* warning;
        } misfits[] = {
            {AddressOf(b), CHANGE_NEW, "AddressTablePriv::updateEntry: Warning: Got CT_NEW, but entry is already in model"},
            {AddressOf(c), CHANGE_UPDATED, "AddressTablePriv::updateEntry: Warning: Got CT_UPDATED, but entry is not in model"},
            {AddressOf(c), CHANGE_DELETED, "AddressTablePriv::updateEntry: Warning: Got CT_DELETED, but entry is not in model"},
        };
        // updateEntry is called directly, without the wallet, to produce notifications that
        // contradict the table. The log is cleared for each one, so exactly one warning per misfit
        // is required, and the row count must stay the same.
        for (const auto& m : misfits) {
            g_log.clear();
            model.updateEntry(m.address, "x", false, "send", m.status);
            QCOMPARE(g_log, QStringList{m.warning});
            QCOMPARE(model.rowCount(), rows - 2);
        }
        QCOMPARE(idx(b, 0).data().toString(), QString("Alice B."));
        g_log.clear();
        model.updateEntry(AddressOf(b), "x", false, "send", 7); // no such change kind
        // A change kind outside the known ones is ignored without a warning, unlike the misfits
        // above.
        QCOMPARE(g_log, QStringList());
        QCOMPARE(idx(b, 0).data().toString(), QString("Alice B."));
        // An update may move an entry to another book or hide it.
        model.updateEntry(AddressOf(b), "now hidden", false, "refund", CHANGE_UPDATED);
        // The row itself remains, since idx still finds it; only its type has become invalid. The
        // table was told directly here, so the wallet's own book still has b as a sending entry.
        QVERIFY(!idx(b, 0).data(AddressTableModel::EntryTypeRole).isValid());
    }

    // Model indexes carry pointers to the entries: an entry must stay where
    // it is, and its indexes good, while rows are inserted around it.
    void entriesStayInPlace()
    {
        std::unique_ptr<CWallet> wallet = GuiTest::OpenWallet("stable.dat");
        QVERIFY(wallet);
        const CKeyID first = ForeignKey();
        PutEntry(*wallet, first, "first", "send");
        WalletModel walletModel(style(), wallet.get(), nullptr);
        AddressTableModel& model = *walletModel.getAddressTableModel();
        // The table has a single row, so row 0 must be the entry under test. Its internal pointer
        // is kept as the reference for all the comparisons that follow.
        const QModelIndex start = model.index(0, AddressTableModel::AddressColumn);
        void* const ptr = start.internalPointer();
        // Qt moves a persistent index along with its row as long as the model announces its
        // inserts and removals properly, so this index also tests those announcements.
        QPersistentModelIndex persistent(start);

        QStringList added;
        // Random addresses can sort before or after the first one, so its row number may change
        // many times. The entry's place in memory must not, because indexes handed out earlier
        // still point to it.
        for (int i = 0; i < 300; i++) {
            added << AddressOf(ForeignKey());
            model.updateEntry(added.last(), QString("n%1").arg(i), false, "send", CHANGE_NEW);
        }
        // One seeded entry and 300 added ones make 301 rows.
        QCOMPARE(model.rowCount(), 301);
        QVERIFY(persistent.isValid());
        QCOMPARE(persistent.internalPointer(), ptr);
        QCOMPARE(persistent.data().toString(), AddressOf(first));
        // A newly made index for the row has to carry the same pointer as the old one. If entries
        // were copied on insert, the two would differ and the older index would point to freed
        // memory.
        const QModelIndex now = model.index(persistent.row(), AddressTableModel::AddressColumn);
        QCOMPARE(now.internalPointer(), ptr);
        QCOMPARE(static_cast<AddressTableEntry*>(ptr)->address, AddressOf(first));
        QCOMPARE(model.lookupAddress(AddressOf(first)), persistent.row());
        for (int r = 1; r < model.rowCount(); r++) {
            QVERIFY(model.index(r - 1, 1).data().toString() < model.index(r, 1).data().toString());
        }

        // Removing others keeps it too; removing it invalidates its index.
        for (int i = 0; i < 300; i += 2) model.updateEntry(added[i], "", false, "", CHANGE_DELETED);
        // Every second added entry was removed, 150 of the 300, which leaves 301 - 150 = 151 rows.
        QCOMPARE(model.rowCount(), 151);
        QCOMPARE(persistent.internalPointer(), ptr);
        QCOMPARE(persistent.data().toString(), AddressOf(first));
        model.updateEntry(AddressOf(first), "", false, "", CHANGE_DELETED);
        QVERIFY(!persistent.isValid());
    }

    // A new receiving address on a locked wallet whose pool is empty: the
    // unlock is asked for; cancelled, nothing is made; granted, the wallet
    // is locked again afterwards.
    void receivingKeyOnLockedWallet()
    {
        // A one-key pool (for the rest of this program) is quickly emptied.
        ForceSetArg("-keypool", "1");
        std::unique_ptr<CWallet> wallet = GuiTest::OpenWallet("locked.dat");
        QVERIFY(wallet);
        const SecureString pass("pass phrase");
        WalletModel walletModel(style(), wallet.get(), nullptr);
        AddressTableModel& model = *walletModel.getAddressTableModel();
        // Encrypting leaves the wallet locked, as the next line checks; no separate step to lock
        // it is needed.
        QVERIFY(walletModel.setWalletEncrypted(true, pass));
        QCOMPARE(walletModel.getEncryptionStatus(), WalletModel::Locked);
        {
            CPubKey k;
            int drawn = 0;
            while (wallet->GetKeyFromPool(k) && drawn < 10) drawn++;
            // The loop ends either when the pool is empty or after ten draws. A count below ten
            // thus proves that the pool ran dry; with a key left over, the request below could
            // succeed without any unlock.
            QVERIFY(drawn < 10);
        }
        bool grant = false;
        int asked = 0;
        // Stands in for the passphrase dialog. It runs as a direct call while the model waits, so
        // the wallet is already unlocked when the signal returns. With grant still false it does
        // nothing, which the model takes for a cancelled prompt.
        connect(&walletModel, &WalletModel::requireUnlock, this, [&] {
            asked++;
            if (grant) QVERIFY(walletModel.setWalletLocked(false, pass));
        });

        QCOMPARE(model.addRow(AddressTableModel::Receive, "x", ""), QString());
        QCOMPARE(model.lastEditResult(), AddressTableModel::EDIT_UNLOCK_FAILED);
        // The count shows that the user was asked exactly once per attempt; it rises to 2 with the
        // dialog below and to 3 with the granted request.
        QCOMPARE(asked, 1);

        // The dialog shows why and stays open.
        {
            EditAddressDialog dlg(EditAddressDialog::NewReceiving, nullptr);
            dlg.setModel(&model);
            dlg.show();
            QString text, title;
            QMessageBox::Icon icon = QMessageBox::NoIcon;
            // Registered before accept(), because accept() does not return until the message box
            // has been closed.
            CaptureNextBox(&text, &title, &icon);
            dlg.accept();
            QCOMPARE(text, QString("Could not unlock wallet."));
            QCOMPARE(title, QString("New receiving address"));
            QCOMPARE(icon, QMessageBox::Critical);
            QVERIFY(dlg.isVisible());
            QCOMPARE(dlg.getAddress(), QString());
        }
        QCOMPARE(asked, 2);

        grant = true;
        const QString addr = model.addRow(AddressTableModel::Receive, "granted", "");
        QVERIFY(!addr.isEmpty());
        QCOMPARE(asked, 3);
        // The unlock lasts only as long as the key request. Seeing Locked here shows that the
        // wallet was not left open after the address was made.
        QCOMPARE(walletModel.getEncryptionStatus(), WalletModel::Locked);
        Deliver();
        QCOMPARE(model.index(model.lookupAddress(addr), 0).data().toString(), QString("granted"));
    }

    // The edit dialog: its titles, the messages of refused new entries, and
    // edit modes that close whenever the row is valid.
    void editDialog()
    {
        std::unique_ptr<CWallet> wallet = GuiTest::OpenWallet("dialog.dat");
        QVERIFY(wallet);
        const CPubKey own = OwnKey(*wallet);
        QVERIFY(own.IsValid());
        const CKeyID a = ForeignKey(), b = ForeignKey();
        PutEntry(*wallet, a, "alice", "send");
        PutEntry(*wallet, own.GetID(), "mine", "receive");
        WalletModel walletModel(style(), wallet.get(), nullptr);
        AddressTableModel& model = *walletModel.getAddressTableModel();

        const struct {
            EditAddressDialog::Mode mode;
            const char* title;
            bool addressEnabled;
        } modes[] = {
            {EditAddressDialog::NewReceiving, "New receiving address", false},
            {EditAddressDialog::NewSending, "New sending address", true},
            {EditAddressDialog::EditReceiving, "Edit receiving address", false},
            {EditAddressDialog::EditSending, "Edit sending address", true},
        };
        // No model is set here, so title and field state depend on the mode alone. The address
        // field is disabled in both receiving modes, where the wallet determines the address.
        for (const auto& m : modes) {
            EditAddressDialog dlg(m.mode);
            QCOMPARE(dlg.windowTitle(), QString(m.title));
            QCOMPARE(dlg.findChild<QValidatedLineEdit*>("addressEdit")->isEnabled(), m.addressEnabled);
        }

        // With its model (so its fields go through the mapper): Tab and
        // Shift+Tab leave the address field, empty or not, and Return in the
        // empty field says why nothing was added.
        {
            EditAddressDialog dlg(EditAddressDialog::NewSending);
            dlg.setModel(&model);
            dlg.show();
            dlg.activateWindow();
            // Key presses and focus changes reach the fields only in an active window, so the case
            // waits for that before it tests Tab and Return.
            QVERIFY(QTest::qWaitForWindowActive(&dlg));
            const QStringList faults = GuiTest::CheckTabLeavesFields(&dlg);
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join("; ")));
            QWidget* address = dlg.findChild<QWidget*>("addressEdit");
            address->setFocus();
            QString text;
            // The handler must be in place before the key press: Return goes to the dialog's
            // default button, and the resulting box blocks keyClick until it is closed.
            CaptureNextBox(&text);
            QTest::keyClick(address, Qt::Key_Return);
            QCOMPARE(text, QString("The entered address \"\" is not a valid Vestralon address."));
            QVERIFY(dlg.isVisible());
        }

        // OK before a model does nothing.
        {
            EditAddressDialog dlg(EditAddressDialog::NewSending);
            dlg.show();
            dlg.accept();
            // The visible dialog is the telling check. A result of 0 is also the value of
            // QDialog::Rejected and could not by itself distinguish an open dialog from a
            // cancelled one.
            QVERIFY(dlg.isVisible());
            QCOMPARE(dlg.result(), 0);
        }

        // Refused new sending addresses: the message, and the dialog stays.
        const struct {
            QString address;
            QString message;
        } refused[] = {
            {AddressOf(a), "The entered address \"" + AddressOf(a) + "\" is already in the address book."},
            {AddressOf(own.GetID()), "The entered address \"" + AddressOf(own.GetID()) + "\" is already in the address book."},
            {"VnotAnAddress", "The entered address \"VnotAnAddress\" is not a valid Vestralon address."},
        };
        for (const auto& r : refused) {
            EditAddressDialog dlg(EditAddressDialog::NewSending);
            dlg.setModel(&model);
            dlg.show();
            dlg.findChild<QLineEdit*>("labelEdit")->setText("x");
            dlg.findChild<QValidatedLineEdit*>("addressEdit")->setText(r.address);
            QString text, title;
            QMessageBox::Icon icon = QMessageBox::NoIcon;
            CaptureNextBox(&text, &title, &icon);
            // Clicks the real OK button instead of calling accept(), so the button's connection is
            // tested as well.
            dlg.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
            QCOMPARE(text, r.message);
            QCOMPARE(title, QString("New sending address"));
            QCOMPARE(icon, QMessageBox::Warning);
            QVERIFY(dlg.isVisible());
        }
        // Still the two seeded entries: none of the refused attempts may have reached the wallet.
        QCOMPARE(model.rowCount(), 2);

        // A new sending address; a new receiving one ignores the field.
        {
            EditAddressDialog dlg(EditAddressDialog::NewSending);
            dlg.setModel(&model);
            dlg.setAddress(AddressOf(b));
            QCOMPARE(dlg.findChild<QValidatedLineEdit*>("addressEdit")->text(), AddressOf(b));
            dlg.findChild<QLineEdit*>("labelEdit")->setText("bob");
            dlg.show();
            GuiTest::Screenshot(&dlg, "editaddressdialog-new-sending");
            dlg.accept();
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            // The dialog reports the address it created as soon as it closes; the matching row is
            // not checked until Deliver has run below.
            QCOMPARE(dlg.getAddress(), AddressOf(b));
        }
        QString received;
        {
            EditAddressDialog dlg(EditAddressDialog::NewReceiving);
            dlg.setModel(&model);
            dlg.findChild<QLineEdit*>("labelEdit")->setText("new own");
            // The field is disabled in this mode but can be filled from code. It is given an
            // address already in the book, so if the dialog used the text the request would be
            // refused as a duplicate.
            dlg.findChild<QValidatedLineEdit*>("addressEdit")->setText(AddressOf(a));
            dlg.show();
            dlg.accept();
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            received = dlg.getAddress();
            QVERIFY(!received.isEmpty());
            QVERIFY(received != AddressOf(a));
        }
        Deliver();
        // Two seeded entries, one new sending address and one new receiving address make four
        // rows.
        QCOMPARE(model.rowCount(), 4);
        QCOMPARE(model.labelForAddress(AddressOf(b)), QString("bob"));
        QCOMPARE(model.labelForAddress(received), QString("new own"));

        // Edit modes.
        {
            EditAddressDialog dlg(EditAddressDialog::EditReceiving);
            dlg.setModel(&model);
            // loadRow fills the fields from the given row, so setModel must come first. The row
            // number is valid only until the next change of the table, which is why each block
            // looks it up again.
            dlg.loadRow(model.lookupAddress(AddressOf(own.GetID())));
            QCOMPARE(dlg.findChild<QLineEdit*>("labelEdit")->text(), QString("mine"));
            QCOMPARE(dlg.findChild<QValidatedLineEdit*>("addressEdit")->text(), AddressOf(own.GetID()));
            dlg.findChild<QLineEdit*>("labelEdit")->setText("mine, renamed");
            dlg.show();
            dlg.accept();
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            QCOMPARE(dlg.getAddress(), AddressOf(own.GetID()));
        }
        {
            // Nothing changed: closes as accepted.
            EditAddressDialog dlg(EditAddressDialog::EditSending);
            dlg.setModel(&model);
            dlg.loadRow(model.lookupAddress(AddressOf(a)));
            dlg.show();
            dlg.accept();
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            // EDIT_NO_CHANGES is no failure for the dialog: pressing OK without having touched
            // anything closes it like a successful edit.
            QCOMPARE(model.lastEditResult(), AddressTableModel::EDIT_NO_CHANGES);
        }
        {
            // A duplicate address in an edit is refused silently; the label
            // is still written.
            EditAddressDialog dlg(EditAddressDialog::EditSending);
            dlg.setModel(&model);
            dlg.loadRow(model.lookupAddress(AddressOf(a)));
            dlg.findChild<QLineEdit*>("labelEdit")->setText("alice 2");
            dlg.findChild<QValidatedLineEdit*>("addressEdit")->setText(AddressOf(b));
            dlg.show();
            dlg.accept();
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            // The address is the field that gets refused. The new label "alice 2" is stored all
            // the same, as the checks after the final delivery show.
            QCOMPARE(model.lastEditResult(), AddressTableModel::EDIT_DUPLICATE_ADDRESS);
        }
        {
            // An emptied address field: the invalid-address warning with an
            // empty address, and the dialog stays.
            EditAddressDialog dlg(EditAddressDialog::EditSending);
            dlg.setModel(&model);
            dlg.loadRow(model.lookupAddress(AddressOf(a)));
            dlg.findChild<QValidatedLineEdit*>("addressEdit")->clear();
            dlg.show();
            QString text;
            CaptureNextBox(&text);
            dlg.accept();
            QCOMPARE(text, QString("The entered address \"\" is not a valid Vestralon address."));
            QVERIFY(dlg.isVisible());
        }
        // Escape in a field cancels (the mapper's delegate would take the
        // key to revert the field) and writes nothing.
        for (auto mode : {EditAddressDialog::NewSending, EditAddressDialog::EditSending}) {
            // Both modes are tested, as the fields are tied to the model in each. The seeded row
            // is loaded only for editing; a new entry starts with empty fields.
            EditAddressDialog dlg(mode);
            dlg.setModel(&model);
            if (mode == EditAddressDialog::EditSending) dlg.loadRow(model.lookupAddress(AddressOf(a)));
            QLineEdit* label = dlg.findChild<QLineEdit*>("labelEdit");
            // The handler runs inside exec(), so capturing the local variables by reference is
            // fine: they outlive the nested event loop.
            GuiTest::OnNextModal([&](QWidget*) {
                label->setFocus();
                QTest::keyClicks(label, "never saved");
                QTest::keyClick(label, Qt::Key_Escape);
                // Still open: closed as -1, so that the case fails instead of hanging.
                QTimer::singleShot(2000, &dlg, [&dlg] { dlg.done(-1); });
            });
            QCOMPARE(dlg.exec(), int(QDialog::Rejected));
        }
        Deliver();
        // Checks all earlier edits together after one delivery. The label "alice 2" also proves
        // that the text typed before Escape was discarded, and the count of four that neither
        // cancelled dialog added an entry.
        QCOMPARE(model.labelForAddress(AddressOf(own.GetID())), QString("mine, renamed"));
        QCOMPARE(model.labelForAddress(AddressOf(a)), QString("alice 2"));
        QCOMPARE(model.index(model.lookupAddress(AddressOf(a)), 0).data().toString(), QString("alice 2"));
        QCOMPARE(model.rowCount(), 4);
    }

    // Both books managed through their pages: what each shows, its
    // buttons and menu, create, edit, copy, delete and export.
    void managePages()
    {
        std::unique_ptr<CWallet> wallet = GuiTest::OpenWallet("pages.dat");
        QVERIFY(wallet);
        CPubKey own1, own2;
        {
            LOCK(wallet->cs_wallet);
            QVERIFY(wallet->GetKeyFromPool(own1));
            QVERIFY(wallet->GetKeyFromPool(own2));
        }
        const CKeyID s1 = ForeignKey(), s2 = ForeignKey(), s3 = ForeignKey(), hidden = ForeignKey();
        PutEntry(*wallet, s1, "Zeta shop", "send");
        PutEntry(*wallet, s2, "", "send");
        PutEntry(*wallet, s3, "alpha \"quoted\", comma", "send");
        PutEntry(*wallet, hidden, "refund", "refund");
        PutEntry(*wallet, own1.GetID(), "savings", "receive");
        PutEntry(*wallet, own2.GetID(), "Donations", "receive");
        WalletModel walletModel(style(), wallet.get(), nullptr);
        AddressTableModel* model = walletModel.getAddressTableModel();

        // Both passes use the same wallet and table, so the second one meets the changes of the
        // first. That is harmless for its expected labels, because the sending pass alters sending
        // entries only.
        for (AddressBookPage::Tabs tab : {AddressBookPage::SendingBook, AddressBookPage::ReceivingBook}) {
            const bool sending = tab == AddressBookPage::SendingBook;
            AddressBookPage page(style(), AddressBookPage::ManageMode, tab);
            page.setModel(model);
            page.resize(760, 380);
            page.show();
            QVERIFY(QTest::qWaitForWindowExposed(&page));
            QCOMPARE(page.windowTitle(), QString(sending ? "Sending addresses" : "Receiving addresses"));
            QTableView* table = page.findChild<QTableView*>("tableView");
            QPushButton* del = page.findChild<QPushButton*>("deleteAddress");
            QPushButton* copy = page.findChild<QPushButton*>("copyAddress");
            QPushButton* newButton = page.findChild<QPushButton*>("newAddress");
            QPushButton* exportButton = page.findChild<QPushButton*>("exportButton");
            QVERIFY(exportButton->isVisible());
            QCOMPARE(page.findChild<QPushButton*>("closeButton")->text(), QString("C&lose"));
            QCOMPARE(page.findChild<QLabel*>("labelExplanation")->text(),
                     QString(sending ? "These are your Vestralon addresses for sending payments. Always check the "
                                       "amount and the receiving address before sending coins."
                                     : "These are your Vestralon addresses for receiving payments. It is "
                                       "recommended to use a new receiving address for each transaction."));
            QCOMPARE(del->isVisible(), sending);
            // Nothing is selected yet, so there is nothing to delete or copy; both buttons must
            // wait for a row.
            QVERIFY(!del->isEnabled());
            QVERIFY(!copy->isEnabled());
            // The context menu: the delete entry for the sending book only.
            QMenu* menu = page.findChild<QMenu*>();
            QStringList texts;
            for (QAction* a : menu->actions()) texts << (a->isSeparator() ? QString("|") : a->text());
            const QStringList wantMenu = sending ? QStringList{"&Copy Address", "Copy &Label", "&Edit", "&Delete", "|"}
                                                 : QStringList{"&Copy Address", "Copy &Label", "&Edit", "|"};
            QCOMPARE(texts, wantMenu);

            // Only this book, sorted by displayed label ignoring case.
            QStringList labels;
            // Reads the view's own model, which filters and sorts, and not the full table behind
            // it. Row numbers of the two must not be mixed.
            for (int r = 0; r < table->model()->rowCount(); r++) labels << table->model()->index(r, 0).data().toString();
            const QStringList wantLabels = sending ? QStringList{"(no label)", "alpha \"quoted\", comma", "Zeta shop"}
                                                   : QStringList{"Donations", "savings"};
            // The order shows that case is ignored: "alpha" comes before "Zeta", whereas a plain
            // comparison of character codes would put the capital first. The unlabelled entry
            // sorts by its placeholder, whose bracket precedes the letters.
            QCOMPARE(labels, wantLabels);
            GuiTest::Screenshot(&page, sending ? "addressbook-sending" : "addressbook-receiving");

            // Selecting a row.
            table->selectRow(0);
            QVERIFY(copy->isEnabled());
            QCOMPARE(del->isEnabled(), sending);
            QCOMPARE(del->isVisible(), sending);
            copy->click();
            QCOMPARE(QApplication::clipboard()->text(),
                     table->model()->index(0, AddressTableModel::AddressColumn).data().toString());
            QMetaObject::invokeMethod(&page, "onCopyLabelAction");
            // The sending book's first row is the unlabelled entry. It is displayed as "(no
            // label)", but the copied text is the empty label itself.
            QCOMPARE(QApplication::clipboard()->text(), QString(sending ? "" : "Donations"));

            // Export: this book only, as Python's csv module writes it.
            const QString file = GuiTest::DataDir() + (sending ? "/sending.csv" : "/receiving.csv");
            // The click on the export button blocks inside the file dialog, so the handler that
            // fills in the name and confirms is registered first. The file is complete when
            // click() returns.
            GuiTest::OnNextModal([&](QWidget* modal) {
                QFileDialog* dlg = qobject_cast<QFileDialog*>(modal);
                QVERIFY(dlg);
                QCOMPARE(dlg->windowTitle(), QString("Export Address List"));
                dlg->findChild<QLineEdit*>("fileNameEdit")->setText(file);
                // QFileDialog declares accept() protected, while QDialog has it public. The cast
                // makes the call possible, and being virtual it still runs the file dialog's own
                // version.
                static_cast<QDialog*>(dlg)->accept();
            });
            exportButton->click();
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray written = f.readAll();
            bool ok = false;
            // The script receives the rows of the whole table together with the letter of the
            // book. Entries of the other book and hidden ones are therefore in its input, and the
            // comparison fails if the page exports any of them.
            const QByteArray expected = GuiTest::RunPython(
                "addressbook_csv.py", {},
                QJsonDocument(QJsonObject{{"book", sending ? "S" : "R"}, {"rows", RowsOf(*model)}}).toJson(), &ok);
            QVERIFY(ok);
            QCOMPARE(written, expected);
            // Checked apart from the script: the header line quotes both titles and ends in a
            // single line feed.
            QVERIFY(written.startsWith("\"Label\",\"Address\"\n"));

            // Export into a folder that does not exist.
            const QString bad = GuiTest::DataDir() + "/no such dir/x.csv";
            QString badText, badTitle;
            GuiTest::OnNextModal([&](QWidget* modal) {
                QFileDialog* dlg = qobject_cast<QFileDialog*>(modal);
                QVERIFY(dlg);
                dlg->findChild<QLineEdit*>("fileNameEdit")->setText(bad);
                // Registered from inside the file dialog's handler, because the error box opens
                // only after that dialog has been accepted. It has to be in place before accept()
                // is called.
                CaptureNextBox(&badText, &badTitle);
                static_cast<QDialog*>(dlg)->accept();
            });
            exportButton->click();
            QCOMPARE(badTitle, QString("Exporting Failed"));
            QCOMPARE(badText, QString("There was an error trying to save the address list to %1. Please try again.")
                                  .arg(QDir::toNativeSeparators(bad)));
            QVERIFY(!QFile::exists(bad));

            // A double-click edits a label in place; the wallet gets it.
            {
                const QModelIndex cell = table->model()->index(0, AddressTableModel::LabelColumn);
                // The address is read before the edit. The new label can move the row to another
                // position in the sorted view, so row 0 may afterwards be a different entry.
                const QString addr0 = table->model()->index(0, AddressTableModel::AddressColumn).data().toString();
                const QPoint at = table->visualRect(cell).center();
                QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
                QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
                // The view creates the in-place editor as a child of its viewport; finding one
                // proves that the double-click started an edit. Return then commits the text.
                QLineEdit* editor = table->viewport()->findChild<QLineEdit*>();
                QVERIFY(editor);
                editor->setText("inline");
                QTest::keyClick(editor, Qt::Key_Return);
                Deliver();
                QCOMPARE(model->labelForAddress(addr0), QString("inline"));
            }

            // New: the created address is selected once its row arrives.
            const CKeyID made = ForeignKey();
            QString createdText;
            GuiTest::OnNextModal([&](QWidget* modal) {
                EditAddressDialog* dlg = qobject_cast<EditAddressDialog*>(modal);
                QVERIFY(dlg);
                dlg->findChild<QLineEdit*>("labelEdit")->setText(sending ? "made here" : "new own");
                // Only a new sending entry takes an address from the user. In the receiving pass
                // the key in made is not used, and the address is read from the selected row
                // afterwards.
                if (sending) dlg->findChild<QValidatedLineEdit*>("addressEdit")->setText(AddressOf(made));
                dlg->accept();
            });
            // With the selection emptied first, the one row selected afterwards can only come from
            // the page reacting to the new entry.
            table->clearSelection();
            newButton->click();
            Deliver();
            const QModelIndexList sel = table->selectionModel()->selectedRows(AddressTableModel::LabelColumn);
            QCOMPARE(sel.size(), 1);
            QCOMPARE(sel.at(0).data().toString(), QString(sending ? "made here" : "new own"));
            const QString created = table->selectionModel()->selectedRows(1).at(0).data().toString();
            if (sending) QCOMPARE(created, AddressOf(made));
            // A row inserted for another address does not take the selection.
            table->clearSelection();
            // This entry is added through the table, not through the page's button. The page must
            // not select it, even in the sending pass where the row does appear in the view.
            QVERIFY(!model->addRow(AddressTableModel::Send, "elsewhere", AddressOf(ForeignKey())).isEmpty());
            Deliver();
            QVERIFY(!table->selectionModel()->hasSelection());

            // Edit the selected row's label.
            const int row = table->model()->match(table->model()->index(0, 1), Qt::EditRole, created, 1,
                                                  Qt::MatchExactly).at(0).row();
            // The row was found by its address in the view's model, since the sorted position of
            // the new entry is not known in advance.
            table->selectRow(row);
            GuiTest::OnNextModal([&](QWidget* modal) {
                EditAddressDialog* dlg = qobject_cast<EditAddressDialog*>(modal);
                QVERIFY(dlg);
                QCOMPARE(dlg->windowTitle(), QString(sending ? "Edit sending address" : "Edit receiving address"));
                dlg->findChild<QLineEdit*>("labelEdit")->setText("edited");
                dlg->accept();
            });
            // Calls the slot behind the menu's edit entry by name. The call returns once the modal
            // edit dialog, handled above, has closed.
            QMetaObject::invokeMethod(&page, "onEditAction");
            Deliver();
            QCOMPARE(model->labelForAddress(created), QString("edited"));

            // Delete: the sending book's selected row; never a receiving one.
            const int before = model->rowCount();
            // The position is looked up once more: the label is now "edited", so the row may have
            // moved since it was last selected.
            table->selectRow(table->model()->match(table->model()->index(0, 1), Qt::EditRole, created, 1,
                                                   Qt::MatchExactly).at(0).row());
            if (sending) {
                QVERIFY(del->isEnabled());
                del->click();
                Deliver();
                QCOMPARE(model->rowCount(), before - 1);
                QCOMPARE(model->lookupAddress(created), -1);
            } else {
                // The delete button is hidden in this book, so its slot is called directly. The
                // page has to refuse by itself and must not rely on the button being out of reach.
                QMetaObject::invokeMethod(&page, "on_deleteAddress_clicked");
                Deliver();
                QCOMPARE(model->rowCount(), before);
            }
            // Inline editing of a label in a managing page.
            QVERIFY(table->editTriggers() != QAbstractItemView::NoEditTriggers);
        }
        // The hidden entry has survived both passes, although neither page ever showed it.
        QVERIFY(model->lookupAddress(AddressOf(hidden)) >= 0);
    }

    // Choosing: the title, Choose, export hidden; the result with and
    // without a selected row, and a double-click.
    // A book opened empty widens its address column for the first address
    // added while it is open, as for every later one.
    void addressColumnFollowsNewRows()
    {
        std::unique_ptr<CWallet> wallet = GuiTest::OpenWallet("column.dat");
        QVERIFY(wallet);
        WalletModel walletModel(style(), wallet.get(), nullptr);
        AddressTableModel* model = walletModel.getAddressTableModel();
        AddressBookPage page(style(), AddressBookPage::ManageMode, AddressBookPage::SendingBook);
        page.setModel(model);
        page.resize(700, 380);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTableView* table = page.findChild<QTableView*>("tableView");
        // The first pass covers the book that was opened empty, the second a book that already has
        // a row.
        for (int i = 0; i < 2; ++i) {
            QVERIFY(!model->addRow(AddressTableModel::Send, QString("shop %1").arg(i), AddressOf(ForeignKey())).isEmpty());
            Deliver();
            QCOMPARE(table->model()->rowCount(), i + 1);
            // (The view draws the address in its fixed-pitch font.)
            const QString address = table->model()->index(0, AddressTableModel::AddressColumn).data().toString();
            QFont font = table->model()->index(0, AddressTableModel::AddressColumn).data(Qt::FontRole).value<QFont>();
            // The width is measured with the font the model supplies for this cell, because the
            // fixed-pitch font needs a different width from the table's default.
            const int needed = QFontMetrics(font).horizontalAdvance(address);
            // The check is repeated for a while, since the column may be resized only after the
            // row has been inserted. On failure the message gives the pass, the actual width and
            // the width needed.
            QTRY_VERIFY2(table->columnWidth(AddressTableModel::AddressColumn) >= needed,
                         qPrintable(QString("row %1: %2 < %3").arg(i).arg(table->columnWidth(AddressTableModel::AddressColumn)).arg(needed)));
        }
    }

    void choosePages()
    {
        std::unique_ptr<CWallet> wallet = GuiTest::OpenWallet("choose.dat");
        QVERIFY(wallet);
        const CPubKey own = OwnKey(*wallet);
        QVERIFY(own.IsValid());
        const CKeyID s1 = ForeignKey();
        PutEntry(*wallet, s1, "shop", "send");
        PutEntry(*wallet, own.GetID(), "mine", "receive");
        WalletModel walletModel(style(), wallet.get(), nullptr);
        AddressTableModel* model = walletModel.getAddressTableModel();

        const struct {
            AddressBookPage::Tabs tab;
            const char* title;
            QString address;
        } books[] = {
            {AddressBookPage::SendingBook, "Choose the address to send coins to", AddressOf(s1)},
            {AddressBookPage::ReceivingBook, "Choose the address to receive coins with", AddressOf(own.GetID())},
        };
        for (const auto& b : books) {
            {
                // Done before a model: the page does not close.
                AddressBookPage page(style(), AddressBookPage::ChooseMode, b.tab);
                page.show();
                page.accept();
                // Without a model there is no selection to evaluate, so accept() leaves the page
                // open.
                QVERIFY(page.isVisible());
            }
            AddressBookPage page(style(), AddressBookPage::ChooseMode, b.tab);
            page.setModel(model);
            QCOMPARE(page.windowTitle(), QString(b.title));
            QCOMPARE(page.findChild<QPushButton*>("closeButton")->text(), QString("C&hoose"));
            QTableView* table = page.findChild<QTableView*>("tableView");
            // Choosing needs the double-click for itself, so it must not open an editor in the
            // cell.
            QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
            QCOMPARE(table->model()->rowCount(), 1);

            // No selection: rejected.
            QTimer::singleShot(0, &page, [&] { page.findChild<QPushButton*>("closeButton")->click(); });
            // The click was queued before exec() and runs once its event loop starts. Although the
            // button says "Choose", pressing it with no row selected counts as a rejection and
            // leaves the address empty.
            QCOMPARE(page.exec(), int(QDialog::Rejected));
            QCOMPARE(page.selectedAddress(), QString());

            // A selected row: accepted with its address.
            QTimer::singleShot(0, &page, [&] {
                QVERIFY(!page.findChild<QPushButton*>("exportButton")->isVisible());
                table->selectRow(0);
                page.findChild<QPushButton*>("closeButton")->click();
            });
            // The same page is run a second time, so this also shows that the earlier rejection
            // left nothing behind that spoils a later choice.
            QCOMPARE(page.exec(), int(QDialog::Accepted));
            QCOMPARE(page.selectedAddress(), b.address);

            // A double-click chooses the row.
            AddressBookPage again(style(), AddressBookPage::ChooseMode, b.tab);
            // A fresh page has no row selected beforehand, so the address can come only from the
            // double-clicked row.
            again.setModel(model);
            QTimer::singleShot(0, &again, [&] {
                QTableView* t = again.findChild<QTableView*>("tableView");
                const QRect cell = t->visualRect(t->model()->index(0, 0));
                QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
                QTest::mouseDClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
            });
            QCOMPARE(again.exec(), int(QDialog::Accepted));
            QCOMPARE(again.selectedAddress(), b.address);
        }
    }

    // The wallet view's two managing books over the wallet's table, and a
    // new self-deleting sign/verify dialog per request.
    void walletViewPlaces()
    {
        std::unique_ptr<CWallet> wallet = GuiTest::OpenWallet("view.dat");
        QVERIFY(wallet);
        const CPubKey own = OwnKey(*wallet);
        QVERIFY(own.IsValid());
        const CKeyID shop = ForeignKey();
        PutEntry(*wallet, shop, "shop", "send");
        PutEntry(*wallet, own.GetID(), "mine", "receive");
        WalletModel walletModel(style(), wallet.get(), nullptr);
        // The view is declared after the wallet and its model. Locals are destroyed in reverse
        // order, so the view goes first and never holds a pointer to a model that is gone.
        WalletView view(style(), nullptr);
        view.setWalletModel(&walletModel);

        // Pairs each book widget with the member function that should open it; a pointer to member
        // lets one loop call both on the same view.
        const struct {
            QWidget* book;
            void (WalletView::*open)();
            const char* title;
            QString address;
        } books[] = {
            {view.sendingBookWidget(), &WalletView::usedSendingAddresses, "Sending addresses", AddressOf(shop)},
            {view.receivingBookWidget(), &WalletView::usedReceivingAddresses, "Receiving addresses",
             AddressOf(own.GetID())},
        };
        for (const auto& b : books) {
            AddressBookPage* page = qobject_cast<AddressBookPage*>(b.book);
            QVERIFY(page);
            QVERIFY(!page->isVisible());
            (view.*b.open)();
            QVERIFY(page->isVisible());
            // The page is reached through the view, yet it has to open as a window of its own and
            // not as a part of the view.
            QVERIFY(page->isWindow());
            QCOMPARE(page->windowTitle(), QString(b.title));
            QTableView* table = page->findChild<QTableView*>("tableView");
            QCOMPARE(table->model()->rowCount(), 1);
            QCOMPARE(table->model()->index(0, AddressTableModel::AddressColumn).data().toString(), b.address);
            page->close();
        }

        view.gotoSignMessageTab(AddressOf(own.GetID()));
        view.gotoVerifyMessageTab();
        const QList<SignVerifyMessageDialog*> dialogs = view.findChildren<SignVerifyMessageDialog*>();
        // Two requests must give two dialogs, not one that is used again. Children are listed in
        // the order of their creation, so the first is the signing dialog and the second the
        // verifying one.
        QCOMPARE(dialogs.size(), 2);
        // A QPointer becomes null when its object is deleted, which makes the later check on
        // deletion possible without touching freed memory.
        QPointer<SignVerifyMessageDialog> sign(dialogs[0]), verify(dialogs[1]);
        QVERIFY(sign->isVisible() && verify->isVisible());
        QCOMPARE(sign->findChild<QTabWidget*>("tabWidget")->currentIndex(), 0);
        QCOMPARE(sign->findChild<QValidatedLineEdit*>("addressIn_SM")->text(), AddressOf(own.GetID()));
        QCOMPARE(verify->findChild<QTabWidget*>("tabWidget")->currentIndex(), 1);
        QCOMPARE(verify->findChild<QValidatedLineEdit*>("addressIn_VM")->text(), QString());
        // Signing goes through the view's wallet model.
        sign->findChild<QPlainTextEdit*>("messageIn_SM")->setPlainText("from the view");
        sign->findChild<QPushButton*>("signMessageButton_SM")->click();
        // A signature needs a private key, so success here shows that the view handed its wallet
        // model to the dialog.
        QCOMPARE(sign->findChild<QLabel*>("statusLabel_SM")->text(), QString("<nobr>Message signed.</nobr>"));
        sign->close();
        verify->close();
        // Closing does not delete the dialogs on the spot; the retry keeps the event loop running
        // until both pointers have become null.
        QTRY_VERIFY(!sign && !verify);
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so the moc output
// has to be included below. Without it the meta-object would be undefined when linking.
VESTRALON_QTEST_MAIN(AddressBookTests)
#include "addressbook_tests.moc"
