// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The request dialog: its title and summary (texts escaped, the link's
// target read back from the rendered document), the QR picture saved
// through the file dialog and decoded by zbarimg and measured by identify,
// the length limit, the unit change, and under a private X server the URI
// that "Copy URI" leaves on the clipboard (read by xclip) equal to the one
// in the saved picture.

#include <qt/test/util/guitest.h>
#include <qt/test/util/xsession.h>

#include <qt/guiutil.h>
#include <qt/korvaneunits.h>
#include <qt/optionsmodel.h>
#include <qt/paymenturi.h>
#include <qt/receiverequestdialog.h>

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTimer>

#include <memory>

namespace {
const QString ADDR = "mnWWr2c5ZsGkvdTdLkmc1nkJqrTfHJZWzy";

// The request every picture test encodes: non-ASCII and reserved
// characters in the texts, so the URI is percent-encoded.
SendCoinsRecipient Sample()
{
    return SendCoinsRecipient(ADDR, QString::fromUtf8("Caf\xC3\xA9 & <Co>"), 150000000, "pay \"now\"");
}

QString Summary(ReceiveRequestDialog& d) { return d.findChild<QTextEdit*>("outUri")->toHtml(); }
QRImageWidget* QR(ReceiveRequestDialog& d) { return d.findChild<QRImageWidget*>("lblQRCode"); }
QPushButton* Button(ReceiveRequestDialog& d, const char* name) { return d.findChild<QPushButton*>(name); }

// Every link target in the rendered summary.
QStringList Links(ReceiveRequestDialog& d)
{
    QStringList out;
    QTextDocument* doc = d.findChild<QTextEdit*>("outUri")->document();
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isAnchor()) out << it.fragment().charFormat().anchorHref();
        }
    }
    out.removeDuplicates();
    return out;
}

// Answers the next file dialog by typing `name`.
void TypeFileName(const QString& name)
{
    GuiTest::OnNextModal([name](QWidget* modal) {
        QFileDialog* dlg = qobject_cast<QFileDialog*>(modal);
        if (!dlg) {
            static_cast<QDialog*>(modal)->reject();
            return;
        }
        dlg->findChild<QLineEdit*>("fileNameEdit")->setText(name);
        static_cast<QDialog*>(dlg)->accept();
    });
}

// Runs a tool to its end while this program's event loop keeps running
// (so it can serve the clipboard); its standard output.
QByteArray RunTool(const QString& program, const QStringList& args, bool* ok = nullptr)
{
    QProcess p;
    p.start(program, args);
    p.waitForStarted(5000);
    QElapsedTimer t;
    t.start();
    while (p.state() != QProcess::NotRunning && t.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        p.waitForFinished(10);
    }
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished();
    }
    if (ok) *ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return p.readAllStandardOutput();
}

// The child run on the X server: shows the sample request, presses
// "Copy URI" and prints what xclip reads (hex), then "Copy Address" and the
// same, and saves the picture as <dir>/qr.
int ClipboardChild(const QString& dir)
{
    OptionsModel options(nullptr, true);
    ReceiveRequestDialog d;
    d.setModel(&options);
    d.setInfo(Sample());
    d.show();
    if (!QTest::qWaitForWindowExposed(&d)) return 1;
    QByteArray out;
    for (const char* button : {"btnCopyURI", "btnCopyAddress"}) {
        Button(d, button)->click();
        out += RunTool("xclip", {"-o", "-selection", "clipboard"}).toHex() + "\n";
    }
    TypeFileName(dir + "/qr");
    Button(d, "btnSaveAs")->click();
    fwrite(out.constData(), 1, out.size(), stdout);
    return 0;
}
} // namespace

class ReceiveRequestDialogTests : public QObject
{
    Q_OBJECT

    std::unique_ptr<OptionsModel> options;

    std::unique_ptr<ReceiveRequestDialog> Open(const SendCoinsRecipient& r)
    {
        std::unique_ptr<ReceiveRequestDialog> d(new ReceiveRequestDialog);
        d->setModel(options.get());
        d->setInfo(r);
        return d;
    }

private Q_SLOTS:
    void initTestCase()
    {
        options.reset(new OptionsModel(nullptr, true));
        StartXServer({"xclip", "zbarimg"});
    }
    void cleanupTestCase()
    {
        options.reset();
        delete g_x;
        g_x = nullptr;
    }

    void titleAndSummary()
    {
        // Nothing but the URI and the address for a bare request.
        auto bare = Open(SendCoinsRecipient(ADDR, "", 0, ""));
        QCOMPARE(bare->windowTitle(), "Request payment to " + ADDR);
        const QString plain = bare->findChild<QTextEdit*>("outUri")->toPlainText();
        QCOMPARE(plain, "Payment information\nURI: vestralon:" + ADDR + "\nAddress: " + ADDR + "\n");
        QCOMPARE(Links(*bare), QStringList{"vestralon:" + ADDR});

        auto full = Open(Sample());
        QCOMPARE(full->windowTitle(), QString::fromUtf8("Request payment to Caf\xC3\xA9 & <Co>"));
        const QString text = full->findChild<QTextEdit*>("outUri")->toPlainText();
        QVERIFY2(text.contains(QString::fromUtf8("Label: Caf\xC3\xA9 & <Co>")), qPrintable(text));
        QVERIFY(text.contains("Message: pay \"now\""));
        QVERIFY(text.contains("Amount: 1.50000000"));
        QCOMPARE(Links(*full), QStringList{GUIUtil::formatKorvaneURI(Sample())});
        // Nothing the user typed became markup.
        QVERIFY(!Summary(*full).contains("<Co>"));

        // An address with a quote and markup cannot end the link's attribute
        // or add elements: the target is the URI, unchanged.
        const QString hostile = "x\" onclick=\"y<b>z";
        auto odd = Open(SendCoinsRecipient(hostile, "", 0, ""));
        QCOMPARE(Links(*odd), QStringList{"vestralon:" + hostile});
        QVERIFY(odd->findChild<QTextEdit*>("outUri")->toPlainText().contains("Address: " + hostile));

        // Without an options model nothing is built.
        ReceiveRequestDialog none;
        none.setInfo(Sample());
        QVERIFY(none.findChild<QTextEdit*>("outUri")->toPlainText().isEmpty());
    }

    void lengthLimit()
    {
        const QString head = "vestralon:" + ADDR + "?label=";
        const struct {
            int length;
            bool encoded;
        } cases[] = {{MAX_URI_LENGTH, true}, {MAX_URI_LENGTH + 1, false}};
        for (const auto& c : cases) {
            const SendCoinsRecipient r(ADDR, QString(c.length - head.size(), QChar('a')), 0, "");
            QCOMPARE(GUIUtil::formatKorvaneURI(r).size(), c.length);
            auto d = Open(r);
            QCOMPARE(Button(*d, "btnSaveAs")->isEnabled(), c.encoded);
            QCOMPARE(QR(*d)->exportImage().isNull(), !c.encoded);
            if (c.encoded) {
                QCOMPARE(QR(*d)->exportImage().size(), QSize(300, 320));
                continue;
            }
            QCOMPARE(QR(*d)->text(), QString("Resulting URI too long, try to reduce the text for label / message."));
            // No picture: no menu, and saving asks nothing.
            bool popped = false;
            QTimer::singleShot(200, [&] {
                if (QWidget* p = QApplication::activePopupWidget()) {
                    popped = true;
                    p->close();
                }
            });
            QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(5, 5));
            QApplication::sendEvent(QR(*d), &menu);
            QTest::qWait(300);
            QVERIFY(!popped);
            QR(*d)->saveImage();
            QVERIFY(!QApplication::activeModalWidget());
            // The copy buttons still work.
            Button(*d, "btnCopyAddress")->click();
            QCOMPARE(QApplication::clipboard()->text(), ADDR);
        }
    }

    void savedPictureDecodes()
    {
        if (QStandardPaths::findExecutable("zbarimg").isEmpty() || QStandardPaths::findExecutable("identify").isEmpty()) {
            QSKIP("zbarimg or identify missing");
        }
        const SendCoinsRecipient sample = Sample();
        auto d = Open(sample);
        const QString dir = GuiTest::DataDir();
        // A name without a suffix gets ".png".
        TypeFileName(dir + "/request");
        Button(*d, "btnSaveAs")->click();
        const QString file = dir + "/request.png";
        QVERIFY(QFileInfo::exists(file));

        bool ok = false;
        QCOMPARE(RunTool("identify", {"-format", "%m %w %h", file}, &ok), QByteArray("PNG 300 320"));
        QVERIFY(ok);
        const QByteArray decoded = RunTool("zbarimg", {"--raw", "-q", file}, &ok).trimmed();
        QVERIFY(ok);
        QCOMPARE(QString::fromUtf8(decoded), GUIUtil::formatKorvaneURI(sample));

        // The quiet zone is white, the code black on it, the strip under the
        // code white but for the address.
        const QImage img = QR(*d)->exportImage();
        QCOMPARE(img.pixel(0, 0) & 0xffffff, 0xffffffu);
        QCOMPARE(img.pixel(299, 319) & 0xffffff, 0xffffffu);
        int dark = 0;
        for (int y = 300; y < 320; ++y) {
            for (int x = 0; x < 300; ++x) dark += (img.pixel(x, y) & 0xff) < 128;
        }
        QVERIFY(dark > 0);
        for (int x = 0; x < 300; ++x) QCOMPARE(img.pixel(x, 319) & 0xffffff, 0xffffffu);

        // The bare address's URI (44 bytes) is a version 3 symbol: 29 modules
        // and the quiet zone make 37, scaled to 300, so the finder pattern's
        // corner module starts near pixel 32 (doc/qr-code-image.md).
        auto bare = Open(SendCoinsRecipient(ADDR, "", 0, ""));
        const QImage small = QR(*bare)->exportImage();
        QCOMPARE(small.pixel(28, 28) & 0xffffff, 0xffffffu);
        QCOMPARE(small.pixel(36, 36) & 0xffffff, 0x000000u);
        QCOMPARE(small.pixel(263, 36) & 0xffffff, 0x000000u); // the top-right finder's corner

        // Copy Image puts the same picture on the clipboard.
        QR(*d)->copyImage();
        QCOMPARE(QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), img.convertToFormat(QImage::Format_RGB32));
    }

    void unitChangeRebuilds()
    {
        auto d = Open(Sample());
        QVERIFY(Summary(*d).contains("VT"));
        options->setData(options->index(OptionsModel::DisplayUnit, 0), KorvaneUnits::mVT);
        const QString want = KorvaneUnits::formatHtmlWithUnit(KorvaneUnits::mVT, 150000000);
        QVERIFY2(d->findChild<QTextEdit*>("outUri")->toPlainText().contains(
                     QTextDocumentFragment::fromHtml(want).toPlainText()),
                 qPrintable(Summary(*d)));
        options->setData(options->index(OptionsModel::DisplayUnit, 0), KorvaneUnits::VT);
        // The QR code keeps the whole-coin amount.
        QCOMPARE(GUIUtil::formatKorvaneURI(Sample()), "vestralon:" + ADDR + "?amount=1.50000000&label=Caf%C3%A9%20%26%20%3CCo%3E&message=pay%20%22now%22");
    }

    void copyUriMatchesPictureUnderX()
    {
        if (!g_x) QSKIP("Xvfb, xdotool, xclip or zbarimg missing");
        QTemporaryDir out;
        QProcess child;
        QProcessEnvironment env = ProgramRun::Environment(out.path() + "/home", "xcb", g_x->display);
        env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":detect_leaks=0");
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {"--clipboard-child", out.path()});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitCode(), 0);
        const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
        QVERIFY(lines.size() >= 2);
        const QByteArray copiedUri = QByteArray::fromHex(lines[0]);
        QCOMPARE(QString::fromUtf8(copiedUri), GUIUtil::formatKorvaneURI(Sample()));
        QCOMPARE(QString::fromUtf8(QByteArray::fromHex(lines[1])), ADDR);

        bool ok = false;
        const QByteArray decoded = RunTool("zbarimg", {"--raw", "-q", out.path() + "/qr.png"}, &ok).trimmed();
        QVERIFY(ok);
        QCOMPARE(decoded, copiedUri);
    }
};

int main(int argc, char** argv)
{
    GuiTest::PrepareEnvironment();
    QApplication app(argc, argv);
    GuiTest::PrepareNode();
    if (argc == 3 && QByteArray(argv[1]) == "--clipboard-child") return ClipboardChild(QString::fromLocal8Bit(argv[2]));
    ReceiveRequestDialogTests tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "receiverequestdialog_tests.moc"
