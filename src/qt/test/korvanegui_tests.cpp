// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The main window: its menus against the action table (node-only layout,
// with and without -disablewallet), titles per network, the default
// geometry, the status bar (tip-age boundary, progress value, spinner,
// connection icons), the message path (style words, answers, the
// cross-thread handler, overlong texts), the transaction notice, the
// notification fall-back without tray balloons, progress dialogs, dropped
// URIs and the shutdown poll.

#include <qt/clientmodel.h>
#include <qt/guiutil.h>
#include <qt/korvanegui.h>
#include <qt/korvaneunits.h>
#include <qt/modaloverlay.h>
#include <qt/networkstyle.h>
#include <qt/notificator.h>
#include <qt/optionsmodel.h>
#include <qt/platformstyle.h>
#include <qt/rpcconsole.h>
#include <qt/test/util/guitest.h>

#include <net/net.h>
#include <node/validation.h>
#include <util/args.h>
#include <util/shutdown.h>
#include <util/ui_interface.h>

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QProgressDialog>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>
#include <QToolBar>

#include <memory>
#include <thread>

// Lets the answer pointer of a message travel as a signal argument between threads. The macro has
// to stand outside any namespace; initTestCase adds the registration by name.
Q_DECLARE_METATYPE(bool*)

namespace {

// The windows' clock stands still at this value, so a block's age in a case is exactly what is
// subtracted from it and boundaries to the second can be tested.
int64_t g_now = 1700000000;
int64_t FakeSecs() { return g_now; }

// The texts of a menu's entries, a separator as "—".
QStringList MenuEntries(QMenu* menu)
{
    QStringList out;
    for (QAction* a : menu->actions()) out << (a->isSeparator() ? QString("—") : a->text());
    return out;
}

// Compares pixels at the status bar's size, not icon names, so two icons that look alike count as
// the same. A label without a picture gives a null image and counts as not showing the icon.
bool ShowsIcon(const QLabel* label, const PlatformStyle* style, const QString& icon)
{
    const QImage shown = label->pixmap(Qt::ReturnByValue).toImage();
    const QImage want = style->SingleColorIcon(icon).pixmap(KorvaneGUI::STATUSBAR_ICONSIZE).toImage();
    return !shown.isNull() && shown == want;
}

// Copies of what a box displayed, because the box itself is gone when the case checks them. An
// empty title also means that no box has been read yet, which messagesFromNodeThreads waits on.
struct BoxSeen {
    QString title, text, detail;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
};

// Arms a reader of the next modal box that presses `press` (or closes the
// box with Escape when it is NoButton).
void ReadNextBox(BoxSeen& seen, QMessageBox::StandardButton press)
{
    // `seen` is captured by reference and written when the box opens, so it must outlive that box.
    // All fields are copied before the button press, which ends the box.
    GuiTest::OnNextModal([&seen, press](QWidget* w) {
        QMessageBox* box = qobject_cast<QMessageBox*>(w);
        QVERIFY(box);
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.detail = box->detailedText();
        seen.icon = box->icon();
        seen.buttons = box->standardButtons();
        // `press` has to be one of the box's own buttons, as the lookup gives null for others.
        if (press == QMessageBox::NoButton)
            QTest::keyClick(box, Qt::Key_Escape);
        else
            box->button(press)->click();
    });
}

} // namespace

// A window with a client model attached (no node behind it), detached again
// at the end of the case.
struct AttachedGUI {
    // Declared before the window, so it is destroyed after it and the window's pointer to it stays
    // valid for the window's whole life.
    ClientModel model{nullptr};
    KorvaneGUI gui;
    AttachedGUI(const PlatformStyle* p, const NetworkStyle* n) : gui(p, n) { gui.setClientModel(&model); }
    // Runs while both members still exist, so the window can let go of the model in an orderly
    // way.
    ~AttachedGUI() { gui.setClientModel(nullptr); }
};

// Reaches the window's drop handler directly (Qt routes synthetic drops
// only during a real drag).
class DropTarget : public KorvaneGUI
{
public:
    using KorvaneGUI::KorvaneGUI;
    using KorvaneGUI::dropEvent;
};

// Stands in for a wallet view's incoming-transaction signal.
class FakeWalletView : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    // The parameters must fit the slot KorvaneGUI::incomingTransaction, because the connection by
    // member pointers is checked when the test is compiled.
    void incomingTransaction(const QString& date, int unit, const CAmount& amount, const QString& type,
                             const QString& address, const QString& label);
};

class KorvaneGUITests : public QObject
{
    Q_OBJECT

    std::unique_ptr<const PlatformStyle> platformStyle;
    // Windows borrow both styles as raw pointers. Held by the test object, they outlive every
    // window that a case creates.
    std::unique_ptr<const NetworkStyle> networkStyle;

private Q_SLOTS:
    void initTestCase()
    {
        qRegisterMetaType<bool*>("bool*");
        platformStyle.reset(PlatformStyle::instantiate("other"));
        networkStyle.reset(NetworkStyle::instantiate("regtest"));
        // Installed for all cases at once; cleanupTestCase takes it out again with a null pointer.
        KorvaneGUI::SetClock(FakeSecs);
        // As the program does: every window is fitted to its screen as it
        // is shown.
        GUIUtil::keepWindowsOnScreen();
    }
    void cleanupTestCase() { KorvaneGUI::SetClock(nullptr); }

    // Qt Test finds this by its _data suffix and runs menusOfTheNodeLayout once for each row.
    void menusOfTheNodeLayout_data()
    {
        QTest::addColumn<bool>("disableWallet");
        QTest::newRow("-disablewallet") << true;
        QTest::newRow("default") << false;
    }
    void menusOfTheNodeLayout()
    {
        QFETCH(bool, disableWallet);
        // The option must be in place before the window is built, as the constructor decides the
        // layout. It is put back straight afterwards, so that neither a skip nor a failed check
        // leaves it set for later cases.
        ForceSetArg("-disablewallet", disableWallet ? "1" : "0");
        KorvaneGUI gui(platformStyle.get(), networkStyle.get());
        ForceSetArg("-disablewallet", "0");
        if (gui.isWalletEnabled()) QSKIP("wallet layout: its menus come with the wallet views");

        QVERIFY(gui.windowTitle().startsWith("Vestralon Core - Node "));
        // Only the beginning is compared, because the network's suffix follows; titlesPerNetwork
        // checks the full title.
        QCOMPARE(gui.centralWidget(), static_cast<QWidget*>(gui.debugWindow()));
        QVERIFY(gui.findChildren<QToolBar*>().isEmpty());

        const QList<QMenu*> menus = gui.menuBar()->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly);
        QStringList titles;
        for (QAction* a : gui.menuBar()->actions()) titles << a->text();
        QCOMPARE(titles, QStringList({"&File", "&Settings", "&Help"}));
        const QStringList expected[] = {
            {"E&xit"},
            {"&Options...", "—", "&Network activity"},
            {"&Command-line options", "—", "&About Vestralon Core", "About &Qt"},
        };
        // Walks `expected` in step with the menu bar. The comparison of the titles has already
        // fixed the number of menus at three, so the index stays within the array.
        int i = 0;
        for (QAction* a : gui.menuBar()->actions()) QCOMPARE(MenuEntries(a->menu()), expected[i++]);

        // Roles, shortcuts and the states before the first show.
        QMenu* file = gui.menuBar()->actions()[0]->menu();
        QAction* quit = file->actions()[0];
        QCOMPARE(quit->shortcut(), QKeySequence(Qt::CTRL + Qt::Key_Q));
        QCOMPARE(quit->menuRole(), QAction::QuitRole);
        QMenu* help = gui.menuBar()->actions()[2]->menu();
        // Separators are actions too: entry 0 is the command-line options, 1 the separator and 2
        // the About entry.
        QAction* about = help->actions()[2];
        // Stays disabled until the window is first shown; the end of the case checks that show()
        // enables it.
        QVERIFY(!about->isEnabled());
        QCOMPARE(about->statusTip(), QString("Show information about Vestralon Core"));
        QCOMPARE(help->actions()[0]->menuRole(), QAction::NoRole);

        // The page actions exist, hold Alt+1..4 and stay disabled.
        int pages = 0;
        // Finds the page actions by shortcut in the whole object tree, since in this layout they
        // belong to no menu or toolbar that could be searched.
        for (QAction* a : gui.findChildren<QAction*>()) {
            if (a->shortcut() == QKeySequence(Qt::ALT + Qt::Key_1) ||
                a->shortcut() == QKeySequence(Qt::ALT + Qt::Key_2) ||
                a->shortcut() == QKeySequence(Qt::ALT + Qt::Key_3) ||
                a->shortcut() == QKeySequence(Qt::ALT + Qt::Key_4)) {
                QVERIFY(a->isCheckable());
                QVERIFY(!a->isEnabled());
                ++pages;
            }
        }
        QCOMPARE(pages, 4);

        // A client model fills the tray menu; detaching empties it.
        ClientModel model(nullptr);
        QVERIFY(!gui.trayMenu());
        gui.setClientModel(&model);
        QCOMPARE(MenuEntries(gui.trayMenu()),
                 QStringList({"S&how / Hide", "—", "&Send", "&Receive", "—", "Sign &message...", "&Verify message...",
                              "—", "&Options...", "&Debug window", "—", "E&xit"}));
        // Needed before the case ends: `model` was declared after `gui` and is destroyed first, so
        // the window must not keep pointing to it. The menu object remains and only its entries
        // go.
        gui.setClientModel(nullptr);
        QVERIFY(gui.trayMenu()->actions().isEmpty());

        gui.show();
        QVERIFY(about->isEnabled());
    }

    void titlesPerNetwork()
    {
        const struct {
            const char* network;
            const char* suffix; // the main network's titles end without a blank
        } rows[] = {
            {"main", ""},
            {"test", " [testnet]"},
            {"regtest", " [regtest]"},
        };
        for (const auto& row : rows) {
            std::unique_ptr<const NetworkStyle> style(NetworkStyle::instantiate(row.network));
            KorvaneGUI gui(platformStyle.get(), style.get());
            // Taken from the window itself, so the case holds for a build with or without the
            // wallet.
            const QString layout = gui.isWalletEnabled() ? "Wallet" : "Node";
            QCOMPARE(gui.windowTitle(), "Vestralon Core - " + layout + row.suffix);
            QCOMPARE(gui.trayIcon()->toolTip(), QString("Vestralon Core client") + row.suffix);
            QVERIFY(!gui.trayIcon()->isVisible());
        }
    }

    // The stored geometry comes back as it was where it fits the screen;
    // a first start, a size stored on a larger screen and a position off
    // this screen give a window inside the screen's available area.
    void geometryCentredThenRemembered()
    {
        // The area without panels or docks, which can be smaller than the screen and need not
        // begin at 0,0.
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        const QSize first = QSize(850, 550).boundedTo(area.size());
        // An invalid variant stands for a key that is not stored. On an available area of 800 by
        // 600 at 0,0, a 700 by 500 window stored at 1500,900 is expected at 100,100, flush with
        // the lower right corner. The + 1 is there because QRect's right() and bottom() are the
        // last pixel inside. The rows expect a screen of at least 740 by 530 and at most 1600 by
        // 1200.
        const struct {
            QVariant pos, size;
            QRect want;
        } rows[] = {
            {{}, {}, QRect(QPoint(std::max(area.left(), (area.width() - 850) / 2), (area.height() - 550) / 2), first)},
            {QPoint(40, 30), QSize(700, 500), QRect(40, 30, 700, 500)},
            {QPoint(1500, 900), QSize(700, 500), QRect(area.right() + 1 - 700, area.bottom() + 1 - 500, 700, 500)},
            {QPoint(-400, -300), QSize(1600, 1200), area},
            {QPoint(100, 50), QSize(area.width() + 300, 400), QRect(area.left(), 50, area.width(), 400)},
        };
        for (const auto& row : rows) {
            // A window stores its geometry when it is destroyed, so the keys left by the previous
            // row's window must go before this row's values are set.
            QSettings().remove("nWindowPos");
            QSettings().remove("nWindowSize");
            if (row.pos.isValid()) QSettings().setValue("nWindowPos", row.pos);
            if (row.size.isValid()) QSettings().setValue("nWindowSize", row.size);
            KorvaneGUI gui(platformStyle.get(), networkStyle.get());
            QCOMPARE(gui.geometry(), row.want);
        }
        {
            // The inner scope destroys the window after the resize and move, which writes the
            // geometry that `again` then reads.
            KorvaneGUI gui(platformStyle.get(), networkStyle.get());
            gui.resize(700, 500);
            gui.move(40, 30);
        }
        KorvaneGUI again(platformStyle.get(), networkStyle.get());
        QCOMPARE(again.size(), QSize(700, 500));
        QCOMPARE(again.pos(), QPoint(40, 30));
        QSettings().remove("nWindowPos");
        QSettings().remove("nWindowSize");
    }

    // A tip counts as current while it is less than 5400 seconds (90 minutes) old: 5399 is synced,
    // 5400 is not. A block dated 600 seconds ahead of the clock has a negative age and is synced
    // as well.
    void statusBarTipAge()
    {
        AttachedGUI attached(platformStyle.get(), networkStyle.get());
        KorvaneGUI& gui = attached.gui;
        const struct {
            int64_t age;
            bool synced;
        } rows[] = {{0, true}, {5399, true}, {5400, false}, {86400 * 400, false}, {-600, true}};
        int count = 100;
        for (const auto& row : rows) {
            // The count rises with each row, so every call reports a new block.
            gui.setNumBlocks(++count, QDateTime::fromSecsSinceEpoch(g_now - row.age), 0.5, false);
            // The window has not been shown, so isVisible() would be false in any case;
            // isVisibleTo asks whether the widget would appear along with the window.
            QCOMPARE(gui.progressLabel()->isVisibleTo(&gui), !row.synced);
            QCOMPARE(gui.progressBarWidget()->isVisibleTo(&gui), !row.synced);
            if (row.synced) {
                QVERIFY(ShowsIcon(gui.blocksIcon(), platformStyle.get(), ":/icons/synced"));
                QVERIFY(gui.blocksIcon()->toolTip().startsWith("<nobr>Up to date.<br>Processed"));
            } else {
                QVERIFY(!ShowsIcon(gui.blocksIcon(), platformStyle.get(), ":/icons/synced"));
                QVERIFY(gui.blocksIcon()->toolTip().startsWith("<nobr>Catching up...<br>"));
                QVERIFY(gui.blocksIcon()->toolTip().contains("Last received block was generated"));
            }
        }
        // No block source (no connection manager): "Connecting to peers...";
        // a header notice without a block source changes nothing.
        QCOMPARE(gui.progressLabel()->text(), QString("Connecting to peers..."));
        // A global flag that changes the label's text. It is cleared before the header notice
        // below, so that the unchanged text proves the notice was ignored and not that the label
        // was computed again.
        fReindex = true;
        gui.setNumBlocks(1, QDateTime::fromSecsSinceEpoch(g_now - 9000), 0.1, false);
        QCOMPARE(gui.progressLabel()->text(), QString("Reindexing blocks on disk..."));
        fReindex = false;
        gui.setNumBlocks(1, QDateTime::fromSecsSinceEpoch(g_now - 9000), 0.1, true);
        QCOMPARE(gui.progressLabel()->text(), QString("Reindexing blocks on disk..."));
    }

    // Progress is scaled to a maximum of 1000000000 and rounded to the nearest step: 0.9999999996
    // gives 999999999.6 and so the full value, where cutting off would stop one short.
    void progressBarValue()
    {
        AttachedGUI attached(platformStyle.get(), networkStyle.get());
        KorvaneGUI& gui = attached.gui;
        const struct {
            double progress;
            int value;
        } rows[] = {{0.0, 0}, {0.5, 500000000}, {0.123456789, 123456789}, {1.0, 1000000000}, {0.9999999996, 1000000000}};
        for (const auto& row : rows) {
            // Three hours is past the 90-minute limit, so the bar is in use and its text gives the
            // age. The block count stays at 7 throughout: the bar follows the progress even
            // without a new block.
            gui.setNumBlocks(7, QDateTime::fromSecsSinceEpoch(g_now - 3 * 3600), row.progress, false);
            QCOMPARE(gui.progressBarWidget()->maximum(), 1000000000);
            QCOMPARE(gui.progressBarWidget()->value(), row.value);
            QCOMPARE(gui.progressBarWidget()->format(), QString("3 hour(s) behind"));
        }
    }

    // The spinner has 36 frames and moves on by one for each new block count while the tip is old.
    // One step before the loop and 35 within it bring it back to where it started.
    void spinnerWraps()
    {
        AttachedGUI attached(platformStyle.get(), networkStyle.get());
        KorvaneGUI& gui = attached.gui;
        const QDateTime old = QDateTime::fromSecsSinceEpoch(g_now - 86400);
        const int start = gui.spinnerFrame();
        gui.setNumBlocks(1000, old, 0.1, false);
        gui.setNumBlocks(1000, old, 0.1, false); // same count: no new frame
        QCOMPARE(gui.spinnerFrame(), (start + 1) % 36);
        for (int i = 1; i <= 35; ++i) {
            // Read before the call, because setNumBlocks draws the current frame and then
            // advances.
            const int frame = gui.spinnerFrame();
            gui.setNumBlocks(1000 + i, old, 0.1, false);
            // The frame number is padded to three digits, so frame 5 is the picture spinner-005.
            QVERIFY(ShowsIcon(gui.blocksIcon(), platformStyle.get(),
                              QString(":/movies/spinner-%1").arg(frame, 3, 10, QChar('0'))));
        }
        QCOMPARE(gui.spinnerFrame(), start);
    }

    void connectionIcons()
    {
        // The icon changes at 1, 4, 7 and 10 connections; from 10 on it stays the same, as the row
        // with 125 shows. With the network switched off the count no longer matters.
        const struct {
            int count;
            bool active;
            const char* icon;
        } rows[] = {
            {0, true, "connect_0"}, {1, true, "connect_1"},   {3, true, "connect_1"},   {4, true, "connect_2"},
            {6, true, "connect_2"}, {7, true, "connect_3"},   {9, true, "connect_3"},   {10, true, "connect_4"},
            {125, true, "connect_4"}, {0, false, "network_disabled"}, {12, false, "network_disabled"},
        };
        for (const auto& row : rows) {
            QCOMPARE(KorvaneGUI::ConnectionsIcon(row.count, row.active), QString(":/icons/") + row.icon);
        }

        // A real (idle) connection manager: the icon and tool tip follow its
        // activity, and a click on the icon switches it.
        g_connman.reset(new CConnman(1, 2));
        {
            // Created after the connection manager, so that the model has one to ask when the
            // window first draws the icon.
            KorvaneGUI gui(platformStyle.get(), networkStyle.get());
            ClientModel model(nullptr);
            gui.setClientModel(&model);
            QVERIFY(ShowsIcon(gui.connectionsIcon(), platformStyle.get(), ":/icons/connect_0"));
            QCOMPARE(gui.connectionsIcon()->toolTip(),
                     QString("<nobr>0 active connection(s) to Vestralon network.<br>Click to disable network "
                             "activity.</nobr>"));
            gui.toggleNetworkActive();
            QVERIFY(!g_connman->GetNetworkActive());
            // The toggle has changed the manager; the case passes the new state to the window by
            // hand, so the display is tested without relying on a notification.
            gui.setNetworkActive(false);
            QVERIFY(ShowsIcon(gui.connectionsIcon(), platformStyle.get(), ":/icons/network_disabled"));
            QCOMPARE(gui.connectionsIcon()->toolTip(),
                     QString("<nobr>Network activity disabled.<br>Click to enable network activity again.</nobr>"));
            // The model is destroyed before the window at the end of this block, so it has to be
            // detached here.
            gui.setClientModel(nullptr);
        }
        // Released after the block, when the window and the model that use it are gone.
        g_connman.reset();
    }

    // Opens a real box for each row. A caption goes into the title; without one, a type appears
    // there only if the style equals a known word exactly. The answer is true for OK and false for
    // Abort or Escape.
    void messageStyles()
    {
        KorvaneGUI gui(platformStyle.get(), networkStyle.get());
        const struct {
            const char* caption;
            unsigned int style;
            QMessageBox::StandardButton press;
            const char* title;
            QMessageBox::Icon icon;
            QMessageBox::StandardButtons buttons;
            bool answer;
        } rows[] = {
            {"", STYLE_MSG_ERROR, QMessageBox::Ok, "Vestralon - Error", QMessageBox::Critical, QMessageBox::Ok, true},
            {"", STYLE_MSG_WARNING, QMessageBox::Ok, "Vestralon - Warning", QMessageBox::Warning, QMessageBox::Ok, true},
            {"Rebuild", STYLE_MSG_ERROR | STYLE_BUTTON_ABORT, QMessageBox::Abort, "Vestralon - Rebuild",
             QMessageBox::Critical, QMessageBox::Ok | QMessageBox::Abort, false},
            // Not exactly the error word any more: no type in the title.
            {"", STYLE_MSG_ERROR | STYLE_BUTTON_ABORT, QMessageBox::NoButton, "Vestralon",
             QMessageBox::Critical, QMessageBox::Ok | QMessageBox::Abort, false},
            // Modal without button bits: OK alone; no exact word: no type.
            {"", STYLE_ICON_WARNING | STYLE_MODAL, QMessageBox::Ok, "Vestralon", QMessageBox::Warning, QMessageBox::Ok,
             true},
            {"", STYLE_MODAL, QMessageBox::Ok, "Vestralon", QMessageBox::Information, QMessageBox::Ok, true},
            // Unknown bits around the known ones change neither title nor icon.
            {"", STYLE_MODAL | STYLE_ICON_ERROR | STYLE_ICON_WARNING | 0x80000000u | 0x4u, QMessageBox::Ok,
             "Vestralon", QMessageBox::Critical, QMessageBox::Ok, true},
        };
        for (const auto& row : rows) {
            BoxSeen seen;
            // Starts as the opposite of the expected answer, so a message() that never wrote it
            // would fail the comparison.
            bool answer = !row.answer;
            // Has to come first, as message() blocks on the modal box until this reader presses a
            // button.
            ReadNextBox(seen, row.press);
            gui.message(row.caption, "the text", row.style, &answer);
            QCOMPARE(seen.title, QString(row.title));
            QCOMPARE(seen.text, QString("the text"));
            QCOMPARE(seen.icon, row.icon);
            QCOMPARE(seen.buttons, row.buttons);
            QCOMPARE(answer, row.answer);
        }
        // Exact whole words without a caption, as titles.
        QCOMPARE(KorvaneGUI::MessageTitle("", STYLE_MSG_INFORMATION), QString("Vestralon - Information"));
        // Every bit set is not an exact word either, so the title stays bare.
        QCOMPARE(KorvaneGUI::MessageTitle("", 0xFFFFFFFFu), QString("Vestralon"));
    }

    void messagesFromNodeThreads()
    {
        // No model is attached: the window alone is enough to answer the node's message calls.
        KorvaneGUI gui(platformStyle.get(), networkStyle.get());

        // A modal error from another thread waits for the answer; the secure
        // bit never reaches the box (the word is exactly an error).
        BoxSeen seen;
        ReadNextBox(seen, QMessageBox::Ok);
        bool answered = false;
        // The call is made on another thread because it waits for the answer, while this thread
        // must stay free to show the box and press its button.
        std::thread t([&] {
            answered = uiInterface.ThreadSafeMessageBox("Disk full", "", STYLE_MSG_ERROR | STYLE_SECURE);
        });
        // Waiting here runs the event loop that shows the box. Joining first would deadlock, with
        // the worker waiting for this thread and this thread for the worker.
        QTRY_VERIFY_WITH_TIMEOUT(!seen.title.isEmpty(), 10000);
        // After the join the worker's write to `answered` is complete and can be read here without
        // a lock.
        t.join();
        QVERIFY(answered);
        QCOMPARE(seen.title, QString("Vestralon - Error"));
        QCOMPARE(seen.text, QString("Disk full"));

        // The question drops its non-interactive text; Abort answers false.
        BoxSeen q;
        ReadNextBox(q, QMessageBox::Abort);
        // Starts as true so that the false from Abort must have come from the call.
        bool ok = true;
        std::thread t2([&] {
            ok = uiInterface.ThreadSafeQuestionBox("Rebuild?", "no one to ask", "", STYLE_MSG_ERROR | STYLE_BUTTON_ABORT);
        });
        QTRY_VERIFY_WITH_TIMEOUT(!q.title.isEmpty(), 10000);
        t2.join();
        QVERIFY(!ok);
        QCOMPARE(q.text, QString("Rebuild?"));

        // Non-modal: false at once, nothing blocks.
        QVERIFY(!uiInterface.ThreadSafeMessageBox("note", "", STYLE_MSG_INFORMATION));
        // Handles whatever the notice left pending while the window still exists.
        QCoreApplication::processEvents();
    }

    void overlongMessage()
    {
        KorvaneGUI gui(platformStyle.get(), networkStyle.get());
        // 1 << 20 is 1048576 characters, far more than a message box can lay out in reasonable
        // time; the time limit at the end guards against passing all of it to the box.
        const QString huge(1 << 20, QChar('x'));
        BoxSeen seen;
        ReadNextBox(seen, QMessageBox::Ok);
        QElapsedTimer timer;
        timer.start();
        bool answer = false;
        gui.message("", huge, STYLE_MSG_ERROR, &answer);
        QVERIFY(answer);
        // The box shows the allowed length plus three characters that mark the cut, and the whole
        // text remains available in the details.
        QCOMPARE(seen.text.size(), KorvaneGUI::MAX_BOX_TEXT + 3);
        QCOMPARE(seen.detail, huge);
        QVERIFY2(timer.elapsed() < 20000, qPrintable(QString::number(timer.elapsed())));
    }

    // The sign of the amount picks the title, and amounts are divided by 100000000: 150000000
    // reads +1.50000000 and -2500 reads -0.00002500. A label takes the place of the address, and
    // with neither the line is left out.
    void transactionNotice()
    {
        const struct {
            CAmount amount;
            const char* address;
            const char* label;
            const char* title;
            const char* text;
        } rows[] = {
            {150000000, "mAddr", "Rent", "Incoming transaction",
             "Date: d\nAmount: +1.50000000 VT\nType: Received with\nLabel: Rent\n"},
            {150000000, "mAddr", "", "Incoming transaction",
             "Date: d\nAmount: +1.50000000 VT\nType: Received with\nAddress: mAddr\n"},
            {-2500, "", "", "Sent transaction", "Date: d\nAmount: -0.00002500 VT\nType: Received with\n"},
        };
        for (const auto& row : rows) {
            QString title, text;
            // A static function that fills the two strings passed last, so the wording is tested
            // without a window.
            KorvaneGUI::IncomingTransactionNotice("d", KorvaneUnits::VT, row.amount, "Received with", row.address,
                                                  row.label, title, text);
            QCOMPARE(title, QString(row.title));
            QCOMPARE(text, QString(row.text));
        }

        // Over a wallet view's signal: a notification, never a modal box.
        KorvaneGUI gui(platformStyle.get(), networkStyle.get());
        FakeWalletView view;
        connect(&view, &FakeWalletView::incomingTransaction, &gui, &KorvaneGUI::incomingTransaction);
        Q_EMIT view.incomingTransaction("d", KorvaneUnits::VT, 5, "Mined", "", "");
        // Signal and slot are on the same thread, so the slot has finished once the emit returns,
        // and a box it had left open would be found here.
        QVERIFY(!QApplication::activeModalWidget());
    }

    void notificationsWithoutBalloons()
    {
        QWidget parent;
        // No tray icon is passed, which leaves message boxes as the only way to notify.
        Notificator n("Vestralon-Qt", nullptr, &parent);
        QCOMPARE(n.mode(), Notificator::None);

        // Looks through all top-level windows, since the notificator does not hand out its boxes.
        // Hidden ones are passed over, as a closed box may still exist for a while.
        auto visibleBoxes = [] {
            QList<QMessageBox*> out;
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* b = qobject_cast<QMessageBox*>(w)) {
                    if (b->isVisible()) out << b;
                }
            }
            return out;
        };

        // Information is dropped without balloons, so that routine payments do not open boxes.
        n.notify(Notificator::Information, "Vestralon", "an incoming payment");
        QVERIFY(visibleBoxes().isEmpty());

        // A warning (a malformed payment URI) stays visible and does not block.
        n.notify(Notificator::Warning, "Vestralon - Payment request error", "Cannot parse payment URI");
        QList<QMessageBox*> boxes = visibleBoxes();
        QCOMPARE(boxes.size(), 1);
        QVERIFY(!boxes[0]->isModal());
        QCOMPARE(boxes[0]->icon(), QMessageBox::Warning);
        QCOMPARE(boxes[0]->text(), QString("Cannot parse payment URI"));
        boxes[0]->close();

        BoxSeen seen;
        // A critical notice does block, unlike the warning above, so the reader must be armed
        // before notify is called.
        ReadNextBox(seen, QMessageBox::Ok);
        n.notify(Notificator::Critical, "Vestralon - Error", "broken");
        QCOMPARE(seen.icon, QMessageBox::Critical);
        QCOMPARE(seen.title, QString("Vestralon - Error"));
    }

    // Zero opens the dialog, 100 closes it, and values between only move a dialog that is open.
    // That keeps a late or stray value from bringing up a window that nothing would close.
    void progressDialog()
    {
        KorvaneGUI gui(platformStyle.get(), networkStyle.get());
        gui.showProgress("Verifying blocks...", 50); // no dialog open: ignored
        QVERIFY(!gui.progressDialogWindow());
        gui.showProgress("Verifying blocks...", 0);
        QVERIFY(gui.progressDialogWindow());
        QCOMPARE(gui.progressDialogWindow()->labelText(), QString("Verifying blocks..."));
        QCOMPARE(gui.progressDialogWindow()->windowModality(), Qt::ApplicationModal);
        gui.showProgress("Verifying blocks...", 42);
        QCOMPARE(gui.progressDialogWindow()->value(), 42);
        gui.showProgress("Verifying blocks...", 100);
        QVERIFY(!gui.progressDialogWindow());
        gui.showProgress("Verifying blocks...", 50);
        QVERIFY(!gui.progressDialogWindow());
    }

    void droppedUris()
    {
        DropTarget gui(platformStyle.get(), networkStyle.get());
        QSignalSpy spy(&gui, &KorvaneGUI::receivedURI);
        QMimeData urls;
        urls.setUrls({QUrl("vestralon:mA?amount=1"), QUrl("vestralon:mB"), QUrl::fromLocalFile("/tmp/x.vtpr")});
        // The event only borrows the mime data, which therefore has to outlive it.
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &urls, Qt::LeftButton, Qt::NoModifier);
        gui.dropEvent(&drop);
        QCOMPARE(spy.count(), 3);
        QCOMPARE(spy[0][0].toString(), QString("vestralon:mA?amount=1"));
        QCOMPARE(spy[2][0].toString(), QString("file:///tmp/x.vtpr"));

        QMimeData text;
        text.setText("vestralon:mA");
        QDropEvent plain(QPointF(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        gui.dropEvent(&plain);
        // Still three: plain text is ignored even when it reads like a payment URI, because only
        // URL data counts.
        QCOMPARE(spy.count(), 3);
    }

    void windowFollowsTheOptions()
    {
        OptionsModel options;
        // The options are changed through the model, as the options dialog would do it, and the
        // window is expected to follow both the values present when it is attached and those
        // changed later.
        options.setData(options.index(OptionsModel::MinimizeOnClose), true);
        options.setData(options.index(OptionsModel::MinimizeToTray), false);
        ClientModel model(&options);
        KorvaneGUI gui(platformStyle.get(), networkStyle.get());
        gui.setClientModel(&model);
        gui.show();
        // Minimising and restoring need a window that is really on the screen, so the case waits
        // until it is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&gui));

        // Minimise-on-close: the close is refused and the window minimised.
        QVERIFY(!gui.close());
        // The state changes only as events are handled, hence the waiting form.
        QTRY_VERIFY(gui.isMinimized());
        // Restored so that the tray clicks below start from a visible window.
        gui.showNormal();

        // A plain click on the tray icon hides a shown window and shows a
        // hidden one; other activations do nothing.
        gui.trayIconActivated(QSystemTrayIcon::Context);
        QVERIFY(gui.isVisible());
        gui.trayIconActivated(QSystemTrayIcon::Trigger);
        QVERIFY(!gui.isVisible());
        gui.trayIconActivated(QSystemTrayIcon::Trigger);
        QVERIFY(gui.isVisible());

        // Minimise-to-tray: minimising hides the window.
        options.setData(options.index(OptionsModel::MinimizeToTray), true);
        gui.showMinimized();
        QTRY_VERIFY(!gui.isVisible());
        gui.showNormal();

        // Without minimise-on-close, closing ends the event loop.
        options.setData(options.index(OptionsModel::MinimizeOnClose), false);
        bool timedOut = false;
        // Delayed until exec() below is running, because a quit requested before the loop starts
        // would have no effect.
        QTimer::singleShot(0, &gui, [&gui] { gui.close(); });
        QTimer guard; // ends with the case, unlike a single-shot
        guard.setSingleShot(true);
        // Ends the loop after ten seconds if the close did not, so a fault shows as a failed check
        // and not as a hanging test.
        connect(&guard, &QTimer::timeout, qApp, [&timedOut] {
            timedOut = true;
            qApp->quit();
        });
        guard.start(10000);
        QCoreApplication::exec();
        QVERIFY(!timedOut);
        gui.setClientModel(nullptr);
        QVERIFY(!gui.trayMenu()->actions().size());
    }

    // Polls detectShutdown every 20 ms and requests the shutdown after about 100 ms, so the first
    // polls find no request and must let the loop run on. A later one has to end it.
    void shutdownPollQuitsTheLoop()
    {
        KorvaneGUI gui(platformStyle.get(), networkStyle.get());
        QTimer poll;
        connect(&poll, &QTimer::timeout, &gui, &KorvaneGUI::detectShutdown);
        poll.start(20);
        QTimer::singleShot(100, [] { StartShutdown(); });
        bool timedOut = false;
        QTimer guard; // ends with the case, unlike a single-shot
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, qApp, [&timedOut] {
            timedOut = true;
            qApp->quit();
        });
        guard.start(10000);
        QCoreApplication::exec();
        QVERIFY(!timedOut);
        QVERIFY(ShutdownRequested());
        // The request is a global flag; left set, it would make later code in this process believe
        // that a shutdown is under way.
        fRequestShutdown = false;
    }
};

#include "korvanegui_tests.moc"

VESTRALON_QTEST_MAIN(KorvaneGUITests)
