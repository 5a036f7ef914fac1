// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The data-directory chooser: the required-space table, the checker's texts
// for an existing folder, a file and a path whose parents are missing, the
// free-space line, and pickDataDirectory's choices (given -datadir, first
// start, cancel storing nothing, a directory that cannot be created, a reset
// store), driven through the real dialog.

#include <qt/intro.h>
#include <qt/test/util/guitest.h>

#include <util/args.h>

#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalBlocker>

namespace {

// Replaces the test's command line: program name, -regtest, then `extra`. A case that needs an
// option passes it here before building the dialog; ResetArgs({"-prune=550"}) parses "vestralon-qt
// -regtest -prune=550".
void ResetArgs(const std::vector<std::string>& extra = {})
{
    std::vector<std::string> args{"vestralon-qt", "-regtest"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<const char*> argv;
    // The pointers lead into the strings of `args`, so `args` must be complete before this loop
    // and must stay alive until ParseParameters returns.
    for (const auto& a : args) argv.push_back(a.c_str());
    ParseParameters(int(argv.size()), argv.data());
}

QPushButton* OkButton(const Intro& intro) { return intro.form().buttonBox->button(QDialogButtonBox::Ok); }

// Rejects any modal widget shown while it lives, and counts them: for the
// cases in which no dialog may appear.
class ModalGuard : public QObject
{
public:
    int shown = 0;
    ModalGuard()
    {
        // The timer also fires inside the nested event loop of a dialog's exec(), which is how the
        // guard reaches a dialog while the tested call is still blocked in it.
        startTimer(10);
    }

protected:
    void timerEvent(QTimerEvent*) override
    {
        // With no modal widget the cast gives null and the tick does nothing.
        if (auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ++shown;
            // Rejecting ends the dialog's loop, so an unexpected dialog shows up as a failed count
            // instead of a test that hangs.
            dlg->reject();
        }
    }
};

} // namespace

class IntroTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before each case. The cases depend on it: they look for absent settings,
    // an unset -datadir and a default directory that may or may not exist.
    void init()
    {
        QSettings().clear();
        ResetArgs();
        // firstStartCancelStoresNothing needs this directory gone to get the dialog, and
        // existingDefaultShowsNothing creates it again.
        QDir(Intro::getDefaultDataDirectory()).removeRecursively();
    }

    // The expected size is the prune target in decimal GB, rounded up, plus 2, with 10 as the
    // ceiling and as the answer for zero or negative targets. So 550 MiB is 0.58 GB, 1 rounded up,
    // 3 in all; 6000 MiB is 6.29, so 7 and 9; 8000 MiB would give 11 and is held at 10.
    void requiredSpaceTable()
    {
        const struct {
            int64_t prune;
            uint64_t gb;
        } rows[] = {{0, 10}, {-5, 10}, {1, 3}, {550, 3}, {7629, 10}, {7000, 10}, {6000, 9}, {8000, 10}, {100000, 10}};
        for (const auto& row : rows) QCOMPARE(Intro::RequiredSpaceGB(row.prune), row.gb);
        // 7629 MiB is 7.9997 GB, rounded up to 8 (so 10); 7000 MiB is 7.34, so 8 too.
        ResetArgs({"-prune=550"});
        // Built only after -prune is parsed, because the dialog takes its requirement from the
        // arguments. The result lands in a static member, which outlives this dialog.
        Intro intro;
        QCOMPARE(Intro::requiredSpace, uint64_t(3));
        QVERIFY(intro.form().sizeWarningLabel->text().contains("At least 3GB of data"));
    }

    // Walks one dialog through three kinds of path. The verdict can arrive after setDataDirectory
    // returns, so each step first waits with a QTRY macro for the new text and only then reads the
    // other widgets.
    void checkerTexts()
    {
        Intro intro;
        const QString existing = GuiTest::DataDir();
        intro.setDataDirectory(existing);
        QVERIFY(intro.form().dataDirCustom->isChecked());
        QTRY_COMPARE(intro.form().errorMessage->text(),
                     QString("Directory already exists. Add <code>/name</code> if you intend to create a new directory here."));
        QTRY_VERIFY(OkButton(intro)->isEnabled());
        // The number depends on the machine's disk, so only its form is checked.
        QVERIFY(intro.form().freeSpace->text().contains(QRegularExpression("^\\d+ GB of free space available")));

        const QString file = existing + "/afile";
        QFile f(file);
        // Opening for writing creates an empty file, enough to make the path exist without being a
        // directory.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        intro.setDataDirectory(file);
        QTRY_COMPARE(intro.form().errorMessage->text(), QString("Error: Path already exists, and is not a directory."));
        // Read after the wait for the error text; before it, the button could still show the state
        // left by the existing folder.
        QVERIFY(!OkButton(intro)->isEnabled());
        QCOMPARE(intro.form().freeSpace->text(), QString());
        QCOMPARE(intro.form().errorMessage->styleSheet(), QString("QLabel { color: #800000 }"));

        // Missing parents: the nearest existing ancestor's volume is asked.
        intro.setDataDirectory(existing + "/no/such/parents");
        QTRY_COMPARE(intro.form().errorMessage->text(), QString("A new data directory will be created."));
        QTRY_VERIFY(OkButton(intro)->isEnabled());
        QVERIFY(intro.form().freeSpace->text().contains("GB of free space available"));
    }

    // Feeds setStatus with chosen byte counts, so the result does not depend on a real disk. A GB
    // is 1000000000 bytes and fractions are dropped: 9999999999 bytes show as 9 GB and fall short
    // of 10, while one byte more shows as 10 GB and loses both the "needed" part and the red
    // style.
    void freeSpaceLine()
    {
        Intro intro;
        // Set after the dialog is built, since building one writes this static member from the
        // prune setting.
        Intro::requiredSpace = 10;
        intro.setStatus(Intro::StatusOk, "m", 9999999999ULL);
        QCOMPARE(intro.form().freeSpace->text(), QString("9 GB of free space available (of 10 GB needed)."));
        QCOMPARE(intro.form().freeSpace->styleSheet(), QString("QLabel { color: #800000 }"));
        intro.setStatus(Intro::StatusOk, "m", 10000000000ULL);
        QCOMPARE(intro.form().freeSpace->text(), QString("10 GB of free space available."));
        QCOMPARE(intro.form().freeSpace->styleSheet(), QString());
        QVERIFY(OkButton(intro)->isEnabled());
    }

    void radioButtonsAndFolderPicker()
    {
        Intro intro;
        intro.setDataDirectory(GuiTest::DataDir());
        // Choosing the default puts its path into the field, replacing the custom one; choosing
        // custom afterwards only unlocks the field.
        intro.form().dataDirDefault->click();
        QCOMPARE(intro.getDataDirectory(), Intro::getDefaultDataDirectory());
        QVERIFY(!intro.form().dataDirectory->isEnabled());
        intro.form().dataDirCustom->click();
        QVERIFY(intro.form().dataDirectory->isEnabled() && intro.form().ellipsisButton->isEnabled());
        QCOMPARE(intro.getDataDirectory(), Intro::getDefaultDataDirectory()); // text unchanged

        const QString picked = GuiTest::DataDir() + "/picked";
        QVERIFY(QDir().mkpath(picked));
        // Armed before the click, because the click does not return until the folder dialog has
        // been closed.
        GuiTest::OnNextModal([&](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QString("Choose data directory"));
            // Straight into the picked folder with nothing typed or
            // selected, so that the folder itself is the answer; done()
            // ends the dialog at once, without accept()'s checks, which
            // race the file list still loading in the background.
            dialog->setDirectory(picked);
            for (QAbstractItemView* view : dialog->findChildren<QAbstractItemView*>()) view->clearSelection();
            if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit")) {
                // Without its signals: an emptied name field would select
                // the folder by name again.
                const QSignalBlocker blocker(name);
                name->clear();
            }
            // QFileDialog declares done() protected, so the call goes through the public QDialog
            // one; being virtual, it still runs the file dialog's version.
            static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
        });
        intro.form().ellipsisButton->click();
        QCOMPARE(intro.getDataDirectory(), picked);

        GuiTest::OnNextModal([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
        intro.form().ellipsisButton->click(); // cancelled: the text stays
        QCOMPARE(intro.getDataDirectory(), picked);
    }

    // A directory given on the command line is accepted as it stands: no dialog, nothing stored,
    // and the argument keeps its value.
    void givenDatadirShowsNothing()
    {
        ResetArgs({"-datadir=/nowhere"});
        ModalGuard guard;
        QVERIFY(Intro::pickDataDirectory());
        QCOMPARE(guard.shown, 0);
        QVERIFY(!QSettings().contains("strDataDir"));
        QCOMPARE(GetArg("-datadir", ""), std::string("/nowhere"));
    }

    void existingDefaultShowsNothing()
    {
        QVERIFY(QDir().mkpath(Intro::getDefaultDataDirectory()));
        ModalGuard guard;
        QVERIFY(Intro::pickDataDirectory());
        QCOMPARE(guard.shown, 0);
        // Using the default directory leaves -datadir unset, unlike a custom choice, which sets
        // it.
        QVERIFY(!IsArgSet("-datadir"));
    }

    void firstStartCancelStoresNothing()
    {
        // Filled in while the dialog is open and checked after pickDataDirectory has returned. A
        // failing QVERIFY inside the callback would leave only the callback, not the case.
        bool defaultChecked = false, fieldDisabled = false;
        GuiTest::OnNextModal([&](QWidget* w) {
            auto* intro = qobject_cast<Intro*>(w);
            QVERIFY(intro);
            defaultChecked = intro->form().dataDirDefault->isChecked();
            fieldDisabled = !intro->form().dataDirectory->isEnabled() && !intro->form().ellipsisButton->isEnabled();
            intro->reject();
        });
        QVERIFY(!Intro::pickDataDirectory());
        QVERIFY(defaultChecked);
        QVERIFY(fieldDisabled);
        QVERIFY(!QSettings().contains("strDataDir"));
        QVERIFY(!QSettings().contains("fReset"));
        QVERIFY(!IsArgSet("-datadir"));
    }

    // One pickDataDirectory call goes through three windows: the chooser with a bad path, the
    // error box, and the chooser again with a good path. Only the good one may end up on disk, in
    // the settings and in -datadir.
    void uncreatableThenCustomDirectory()
    {
        QSettings().setValue("fReset", true);
        QSettings().setValue("strDataDir", GuiTest::DataDir());
        const QString bad = GuiTest::DataDir() + "/missing/parent/vt";
        const QString good = GuiTest::DataDir() + "/chosen";
        QString boxText;
        // Each callback arms the next one before it closes its own window, since the next window
        // opens as soon as that one ends. The captured locals stay valid because all of this
        // happens within the pickDataDirectory call below.
        GuiTest::OnNextModal([&](QWidget* w) {
            auto* intro = qobject_cast<Intro*>(w);
            QVERIFY(intro);
            QVERIFY(intro->form().dataDirCustom->isChecked()); // fReset made it show
            intro->setDataDirectory(bad);
            GuiTest::OnNextModal([&](QWidget* box) {
                boxText = qobject_cast<QMessageBox*>(box)->text();
                GuiTest::OnNextModal([&](QWidget* again) {
                    auto* intro2 = qobject_cast<Intro*>(again);
                    intro2->setDataDirectory(good);
                    intro2->accept();
                });
                qobject_cast<QMessageBox*>(box)->accept();
            });
            intro->accept();
        });
        QVERIFY(Intro::pickDataDirectory());
        QCOMPARE(boxText, QString("Error: Specified data directory \"%1\" cannot be created.").arg(bad));
        QVERIFY(QDir(good).exists());
        QCOMPARE(QSettings().value("strDataDir").toString(), good);
        // A missing key also reads as false here, so this holds whether the flag is cleared or
        // removed.
        QCOMPARE(QSettings().value("fReset").toBool(), false);
        QCOMPARE(GetArg("-datadir", ""), good.toStdString());
    }
};

VESTRALON_QTEST_MAIN(IntroTests)
#include "intro_tests.moc"
