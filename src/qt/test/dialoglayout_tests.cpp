// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Layout and keyboard checks of the wallet's pages and dialogs, at 800×600
// and 1280×800; ctest runs the program once as it is and once with
// QT_SCALE_FACTOR=2. The send page, with the coin-control panel and the
// fee section open, keeps every entry at its natural height; Tab walks the
// page in order and comes back to Pay To; each Alt key of the send page and
// of the address dialog reaches its one button; Escape closes every dialog;
// the data-directory chooser shows every line of its texts. In every dialog
// (each tab of the tabbed ones) and on the send page in its window, each
// Alt letter belongs to one control and acts at the first press, every
// button, tab and field label has one, Tab and Shift+Tab leave every field,
// empty or not, and Tab stops only at what is on the screen and shows where
// it is (the debug window's tabs and the overview, receive and address book
// pages too; nothing beneath the sync overlay while it is shown, nothing of
// it once it has slid away); the receive page's Tab follows the reading
// order; every window and dialog opens inside the screen, and none needs
// more than the smaller screen (at scale 2 more than 1280x800).

#include <qt/addressbookpage.h>
#include <qt/askpassphrasedialog.h>
#include <qt/coincontroldialog.h>
#include <qt/editaddressdialog.h>
#include <qt/guiutil.h>
#include <qt/intro.h>
#include <qt/korvanegui.h>
#include <qt/modaloverlay.h>
#include <qt/networkstyle.h>
#include <qt/rpcconsole.h>
#include <qt/korvaneamountfield.h>
#include <qt/openuridialog.h>
#include <qt/optionsdialog.h>
#include <qt/optionsmodel.h>
#include <qt/overviewpage.h>
#include <qt/platformstyle.h>
#include <qt/receivecoinsdialog.h>
#include <qt/receiverequestdialog.h>
#include <qt/sendcoinsdialog.h>
#include <qt/sendcoinsentry.h>
#include <qt/signverifymessagedialog.h>
#include <qt/test/util/guitest.h>
#include <qt/test/util/keyboard.h>
#include <qt/test/util/pagetest.h>
#include <qt/transactionview.h>
#include <qt/utilitydialog.h>
#include <qt/walletview.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QScreen>
#include <QSettings>
#include <QTabWidget>
#include <QShortcutEvent>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include <functional>
#include <map>
#include <memory>

namespace {

// Counts the unambiguous shortcut events its widgets get (a key that two
// widgets of a window answer reaches them as ambiguous) and swallows them
// all, so that no button acts.
struct ShortcutCounter : QObject {
    std::map<QObject*, int> hits;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::Shortcut) return false;
        hits[o] += static_cast<QShortcutEvent*>(e)->isAmbiguous() ? 100 : 1;
        return true;
    }
};

// The main window's frame round `window`: menu bar, tool bar with text
// beside the icons, status bar.
void MainWindowFrame(QMainWindow& window, const PlatformStyle* style)
{
    for (const char* m : {"&File", "&Settings", "&Help"}) window.menuBar()->addMenu(m);
    QToolBar* bar = window.addToolBar("tabs");
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    for (const char* a : {"Overview", "Send", "Receive", "Transactions"})
        bar->addAction(style->SingleColorIcon(":/icons/send"), a);
    window.statusBar()->addWidget(new QLabel("Synchronizing with network..."));
}

// The send page as the main window holds it.
struct SendWindow {
    QMainWindow window;
    SendCoinsDialog* page;
    explicit SendWindow(const PlatformStyle* style, QSize size)
    {
        MainWindowFrame(window, style);
        page = new SendCoinsDialog(style);
        window.setCentralWidget(page);
        window.resize(size);
    }
    template <typename T = QWidget>
    T* child(const char* name) const
    {
        return page->findChild<T*>(name);
    }
    SendCoinsEntry* entry(int i) const
    {
        return qobject_cast<SendCoinsEntry*>(child<QLayout>("entries")->itemAt(i)->widget());
    }
    // Shown and active, so that the keys reach it.
    bool showActive()
    {
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }
    // Coin control on with coins selected (every summary row shown), the
    // fee section open, two recipients.
    void fill()
    {
        page->addEntry();
        child<QPushButton>("buttonChooseFee")->click();
    }
};

} // namespace

class DialogLayoutTests : public QObject
{
    Q_OBJECT
    std::unique_ptr<const PlatformStyle> style;

    void sizes()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("800x600") << QSize(800, 600);
        QTest::newRow("1280x800") << QSize(1280, 800);
    }

    // Runs `open` (which opens a modal dialog); once it is shown the dialog
    // gets Escape at `focus` (given the focus first), else at its focus
    // widget, and exec() must return `expected`.
    static void escapeCloses(const std::function<int()>& open, int expected, QWidget* focus = nullptr)
    {
        bool answered = false;
        GuiTest::OnNextModal([&](QWidget* w) {
            qInfo() << "Escape to" << w->metaObject()->className() << w->windowTitle();
            answered = true;
            if (focus) focus->setFocus();
            QWidget* target = focus ? focus : QApplication::focusWidget() ? QApplication::focusWidget() : w;
            QTest::keyClick(target, Qt::Key_Escape);
        });
        // Should Escape fail, the dialog is closed after a while, so that
        // the case fails instead of hanging. The guard ends with this call:
        // left running, it would close whatever dialog is modal 3 s later.
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, qApp, [] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->done(-1);
        });
        guard.start(3000);
        const int result = open();
        QVERIFY(answered);
        QCOMPARE(result, expected);
    }

private Q_SLOTS:
    void initTestCase()
    {
        GUIUtil::installFocusRingStyle();
        style.reset(PlatformStyle::instantiate("other"));
        qInfo() << "scale factor" << qgetenv("QT_SCALE_FACTOR") << "device pixel ratio" << qApp->devicePixelRatio();
    }

    void sendPageEntriesKeepTheirSize_data() { sizes(); }
    void sendPageEntriesKeepTheirSize()
    {
        QFETCH(QSize, size);
        SendWindow w(style.get(), size);
        w.fill();
        w.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        QCoreApplication::processEvents();
        QVERIFY(w.child("frameCoinControl")->isVisible());
        QVERIFY(w.child("frameFeeSelection")->isVisible());

        QScrollArea* area = w.child<QScrollArea>("scrollArea");
        for (int i = 0; i < 2; ++i) {
            SendCoinsEntry* e = w.entry(i);
            QVERIFY2(e->height() >= e->sizeHint().height(), qPrintable(QString("entry %1: %2 < %3")
                                                                         .arg(i).arg(e->height()).arg(e->sizeHint().height())));
            for (const char* n : {"payTo", "addAsLabel", "payAmount", "checkboxSubtractFeeFromAmount"}) {
                QWidget* f = e->findChild<QWidget*>(n);
                QVERIFY2(f->height() >= f->sizeHint().height(), n);
                QVERIFY2(f->width() >= f->minimumSizeHint().width(), n);
            }
            // The whole entry fits the view, and scrolling brings it in.
            QVERIFY2(area->viewport()->height() >= e->height(),
                     qPrintable(QString("view %1 < entry %2").arg(area->viewport()->height()).arg(e->height())));
            area->ensureWidgetVisible(e, 0, 0);
            QCoreApplication::processEvents();
            const QRect inView(e->mapTo(area->viewport(), QPoint(0, 0)), e->size());
            QVERIFY2(area->viewport()->rect().contains(inView),
                     qPrintable(QString("%1: %2,%3 %4x%5 in %6x%7")
                                    .arg(n_str(i))
                                    .arg(inView.x()).arg(inView.y()).arg(inView.width()).arg(inView.height())
                                    .arg(area->viewport()->width()).arg(area->viewport()->height())));
        }
        // The panels above and below keep theirs too; nothing is cut sideways.
        for (const char* n : {"frameCoinControl", "frameFee"}) {
            QWidget* f = w.child(n);
            QVERIFY2(f->height() >= f->sizeHint().height(), n);
        }
        QCOMPARE(area->horizontalScrollBar()->maximum(), 0);
        QVERIFY(w.window.minimumSizeHint().height() <= size.height());
        GuiTest::Screenshot(&w.window, QString("sendpage-%1x%2").arg(size.width()).arg(size.height()));
    }

    void sendPageTabOrder_data() { sizes(); }
    void sendPageTabOrder()
    {
        QFETCH(QSize, size);
        SendWindow w(style.get(), size);
        w.fill();
        QVERIFY(w.showActive());
        QList<QWidget*> expected;
        for (int i = 0; i < 2; ++i) {
            SendCoinsEntry* e = w.entry(i);
            // In reading order: the Pay To row with its buttons, the label,
            // the amount, then on (not back up to the Pay To row).
            for (const char* n : {"payTo", "addressBookButton", "pasteButton", "deleteButton", "addAsLabel"})
                expected << e->findChild<QWidget*>(n);
            QWidget* amount = e->findChild<KorvaneAmountField*>("payAmount");
            expected << amount->findChild<QAbstractSpinBox*>() << amount->findChild<QComboBox*>();
            expected << e->findChild<QWidget*>("checkboxSubtractFeeFromAmount");
        }
        // No model, so no control is disabled but the change address; Tab
        // passes the enabled ones and stops at the checked radio button of
        // a group only (the arrow keys move within it).
        QWidget* fee = w.child<KorvaneAmountField>("customFee");
        for (QWidget* c : {w.child("pushButtonCoinControl"), w.child("checkBoxCoinControlChange"),
                           w.child("lineEditCoinControlChange"), w.child("buttonMinimizeFee"), w.child("radioSmartFee"),
                           w.child("sliderSmartFee"), w.child("radioCustomFee"), w.child("radioCustomPerKilobyte"),
                           w.child("radioCustomAtLeast"), static_cast<QWidget*>(fee->findChild<QAbstractSpinBox*>()),
                           static_cast<QWidget*>(fee->findChild<QComboBox*>()), w.child("checkBoxMinimumFee"),
                           w.child("sendButton"), w.child("clearButton"), w.child("addButton")}) {
            auto* radio = qobject_cast<QRadioButton*>(c);
            if (c->isVisible() && c->isEnabled() && (!radio || radio->isChecked())) expected << c;
        }
        expected.front()->setFocus(Qt::OtherFocusReason);
        for (int i = 1; i <= expected.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* want = expected[i % expected.size()];
            QVERIFY2(QApplication::focusWidget() == want,
                     qPrintable(QString("Tab #%1: %2 instead of %3")
                                    .arg(i)
                                    .arg(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : "-")
                                    .arg(want->objectName())));
        }
        // Every push button shows that it has the focus (also the default
        // button, which the plain style draws the same either way).
        for (const char* n : {"sendButton", "clearButton", "addButton", "pushButtonCoinControl", "buttonMinimizeFee"}) {
            QWidget* b = w.child(n);
            w.child("addAsLabel")->setFocus();
            const QImage before = b->grab().toImage();
            b->setFocus(Qt::TabFocusReason);
            w.window.setAttribute(Qt::WA_KeyboardFocusChange);
            const QImage focused = b->grab().toImage();
            QVERIFY2(before != focused, n);
        }
    }

    // The receive page in reading order: label, amount, the reuse check
    // box on the row below, message, then the buttons under it.
    void receivePageTabOrder()
    {
        ReceiveCoinsDialog page(style.get());
        page.show();
        page.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        auto* amount = page.findChild<KorvaneAmountField*>("reqAmount");
        const QList<QWidget*> expected{page.findChild<QWidget*>("reqLabel"), amount->findChild<QAbstractSpinBox*>(),
                                       amount->findChild<QComboBox*>(), page.findChild<QWidget*>("reuseAddress"),
                                       page.findChild<QWidget*>("reqMessage"), page.findChild<QWidget*>("receiveButton"),
                                       page.findChild<QWidget*>("clearButton")};
        expected.front()->setFocus(Qt::TabFocusReason);
        for (int i = 1; i < expected.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY2(QApplication::focusWidget() == expected[i],
                     qPrintable(QString("Tab #%1: %2 instead of %3").arg(i).arg(GuiTest::NameOf(QApplication::focusWidget()), GuiTest::NameOf(expected[i]))));
        }
    }

    void sendPageAltKeys_data() { sizes(); }
    void sendPageAltKeys()
    {
        QFETCH(QSize, size);
        SendWindow w(style.get(), size);
        w.fill();
        QVERIFY(w.showActive());
        ShortcutCounter counter;
        for (QAbstractButton* b : w.page->findChildren<QAbstractButton*>()) b->installEventFilter(&counter);
        const auto press = [&](char key, QAbstractButton* want) {
            counter.hits.clear();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::AltModifier);
            return counter.hits == std::map<QObject*, int>{{want, 1}};
        };
        for (int i : {0, 1}) {
            w.entry(i)->findChild<QWidget*>("addAsLabel")->setFocus();
            QVERIFY(press('A', w.entry(i)->findChild<QAbstractButton*>("addressBookButton")));
            QVERIFY(press('P', w.entry(i)->findChild<QAbstractButton*>("pasteButton")));
            QVERIFY(press('X', w.entry(i)->findChild<QAbstractButton*>("deleteButton")));
        }
        for (auto [key, name] : {std::pair{'E', "sendButton"}, std::pair{'C', "clearButton"}, std::pair{'R', "addButton"},
                                 std::pair{'I', "pushButtonCoinControl"}, std::pair{'D', "buttonMinimizeFee"},
                                 std::pair{'G', "checkBoxCoinControlChange"}})
            QVERIFY2(press(key, w.child<QAbstractButton>(name)), name);
        // Every push or tool button shown has a key (those of the entries
        // while their entry is the current one).
        for (QAbstractButton* b : w.page->findChildren<QAbstractButton*>()) {
            if (!b->isVisible() || (!qobject_cast<QPushButton*>(b) && !qobject_cast<QToolButton*>(b))) continue;
            if (w.entry(0)->isAncestorOf(b)) continue; // the second entry was focused last
            const bool mnemonic = b->text().contains(QRegularExpression("&[^&]"));
            QVERIFY2(mnemonic || !b->shortcut().isEmpty(), qPrintable(b->objectName()));
        }
    }

    void addressDialogKeys()
    {
        EditAddressDialog dlg(EditAddressDialog::NewSending, nullptr);
        dlg.show();
        dlg.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        QDialogButtonBox* box = dlg.findChild<QDialogButtonBox*>("buttonBox");
        QPushButton* cancel = box->button(QDialogButtonBox::Cancel);
        QCOMPARE(cancel->text(), QString("&Cancel"));
        ShortcutCounter counter;
        for (QAbstractButton* b : dlg.findChildren<QAbstractButton*>()) b->installEventFilter(&counter);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::AltModifier);
        QCOMPARE(counter.hits, (std::map<QObject*, int>{{cancel, 1}}));
        // The labels' keys move the focus to their fields.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), dlg.findChild<QWidget*>("addressEdit"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_L, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), dlg.findChild<QWidget*>("labelEdit"));
    }

    void escapeClosesEveryDialog()
    {
        for (auto mode : {EditAddressDialog::NewReceiving, EditAddressDialog::NewSending, EditAddressDialog::EditReceiving,
                          EditAddressDialog::EditSending}) {
            EditAddressDialog dlg(mode, nullptr);
            escapeCloses([&] { return dlg.exec(); }, QDialog::Rejected);
        }
        for (auto mode : {AskPassphraseDialog::Encrypt, AskPassphraseDialog::Unlock, AskPassphraseDialog::ChangePass,
                          AskPassphraseDialog::Decrypt}) {
            AskPassphraseDialog dlg(mode, nullptr);
            escapeCloses([&] { return dlg.exec(); }, QDialog::Rejected);
        }
        {
            OpenURIDialog dlg(nullptr);
            escapeCloses([&] { return dlg.exec(); }, QDialog::Rejected);
        }
        for (bool about : {true, false}) {
            HelpMessageDialog dlg(nullptr, about);
            escapeCloses([&] { return dlg.exec(); }, QDialog::Rejected);
        }
        {
            ReceiveRequestDialog dlg(nullptr);
            escapeCloses([&] { return dlg.exec(); }, QDialog::Rejected);
        }
        {
            SignVerifyMessageDialog dlg(style.get(), nullptr);
            escapeCloses([&] { return dlg.exec(); }, QDialog::Rejected);
        }
        {
            // Its fields go through a mapper, whose delegate takes Escape.
            OptionsModel model;
            OptionsDialog dlg(nullptr, true);
            dlg.setModel(&model);
            escapeCloses([&] { return dlg.exec(); }, QDialog::Rejected, dlg.findChild<QWidget*>("databaseCache"));
        }
        // (The address book closes only once it has its model: its own
        // test covers it.)
        {
            // No cancel there: every choice has taken effect already, and
            // Escape closes it as OK from its list, else as cancelled.
            CoinControlDialog dlg(style.get(), nullptr);
            escapeCloses([&] { return dlg.exec(); }, QDialog::Accepted, dlg.findChild<QWidget*>("treeWidget"));
            escapeCloses([&] { return dlg.exec(); }, QDialog::Rejected, dlg.findChild<QWidget*>("radioTreeMode"));
        }
        {
            Intro dlg;
            escapeCloses([&] { return dlg.exec(); }, QDialog::Rejected);
        }
    }

    void chooserTextsFit_data() { sizes(); }
    void chooserTextsFit()
    {
        QFETCH(QSize, size);
        Intro intro;
        intro.show();
        QVERIFY(QTest::qWaitForWindowExposed(&intro));
        QCOMPARE(intro.form().buttonBox->button(QDialogButtonBox::Cancel)->text(), QString("&Cancel"));
        Intro::requiredSpace = 10;
        // The widest the screen allows at this size, then as narrow as the
        // dialog goes.
        for (int width : {size.width() / 2, intro.minimumSizeHint().width()}) {
            intro.resize(width, intro.height());
            const struct {
                int status;
                QString message;
                quint64 bytes;
            } cases[] = {
                {Intro::StatusError, "Path already exists, and is not a directory.", 0},
                {Intro::StatusOk, "A new data directory will be created.", 0},
                {Intro::StatusOk, "Directory already exists. Add <code>/name</code> if you intend to create a new directory here.",
                 123000000000ULL},
            };
            for (const auto& c : cases) {
                intro.setStatus(c.status, c.message, c.bytes);
                QCoreApplication::processEvents();
                QTRY_VERIFY2(intro.layout()->totalHeightForWidth(intro.width()) <= intro.height(),
                             qPrintable(QString("%1 needed at width %2, %3 high (minimum %4)")
                                            .arg(intro.layout()->totalHeightForWidth(intro.width()))
                                            .arg(intro.width())
                                            .arg(intro.height())
                                            .arg(intro.minimumHeight())));
                for (QLabel* label : intro.findChildren<QLabel*>()) {
                    if (label->text().isEmpty()) continue;
                    const int needed = label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
                    QVERIFY2(label->height() >= needed,
                             qPrintable(QString("%1 at width %2: %3 < %4 (%5)")
                                            .arg(label->objectName())
                                            .arg(intro.width())
                                            .arg(label->height())
                                            .arg(needed)
                                            .arg(label->text())));
                }
            }
            GuiTest::Screenshot(&intro, QString("intro-%1-%2").arg(size.width()).arg(width));
        }
    }

    // Every dialog the wallet opens, in each of its tabs: the Alt keys, Tab
    // out of every field and the Tab stops.
    void keysInEveryDialog()
    {
        OptionsModel model;
        const auto check = [](QWidget* w, const QString& state) {
            w->show();
            w->activateWindow();
            QVERIFY2(QTest::qWaitForWindowActive(w), qPrintable(state));
            QStringList faults = GuiTest::CheckAltKeys(w) + GuiTest::CheckTabLeavesFields(w) + GuiTest::CheckTabStopsShown(w) +
                                 GuiTest::CheckFocusShown(w);
            QVERIFY2(faults.isEmpty(), qPrintable(state + ": " + faults.join("; ")));
        };
        const auto eachTab = [&](QWidget* w, const QString& name) {
            QTabWidget* tabs = w->findChild<QTabWidget*>();
            for (int i = 0; i < (tabs ? tabs->count() : 1); ++i) {
                if (tabs) tabs->setCurrentIndex(i);
                check(w, QString("%1 tab %2").arg(name).arg(i));
                if (QTest::currentTestFailed()) return;
            }
        };
        {
            OptionsDialog dlg(nullptr, true);
            dlg.setModel(&model);
            eachTab(&dlg, "options");
            // With the proxies on, their empty address and port fields
            // (which the validators refuse) are left by Tab too.
            dlg.findChild<QTabWidget*>()->setCurrentIndex(2);
            for (const char* n : {"connectSocks", "connectSocksTor"}) dlg.findChild<QAbstractButton*>(n)->setChecked(true);
            for (const char* n : {"proxyIp", "proxyPort", "proxyIpTor", "proxyPortTor"}) dlg.findChild<QLineEdit*>(n)->clear();
            check(&dlg, "options with the proxies on");
        }
        {
            SignVerifyMessageDialog dlg(style.get(), nullptr);
            eachTab(&dlg, "sign and verify");
        }
        for (auto mode : {EditAddressDialog::NewReceiving, EditAddressDialog::NewSending, EditAddressDialog::EditReceiving,
                          EditAddressDialog::EditSending}) {
            EditAddressDialog dlg(mode, nullptr);
            check(&dlg, QString("address dialog %1").arg(int(mode)));
        }
        for (auto mode : {AskPassphraseDialog::Encrypt, AskPassphraseDialog::Unlock, AskPassphraseDialog::ChangePass,
                          AskPassphraseDialog::Decrypt}) {
            AskPassphraseDialog dlg(mode, nullptr);
            check(&dlg, QString("passphrase dialog %1").arg(int(mode)));
        }
        {
            CoinControlDialog dlg(style.get(), nullptr);
            check(&dlg, "coin control");
        }
        {
            ReceiveRequestDialog dlg(nullptr);
            check(&dlg, "request");
        }
        {
            OpenURIDialog dlg(nullptr);
            check(&dlg, "open URI");
        }
        {
            Intro dlg;
            check(&dlg, "data directory");
        }
        {
            RPCConsole console(style.get(), nullptr);
            eachTab(&console, "debug window");
        }
        // The pages without a wallet: empty lists.
        {
            OverviewPage page(style.get());
            check(&page, "overview");
        }
        {
            ReceiveCoinsDialog page(style.get());
            check(&page, "receive");
        }
        for (auto tab : {AddressBookPage::SendingBook, AddressBookPage::ReceivingBook}) {
            AddressBookPage book(style.get(), AddressBookPage::ManageMode, tab, nullptr);
            check(&book, QString("address book %1").arg(int(tab)));
        }
    }

    // The send page in the main window's frame: the menu bar's letters too.
    void sendPageWindowKeys_data() { sizes(); }
    void sendPageWindowKeys()
    {
        QFETCH(QSize, size);
        SendWindow w(style.get(), size);
        w.fill();
        QVERIFY(w.showActive());
        w.entry(1)->setFocus();
        const QStringList faults = GuiTest::CheckAltKeys(&w.window) + GuiTest::CheckTabLeavesFields(&w.window) +
                                   GuiTest::CheckTabStopsShown(&w.window) + GuiTest::CheckFocusShown(&w.window);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("; ")));
    }

    // While the sync overlay is shown nothing beneath it is a Tab stop; once
    // it has slid away its controls are no Tab stops, and the focus it held
    // is back on the page.
    void hiddenOverlayLeavesTheFocusChain()
    {
        SendWindow w(style.get(), QSize(800, 600));
        ModalOverlay overlay(w.page);
        QVERIFY(w.showActive());
        overlay.showHide(false, false);
        overlay.findChild<QWidget*>("closeButton")->setFocus(Qt::TabFocusReason);
        // While it is shown, Tab never stops on the page beneath it.
        for (int i = 0; i < 40; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* f = QApplication::focusWidget();
            QVERIFY2(!w.page->isAncestorOf(f) || overlay.isAncestorOf(f), qPrintable("Tab stops beneath the overlay at " + GuiTest::NameOf(f)));
        }
        overlay.findChild<QWidget*>("closeButton")->setFocus(Qt::TabFocusReason);
        overlay.showHide(true, true);
        QVERIFY(w.page->isAncestorOf(QApplication::focusWidget()));
        QVERIFY(!overlay.isAncestorOf(QApplication::focusWidget()));
        QTRY_VERIFY(!overlay.isVisible());
        const QStringList faults = GuiTest::CheckTabStopsShown(&w.window);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("; ")));
        // Shown again, it is back in the chain.
        overlay.showHide(false, true);
        QVERIFY(overlay.isVisible());
    }

    // Every window and dialog opens inside the screen, whatever size its
    // form or the stored settings give it; none needs more than 800x600,
    // nor at scale 2 more than a 1280x800 screen.
    void everyWindowInsideTheScreen()
    {
        QSettings().setValue("nWindowPos", QPoint(1500, 900));
        QSettings().setValue("nWindowSize", QSize(1400, 900));
        QSettings().setValue("nRPCConsoleWindowPos", QPoint(-300, 700));
        QSettings().setValue("nRPCConsoleWindowSize", QSize(1000, 700));
        GUIUtil::WindowsOnScreen filter;
        qApp->installEventFilter(&filter);
        std::unique_ptr<const NetworkStyle> network(NetworkStyle::instantiate("regtest"));
        OptionsModel model;
        KorvaneGUI gui(style.get(), network.get());
        RPCConsole console(style.get(), nullptr);
        OptionsDialog options(nullptr, true);
        options.setModel(&model);
        SignVerifyMessageDialog sign(style.get(), nullptr);
        EditAddressDialog address(EditAddressDialog::NewSending, nullptr);
        AskPassphraseDialog pass(AskPassphraseDialog::ChangePass, nullptr);
        CoinControlDialog coins(style.get(), nullptr);
        ReceiveRequestDialog request(nullptr);
        OpenURIDialog uri(nullptr);
        HelpMessageDialog help(nullptr, false);
        Intro intro;
        // The wallet's pages in the main window's frame: the send page
        // filled, and the wallet view with its other pages.
        SendWindow send(style.get(), QSize(800, 600));
        send.fill();
        QMainWindow wallet;
        MainWindowFrame(wallet, style.get());
        wallet.setCentralWidget(new WalletView(style.get(), nullptr));
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // At twice the scale the offscreen screen is 400x300: the windows'
        // own sizes are checked against 800x600 there, their places on the
        // screen at scale 1 (and on a real screen by the program's own test).
        // At scale 2 each must also fit a 1280x800 screen, 640x400 in these
        // units, with a window manager's frame (at most 16 wide and 32 high
        // here) around it.
        const bool roomy = area.width() >= 800 && area.height() >= 600;
        const QSize most = qApp->devicePixelRatio() > 1.5 ? QSize(640 - 16, 400 - 32) : QSize(800, 600);
        QStringList tooLarge;
        for (QWidget* w : std::initializer_list<QWidget*>{&gui, &console, &options, &sign, &address, &pass, &coins, &request, &uri, &help, &intro,
                                                           &send.window, &wallet}) {
            const QString name = w->metaObject()->className();
            const QSize least = w->minimumSizeHint().expandedTo(w->minimumSize());
            if (least.width() > most.width() || least.height() > most.height())
                tooLarge << QString("%1 needs %2x%3").arg(name).arg(least.width()).arg(least.height());
            if (!roomy) continue;
            w->show();
            QVERIFY(QTest::qWaitForWindowExposed(w));
            QTest::qWait(20);
            QVERIFY2(area.contains(w->frameGeometry()),
                     qPrintable(QString("%1 at %2,%3 %4x%5 outside %6x%7")
                                    .arg(name).arg(w->frameGeometry().x()).arg(w->frameGeometry().y())
                                    .arg(w->frameGeometry().width()).arg(w->frameGeometry().height())
                                    .arg(area.width()).arg(area.height())));
            w->hide();
        }
        qApp->removeEventFilter(&filter);
        QVERIFY2(tooLarge.isEmpty(), qPrintable(tooLarge.join("; ")));
        for (const char* key : {"nWindowPos", "nWindowSize", "nRPCConsoleWindowPos", "nRPCConsoleWindowSize"}) QSettings().remove(key);
    }

private:
    static const char* n_str(int i) { return i ? "second entry in view" : "first entry in view"; }
};

VESTRALON_QTEST_MAIN(DialogLayoutTests)
#include "dialoglayout_tests.moc"
