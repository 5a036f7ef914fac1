// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The compiled-in resource set: every path the GUI loads must be present and
// readable, so a missing picture fails here rather than as a blank button.

#include <qt/test/util/guitest.h>

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTranslator>
#include <QXmlStreamReader>

namespace {

// Every ":/icons/" path the GUI and the wallet views load.
const char* const ICONS[] = {
    "korvane", "korvane@2x", "about", "about_qt", "add", "address-book", "connect_0", "connect_1",
    "connect_2", "connect_3", "connect_4", "debugwindow", "edit", "editcopy", "editpaste",
    "export", "eye", "eye_minus", "eye_plus", "filesave", "fontbigger", "fontsmaller",
    "hd_disabled", "hd_enabled", "history", "info", "key", "lock_closed", "lock_open",
    "network_disabled", "open", "options", "overview", "prompticon", "quit",
    "receiving_addresses", "remove", "send", "synced", "transaction_0", "transaction_1",
    "transaction_2", "transaction_3", "transaction_4", "transaction_5",
    "transaction_abandoned", "transaction_confirmed", "transaction_conflicted", "tx_inout",
    "tx_input", "tx_mined", "tx_output", "verify", "warning",
};

// The languages compiled in: one for each catalogue in the tree
// (locale/vestralon_<lang>.ts), and no other.
QStringList TreeLanguages(const QString& dir = QStringLiteral(VESTRALON_QT_SOURCE_DIR "/locale"))
{
    QStringList langs;
    for (const QString& f : QDir(dir).entryList({"vestralon_*.ts"}, QDir::Files, QDir::Name))
        langs << f.mid(int(qstrlen("vestralon_")), f.size() - int(qstrlen("vestralon_")) - 3);
    return langs;
}

QStringList ListedPictures()
{
    QStringList paths;
    for (const char* name : ICONS) paths << QStringLiteral(":/icons/") + name;
    for (int frame = 0; frame < 36; ++frame)
        paths << QStringLiteral(":/movies/spinner-%1").arg(frame, 3, 10, QChar('0'));
    return paths;
}

QSet<QString> Present(const QString& folder)
{
    QSet<QString> found;
    QDirIterator it(folder);
    while (it.hasNext()) found << it.next();
    return found;
}

struct CatalogueEntry {
    QString context;
    QString source;
    bool numerus = false;
    bool finished = false; // every form has text and none is "unfinished"
};

// The messages of a .ts catalogue.
QList<CatalogueEntry> ReadCatalogue(const QString& path)
{
    QList<CatalogueEntry> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return out;
    QXmlStreamReader xml(&f);
    QString context;
    CatalogueEntry cur;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) continue;
        const QStringRef name = xml.name();
        if (name == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (name == QLatin1String("message")) {
            cur = CatalogueEntry();
            cur.context = context;
            cur.numerus = xml.attributes().value("numerus") == QLatin1String("yes");
        } else if (name == QLatin1String("source")) {
            cur.source = xml.readElementText();
        } else if (name == QLatin1String("translation")) {
            const bool unfinished = xml.attributes().value("type") == QLatin1String("unfinished");
            bool filled = true;
            if (cur.numerus) {
                int forms = 0;
                while (xml.readNextStartElement()) {
                    ++forms;
                    filled = filled && !xml.readElementText().isEmpty();
                }
                filled = filled && forms > 0;
            } else {
                filled = !xml.readElementText().isEmpty();
            }
            cur.finished = filled && !unfinished;
            out << cur;
        }
    }
    return out;
}

QSet<QString> Keys(const QList<CatalogueEntry>& entries)
{
    QSet<QString> keys;
    for (const CatalogueEntry& e : entries) keys << e.context + "|" + e.source;
    return keys;
}

} // namespace

class ResourcesTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyPictureLoads()
    {
        QStringList missing;
        for (const QString& path : ListedPictures()) {
            const QImage img(path);
            if (img.isNull() || !img.hasAlphaChannel()) missing << path;
        }
        QVERIFY2(missing.isEmpty(), qPrintable("missing or unreadable: " + missing.join(", ")));
    }

    void noUnlistedPictures()
    {
        // A picture in the resource set that no table here names is either
        // a typo of a listed one or dead weight.
        QSet<QString> found = Present(":/icons") + Present(":/movies");
        for (const QString& path : ListedPictures()) found.remove(path);
        QVERIFY2(found.isEmpty(), qPrintable("unlisted: " + QStringList(found.values()).join(", ")));
    }

    void picturesAreDistinct()
    {
        // Each drawing is its own; two names sharing pixels means a table
        // entry points at the wrong drawing.
        QHash<QByteArray, QString> seen;
        for (const QString& path : ListedPictures()) {
            QImage img(path);
            img = img.convertToFormat(QImage::Format_ARGB32);
            const QByteArray key(reinterpret_cast<const char*>(img.constBits()), img.sizeInBytes());
            QVERIFY2(!seen.contains(key), qPrintable(path + " looks like " + seen.value(key)));
            seen.insert(key, path);
        }
    }

    void baseImageSize()
    {
        QCOMPARE(QImage(":/icons/korvane").size(), QSize(256, 256));
        QCOMPARE(QImage(":/icons/korvane@2x").size(), QSize(512, 512));
        QCOMPARE(QImage(":/movies/spinner-000").size(), QSize(64, 64));
    }

    void everyTranslationLoads()
    {
        // Exactly the catalogues of the tree are compiled in: a language
        // without translated text is not offered.
        const QStringList langs = TreeLanguages();
        QVERIFY(langs.contains("en"));
        QStringList missing;
        QSet<QString> found = Present(":/translations");
        for (const QString& lang : langs) {
            found.remove(QStringLiteral(":/translations/") + lang);
            QTranslator tr;
            if (!tr.load(lang, ":/translations/")) missing << lang;
        }
        QVERIFY2(missing.isEmpty(), qPrintable("missing: " + missing.join(", ")));
        QVERIFY2(found.isEmpty(), qPrintable("not in the tree: " + QStringList(found.values()).join(", ")));
    }

    void catalogues()
    {
        // English is complete; every other catalogue in the tree carries the
        // same messages.
        const QString dir = QStringLiteral(VESTRALON_QT_SOURCE_DIR "/locale/");
        const QList<CatalogueEntry> en = ReadCatalogue(dir + "vestralon_en.ts");
        QVERIFY(en.size() > 10);
        for (const CatalogueEntry& e : en) QVERIFY2(e.finished, qPrintable("English lacks: " + e.source));
        for (const QString& lang : TreeLanguages()) {
            if (lang == "en") continue;
            QVERIFY2(Keys(ReadCatalogue(dir + "vestralon_" + lang + ".ts")) == Keys(en), qPrintable(lang));
        }
    }

    void addedCatalogueIsListed()
    {
        // The build's resource list follows the folder: a catalogue a
        // translator adds is compiled in at the next configure.
        QTemporaryDir tmp;
        for (const char* name : {"vestralon_en.ts", "vestralon_de.ts", "vestralon_pt_BR.ts", "README.md"}) {
            QFile f(tmp.path() + "/" + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        const QString out = tmp.path() + "/translations.qrc";
        QProcess cmake;
        cmake.start(QStringLiteral(VESTRALON_CMAKE),
                    {"-DTS_DIR=" + tmp.path(), "-DOUT=" + out, "-P", QStringLiteral(VESTRALON_TRANSLATIONS_QRC_SCRIPT)});
        QVERIFY(cmake.waitForFinished(60000));
        QCOMPARE(cmake.exitCode(), 0);
        QFile qrc(out);
        QVERIFY(qrc.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(qrc.readAll());
        QStringList aliases;
        QRegularExpression entry(QStringLiteral("<file alias=\"([^\"]+)\">locale/vestralon_([^<]+)\\.qm</file>"));
        for (auto it = entry.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            QCOMPARE(m.captured(1), m.captured(2));
            aliases << m.captured(1);
        }
        QCOMPARE(aliases, (QStringList{"de", "en", "pt_BR"}));
        QVERIFY(text.contains("<qresource prefix=\"/translations\">"));

        // Written only when it changes: a configure with nothing new leaves
        // the file (and what is built from it) alone.
        const QDateTime before = QFileInfo(out).lastModified().addSecs(-100);
        {
            QFile f(out);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(before, QFileDevice::FileModificationTime));
        }
        cmake.start(QStringLiteral(VESTRALON_CMAKE),
                    {"-DTS_DIR=" + tmp.path(), "-DOUT=" + out, "-P", QStringLiteral(VESTRALON_TRANSLATIONS_QRC_SCRIPT)});
        QVERIFY(cmake.waitForFinished(60000));
        QCOMPARE(cmake.exitCode(), 0);
        QCOMPARE(QFileInfo(out).lastModified(), before);
    }

    void catalogueIsCurrent()
    {
        // The GUI's translatable texts as lupdate finds them now must all be
        // in the English catalogue (run the vestralon_qt_lupdate target when
        // this fails). The node's own texts are gathered separately.
        QTemporaryDir tmp;
        const QString fresh = tmp.path() + "/fresh.ts";
        QStringList args{"-silent", "-no-obsolete", "-locations", "none"};
        QDirIterator it(QStringLiteral(VESTRALON_QT_SOURCE_DIR), {"*.cpp", "*.h"}, QDir::Files);
        QStringList sources;
        while (it.hasNext()) {
            const QString f = it.next();
            if (!f.endsWith("/vestralonstrings.cpp")) sources << f;
        }
        QVERIFY(!sources.isEmpty());
        QProcess lupdate;
        lupdate.start(QStringLiteral(VESTRALON_LUPDATE), args + sources + QStringList{"-ts", fresh});
        QVERIFY(lupdate.waitForFinished(60000));
        QCOMPARE(lupdate.exitCode(), 0);
        const QSet<QString> now = Keys(ReadCatalogue(fresh));
        QVERIFY(!now.isEmpty());
        QSet<QString> missing = now - Keys(ReadCatalogue(QStringLiteral(VESTRALON_QT_SOURCE_DIR "/locale/vestralon_en.ts")));
        QVERIFY2(missing.isEmpty(), qPrintable("not in the catalogue: " + QStringList(missing.values()).join(", ")));
    }
};

VESTRALON_QTEST_MAIN(ResourcesTests)
#include "resources_tests.moc"
