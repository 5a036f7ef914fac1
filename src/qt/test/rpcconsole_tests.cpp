// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The console tab: validation with its error box, the filtered echo and
// history (byte-exact marker) while the executor gets the full line, the
// history's rules and browsing, the undo history dropped with the line,
// the font size limits and their persistence, the completion list closed
// by an entered line, and a line run end to end on the executor thread
// with a client model attached.

#include <qt/clientmodel.h>
#include <qt/platformstyle.h>
#include <qt/rpcconsole.h>
#include <qt/test/util/guitest.h>

#include <rpc/jsonrpc.h>
#include <rpc/server.h>

#include <univalue.h>

#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>
#include <QMessageBox>
#include <QSettings>
#include <QSignalSpy>
#include <QTextEdit>

#include <memory>

namespace {

UniValue FakeEcho(const JSONRPCRequest& req)
{
    std::string s;
    for (size_t i = 0; i < req.params.size(); ++i) s += (i ? "|" : "") + req.params[i].get_str();
    return s;
}

const CRPCCommand g_echo{"test", "echo", &FakeEcho, true, {}};

const QString ELLIPSIS = QString::fromUtf8("(\xE2\x80\xA6)");

} // namespace

class RPCConsoleTests : public QObject
{
    Q_OBJECT

    std::unique_ptr<const PlatformStyle> style{PlatformStyle::instantiate("other")};

    std::unique_ptr<RPCConsole> Console() { return std::make_unique<RPCConsole>(style.get()); }
    static QLineEdit* Line(RPCConsole& c) { return c.findChild<QLineEdit*>("lineEdit"); }
    static QTextEdit* Output(RPCConsole& c) { return c.findChild<QTextEdit*>("messagesWidget"); }
    static void Enter(RPCConsole& c, const QString& text)
    {
        Line(c)->setText(text);
        QTest::keyClick(Line(c), Qt::Key_Return);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(tableRPC.appendCommand("echo", &g_echo));
        if (RPCIsInWarmup(nullptr)) SetRPCWarmupFinished();
    }

    void invalidLines()
    {
        for (auto [line, error] : {std::pair<QString, QString>{"echo 'open", "Error: Invalid command line"},
                                   {"echo a,,b", "Error: Invalid Syntax"}}) {
            auto console = Console();
            QSignalSpy sent(console.get(), &RPCConsole::cmdRequest);
            QString shown;
            GuiTest::OnNextModal([&](QWidget* w) {
                auto* box = qobject_cast<QMessageBox*>(w);
                QVERIFY(box);
                shown = box->text();
                box->accept();
            });
            Enter(*console, line);
            QCOMPARE(shown, error);
            QCOMPARE(Line(*console)->text(), line);
            QCOMPARE(sent.count(), 0);
            QVERIFY(console->getHistory().isEmpty());
        }
    }

    void sensitiveLineFiltered()
    {
        auto console = Console();
        QSignalSpy sent(console.get(), &RPCConsole::cmdRequest);
        Enter(*console, "walletpassphrase \"correct horse\" 60");
        QCOMPARE(sent.count(), 1);
        QCOMPARE(sent.at(0).at(0).toString(), QString("walletpassphrase \"correct horse\" 60"));
        QCOMPARE(console->getHistory(), QStringList{"walletpassphrase" + ELLIPSIS});
        QVERIFY(!Output(*console)->toPlainText().contains("horse"));
        QVERIFY(Output(*console)->toPlainText().contains("walletpassphrase" + ELLIPSIS));
        QVERIFY(Line(*console)->text().isEmpty());
        QVERIFY(!Line(*console)->isUndoAvailable()); // Ctrl+Z cannot restore it
    }

    void history()
    {
        auto console = Console();
        Enter(*console, "echo a");
        Enter(*console, "echo b");
        Enter(*console, "echo a");
        QCOMPARE(console->getHistory(), (QStringList{"echo b", "echo a"}));
        for (int i = 0; i < 50; ++i) Enter(*console, QString("echo %1").arg(i));
        QCOMPARE(console->getHistory().size(), 50);
        QCOMPARE(console->getHistory().first(), QString("echo 0"));

        // Browsing: up past the oldest stays there, down past the newest
        // brings back what was being typed.
        Line(*console)->setText("typing");
        QTest::keyClick(Line(*console), Qt::Key_Up);
        QCOMPARE(Line(*console)->text(), QString("echo 49"));
        for (int i = 0; i < 60; ++i) console->browseHistory(-1);
        QCOMPARE(Line(*console)->text(), QString("echo 0"));
        for (int i = 0; i < 60; ++i) QTest::keyClick(Line(*console), Qt::Key_Down);
        QCOMPARE(Line(*console)->text(), QString("typing"));

        console->clear();
        QVERIFY(console->getHistory().isEmpty());
        QVERIFY(Output(*console)->toPlainText().contains("Welcome to the Vestralon Core RPC console."));
    }

    void fontSize()
    {
        {
            auto console = Console();
            console->setFontSize(10);
            for (int i = 0; i < 50; ++i) console->fontBigger();
            QCOMPARE(console->getFontSize(), 40);
            for (int i = 0; i < 50; ++i) console->fontSmaller();
            QCOMPARE(console->getFontSize(), 4);
            console->setFontSize(3);
            QCOMPARE(console->getFontSize(), 4);
            console->setFontSize(17);
            QVERIFY(Output(*console)->toHtml().contains("font-size:17pt"));
        }
        QCOMPARE(QSettings().value("consoleFontSize").toInt(), 17);
        QCOMPARE(Console()->getFontSize(), 17);
    }

    void typingInOutputGoesToLine()
    {
        auto console = Console();
        console->show();
        Output(*console)->setFocus();
        QTest::keyClick(Output(*console), Qt::Key_X);
        QTRY_COMPARE(Line(*console)->text(), QString("x"));
    }

    void completionListClosesWhenALineIsEntered()
    {
        // Return pressed in the open list (where the keys go while it is
        // shown) or in the line itself: the line is entered and the list
        // goes, so that the next click reaches the window.
        ClientModel model(nullptr);
        for (const bool inList : {true, false}) {
            auto console = Console();
            console->setClientModel(&model);
            console->show();
            QLineEdit* line = Line(*console);
            line->setFocus();
            QTest::keyClicks(line, "ech");
            QAbstractItemView* list = line->completer()->popup();
            QTRY_VERIFY(list->isVisible());
            QTest::keyClicks(line, "o");
            QTest::keyClick(inList ? static_cast<QWidget*>(list) : line, Qt::Key_Return);
            QTRY_VERIFY2(Output(*console)->toPlainText().contains("echo"), inList ? "in the list" : "in the line");
            QVERIFY(line->text().isEmpty());
            QVERIFY2(!list->isVisible(), inList ? "in the list" : "in the line");
            console->setClientModel(nullptr);
        }
    }

    void runsEndToEnd()
    {
        ClientModel model(nullptr);
        auto console = Console();
        console->setClientModel(&model);
        Enter(*console, "echo(hello, <b>)");
        Enter(*console, "nosuchcommand");
        QTRY_VERIFY(Output(*console)->toPlainText().contains("Method not found (code -32601)"));
        // Replies are escaped, never read as markup.
        QVERIFY(Output(*console)->toPlainText().contains("hello|<b>"));
        console->setClientModel(nullptr);

        // Destroyed while attached: the executor thread is ended, not aborted.
        auto attached = Console();
        attached->setClientModel(&model);
        Enter(*attached, "echo x");
        attached.reset();
    }
};

VESTRALON_QTEST_MAIN(RPCConsoleTests)
#include "rpcconsole_tests.moc"
