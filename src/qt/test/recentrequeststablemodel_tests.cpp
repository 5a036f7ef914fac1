// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The request history over a wallet on a file: the stored records read back
// by db5.3_dump equal the bytes Python builds, ids continue after the
// largest stored one, a damaged record is skipped, blocks of rows are erased
// from the wallet, and the cells, sorting and titles.

#include <qt/test/util/filewallet.h>
#include <qt/test/util/guitest.h>

#include <common/base58.h>
#include <key/key.h>
#include <key/pubkey.h>
#include <qt/guiutil.h>
#include <qt/korvaneunits.h>
#include <qt/optionsmodel.h>
#include <qt/recentrequeststablemodel.h>
#include <qt/walletmodel.h>
#include <util/streams.h>
#include <util/time.h>
#include <wallet/wallet.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <memory>

namespace {
// The tests drive RecentRequestsTableModel through a WalletModel over a FileWallet and compare the
// rows it shows with the records kept in the wallet as destination data under "rr" plus the id.
// Each test opens a wallet file of its own, and a further WalletModel over the same wallet plays
// the part of a restart, since it loads its rows from what is stored. The OptionsModel, the ECC
// state and the message log are shared by the whole run, so cleanup() puts the clock and display
// unit back after each test. Requests take their date from the mock clock, which must therefore be
// set before they are added.
QStringList g_log;
void CaptureMessages(QtMsgType, const QMessageLogContext&, const QString& msg) { g_log << msg; }

// 2024-01-01 00:00:00 UTC.
const int64_t SAMPLE_DATE = 1704067200;

// The stored form of a request, built by the Python oracle.
QByteArray ReferenceRecord(int64_t id, int64_t date, const SendCoinsRecipient& r)
{
    QJsonObject o;
    // JSON numbers are doubles here, exact for integers up to 2^53, which the ids, dates and
    // amounts passed in stay well below.
    o["prefix"] = QJsonArray{1, double(id), double(date)};
    o["version"] = 1;
    o["address"] = r.address;
    o["label"] = r.label;
    o["amount"] = double(r.amount);
    o["message"] = r.message;
    o["request_hex"] = "";
    o["merchant"] = "";
    bool ok = false;
    const QByteArray hex = GuiTest::RunPython("recipient_ref.py", {}, QJsonDocument(o).toJson(), &ok).trimmed();
    // QVERIFY cannot be used in a function that returns a value, so a failed script yields an
    // empty array and the caller's comparison fails instead.
    if (!ok) return {};
    return hex;
}

// Serializes an entry under an id the test picks, with a fixed date. This lets a test plant gaps,
// odd ids and cut records that addNewRequest, which numbers requests itself, would not produce.
std::string Record(int64_t id, const SendCoinsRecipient& r)
{
    RecentRequestEntry e;
    e.id = id;
    e.date = QDateTime::fromSecsSinceEpoch(SAMPLE_DATE);
    e.recipient = r;
    CDataStream ss(SERTYPE_DISK, 3000000);
    ss << e;
    return ss.str();
}

// An invalid QVariant also turns into an empty string here, so checks for a cell that does not
// exist call data() and isValid() directly.
QString Cell(const RecentRequestsTableModel& m, int row, int col, int role = Qt::DisplayRole)
{
    return m.data(m.index(row, col, QModelIndex()), role).toString();
}
} // namespace

class RecentRequestsTests : public QObject
{
    Q_OBJECT

    std::unique_ptr<ECCVerifyHandle> eccHandle;
    // Handed to the wallet models as a raw pointer. Those models are locals of the tests, so they
    // are gone before cleanupTestCase() resets this.
    std::unique_ptr<OptionsModel> options;

private Q_SLOTS:
    void initTestCase()
    {
        ECC_Start();
        eccHandle.reset(new ECCVerifyHandle());
        qInstallMessageHandler(CaptureMessages);
        options.reset(new OptionsModel(nullptr, true));
    }
    // Undoes initTestCase(): the verify handle is released before ECC_Stop(), and a null handler
    // gives Qt its default message output back.
    void cleanupTestCase()
    {
        SetMockTime(0);
        options.reset();
        qInstallMessageHandler(nullptr);
        bitdb.Flush(true);
        eccHandle.reset();
        ECC_Stop();
    }
    // Qt Test runs this after every test function, including a failed one, so the mVT unit set in
    // cellsSortingAndTitles() cannot leak into another test.
    void cleanup()
    {
        SetMockTime(0);
        options->setData(options->index(OptionsModel::DisplayUnit, 0), KorvaneUnits::VT);
    }

    void storedBytesMatchReference()
    {
        SetMockTime(SAMPLE_DATE);
        FileWallet w("stored.dat");
        // The label has characters of two and three UTF-8 bytes, and the message's length of 300
        // does not fit in one byte, so both text encoding and longer length prefixes are compared.
        const SendCoinsRecipient full(w.qaddress(), QString::fromUtf8("Caf\xC3\xA9 \xE2\x82\xAC"), 150000000,
                                      QString(300, QChar('m')));
        const SendCoinsRecipient empty(w.qaddress(), "", 0, "");
        {
            WalletModel model(nullptr, w.wallet.get(), options.get());
            RecentRequestsTableModel* m = model.getRecentRequestsTableModel();
            QVERIFY(m);
            m->addNewRequest(full);
            SetMockTime(SAMPLE_DATE + 61);
            m->addNewRequest(empty);
            QCOMPARE(m->rowCount(QModelIndex()), 2);
            // New requests go in at the top, so row 0 holds the latest id.
            QCOMPARE(m->entry(0).id, int64_t(2));
            QCOMPARE(m->entry(1).id, int64_t(1));
        }
        // The model is already destroyed and the wallet is closed before another process opens the
        // file.
        w.close();

        bool ok = false;
        // Trimming drops the final newline, which would otherwise give split() an extra empty
        // piece and spoil the count of two.
        const QList<QByteArray> lines = GuiTest::RunPython("saved_requests_dump.py", {QString::fromStdString(w.path())}, {}, &ok).trimmed().split('\n');
        QVERIFY(ok);
        QCOMPARE(lines.size(), 2);
        // A dump line is the address, the key and the record's hex, parted by single spaces, so
        // the first record's hex starts 5 characters after the address, past " rr1 ". Its integers
        // are stored lowest byte first: 1704067200 is 0x65920080, hence 80009265.
        const QByteArray addr = QByteArray::fromStdString(w.address);
        QCOMPARE(lines[0], addr + " rr1 " + ReferenceRecord(1, SAMPLE_DATE, full));
        QCOMPARE(lines[1], addr + " rr2 " + ReferenceRecord(2, SAMPLE_DATE + 61, empty));
        // The record's header, byte by byte: version 1, id 1, 2024-01-01.
        QVERIFY(lines[0].mid(addr.size() + 5).startsWith("01000000" "0100000000000000" "80009265"));
    }

    void idsContinueAfterStoredOnes()
    {
        FileWallet w("gaps.dat");
        {
            WalletModel first(nullptr, w.wallet.get(), options.get());
            // Stored out of order and with gaps, so the next id has to come from the largest one,
            // not from the last written or the number of rows.
            for (int64_t id : {3, 10, 7, 0, -4}) {
                QVERIFY(first.saveReceiveRequest(w.address, id, Record(id, SendCoinsRecipient(w.qaddress(), QString("id %1").arg(id), id, ""))));
            }
            // A damaged record beside them.
            LOCK(w.wallet->cs_wallet);
            // The header takes 16 bytes (4 for the version, 8 for the id, 4 for the date), so a
            // cut at 20 leaves id 12 readable but breaks off inside the recipient.
            QVERIFY(w.wallet->AddDestData(CKorvaneAddress(w.address).Get(), "rr12", Record(12, SendCoinsRecipient(w.qaddress(), "cut", 1, "")).substr(0, 20)));
        }
        g_log.clear();
        WalletModel model(nullptr, w.wallet.get(), options.get());
        RecentRequestsTableModel* m = model.getRecentRequestsTableModel();
        // id 0 is dropped, the negative id is shown, the damaged one skipped.
        QCOMPARE(m->rowCount(QModelIndex()), 4);
        bool logged = false;
        for (const QString& l : g_log) logged |= l.contains("skipping unreadable saved request") && l.contains("rr12");
        QVERIFY2(logged, qPrintable(g_log.join(" | ")));

        // Handed a damaged record directly, the model skips it too.
        g_log.clear();
        m->addNewRequest(Record(40, SendCoinsRecipient(w.qaddress(), "cut", 1, "")).substr(0, 30));
        QCOMPARE(m->rowCount(QModelIndex()), 4);
        QVERIFY2(g_log.join(" ").contains("RecentRequestsTableModel: skipping unreadable saved request"), qPrintable(g_log.join(" | ")));

        // The largest id among the loaded rows is 10, so this request gets 11. Neither the damaged
        // 12 nor the damaged 40 moves the counter.
        m->addNewRequest(SendCoinsRecipient(w.qaddress(), "next", 0, ""));
        QCOMPARE(m->entry(0).id, int64_t(11));
        std::string v;
        {
            LOCK(w.wallet->cs_wallet);
            QVERIFY(w.wallet->GetDestData(CKorvaneAddress(w.address).Get(), "rr11", &v));
        }
        // A request the wallet refuses (no valid address) is not shown and
        // uses its id up.
        m->addNewRequest(SendCoinsRecipient("", "refused", 0, ""));
        QCOMPARE(m->rowCount(QModelIndex()), 5);
        // The refused request took 12, so this one gets 13.
        m->addNewRequest(SendCoinsRecipient(w.qaddress(), "after", 0, ""));
        QCOMPARE(m->entry(0).id, int64_t(13));

        // Removing the highest lets a fresh start hand its id out again.
        m->sort(4, Qt::DescendingOrder); // by id
        // Sort column 4 lies past the four visible columns, 0 to 3, and orders by id, which puts
        // the highest in row 0 for the removal.
        QCOMPARE(m->entry(0).id, int64_t(13));
        QVERIFY(m->removeRows(0, 1));
        WalletModel again(nullptr, w.wallet.get(), options.get());
        again.getRecentRequestsTableModel()->addNewRequest(SendCoinsRecipient(w.qaddress(), "", 0, ""));
        // With 13 erased and the damaged 12 still skipped, the largest id loaded is 11, so 12
        // comes next.
        QCOMPARE(again.getRecentRequestsTableModel()->entry(0).id, int64_t(12));
    }

    void removeBlocks()
    {
        FileWallet w("remove.dat");
        WalletModel model(nullptr, w.wallet.get(), options.get());
        RecentRequestsTableModel* m = model.getRecentRequestsTableModel();
        for (int i = 1; i <= 6; ++i) m->addNewRequest(SendCoinsRecipient(w.qaddress(), QString::number(i), 0, ""));
        // Rows hold ids 6, 5, 4, 3, 2, 1.
        const CTxDestination dest = CKorvaneAddress(w.address).Get();
        // Asks only whether the record exists; the null pointer means its value is not wanted.
        auto stored = [&](int64_t id) {
            LOCK(w.wallet->cs_wallet);
            return w.wallet->GetDestData(dest, "rr" + std::to_string(id), nullptr);
        };

        const struct {
            int row, count;
        } refused[] = {{0, 0}, {0, -1}, {-1, 2}, {4, 3}, {6, 1}};
        // Counts below one, a negative start, a block running past the end (rows 4 to 6 of 0 to 5)
        // and a start just past the last row are all turned down before anything changes.
        for (const auto& c : refused) QVERIFY(!m->removeRows(c.row, c.count));
        QCOMPARE(m->rowCount(QModelIndex()), 6);

        QSignalSpy removed(m, SIGNAL(rowsRemoved(QModelIndex, int, int)));
        // Rows 1 to 3 hold ids 5, 4 and 3. They go as one block with one signal, whose last
        // argument is the last row removed, not the count.
        QVERIFY(m->removeRows(1, 3));
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed[0][1].toInt(), 1);
        QCOMPARE(removed[0][2].toInt(), 3);
        QCOMPARE(m->rowCount(QModelIndex()), 3);
        QCOMPARE(m->entry(0).id, int64_t(6));
        QCOMPARE(m->entry(1).id, int64_t(2));
        for (int64_t id : {5, 4, 3}) QVERIFY(!stored(id));
        for (int64_t id : {6, 2, 1}) QVERIFY(stored(id));

        // An erasure the wallet refuses stops the removal with every row kept.
        QVERIFY(model.saveReceiveRequest(w.address, 2, ""));
        // Saving an empty string for id 2 has removed its record while its row remains. The block
        // covers ids 6 and 2: 6 is erased, 2 fails, and the call returns false without restoring
        // 6.
        QVERIFY(!m->removeRows(0, 2));
        QCOMPARE(m->rowCount(QModelIndex()), 3);
        QVERIFY(!stored(6)); // erased before the refusal
    }

    void cellsSortingAndTitles()
    {
        FileWallet w("cells.dat");
        WalletModel model(nullptr, w.wallet.get(), options.get());
        RecentRequestsTableModel* m = model.getRecentRequestsTableModel();
        SetMockTime(SAMPLE_DATE);
        m->addNewRequest(SendCoinsRecipient(w.qaddress(), "", 0, ""));
        m->addNewRequest(SendCoinsRecipient(w.qaddress(), "b", 12345678901234, "msg"));
        SetMockTime(SAMPLE_DATE + 3600);
        m->addNewRequest(SendCoinsRecipient(w.qaddress(), "a", 5, "z"));

        QCOMPARE(m->columnCount(QModelIndex()), 4);
        QCOMPARE(m->headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), QString("Requested (VT)"));
        QVERIFY(!m->headerData(4, Qt::Horizontal, Qt::DisplayRole).isValid());
        QVERIFY(!m->headerData(0, Qt::Vertical, Qt::DisplayRole).isValid());

        // Row 2 is the empty request.
        const struct {
            int row, col, role;
            QString want;
        } cells[] = {
            {2, 1, Qt::DisplayRole, "(no label)"},
            {2, 1, Qt::EditRole, ""},
            {2, 2, Qt::DisplayRole, "(no message)"},
            {2, 2, Qt::EditRole, ""},
            {2, 3, Qt::DisplayRole, "(no amount requested)"},
            {2, 3, Qt::EditRole, "0.00000000"},
            {1, 1, Qt::DisplayRole, "b"},
            {1, 2, Qt::DisplayRole, "msg"},
            {1, 3, Qt::DisplayRole, KorvaneUnits::format(KorvaneUnits::VT, 12345678901234)},
            {1, 3, Qt::EditRole, "123456.78901234"},
            {0, 0, Qt::DisplayRole, GUIUtil::dateTimeStr(QDateTime::fromSecsSinceEpoch(SAMPLE_DATE + 3600))},
        };
        // The display role gives placeholders and grouped amounts for reading, while the edit role
        // gives the bare value: empty text, or a plain number such as 123456.78901234.
        for (const auto& c : cells) QCOMPARE(Cell(*m, c.row, c.col, c.role), c.want);
        QVERIFY(Cell(*m, 1, 3) != "123456.78901234"); // grouped for display
        // 130 is Qt::AlignRight (2) plus Qt::AlignVCenter (128); only the amount column is checked
        // to have it.
        QCOMPARE(m->data(m->index(0, 3, QModelIndex()), Qt::TextAlignmentRole).toInt(), 130);
        QVERIFY(!m->data(m->index(0, 2, QModelIndex()), Qt::TextAlignmentRole).isValid());
        QVERIFY(!m->data(m->index(3, 0, QModelIndex()), Qt::DisplayRole).isValid());
        QVERIFY(!m->data(m->index(0, 4, QModelIndex()), Qt::DisplayRole).isValid());
        // The call reports success yet leaves the cell as it was, and the flags below carry no
        // editable bit.
        QVERIFY(m->setData(m->index(0, 1, QModelIndex()), "changed", Qt::EditRole));
        QCOMPARE(Cell(*m, 0, 1), QString("a"));
        QCOMPARE(m->flags(m->index(0, 1, QModelIndex())), Qt::ItemIsSelectable | Qt::ItemIsEnabled);

        QSignalSpy changed(m, SIGNAL(dataChanged(QModelIndex, QModelIndex, QVector<int>)));
        m->sort(3, Qt::DescendingOrder);
        // A sort is announced as one change whose bottom right corner is the last row and column,
        // so views redraw the whole table.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed[0][1].toModelIndex().row(), 2);
        QCOMPARE(changed[0][1].toModelIndex().column(), 3);
        QCOMPARE(m->entry(0).recipient.amount, CAmount(12345678901234));
        QCOMPARE(m->entry(2).recipient.amount, CAmount(0));
        m->sort(1);
        QCOMPARE(m->entry(0).recipient.label, QString(""));
        QCOMPARE(m->entry(2).recipient.label, QString("b"));
        m->sort(0, Qt::DescendingOrder);
        // Only "a" has the later date, so just row 0 is checked; the other two tie.
        QCOMPARE(m->entry(0).recipient.label, QString("a"));

        // A new unit renames the amount column and rewrites the cells.
        QSignalSpy header(m, SIGNAL(headerDataChanged(Qt::Orientation, int, int)));
        options->setData(options->index(OptionsModel::DisplayUnit, 0), KorvaneUnits::mVT);
        QCOMPARE(header.count(), 1);
        QCOMPARE(m->headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), QString("Requested (mVT)"));
        // The last sort left "a" in row 0. Its amount of 5 is 0.00000005 VT, which is 0.00005 mVT.
        QCOMPARE(Cell(*m, 0, 3, Qt::EditRole), QString("0.00005"));

        // Without an options model the amount title is empty.
        WalletModel bare(nullptr, w.wallet.get(), nullptr);
        QCOMPARE(bare.getRecentRequestsTableModel()->headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), QString());
        QCOMPARE(bare.getRecentRequestsTableModel()->rowCount(QModelIndex()), 3);
    }
};

VESTRALON_QTEST_MAIN(RecentRequestsTests)
#include "recentrequeststablemodel_tests.moc"
