// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// GUI utilities: the text forms (untranslated and through the English
// catalogue), HTML escaping, the tool-tip filter at its length boundary,
// the save-file suffix rule through the real dialog, the dust test against
// a Python reimplementation, the address placeholder against a Python
// Base58Check decoder, window geometry, clipboard, paths and the small
// widgets.

#include <qt/guiutil.h>
#include <qt/qvalidatedlineedit.h>
#include <qt/test/util/guitest.h>

#include <common/base58.h>
#include <common/chainparams.h>
#include <node/policy/policy.h>
#include <util/config.h>

#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLineEdit>
#include <QScreen>
#include <QSettings>
#include <QStandardItemModel>
#include <QTranslator>

#include <fstream>
#include <limits>
#include <thread>

namespace {

// The text depends on the network selected at the moment of the call, so an address for another
// network has to be made between two SelectParams calls, as dustAgainstPython does.
std::string AddressOf(const CTxDestination& dest) { return CKorvaneAddress(dest).ToString(); }

// Twenty equal bytes fill a uint160 exactly, which gives a repeatable key hash without needing a
// real key.
CKeyID KeyId(unsigned char fill) { return CKeyID(uint160(std::vector<unsigned char>(20, fill))); }

// Address prefixes are raw bytes; as hex digits they can be handed to the Python scripts as plain
// text arguments.
QString Hex(const std::vector<unsigned char>& v)
{
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(v.data()), int(v.size())).toHex());
}

} // namespace

// Receives the URLs QDesktopServices would hand to the desktop.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Kept in order of arrival. An empty list is how a test tells that nothing was opened.
    QList<QUrl> urls;
public Q_SLOTS:
    // QDesktopServices finds this method by its name, passed as the string "open", so it must stay
    // a slot with that name and a single QUrl parameter.
    void open(const QUrl& url) { urls << url; }
};

// Qt Test runs the private slots one after another in one process. The selected network, installed
// translators, the URL handler and the clipboard therefore outlive a slot, and the tests that
// change the network, translator or handler put them back at their end.
class GuiUtilTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // These two names decide where a default-constructed QSettings stores its values, so they
        // are set before windowGeometry reads or writes any.
        QCoreApplication::setOrganizationName("Vestralon");
        QCoreApplication::setApplicationName("Vestralon-Qt-testnet");
    }

    void durationAndOffsetTexts()
    {
        // Parts that are zero are left out, except that 0 itself gives "0 s". For example 86401 is
        // one day and one second, so hours and minutes vanish, while 90061 = 86400 + 3600 + 60 + 1
        // shows all four parts.
        const struct {
            int secs;
            const char* want;
        } durations[] = {
            {0, "0 s"}, {59, "59 s"}, {60, "1 m"}, {3600, "1 h"}, {3661, "1 h 1 m 1 s"},
            {86400, "1 d"}, {86401, "1 d 1 s"}, {90061, "1 d 1 h 1 m 1 s"}, {172800 + 120, "2 d 2 m"},
        };
        for (const auto& row : durations) QCOMPARE(GUIUtil::formatDurationStr(row.secs), QString(row.want));

        // Untranslated, the plural texts show their "(s)" source forms.
        const struct {
            // The rows sit on both sides of each change of unit: minutes run up to two hours,
            // hours to two days, days to two weeks, weeks to one year of 31556952 seconds.
            // Division rounds down, so 7199 s is 119 minutes. Beyond a year the remainder is given
            // in weeks: 400 days is 34560000 s, less one year leaves 3003048 s, which is 4 whole
            // weeks of 604800 s.
            qint64 secs;
            const char* want;
        } nice[] = {
            {0, "0 second(s)"}, {59, "59 second(s)"}, {60, "1 minute(s)"}, {7199, "119 minute(s)"},
            {7200, "2 hour(s)"}, {172799, "47 hour(s)"}, {172800, "2 day(s)"}, {1209599, "13 day(s)"},
            {1209600, "2 week(s)"}, {31556951, "52 week(s)"}, {31556952, "1 year(s) and 0 week(s)"},
            {400 * 86400, "1 year(s) and 4 week(s)"}, {3 * 31556952 + 604800 * 10 + 5, "3 year(s) and 10 week(s)"},
        };
        for (const auto& row : nice) QCOMPARE(GUIUtil::formatNiceTimeOffset(row.secs), QString(row.want));

        // Unlike the two functions above, this one does no unit conversion and keeps the sign.
        QCOMPARE(GUIUtil::formatTimeOffset(0), QString("0 s"));
        QCOMPARE(GUIUtil::formatTimeOffset(-42), QString("-42 s"));
        QCOMPARE(GUIUtil::formatTimeOffset(3600), QString("3600 s"));
    }

    void englishCatalogueSpellsPlurals()
    {
        QTranslator en;
        // The path starts with a colon, so the catalogue comes from the resources compiled into
        // the program and not from the disk; load returns false if it is absent.
        QVERIFY(en.load("en", ":/translations/"));
        QCoreApplication::installTranslator(&en);
        QCOMPARE(GUIUtil::formatNiceTimeOffset(1), QString("1 second"));
        QCOMPARE(GUIUtil::formatNiceTimeOffset(3 * 86400), QString("3 days"));
        // One text holds two counts, and each must pick its own form: singular for 1 year, plural
        // for 4 weeks.
        QCOMPARE(GUIUtil::formatNiceTimeOffset(400 * 86400), QString("1 year and 4 weeks"));
        QCOMPARE(GUIUtil::formatNiceTimeOffset(7200), QString("2 hours"));
        // Durations use unit letters without plurals, so the catalogue must leave them as they
        // were in durationAndOffsetTexts.
        QCOMPARE(GUIUtil::formatDurationStr(90061), QString("1 d 1 h 1 m 1 s"));
        QCOMPARE(GUIUtil::formatServicesStr(0), QString("None"));
        // Later slots expect the source texts again, so the translator is taken out before the
        // local object goes away.
        QCoreApplication::removeTranslator(&en);
    }

    void servicesAndPingTexts()
    {
        const struct {
            // Only the low eight bits are named. 0x409 is 0x400 + 8 + 1, so bit 0x400 is dropped
            // and NETWORK and WITNESS remain; 0x100 alone lies outside that range and reads
            // "None", as an empty mask does. Low bits without a name appear as UNKNOWN with their
            // value, such as 32 for 0x20.
            quint64 mask;
            const char* want;
        } services[] = {
            {0, "None"}, {1, "NETWORK"}, {5, "NETWORK & BLOOM"}, {0x409, "NETWORK & WITNESS"},
            {0x1f, "NETWORK & GETUTXO & BLOOM & WITNESS & XTHIN"},
            {0xe0, "UNKNOWN[32] & UNKNOWN[64] & UNKNOWN[128]"}, {0x100, "None"},
            {~quint64(0), "NETWORK & GETUTXO & BLOOM & WITNESS & XTHIN & UNKNOWN[32] & UNKNOWN[64] & UNKNOWN[128]"},
        };
        for (const auto& row : services) QCOMPARE(GUIUtil::formatServicesStr(row.mask), QString(row.want));

        // The largest int64 count of microseconds, turned into seconds, stands for "no ping
        // measured yet" and must read "N/A", just as zero does.
        const double noPing = double(std::numeric_limits<int64_t>::max()) / 1e6;
        const struct {
            // Seconds become whole milliseconds with the fraction cut off: 0.0123 s is 12.3 ms and
            // shows 12, and 0.0005 s shows 0 rather than "N/A". A negative time is printed as it
            // is.
            double t;
            const char* want;
        } pings[] = {
            {0.0, "N/A"}, {noPing, "N/A"}, {0.0123, "12 ms"}, {0.0005, "0 ms"}, {1.5, "1500 ms"}, {-0.002, "-2 ms"},
        };
        for (const auto& row : pings) QCOMPARE(GUIUtil::formatPingTime(row.t), QString(row.want));
    }

    void htmlEscape()
    {
        const struct {
            const char* in;
            // With this flag set, a line break tag is put before each newline and the newline
            // itself stays. The tag must not be escaped along with the text around it. Without the
            // flag newlines pass through unchanged.
            bool multi;
            const char* want;
        } rows[] = {
            {"a<b>&\"c\"", false, "a&lt;b&gt;&amp;&quot;c&quot;"},
            {"it's", false, "it's"},
            {"one\ntwo", false, "one\ntwo"},
            {"one\ntwo\n", true, "one<br>\ntwo<br>\n"},
            {"<x>\n", true, "&lt;x&gt;<br>\n"},
        };
        // The QString and std::string overloads have to agree on each row.
        for (const auto& row : rows) {
            QCOMPARE(GUIUtil::HtmlEscape(QString(row.in), row.multi), QString(row.want));
            QCOMPARE(GUIUtil::HtmlEscape(std::string(row.in), row.multi), QString(row.want));
        }
        // The two bytes before the bracket are one UTF-8 character, so this fails if the
        // std::string overload reads its input byte by byte as Latin-1.
        QCOMPARE(GUIUtil::HtmlEscape(std::string("\xc3\xa9<"), false), QString::fromUtf8("\xc3\xa9&lt;"));
    }

    void toolTipFilterBoundary()
    {
        QWidget w;
        // The filter is declared after the widget it watches, so it is destroyed first. 80 is the
        // longest text it leaves alone.
        GUIUtil::ToolTipToRichTextFilter filter(80, &w);
        w.installEventFilter(&filter);
        const QString at80(80, 'a');
        const QString at81(81, 'a');
        // Setting a tool tip sends the widget a change event at once, so the filter has already
        // acted when toolTip is read on the next line.
        w.setToolTip(at80);
        QCOMPARE(w.toolTip(), at80);
        w.setToolTip(at81);
        QCOMPARE(w.toolTip(), "<qt>" + at81 + "</qt>");
        // 60 + 1 + 30 = 91 characters, over the limit, with both a newline and characters that
        // need escaping.
        const QString lines = QString(60, 'x') + "\n" + QString(30, '<');
        w.setToolTip(lines);
        // The expected tail is built from 120 spaces, each group of four replaced by one escaped
        // bracket, which gives 30 of them.
        QCOMPARE(w.toolTip(), "<qt>" + QString(60, 'x') + "<br>\n" + QString(30 * 4, ' ').replace("    ", "&lt;") + "</qt>");
        // Already rich text, or already wrapped: left alone.
        const QString rich = "<b>" + QString(90, 'b') + "</b>";
        // This text has 97 characters and the next one 95, so both are over the limit and it is
        // their content, not their length, that keeps them unchanged.
        w.setToolTip(rich);
        QCOMPARE(w.toolTip(), rich);
        const QString qt = "<qtx " + QString(90, 'q');
        w.setToolTip(qt);
        QCOMPARE(w.toolTip(), qt);
    }

    void saveFileSuffixRule()
    {
        const struct {
            // A suffix is found only where a description stands before the parenthesis and the
            // pattern has an extension: "(*.csv)" alone gives nothing, and neither does "(*)".
            const char* filter;
            const char* want;
        } filters[] = {
            {"Comma separated file (*.csv)", "csv"},
            {"Wallet Data (*.dat)", "dat"},
            {"All files (*)", ""},
            {"(*.csv)", ""},
            {"", ""},
        };
        for (const auto& row : filters) QCOMPARE(GUIUtil::suffixFromFilter(row.filter), QString(row.want));

        const QString dir = GuiTest::DataDir();
        const struct {
            // The suffix is added only where the typed name lacks one. A trailing dot is reused,
            // so "export." does not become "export..csv", and a different extension typed by the
            // user is kept.
            const char* typed;
            const char* want;
        } names[] = {
            {"export", "export.csv"}, {"export.", "export.csv"}, {"export.txt", "export.txt"},
        };
        for (const auto& row : names) {
            // The handler has to be in place before getSaveFileName is called, because that call
            // does not return until the dialog is closed. The handler runs inside it, so capturing
            // the loop's row by reference is fine.
            GuiTest::OnNextModal([&](QWidget* modal) {
                QFileDialog* dlg = qobject_cast<QFileDialog*>(modal);
                if (!dlg) {
                    // Rejecting a dialog of another kind ends its modal loop, so the test goes on
                    // to a failed comparison instead of hanging.
                    qWarning("unexpected modal %s", modal->metaObject()->className());
                    static_cast<QDialog*>(modal)->reject();
                    return;
                }
                // Typed into the name field, as the user would.
                QLineEdit* name = dlg->findChild<QLineEdit*>("fileNameEdit");
                QVERIFY(name);
                name->setText(row.typed);
                static_cast<QDialog*>(dlg)->accept(); // QFileDialog::accept, public in QDialog
            });
            QString suffix;
            const QString got = GUIUtil::getSaveFileName(nullptr, "Export", dir, "Comma separated file (*.csv)", &suffix);
            QCOMPARE(got, QDir::toNativeSeparators(dir + "/" + row.want));
            // The suffix reported belongs to the chosen filter, not to the name: it is "csv" even
            // for "export.txt".
            QCOMPARE(suffix, QString("csv"));
        }
        // Cancelled: an empty result; the dialog reports no selected
        // filter then, so the suffix written out is empty too.
        GuiTest::OnNextModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
        // Starting from a non-empty value shows that the function really overwrites the suffix on
        // cancel.
        QString suffix = "stale";
        QCOMPARE(GUIUtil::getSaveFileName(nullptr, "Export", dir, "Comma separated file (*.csv)", &suffix), QString());
        QCOMPARE(suffix, QString());
    }

    void dustAgainstPython()
    {
        const CChainParams& params = Params();
        const std::string pkh = AddressOf(KeyId(0x11));
        const std::string sh = AddressOf(CScriptID(uint160(std::vector<unsigned char>(20, 0x22))));
        // Changing the last character to a different Base58 character breaks the checksum but
        // keeps the length and alphabet. The choice between 'z' and 'y' makes sure that the
        // character does change.
        std::string badSum = pkh;
        badSum.back() = badSum.back() == 'z' ? 'y' : 'z';
        // This runs before the switch below, so the key hash is encoded for the network selected
        // on entry. It serves as the counterpart of onMain.
        const std::string mainAddr = [] {
            CKorvaneAddress a;
            a.Set(KeyId(0x33));
            return a.ToString();
        }();
        SelectParams("main");
        const std::string onMain = AddressOf(KeyId(0x33));
        SelectParams("regtest");
        // The main-network form must be rejected here, unless both networks happen to encode the
        // hash identically.
        QVERIFY(!CKorvaneAddress(onMain).IsValid() || onMain == mainAddr);

        QByteArray input;
        // The cases and the input lines are filled in step, so answer number i belongs to case
        // number i. Six addresses with nine amounts make 54 cases.
        QVector<QPair<QString, CAmount>> cases;
        for (const std::string& addr : {pkh, sh, badSum, onMain, std::string("-"), std::string("notanaddress")}) {
            // Amounts such as 47099 and 47100, or 54599 and 54600, come in neighbouring pairs so
            // that a threshold wrong by one unit would show.
            for (CAmount amount : {CAmount(0), CAmount(-1), CAmount(47099), CAmount(47100), CAmount(53999),
                                   CAmount(54000), CAmount(54599), CAmount(54600), CAmount(100000000)}) {
                cases << qMakePair(QString::fromStdString(addr), amount);
                input += QByteArray::fromStdString(addr) + " " + QByteArray::number(qlonglong(amount)) + "\n";
            }
        }
        bool ok = false;
        // The prefixes and the fee rate are passed in from the running code, so the script holds
        // no copy of them that could go out of step.
        const QList<QByteArray> want = GuiTest::RunPython(
            "dust_ref.py",
            QStringList{Hex(params.Base58Prefix(CChainParams::PUBKEY_ADDRESS)), Hex(params.Base58Prefix(CChainParams::SCRIPT_ADDRESS)),
             Hex(params.Base58Prefix(CChainParams::SCRIPT_ADDRESS2)), QString::number(dustRelayFee.GetFee(1000))},
            input, &ok).split('\n');
        QVERIFY(ok);
        int dust = 0;
        for (int i = 0; i < cases.size(); ++i) {
            // "-" keeps the address column filled in the script's input; for the function under
            // test it is turned back into an empty address.
            const QString addr = cases[i].first == "-" ? QString() : cases[i].first;
            const bool got = GUIUtil::isDust(addr, cases[i].second);
            QVERIFY2(got == (want[i] == "1"), qPrintable(QString("%1 %2").arg(cases[i].first).arg(cases[i].second)));
            dust += got;
        }
        // If every case gave the same answer, agreement with the script would prove little, so
        // both outcomes must occur.
        QVERIFY(dust > 0 && dust < cases.size());
    }

    void addressPlaceholderFailsChecksum()
    {
        for (const char* net : {"main", "test", "regtest"}) {
            // The placeholder is built when setupAddressWidget runs, so the network is selected
            // before the widget is set up.
            SelectParams(net);
            QWidget parent;
            QValidatedLineEdit edit(&parent);
            GUIUtil::setupAddressWidget(&edit, &parent);
            QCOMPARE(parent.focusProxy(), static_cast<QWidget*>(&edit));
            QVERIFY(edit.validator());
            const QString text = edit.placeholderText();
            const QString head = "Enter a Vestralon address (e.g. ";
            QVERIFY2(text.startsWith(head) && text.endsWith(")"), qPrintable(text));
            // What is left after cutting the leading text and the closing parenthesis is the bare
            // example address.
            const QString example = text.mid(head.size()).chopped(1);
            QVERIFY(!example.isEmpty());
            QVERIFY(!CKorvaneAddress(example.toStdString()).IsValid());
            // Form and length of a real address of the network.
            const std::string real = AddressOf(KeyId(0x5a));
            QCOMPARE(example.size(), int(real.size()));
            bool ok = false;
            // The real address goes along as a control: the decoder must report it as valid while
            // it reports the example only as "plain", which rules out a script that rejects
            // everything.
            const QByteArray out = GuiTest::RunPython("b58check.py", {}, example.toUtf8() + "\n" + QByteArray::fromStdString(real) + "\n", &ok);
            QVERIFY(ok);
            const QList<QByteArray> lines = out.split('\n');
            QVERIFY2(lines[0].startsWith("plain "), lines[0].constData());
            QVERIFY2(lines[1].startsWith("valid "), lines[1].constData());
            // The entry validator takes the example as typing in progress.
            QString copy = example;
            // validate takes the text and cursor by non-const reference and may change them, hence
            // the copy.
            int pos = 0;
            QCOMPARE(edit.validator()->validate(copy, pos), QValidator::Acceptable);
        }
        SelectParams("regtest");
    }

    void windowGeometry()
    {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const QSize def(300, 200);
        // Half of the space left on each axis: on a screen 1280 wide, x is (1280 - 300) / 2 = 490.
        const QPoint centred((screen.width() - 300) / 2, (screen.height() - 200) / 2);
        // Settings persist between runs, so leftovers are removed first; otherwise the default
        // size and position would not be used.
        QSettings().remove("nTestWindowPos");
        QSettings().remove("nTestWindowSize");
        QWidget w;
        GUIUtil::restoreWindowGeometry("nTestWindow", def, &w);
        QCOMPARE(w.size(), def);
        QCOMPARE(w.pos(), centred);

        w.move(40, 30);
        w.resize(320, 240);
        GUIUtil::saveWindowGeometry("nTestWindow", &w);
        QWidget w2;
        GUIUtil::restoreWindowGeometry("nTestWindow", def, &w2);
        QCOMPARE(w2.size(), QSize(320, 240));
        QCOMPARE(w2.pos(), QPoint(40, 30));

        // A window stored at exactly (0, 0) is centred too.
        QSettings().setValue("nTestWindowPos", QPoint(0, 0));
        QWidget w3;
        GUIUtil::restoreWindowGeometry("nTestWindow", def, &w3);
        // Only the position was overwritten, so the size saved earlier, 320 by 240, still applies,
        // and the centring uses it instead of the default size.
        QCOMPARE(w3.pos(), QPoint((screen.width() - 320) / 2, (screen.height() - 240) / 2));
    }

    void clipboardAndEntries()
    {
        QTableView view;
        QStandardItemModel model(3, 2);
        for (int r = 0; r < 3; ++r) {
            // The model takes ownership of the items. Each text names its own cell, so a wrong row
            // or column shows up in the copied text.
            for (int c = 0; c < 2; ++c) model.setItem(r, c, new QStandardItem(QString("r%1c%2").arg(r).arg(c)));
        }
        QVERIFY(GUIUtil::getEntryData(nullptr, 0).isEmpty());
        // A known text on the clipboard makes a copy that does nothing distinguishable from one
        // that writes an empty string.
        GUIUtil::setClipboard("before");
        GUIUtil::copyEntryData(&view, 1); // no model, no selection model: nothing
        QCOMPARE(QApplication::clipboard()->text(), QString("before"));
        view.setModel(&model);
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        GUIUtil::copyEntryData(&view, 1);
        // Having a model is not enough: with no row selected the clipboard must stay untouched.
        QCOMPARE(QApplication::clipboard()->text(), QString("before"));
        view.selectRow(2);
        // A selected row gives one index, in the requested column, although both of its cells are
        // selected.
        const QModelIndexList rows = GUIUtil::getEntryData(&view, 1);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].column(), 1);
        GUIUtil::copyEntryData(&view, 1);
        QCOMPARE(QApplication::clipboard()->text(), QString("r2c1"));
        // The separate mouse selection exists only on some platforms, such as X11.
        if (QApplication::clipboard()->supportsSelection()) {
            QCOMPARE(QApplication::clipboard()->text(QClipboard::Selection), QString("r2c1"));
        }
    }

    void pathsAndDebugLog()
    {
        // The name mixes a space with two-byte and three-byte UTF-8 characters, so a conversion
        // through a narrower encoding would damage it.
        const QString name = QString::fromUtf8("/tmp/d\xc3\xa9j\xc3\xa0 vu/\xe2\x82\xbf.dat");
        const boost::filesystem::path p = GUIUtil::qstringToBoostPath(name);
        QCOMPARE(p.string(), name.toStdString());
        QCOMPARE(GUIUtil::boostPathToQString(p), name);
        QCOMPARE(GUIUtil::boostPathToQString(boost::filesystem::path()), QString());

        UrlCatcher catcher;
        // From here on, opening a file URL calls the catcher directly, so its list can be checked
        // right after each call.
        QDesktopServices::setUrlHandler("file", &catcher, "open");
        const boost::filesystem::path log = GetDataDir() / "debug.log";
        // With no file present, openDebugLogfile must not ask the desktop to open anything.
        boost::filesystem::remove(log);
        GUIUtil::openDebugLogfile();
        QVERIFY(catcher.urls.isEmpty());
        // The temporary stream is closed at the end of the statement, so the file exists when the
        // next line looks for it.
        std::ofstream(log.string()) << "x\n";
        GUIUtil::openDebugLogfile();
        QCOMPARE(catcher.urls.size(), 1);
        QCOMPARE(catcher.urls[0], QUrl::fromLocalFile(QString::fromStdString(log.string())));
        // The catcher is a local object, so the handler is removed before it is destroyed.
        QDesktopServices::unsetUrlHandler("file");
    }

    void threadsWindowsAndDates()
    {
        // On the GUI thread a blocking queued call would wait for itself for ever, so a direct one
        // is required; from other threads the blocking form is expected.
        QCOMPARE(GUIUtil::blockingGUIThreadConnection(), Qt::DirectConnection);
        Qt::ConnectionType other = Qt::AutoConnection;
        // Joining before the comparison guarantees that the value written by the thread is visible
        // here.
        std::thread([&] { other = GUIUtil::blockingGUIThreadConnection(); }).join();
        QCOMPARE(other, Qt::BlockingQueuedConnection);

        QWidget hidden;
        hidden.resize(100, 80);
        // A widget that was never shown counts as obscured.
        QVERIFY(GUIUtil::isObscured(&hidden));
        QWidget shown;
        shown.setGeometry(50, 50, 100, 80);
        shown.show();
        // The checks below depend on what is really on the screen, so they wait until the window
        // is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&shown));
        QVERIFY(!GUIUtil::isObscured(&shown));
        QVERIFY(GUIUtil::checkPoint(QPoint(10, 10), &shown));

        // Seconds are read as an unsigned 32-bit count, in local time (UTC
        // here).
        QVERIFY(GUIUtil::dateTimeStr(0).endsWith(" 00:00"));
        // 13 hours and 7 minutes after midnight. Only the end of the text is compared, which
        // leaves the date format free.
        QVERIFY(GUIUtil::dateTimeStr(3600 * 13 + 60 * 7).endsWith(" 13:07"));
        QCOMPARE(GUIUtil::dateTimeStr(-1), GUIUtil::dateTimeStr(qint64(4294967295LL)));
        // 2^32 does not fit in 32 bits and wraps to 0, just as -1 above wraps to 4294967295.
        QCOMPARE(GUIUtil::dateTimeStr(qint64(1) << 32), GUIUtil::dateTimeStr(0));
    }

    void amountWidget()
    {
        QWidget parent;
        QLineEdit edit(&parent);
        GUIUtil::setupAmountWidget(&edit, &parent);
        QCOMPARE(edit.alignment(), Qt::AlignRight | Qt::AlignVCenter);
        const QDoubleValidator* v = qobject_cast<const QDoubleValidator*>(edit.validator());
        QVERIFY(v);
        QCOMPARE(v->decimals(), 8);
        // A lower bound of zero means the validator does not accept negative amounts.
        QCOMPARE(v->bottom(), 0.0);
    }

    void lastColumnStretched()
    {
        QTableView view;
        QStandardItemModel model(2, 4);
        view.setModel(&model);
        view.resize(500, 200);
        view.show();
        // The header has its final width only once the view is laid out and visible, and the sums
        // below rely on that width.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // 60 is the least width of the last column and 30 that of the columns in general, as the
        // checks below show.
        GUIUtil::TableViewLastColumnResizingFixer fixer(&view, 60, 30, &view);
        QHeaderView* header = view.horizontalHeader();
        QCOMPARE(header->minimumSectionSize(), 30);
        for (int c = 0; c < 3; ++c) view.setColumnWidth(c, 80);
        fixer.stretchColumnWidth(3);
        // The first three columns take 3 x 80 = 240. With a header 480 wide the last would get
        // 240; if less than 60 were left it would still get 60.
        QCOMPARE(header->sectionSize(3), std::max(60, header->width() - 240));
        // The user widens a column beyond the room left: the last column
        // keeps its minimum and the widened one is cut back to fit.
        header->resizeSection(1, header->width());
        QCOMPARE(header->sectionSize(3), 60);
        // The bracket is the width of the other columns, here 80 + 80 + 60 = 220. With a header
        // 480 wide, column 1 may keep at most 260.
        QVERIFY(header->sectionSize(1) <= std::max(60, header->width() - (header->length() - header->sectionSize(1))));
    }

    void clickableWidgets()
    {
        GUIUtil::ClickableLabel label;
        GUIUtil::ClickableProgressBar bar;
        // The spies are connected before the mouse events, since they record only signals sent
        // after that.
        QSignalSpy labelSpy(&label, &GUIUtil::ClickableLabel::clicked);
        QSignalSpy barSpy(&bar, &GUIUtil::ClickableProgressBar::clicked);
        label.resize(50, 20);
        bar.resize(50, 20);
        // A release without a press is enough to produce the click, and the signal carries the
        // position inside the widget.
        QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(7, 9));
        QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(3, 4));
        QCOMPARE(labelSpy.size(), 1);
        QCOMPARE(labelSpy[0][0].toPoint(), QPoint(7, 9));
        QCOMPARE(barSpy.size(), 1);
        QCOMPARE(barSpy[0][0].toPoint(), QPoint(3, 4));
    }
};

VESTRALON_QTEST_MAIN(GuiUtilTests)
#include "guiutil_tests.moc"
