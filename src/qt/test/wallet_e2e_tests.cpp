// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The vestralon-qt program on the regression-test network, on a private
// Xvfb server, its wallet pages driven together as a user would, with RPC
// (-server on loopback) as the witness of what the wallet did:
//  - 101 blocks mined to a wallet address make the first reward spendable;
//    the overview's Available figure, copied to the clipboard, is the
//    balance RPC gives;
//  - on the Send page (Alt+2) an address and amount typed with the keys,
//    Send, the confirmation's countdown waited out, Yes: the wallet's new
//    transaction pays that amount to that address;
//  - on the Receive page (Alt+3) a labelled request: its dialog's Copy URI
//    puts a vestralon: URI on the clipboard whose address the wallet owns;
//  - on the Transactions page (Alt+4) Export writes a CSV whose row for the
//    payment matches listtransactions;
//  - Ctrl+Q ends the program with exit code 0.
// Screenshots of each page are left in the build folder (wallet_e2e_*.png).

#include <qt/test/util/guitest.h>
#include <qt/test/util/programrun.h>
#include <qt/test/util/xsession.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace {

// A regression-test address (version byte 111, key hash 01..14) nobody
// holds the key of: the payment leaves the wallet.
const char PAY_TO[] = "mfcHP2WMCVLsVZA8yrovmhMgxNFW9r98xw";
const char MAIN_TITLE[] = "Vestralon Core - Wallet [regtest]";
// Where, with a fresh home's default window size, the overview's Available
// figure is (window coordinates).
const int AVAILABLE_X = 360, AVAILABLE_Y = 115;

void Shot(const QString& window, const QString& name)
{
    X({"import", "-window", window, QCoreApplication::applicationDirPath() + "/wallet_e2e_" + name + ".png"}, 20000);
}

void Keys(const QString& window, const QStringList& keys)
{
    X({"xdotool", "windowfocus", "--sync", window});
    for (const QString& k : keys) {
        X({"xdotool", "key", k});
        QTest::qWait(150);
    }
}

// The visible windows' titles, for a failure's message; the whole screen
// is left as wallet_e2e_failure.png.
QString Windows()
{
    Shot("root", "failure");
    return X({"xdotool", "search", "--onlyvisible", "--name", ".", "getwindowname", "%@"});
}

// QVERIFY that, failing, names the windows on the screen (QVERIFY2 would
// take the screenshot on every check).
#define VERIFY_ON_SCREEN(cond)                                                              \
    do {                                                                                    \
        if (!(cond)) QFAIL(qPrintable(QString(#cond " is false; windows: ") + Windows())); \
    } while (0)

void Type(const QString& text) { X({"xdotool", "type", "--delay", "10", text}, 20000); }

// One CSV line as the program writes it: every field quoted, quotes doubled.
QStringList CsvFields(const QString& line)
{
    QStringList out;
    QString cur;
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                cur += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                cur += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            out << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    out << cur;
    return out;
}

// An amount as shown (unit, separators and all) in satoshi-like units.
qint64 Units(QString shown)
{
    shown.remove(QRegularExpression("[^0-9.\\-]"));
    return qRound64(shown.toDouble() * 1e8);
}
qint64 Units(const QJsonValue& v) { return qRound64(v.toDouble() * 1e8); }

} // namespace

class WalletE2ETests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(ProgramRun::Binary()), qPrintable(ProgramRun::Binary()));
        StartXServer({"xclip", "import"});
    }
    void cleanupTestCase() { delete g_x; }

    void walletPagesTogether()
    {
        if (!g_x) QSKIP("Xvfb, xdotool, xclip or import missing: the wallet cannot be driven");
        const int rpc = ProgramRun::FreePort();
        QVERIFY(rpc);
        Run run;
        QDir().mkpath(run.data());
        run.start(ProgramRun::NodeArgs(run.data(), rpc) << "-nosplash", true);
        QVERIFY(run.waitLog("init message: Done loading", 60000));
        const QString main = WaitWindow(MAIN_TITLE);
        VERIFY_ON_SCREEN(!main.isEmpty());

        // Funds: 101 blocks to a wallet address, the first coinbase mature.
        const QString mineTo = ProgramRun::Result(rpc, "getnewaddress").toString();
        QVERIFY(!mineTo.isEmpty());
        const QByteArray mined = ProgramRun::Rpc(rpc, "generatetoaddress", "[101,\"" + mineTo.toUtf8() + "\"]");
        QVERIFY2(QJsonDocument::fromJson(mined).object().value("result").toArray().size() == 101, mined.constData());
        const qint64 balance = Units(ProgramRun::Result(rpc, "getbalance"));
        QVERIFY2(balance > 125000000, qPrintable(QString::number(balance)));
        // The overview follows the wallet from its own timer: its Available
        // figure, copied as a user would (a click into the selectable label,
        // Ctrl+A, Ctrl+C), until it is the balance RPC gives.
        QString available;
        const bool shown = WaitUntil([&] {
            X({"xdotool", "mousemove", "--window", main, QString::number(AVAILABLE_X), QString::number(AVAILABLE_Y),
               "click", "1"});
            Keys(main, {"ctrl+a", "ctrl+c"});
            available = X({"xclip", "-o", "-selection", "clipboard"});
            return Units(available) == balance && available.endsWith(" VT");
        }, 10000);
        Shot(main, "overview");
        QVERIFY2(shown, qPrintable(available));

        // Send page: address, amount, Send; the countdown, then Yes.
        Keys(main, {"alt+2", "alt+t"});
        Type(PAY_TO);
        Keys(main, {"alt+m"});
        Type("1.25");
        Shot(main, "send");
        Keys(main, {"alt+e"});
        const QString confirm = WaitWindow("Confirm send coins");
        VERIFY_ON_SCREEN(!confirm.isEmpty());
        Shot(confirm, "confirm");
        const auto sent = [&] {
            QJsonArray out;
            for (const QJsonValue& v : ProgramRun::Result(rpc, "listtransactions", "[\"*\",200]").toArray()) {
                if (v.toObject().value("category").toString() == "send") out << v.toObject().value("txid");
            }
            return out;
        };
        const auto mempool = [&] { return ProgramRun::Result(rpc, "getrawmempool").toArray(); };
        // Yes is disabled for its countdown (3 s, from the dialog's start)
        // and Cancel holds the focus: a key pressed early would cancel, so
        // the countdown is waited out before back-tabbing onto Yes.
        QTest::qWait(3500);
        Keys(confirm, {"shift+Tab", "space"});
        VERIFY_ON_SCREEN(WaitUntil([&] { return !sent().isEmpty(); }));
        QCOMPARE(sent().size(), 1);
        const QString txid = sent().at(0).toString();
        QCOMPARE(mempool(), QJsonArray{txid});

        const QJsonObject wtx = ProgramRun::Result(rpc, "gettransaction", "[\"" + txid.toUtf8() + "\"]").toObject();
        QCOMPARE(Units(wtx.value("amount")), qint64(-125000000));
        const qint64 fee = Units(wtx.value("fee"));
        QVERIFY2(fee < 0 && fee > -1000000, qPrintable(QString::number(fee)));
        const QJsonObject raw =
            ProgramRun::Result(rpc, "getrawtransaction", "[\"" + txid.toUtf8() + "\",true]").toObject();
        int paid = 0;
        for (const QJsonValue& out : raw.value("vout").toArray()) {
            const QJsonObject o = out.toObject();
            const QJsonArray to = o.value("scriptPubKey").toObject().value("addresses").toArray();
            if (to.size() == 1 && to[0].toString() == PAY_TO) {
                QCOMPARE(Units(o.value("value")), qint64(125000000));
                paid++;
            }
        }
        QVERIFY2(paid == 1, QJsonDocument(raw).toJson().constData());
        // One block confirms it for the history page.
        QCOMPARE(ProgramRun::Result(rpc, "generatetoaddress", "[1,\"" + mineTo.toUtf8() + "\"]").toArray().size(), 1);

        // Receive page: a labelled request, its URI through the clipboard.
        const QString label = "e2e shop";
        Keys(main, {"alt+3", "alt+l"});
        Type(label);
        Keys(main, {"alt+r"});
        const QString request = WaitWindow("Request payment to " + label);
        VERIFY_ON_SCREEN(!request.isEmpty());
        Shot(request, "request");
        Keys(request, {"alt+u"});
        QString uri;
        QVERIFY(WaitUntil([&] {
            uri = X({"xclip", "-o", "-selection", "clipboard"});
            return uri.startsWith("vestralon:");
        }, 5000));
        const QUrl url(uri);
        QCOMPARE(url.scheme(), QString("vestralon"));
        QCOMPARE(QUrlQuery(url).queryItemValue("label", QUrl::FullyDecoded), label);
        const QString owned = url.path();
        const QJsonObject info = ProgramRun::Result(rpc, "validateaddress", "[\"" + owned.toUtf8() + "\"]").toObject();
        QVERIFY2(info.value("isvalid").toBool() && info.value("ismine").toBool(), qPrintable(uri));
        Keys(request, {"Escape"});
        QVERIFY(WaitUntil([&] { return X({"xdotool", "search", "--onlyvisible", "--name", "^Request payment to"}).isEmpty(); }, 5000));

        // Transactions page: Export, a name typed into the file dialog.
        const QString csv = run.dir.path() + "/history.csv";
        Keys(main, {"alt+4"});
        QTest::qWait(500);
        Shot(main, "history");
        Keys(main, {"alt+e"});
        const QString save = WaitWindow("Export Transaction History");
        VERIFY_ON_SCREEN(!save.isEmpty());
        X({"xdotool", "windowfocus", "--sync", save});
        Type(csv);
        Keys(save, {"Return"});
        // The success notice goes to the desktop's notifications, not a box.
        VERIFY_ON_SCREEN(WaitUntil([&] { return QFileInfo(csv).size() > 0; }, 10000));
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
        QVERIFY(lines.size() >= 2);
        const QStringList head = CsvFields(lines[0]);
        QStringList row;
        for (const QString& l : lines.mid(1)) {
            const QStringList f = CsvFields(l);
            if (f.size() == head.size() && f.last() == txid) row = f;
        }
        QVERIFY2(!row.isEmpty(), qPrintable(lines.join('\n')));
        QJsonObject listed;
        for (const QJsonValue& v : ProgramRun::Result(rpc, "listtransactions", "[\"*\",200]").toArray()) {
            if (v.toObject().value("txid").toString() == txid) listed = v.toObject();
        }
        QCOMPARE(listed.value("category").toString(), QString("send"));
        QCOMPARE(listed.value("address").toString(), QString(PAY_TO));
        QCOMPARE(row[head.indexOf("Address")], listed.value("address").toString());
        QCOMPARE(row[head.indexOf("Confirmed")], QString(listed.value("confirmations").toInt() > 0 ? "true" : "false"));
        QCOMPARE(row[head.indexOf("Type")], QString("Sent to"));
        // The history shows what left the wallet: the payment and its fee.
        const int amountCol = head.indexOf(QRegularExpression("^Amount.*"));
        QVERIFY(amountCol >= 0);
        QCOMPARE(Units(row[amountCol]), Units(listed.value("amount")) + Units(listed.value("fee")));

        PressKey(main, "ctrl+q");
        QCOMPARE(run.finish(60000), 0);
    }
};

#include "wallet_e2e_tests.moc"

VESTRALON_QTEST_MAIN(WalletE2ETests)
