// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The receive page over a wallet on a file: requests made by the button and
// by Return, the history sorted and laid out, a block of rows removed from
// the wallet, several requests shown, copies of raw texts, dates and
// amounts shown whole in every unit, reusing an
// address, and a locked wallet with an empty key pool, where the page says
// why and makes no request.

#include <qt/test/util/filewallet.h>
#include <qt/test/util/guitest.h>

#include <key/key.h>
#include <qt/addressbookpage.h>
#include <qt/addresstablemodel.h>
#include <qt/korvaneamountfield.h>
#include <qt/korvaneunits.h>
#include <qt/optionsmodel.h>
#include <qt/paymenturi.h>
#include <qt/platformstyle.h>
#include <qt/receivecoinsdialog.h>
#include <qt/receiverequestdialog.h>
#include <qt/recentrequeststablemodel.h>
#include <qt/walletmodel.h>
#include <util/args.h>
#include <util/time.h>

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QHeaderView>
#include <QClipboard>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTableView>

#include <memory>

namespace {
QList<ReceiveRequestDialog*> OpenDialogs(QWidget& page) { return page.findChildren<ReceiveRequestDialog*>(); }

void CloseDialogs(QWidget& page)
{
    for (ReceiveRequestDialog* d : OpenDialogs(page)) delete d;
}

// A page on a wallet model of a fresh file wallet.
struct Page {
    FileWallet w;
    WalletModel model;
    ReceiveCoinsDialog page;
    Page(const std::string& file, const PlatformStyle* style, OptionsModel* options)
        : w(file), model(style, w.wallet.get(), options), page(style)
    {
        page.setModel(&model);
    }
    RecentRequestsTableModel* history() { return model.getRecentRequestsTableModel(); }
    QTableView* view() { return page.findChild<QTableView*>("recentRequestsView"); }
    QPushButton* button(const char* name) { return page.findChild<QPushButton*>(name); }
    QLineEdit* edit(const char* name) { return page.findChild<QLineEdit*>(name); }
    KorvaneAmountField* amount() { return page.findChild<KorvaneAmountField*>("reqAmount"); }
    void selectRows(int first, int last)
    {
        view()->selectionModel()->select(QItemSelection(history()->index(first, 0, {}), history()->index(last, 3, {})),
                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    bool stored(int64_t id)
    {
        LOCK(w.wallet->cs_wallet);
        return w.wallet->GetDestData(CKorvaneAddress(w.address).Get(), "rr" + std::to_string(id), nullptr);
    }
};
} // namespace

class ReceiveCoinsDialogTests : public QObject
{
    Q_OBJECT

    std::unique_ptr<ECCVerifyHandle> eccHandle;
    std::unique_ptr<OptionsModel> options;
    std::unique_ptr<const PlatformStyle> style;

private Q_SLOTS:
    void initTestCase()
    {
        ECC_Start();
        eccHandle.reset(new ECCVerifyHandle());
        options.reset(new OptionsModel(nullptr, true));
        style.reset(PlatformStyle::instantiate("other"));
        QVERIFY(style);
    }
    void cleanupTestCase()
    {
        SetMockTime(0);
        options.reset();
        bitdb.Flush(true);
        eccHandle.reset();
        ECC_Stop();
    }

    void requestsByButtonAndReturn()
    {
        Page p("requests.dat", style.get(), options.get());
        // Nothing typed: still a request, on a fresh address.
        p.button("receiveButton")->click();
        QCOMPARE(OpenDialogs(p.page).size(), 1);
        QCOMPARE(p.history()->rowCount({}), 1);
        const SendCoinsRecipient& first = p.history()->entry(0).recipient;
        QVERIFY(p.model.validateAddress(first.address));
        QCOMPARE(OpenDialogs(p.page)[0]->windowTitle(), "Request payment to " + first.address);
        const QStringList placeholders{"(no label)", "(no message)", "(no amount requested)"};
        for (int col = 1; col <= 3; ++col) {
            QCOMPARE(p.history()->data(p.history()->index(0, col, {}), Qt::DisplayRole).toString(), placeholders[col - 1]);
        }

        // Return in the message field makes the request the same way, and
        // the form is cleared after it.
        p.edit("reqLabel")->setText("shop");
        // Typed as a user would: the comma is the decimal point, a letter and
        // a ninth decimal are refused by the field.
        QAbstractSpinBox* spin = p.amount()->findChild<QAbstractSpinBox*>();
        QVERIFY(spin);
        QTest::keyClicks(spin, "2,50000000x9");
        QCOMPARE(p.amount()->value(), qint64(250000000));
        p.edit("reqMessage")->setText("order 7");
        p.page.show();
        p.edit("reqMessage")->setFocus();
        QTest::keyClick(p.edit("reqMessage"), Qt::Key_Return);
        QCOMPARE(p.history()->rowCount({}), 2);
        const SendCoinsRecipient& second = p.history()->entry(0).recipient;
        QCOMPARE(second.label, QString("shop"));
        QCOMPARE(second.amount, CAmount(250000000));
        QCOMPARE(second.message, QString("order 7"));
        QVERIFY(second.address != first.address);
        QVERIFY(p.edit("reqLabel")->text().isEmpty());
        QCOMPARE(p.amount()->value(), qint64(0));
        QCOMPARE(p.model.getAddressTableModel()->labelForAddress(second.address), QString("shop"));
        QCOMPARE(OpenDialogs(p.page).size(), 2);

        // Escape clears the form and closes nothing.
        p.edit("reqLabel")->setText("typed");
        QTest::keyClick(&p.page, Qt::Key_Escape);
        QVERIFY(p.edit("reqLabel")->text().isEmpty());
        QVERIFY(p.page.isVisible());
        CloseDialogs(p.page);
    }

    void historyLayoutShowRemoveCopy()
    {
        Page p("history.dat", style.get(), options.get());
        for (int i = 0; i < 5; ++i) {
            SetMockTime(1704067200 + 60 * i);
            p.history()->addNewRequest(SendCoinsRecipient(p.w.qaddress(), i == 2 ? "" : QString("r%1").arg(i), i, ""));
        }
        SetMockTime(0);
        // A second page on the same wallet model sorts the history newest first.
        p.history()->sort(0, Qt::AscendingOrder);
        ReceiveCoinsDialog again(style.get());
        again.setModel(&p.model);
        QCOMPARE(p.history()->entry(0).id, int64_t(5));
        QCOMPARE(p.history()->entry(4).id, int64_t(1));
        QTableView* view = again.findChild<QTableView*>("recentRequestsView");
        QVERIFY(view->columnWidth(0) >= 130);
        // The label column asks for 120, but no column is kept narrower than
        // the column fixer's 130.
        QCOMPARE(view->horizontalHeader()->minimumSectionSize(), 130);
        QCOMPARE(view->columnWidth(1), qMax(120, view->horizontalHeader()->minimumSectionSize()));
        QVERIFY(!p.button("showRequestButton")->isEnabled());
        QVERIFY(!p.button("removeRequestButton")->isEnabled());

        // Show with two rows selected opens two dialogs.
        p.selectRows(0, 1);
        QVERIFY(p.button("showRequestButton")->isEnabled());
        QVERIFY(p.button("removeRequestButton")->isEnabled());
        p.button("showRequestButton")->click();
        QCOMPARE(OpenDialogs(p.page).size(), 2);
        CloseDialogs(p.page);

        // Copies take the raw texts of the first selected row (id 3, no label).
        p.selectRows(2, 2);
        QCOMPARE(p.history()->entry(2).id, int64_t(3));
        QMetaObject::invokeMethod(&p.page, "copyLabel");
        QCOMPARE(QApplication::clipboard()->text(), QString());
        QMetaObject::invokeMethod(&p.page, "copyAmount");
        QCOMPARE(QApplication::clipboard()->text(), QString("0.00000002"));
        QMetaObject::invokeMethod(&p.page, "copyURI");
        QCOMPARE(QApplication::clipboard()->text(), GUIUtil::formatKorvaneURI(p.history()->entry(2).recipient));

        // Three adjacent rows removed: exactly their records go.
        p.selectRows(1, 3);
        p.button("removeRequestButton")->click();
        QCOMPARE(p.history()->rowCount({}), 2);
        QCOMPARE(p.history()->entry(0).id, int64_t(5));
        QCOMPARE(p.history()->entry(1).id, int64_t(1));
        for (int64_t id : {4, 3, 2}) QVERIFY(!p.stored(id));
        for (int64_t id : {5, 1}) QVERIFY(p.stored(id));
        QVERIFY(!p.button("removeRequestButton")->isEnabled());
    }

    void datesAndAmountsShowWhole()
    {
        // The largest amount and a late date, in every unit, at the width
        // the page has in the default window: both cells show their whole
        // text (elided as the style would to the cell, grid line and
        // margins taken off).
        Page p("whole.dat", style.get(), options.get());
        SetMockTime(QDateTime(QDate(2026, 12, 28), QTime(23, 58)).toSecsSinceEpoch());
        p.history()->addNewRequest(SendCoinsRecipient(p.w.qaddress(), "max", KorvaneUnits::maxMoney(), ""));
        SetMockTime(0);
        p.page.resize(830, 420);
        p.page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&p.page));
        QTableView* view = p.view();
        const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
        for (const int unit : {0, 1, 2}) {
            options->setDisplayUnit(unit);
            QCoreApplication::processEvents();
            for (const int column : {(int)RecentRequestsTableModel::Date, (int)RecentRequestsTableModel::Amount}) {
                const QModelIndex idx = p.history()->index(0, column, {});
                const QString text = idx.data().toString();
                const int room = view->visualRect(idx).width() - 1 - 2 * margin;
                QCOMPARE(view->fontMetrics().elidedText(text, view->textElideMode(), room), text);
            }
        }
        options->setDisplayUnit(0);
    }

    void reuseAnAddress()
    {
        Page p("reuse.dat", style.get(), options.get());
        const QString used = p.model.getAddressTableModel()->addRow(AddressTableModel::Receive, "known", "");
        QVERIFY(!used.isEmpty());
        QTest::qWait(50); // the book's rows follow the wallet's queued notification
        p.page.findChild<QCheckBox*>("reuseAddress")->setChecked(true);

        // Cancelled: no request, the form as typed.
        p.edit("reqMessage")->setText("kept");
        GuiTest::OnNextModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
        p.button("receiveButton")->click();
        QCOMPARE(p.history()->rowCount({}), 0);
        QCOMPARE(p.edit("reqMessage")->text(), QString("kept"));

        // Chosen with an empty label field: the book's label is taken.
        GuiTest::OnNextModal([used](QWidget* w) {
            AddressBookPage* book = qobject_cast<AddressBookPage*>(w);
            if (!book) return static_cast<QDialog*>(w)->reject();
            QTableView* table = book->findChild<QTableView*>("tableView");
            for (int r = 0; r < table->model()->rowCount(); ++r) {
                if (table->model()->index(r, 1).data(Qt::EditRole).toString() == used) table->selectRow(r);
            }
            book->accept();
        });
        p.button("receiveButton")->click();
        QCOMPARE(p.history()->rowCount({}), 1);
        QCOMPARE(p.history()->entry(0).recipient.address, used);
        QCOMPARE(p.history()->entry(0).recipient.label, QString("known"));
        QCOMPARE(p.history()->entry(0).recipient.message, QString("kept"));
        CloseDialogs(p.page);
    }

    void lockedWalletWithoutKeys()
    {
        ForceSetArg("-keypool", "1");
        Page p("locked.dat", style.get(), options.get());
        const SecureString pass("pass phrase");
        QVERIFY(p.w.wallet->EncryptWallet(pass));
        QVERIFY(p.model.setWalletLocked(true));
        // Empty the pool while locked.
        CPubKey key;
        while (true) {
            LOCK(p.w.wallet->cs_wallet);
            if (!p.w.wallet->GetKeyFromPool(key)) break;
        }
        p.edit("reqLabel")->setText("rent");

        QString shown;
        GuiTest::OnNextModal([&](QWidget* w) {
            if (QMessageBox* box = qobject_cast<QMessageBox*>(w)) shown = box->text();
            static_cast<QDialog*>(w)->reject();
        });
        p.button("receiveButton")->click();
        QCOMPARE(shown, QString("Could not unlock wallet."));
        QCOMPARE(OpenDialogs(p.page).size(), 0);
        QCOMPARE(p.history()->rowCount({}), 0);
        QCOMPARE(p.edit("reqLabel")->text(), QString("rent"));
        ForceSetArg("-keypool", std::to_string(DEFAULT_KEYPOOL_SIZE));
    }
};

VESTRALON_QTEST_MAIN(ReceiveCoinsDialogTests)
#include "receivecoinsdialog_tests.moc"
