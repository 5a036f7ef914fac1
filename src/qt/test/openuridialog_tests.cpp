// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The Open URI dialog: its form, which texts it accepts, the file button
// (the URI it builds checked against Python's urllib percent-encoding, and
// the payment server reading the file through it), cancelling; and the
// desktop entry that makes vestralon: links open the program, checked with
// desktop-file-validate and its install rule.

#include <qt/test/util/guitest.h>

#include <qt/openuridialog.h>
#include <qt/optionsmodel.h>
#include <qt/paymentserver.h>
#include <qt/qvalidatedlineedit.h>
#include <util/time.h>

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <google/protobuf/stubs/common.h>

// Each slot builds its own dialog and drives it through child widgets found by object name, so
// these names must match the form. The rows of accepting_data feed accepting, one dialog per row.
// pickFile goes furthest: it writes a payment request into the shared temporary directory, picks
// it through ClickFileButton, and hands the resulting text to a PaymentServer. desktopEntry uses
// no dialog and reads files of the source and build trees instead.
class OpenURIDialogTests : public QObject
{
    Q_OBJECT

    QTemporaryDir tmp;

    // Runs the file button with the file dialog answered by `answer`.
    static void ClickFileButton(OpenURIDialog& dlg, std::function<void(QFileDialog*)> answer)
    {
        // Registered before the click, because the file dialog is modal and click() returns only
        // once it has been closed.
        GuiTest::OnNextModal([answer](QWidget* modal) {
            QFileDialog* fd = qobject_cast<QFileDialog*>(modal);
            // Any other modal, such as a message box, is rejected so that click() can return.
            // `answer` is then not called, and the caller's comparisons fail instead of the test
            // hanging.
            if (!fd) {
                qWarning("unexpected modal %s", modal->metaObject()->className());
                static_cast<QDialog*>(modal)->reject();
                return;
            }
            answer(fd);
        });
        dlg.findChild<QPushButton*>("selectFileButton")->click();
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(tmp.isValid()); }
    // Frees protobuf's global data, so it must run after the last use of a message. Qt Test calls
    // this slot once, after all tests.
    void cleanupTestCase() { google::protobuf::ShutdownProtobufLibrary(); }

    void form()
    {
        OpenURIDialog dlg(nullptr);
        QCOMPARE(dlg.windowTitle(), QString("Open URI"));
        // Compared before show(), so this is the size the constructor gave and not one chosen by a
        // window manager.
        QCOMPARE(dlg.size(), QSize(564, 109));
        QCOMPARE(dlg.findChild<QLabel*>("label_2")->text(), QString("Open payment request from URI or file"));
        QCOMPARE(dlg.findChild<QLabel*>("label")->text(), QString("URI:"));
        QCOMPARE(dlg.findChild<QValidatedLineEdit*>("uriEdit")->placeholderText(), QString("vestralon:"));
        QPushButton* file = dlg.findChild<QPushButton*>("selectFileButton");
        // One ellipsis character, not three dots.
        QCOMPARE(file->text(), QString::fromUtf8("\u2026"));
        QCOMPARE(file->toolTip(), QString("Select payment request file"));
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in the URI
        // field could then open the file dialog instead of pressing OK.
        QVERIFY(!file->autoDefault());
        QDialogButtonBox* box = dlg.findChild<QDialogButtonBox*>("buttonBox");
        QCOMPARE(box->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        dlg.show();
        QVERIFY(dlg.grab().save(tmp.path() + "/openuridialog.png"));
    }

    void accepting_data()
    {
        // Names and types must agree with the QFETCH lines in accepting().
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("other scheme") << "bitcoin:abc" << false;
        QTest::newRow("unknown required parameter") << "vestralon:abc?req-expires=5" << false;
        QTest::newRow("bad amount") << "vestralon:abc?amount=1,5" << false;
        // The address is the payment server's to check.
        QTest::newRow("invalid address, good form") << "vestralon:notanaddress?amount=1" << true;
        // The address part is empty, as in the "empty" row, but here the r parameter makes the URI
        // acceptable.
        QTest::newRow("request URL only") << "vestralon:?r=https%3A%2F%2F127.0.0.1%2Fx" << true;
    }
    void accepting()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        OpenURIDialog dlg(nullptr);
        QValidatedLineEdit* edit = dlg.findChild<QValidatedLineEdit*>("uriEdit");
        // Shown first, since visibility is compared below: a refused text must leave the dialog
        // open.
        dlg.show();
        edit->setText(text);
        dlg.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
        // A fresh dialog's result is already 0, which is Rejected, so for refused rows only the
        // visibility check tells "still open" from "closed by Cancel".
        QCOMPARE(dlg.result(), accepted ? int(QDialog::Accepted) : int(QDialog::Rejected));
        QCOMPARE(dlg.isVisible(), !accepted);
        QCOMPARE(edit->isValid(), accepted);
        QCOMPARE(dlg.getURI(), text);
    }

    // The picked file becomes "vestralon:?r=" and its file URL with every
    // reserved character escaped; the payment server reads it from there.
    void pickFile()
    {
        const QString path = tmp.path() + "/request_1.req";
        payments::PaymentDetails d;
        d.set_network("regtest");
        d.set_time(uint64_t(GetTime()));
        payments::Output* o = d.add_outputs();
        o->set_amount(5000000);
        // The standard pay-to-public-key-hash form, 3 + 20 + 2 = 25 bytes. The explicit lengths
        // fix how many bytes are taken from each literal.
        o->set_script(std::string("\x76\xa9\x14", 3) + std::string(20, '\x11') + std::string("\x88\xac", 2));
        payments::PaymentRequest r;
        // The details travel inside the request as serialized bytes, so every field of `d` must be
        // set before this line.
        r.set_serialized_payment_details(d.SerializeAsString());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(r.SerializeAsString()));
        f.close();

        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // Made if absent, so that the file dialog has an existing folder to start in.
        QVERIFY(QDir().mkpath(documents));
        OpenURIDialog dlg(nullptr);
        QValidatedLineEdit* edit = dlg.findChild<QValidatedLineEdit*>("uriEdit");
        dlg.show();
        QString title, startDir;
        ClickFileButton(dlg, [path, &title, &startDir](QFileDialog* fd) {
            title = fd->windowTitle();
            startDir = fd->directory().absolutePath();
            // This line edit belongs to Qt's own file dialog, so the step does not work with a
            // native one.
            fd->findChild<QLineEdit*>("fileNameEdit")->setText(path);
            // QFileDialog declares accept() protected. The cast reaches the public QDialog slot,
            // and the virtual call still runs QFileDialog's version.
            static_cast<QDialog*>(fd)->accept();
        });
        QCOMPARE(title, QString("Select payment request file to open"));
        QCOMPARE(startDir, documents);
        bool ok = false;
        // The URL goes to the script as one line of hex, so no character of the path can be
        // changed on the way.
        const QByteArray encoded =
            GuiTest::RunPython("uri_ref.py", {}, QByteArray("file://" + path.toUtf8()).toHex() + "\n", &ok).trimmed();
        QVERIFY(ok);
        QCOMPARE(edit->text(), "vestralon:?r=" + QString::fromUtf8(encoded));
        QVERIFY(edit->text().startsWith("vestralon:?r=file%3A%2F%2F%2F"));

        // Cancelling the file dialog leaves the field as it was.
        ClickFileButton(dlg, [](QFileDialog* fd) { static_cast<QDialog*>(fd)->reject(); });
        QCOMPARE(edit->text(), "vestralon:?r=" + QString::fromUtf8(encoded));

        dlg.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));

        OptionsModel options(nullptr, true);
        PaymentServer server(nullptr, false);
        server.setOptionsModel(&options);
        // Both signals fill the same list, so the comparison with a single "5000000" proves that
        // the request arrived once and that no message was sent.
        QStringList got;
        connect(&server, &PaymentServer::receivedPaymentRequest,
                [&got](const SendCoinsRecipient& rcp) { got << QString::number(rcp.amount); });
        connect(&server, &PaymentServer::message, [&got](const QString&, const QString& m, unsigned int) { got << m; });
        server.uiReady();
        // No event loop runs before the comparison, so the signal has to be emitted within this
        // call.
        server.handleURIOrFile(dlg.getURI());
        QCOMPARE(got, QStringList{"5000000"});
    }

    // vestralon: links open the program with the link as its argument.
    void desktopEntry()
    {
        const QString entry = QString(VESTRALON_QT_SOURCE_DIR) + "/../../contrib/vestralon-qt.desktop";
        // Without the tool the whole slot is skipped, including the Exec, MimeType and install
        // checks below.
        if (QStandardPaths::findExecutable("desktop-file-validate").isEmpty()) QSKIP("no desktop-file-validate");
        QProcess validate;
        validate.setProcessChannelMode(QProcess::MergedChannels);
        validate.start("desktop-file-validate", {entry});
        QVERIFY(validate.waitForFinished(10000));
        // Output counts as failure even with exit code 0. Merged channels make readAll() include
        // what went to standard error.
        QVERIFY2(validate.exitCode() == 0 && validate.readAll().trimmed().isEmpty(), "desktop-file-validate complained");

        QFile f(entry);
        QVERIFY(f.open(QIODevice::ReadOnly | QIODevice::Text));
        const QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
        // Whole lines are compared, so even a changed space fails. %u is the desktop entry code
        // for a single URL.
        QVERIFY(lines.contains("Exec=vestralon-qt %u"));
        QVERIFY(lines.contains("MimeType=x-scheme-handler/vestralon;"));

        // Installed with the program.
        QFile rules(QCoreApplication::applicationDirPath() + "/../cmake_install.cmake");
        // CMake's generated install script is looked for one directory above the test program, so
        // moving the test binary breaks this path.
        QVERIFY(rules.open(QIODevice::ReadOnly));
        const QByteArray text = rules.readAll();
        QVERIFY(text.contains("share/applications"));
        QVERIFY(text.contains("contrib/vestralon-qt.desktop"));
    }
};

VESTRALON_QTEST_MAIN(OpenURIDialogTests)
#include "openuridialog_tests.moc"
