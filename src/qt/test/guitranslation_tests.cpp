// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Language choice and translators, the node's translation hook, and Qt's
// diagnostics routed into debug.log. A made-up language "zz" (a base and a
// "zz_ZZ" territory catalogue, compiled into this test only) makes the
// choice visible.

#include <qt/guitranslation.h>
#include <qt/guiutil.h>
#include <qt/test/util/guitest.h>

#include <util/args.h>
#include <util/logging.h>
#include <util/ui_interface.h>

#include <QFile>
#include <QLocale>
#include <QSettings>

#include <thread>
#include <vector>

namespace {

// Replaces every option with `args` (plus the test's -datadir).
void SetArgs(std::vector<std::string> args)
{
    args.insert(args.begin(), "vestralon-qt");
    args.push_back("-datadir=" + GuiTest::DataDir().toStdString());
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    ParseParameters(int(argv.size()), argv.data());
}

void StoreLanguage(const QVariant& value)
{
    QSettings settings;
    if (value.isValid()) settings.setValue("language", value); else settings.remove("language");
    settings.sync();
}

QString LogPath() { return GuiTest::DataDir() + "/debug.log"; }

QString ReadLog()
{
    QFile f(LogPath());
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

// Runs `fn` on a new thread: the log's category set is read once per thread,
// so each -debug setting is tried on a thread of its own.
template <typename F>
void OnNewThread(F fn)
{
    std::thread t(fn);
    t.join();
}

} // namespace

class GuiTranslationTests : public QObject
{
    Q_OBJECT

    QTranslator qtTranslatorBase, qtTranslator, translatorBase, translator;

    void init(const std::vector<std::string>& args)
    {
        SetArgs(args);
        initTranslations(qtTranslatorBase, qtTranslator, translatorBase, translator);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName("Vestralon");
        QCoreApplication::setApplicationName("Vestralon-Qt-testnet");
        fLogTimestamps = false;
        QVERIFY(OpenDebugLog(LogPath().toStdString()));
    }

    void cleanup()
    {
        StoreLanguage(QVariant());
    }

    void languagePrecedence()
    {
        const QString system = QLocale::system().name();
        const struct {
            QVariant stored;
            std::vector<std::string> args;
            QString want;
        } rows[] = {
            {QVariant(), {}, system},                       // nothing chosen: the system locale
            {QVariant(""), {}, system},                     // an empty stored setting counts as none
            {QVariant("fr_CA"), {}, "fr_CA"},               // the stored setting beats the system
            {QVariant("fr_CA"), {"-lang=de"}, "de"},        // -lang beats the stored setting
            {QVariant(), {"-lang=xx_YY"}, "xx_YY"},         // an unknown code is kept (and loads nothing)
            {QVariant(QStringList{"a", "b"}), {}, system},  // a garbage stored value: the system locale
            {QVariant(QByteArray("\xff\xfe")), {}, QString::fromUtf8("\xff\xfe")},
        };
        int i = 0;
        for (const auto& row : rows) {
            StoreLanguage(row.stored);
            SetArgs(row.args);
            QVERIFY2(GetLangTerritory() == row.want, qPrintable(QString("row %1: %2").arg(i).arg(GetLangTerritory())));
            ++i;
        }
    }

    void mostSpecificCatalogueWins()
    {
        StoreLanguage("de_DE");
        init({"-lang=zz_ZZ"});
        QVERIFY(!translator.isEmpty());
        QVERIFY(!translatorBase.isEmpty());
        QCOMPARE(QString::fromStdString(Translate("Done loading")), QString("zz_ZZ: ready"));
        QCOMPARE(QString::fromStdString(Translate("Loading wallet...")), QString("zz: opening the wallet"));
        QCOMPARE(QCoreApplication::translate("QObject", "N/A"), QString("zz-none"));
        QCOMPARE(QString::fromStdString(Translate("Unknown text")), QString("Unknown text"));
    }

    void codeWithoutTerritory()
    {
        // "zz" has no underscore: no base language, only the "zz" file.
        init({"-lang=zz"});
        QVERIFY(translatorBase.isEmpty());
        QVERIFY(!translator.isEmpty());
        QCOMPARE(QString::fromStdString(Translate("Done loading")), QString("zz: loading done"));
    }

    void unknownCodeStaysEnglish()
    {
        for (const char* arg : {"-lang=xx_YY", "-lang=", "-lang=../../etc/passwd"}) {
            init({arg});
            QVERIFY2(translator.isEmpty() && translatorBase.isEmpty(), arg);
            QCOMPARE(QString::fromStdString(Translate("Done loading")), QString("Done loading"));
        }
    }

    void pluralsReadInEnglishWithoutACatalogue()
    {
        // A plural text needs a catalogue to choose its form: under the C
        // locale (this test's own), a code without a file, and a language
        // whose catalogue lacks the text, the English one answers.
        QCOMPARE(QLocale::system().name(), QString("C"));
        const qint64 week = 7 * 24 * 3600, year = 31556952;
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{}, {"-lang=xx_YY"}, {"-lang=zz_ZZ"}, {"-lang=en_US"}}) {
            init(args);
            const QString which = args.empty() ? QString("system") : QString::fromStdString(args[0]);
            QVERIFY2(GUIUtil::formatNiceTimeOffset(1) == "1 second", qPrintable(which));
            QVERIFY2(GUIUtil::formatNiceTimeOffset(3 * 24 * 3600) == "3 days", qPrintable(which));
            QVERIFY2(GUIUtil::formatNiceTimeOffset(2 * year + 48 * week + 3600) == "2 years and 48 weeks",
                     qPrintable(which + ": " + GUIUtil::formatNiceTimeOffset(2 * year + 48 * week + 3600)));
        }
        // The chosen language's own texts still come first.
        init({"-lang=zz_ZZ"});
        QCOMPARE(QString::fromStdString(Translate("Done loading")), QString("zz_ZZ: ready"));
        init({});
    }

    void reinitReplacesTranslators()
    {
        init({"-lang=zz_ZZ"});
        QCOMPARE(QString::fromStdString(Translate("Done loading")), QString("zz_ZZ: ready"));
        init({"-lang=en"});
        QCOMPARE(QString::fromStdString(Translate("Done loading")), QString("Done loading"));
        QCOMPARE(QCoreApplication::translate("QObject", "N/A"), QString("N/A"));
    }

    void nodeTextsThroughHook()
    {
        // The node's _() answers in the chosen language once the hook is
        // connected, from any thread.
        init({"-lang=zz_ZZ"});
        boost::signals2::scoped_connection conn = translationInterface.Translate.connect(Translate);
        QCOMPARE(QString::fromStdString(_("Done loading")), QString("zz_ZZ: ready"));
        std::string fromThread;
        OnNewThread([&] { fromThread = _("Loading wallet..."); });
        QCOMPARE(QString::fromStdString(fromThread), QString("zz: opening the wallet"));
        conn.disconnect();
        QCOMPARE(QString::fromStdString(_("Done loading")), QString("Done loading"));
        init({});
    }

    void qtMessagesReachDebugLog()
    {
        QtMessageHandler previous = qInstallMessageHandler(DebugMessageHandler);
        SetArgs({});
        fDebug = false;
        OnNewThread([] {
            qWarning("warning without debug");
            qDebug("debug without category");
        });
        SetArgs({"-debug=net"});
        fDebug = true;
        OnNewThread([] { qDebug("debug under net"); });
        SetArgs({"-debug=qt"});
        OnNewThread([] {
            qDebug("debug under qt");
            qCritical("critical under qt");
        });
        SetArgs({"-debug"});
        OnNewThread([] { qDebug("debug under all"); });
        fDebug = false;
        qInstallMessageHandler(previous);
        InitMessage("Loading block index...");

        const QString log = ReadLog();
        QVERIFY(log.contains("GUI: warning without debug\n"));
        QVERIFY(!log.contains("debug without category"));
        QVERIFY(!log.contains("debug under net"));
        QVERIFY(log.contains("GUI: debug under qt\n"));
        QVERIFY(log.contains("GUI: critical under qt\n"));
        QVERIFY(log.contains("GUI: debug under all\n"));
        QVERIFY(log.contains("init message: Loading block index...\n"));
    }
};

VESTRALON_QTEST_MAIN(GuiTranslationTests)
#include "guitranslation_tests.moc"
