// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The help and about dialog: the help rows, read back through select-all
// and copy, equal the node's option text plus the GUI group (re-parsed here
// by a regular expression, not by the dialog's own line walk); the debug
// rows come only with -help-debug; the about text turns every address into
// a link and leaves no angle brackets behind.

#include <qt/test/util/guitest.h>
#include <qt/utilitydialog.h>

#include <init/init.h>
#include <util/args.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QRegularExpression>
#include <QTextEdit>

namespace {

struct Row {
    QString option;
    QString text;
};

// Option rows of a help text: "  -opt" lines, each followed by its
// explanation lines of seven blanks' indent joined by single blanks.
QList<Row> ParseOptionRows(const QString& text)
{
    QList<Row> rows;
    const QRegularExpression re("^  (-\\S.*)\\n((?:       .*\\n)*)", QRegularExpression::MultilineOption);
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        QString expl;
        for (const QString& line : m.captured(2).split('\n', Qt::SkipEmptyParts)) expl += line.trimmed() + ' ';
        rows.append({m.captured(1).trimmed(), expl});
    }
    return rows;
}

} // namespace

class HelpMessageDialogTests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void helpRowsEqualTheOptionText()
    {
        for (const bool debug : {false, true}) {
            ForceSetArg("-help-debug", debug ? "1" : "0");
            HelpMessageDialog dlg(nullptr, false);
            QCOMPARE(dlg.windowTitle(), QString("Command-line options"));

            const QString optionText = QString::fromStdString(HelpMessage(HMM_GUI));
            const QList<Row> expected = ParseOptionRows(dlg.plainText());
            QVERIFY(dlg.plainText().contains(optionText));
            QVERIFY(expected.size() > 100);
            const QList<Row> core = ParseOptionRows(optionText);
            QCOMPARE(expected.mid(0, core.size()).size(), core.size());
            for (int i = 0; i < core.size(); ++i) QCOMPARE(expected[i].option, core[i].option);

            // The GUI group follows the node's options, in its order.
            QStringList gui;
            for (int i = core.size(); i < expected.size(); ++i) gui << expected[i].option;
            QStringList want = {"-choosedatadir", "-lang=<lang>", "-min", "-rootcertificates=<file>", "-splash",
                                "-resetguisettings"};
            if (debug) {
                want.prepend("-allowselfsignedrootcertificates");
                want.append("-uiplatform");
            }
            QCOMPARE(gui, want);

            // The rows the user sees: select all, copy, read the clipboard.
            QTextEdit* view = dlg.findChild<QTextEdit*>("helpMessage");
            view->selectAll();
            view->copy();
            const QString copied = QApplication::clipboard()->text();
            QVERIFY(copied.startsWith(dlg.plainText().section('\n', 0, 0) + "\nUsage:\n  vestralon-qt [command-line options]" + QString(21, ' ')));
            QVERIFY(copied.contains("\nOptions:\n"));
            QVERIFY(copied.contains("\nUI Options:\n"));
            // Every row: its option, then its whole explanation as one
            // logical line (wrapped pieces joined by single blanks).
            int pos = 0;
            for (const Row& row : expected) {
                const int at = copied.indexOf(row.option + "\n" + row.text, pos);
                QVERIFY2(at >= 0, qPrintable(row.option));
                pos = at + row.option.size();
            }
        }
        ForceSetArg("-help-debug", "0");
    }

    void aboutTextLinksAddresses()
    {
        HelpMessageDialog dlg(nullptr, true);
        QCOMPARE(dlg.windowTitle(), QString("About Vestralon Core"));
        const QString html = dlg.findChild<QLabel*>("aboutMessage")->text();
        const QString license = QString::fromStdString(LicenseInfo());
        const QRegularExpression addr("<([^<>]*)>");
        int links = 0;
        auto it = addr.globalMatch(license);
        while (it.hasNext()) {
            const QString url = it.next().captured(1);
            QVERIFY2(html.contains("<a href=\"" + url + "\">" + url + "</a>"), qPrintable(url));
            QVERIFY(!html.contains("&lt;" + url) && !html.contains("<" + url + ">"));
            ++links;
        }
        QVERIFY(links >= 3);
        // Outside the anchors and line breaks no angle bracket is left.
        QString rest = html;
        rest.remove(QRegularExpression("<a href=\"[^\"]*\">[^<]*</a>")).remove("<br>");
        QVERIFY2(!rest.contains('<') && !rest.contains('>'), qPrintable(rest));
        QVERIFY(dlg.plainText().endsWith(license));
        QVERIFY(dlg.findChild<QTextEdit*>("helpMessage")->isHidden());
    }

    void okEndsTheModalRun()
    {
        HelpMessageDialog dlg(nullptr, true);
        GuiTest::OnNextModal([](QWidget* w) { QMetaObject::invokeMethod(w, "accept", Qt::QueuedConnection); });
        dlg.showOrPrint();
        QVERIFY(!dlg.isVisible());
    }
};

VESTRALON_QTEST_MAIN(HelpMessageDialogTests)
#include "helpmessagedialog_tests.moc"
