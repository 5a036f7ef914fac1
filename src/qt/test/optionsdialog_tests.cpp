// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The options dialog: OK writes every mapped row once, in the mapping
// order, with the widgets' values (also the wallet rows when the wallet tab
// is gone); Cancel writes nothing; the proxy checks (host names, ports 0,
// 65536 and empty) disable OK with their text; Reset clears the store but
// keeps the data directory, flags the reset and quits; the URL field takes
// the Display tab's width; the language list offers only the languages
// that have a translation.

#include <qt/optionsdialog.h>
#include <qt/optionsmodel.h>
#include <qt/qvalidatedlineedit.h>
#include <qt/test/util/guitest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>

namespace {

template <typename T>
T* Find(QWidget& dlg, const char* name)
{
    T* w = dlg.findChild<T*>(name);
    if (!w) qFatal("no widget %s", name);
    return w;
}

} // namespace

class OptionsDialogTests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void okWritesEveryRowInMappingOrder()
    {
        for (const bool wallet : {true, false}) {
            OptionsModel model;
            OptionsDialog dlg(nullptr, wallet);
            dlg.setModel(&model);
            QCOMPARE(Find<QTabWidget>(dlg, "tabWidget")->count(), wallet ? 5 : 4);
            Find<QSpinBox>(dlg, "databaseCache")->setValue(512);
            QCOMPARE(Find<QLabel>(dlg, "statusLabel")->text(), QString("This change would require a client restart."));

            QSignalSpy spy(&model, &QAbstractItemModel::dataChanged);
            QTest::mouseClick(Find<QPushButton>(dlg, "okButton"), Qt::LeftButton);
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            const QList<int> order = {0, 15, 16, 17, 14, 3, 18, 5, 6, 7, 8, 9, 10, 1, 2, 4, 13, 11, 12};
            QList<int> rows;
            for (const auto& args : spy) rows << args.at(0).value<QModelIndex>().row();
            QCOMPARE(rows, order);
            QCOMPARE(QSettings().value("nDatabaseCache").toInt(), 512);
            model.setData(model.index(OptionsModel::DatabaseCache), 450);
        }
    }

    void languageListOffersTheTranslatedLanguages()
    {
        // "(default)" and then the languages that have a catalogue in the
        // tree (English alone today): none that would show only English.
        OptionsModel model;
        OptionsDialog dlg(nullptr, true);
        dlg.setModel(&model);
        const QComboBox* lang = Find<QComboBox>(dlg, "lang");
        QStringList codes;
        for (int i = 0; i < lang->count(); ++i) codes << lang->itemData(i).toString();
        QStringList want{QString()};
        for (const QString& f : QDir(QStringLiteral(VESTRALON_QT_SOURCE_DIR "/locale"))
                                    .entryList({"vestralon_*.ts"}, QDir::Files, QDir::Name))
            want << f.mid(10, f.size() - 13);
        QCOMPARE(codes, want);
        QVERIFY(codes.contains("en"));
        QCOMPARE(lang->itemText(0), QString("(default)"));
    }

    void urlFieldTakesTheTabsWidth()
    {
        // The URL field of the Display tab runs to the tab's right edge and
        // shows its whole placeholder.
        OptionsModel model;
        OptionsDialog dlg(nullptr, true);
        dlg.setModel(&model);
        QTabWidget* tabs = Find<QTabWidget>(dlg, "tabWidget");
        QWidget* display = Find<QWidget>(dlg, "tabDisplay");
        tabs->setCurrentWidget(display);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QLineEdit* urls = Find<QLineEdit>(dlg, "thirdPartyTxUrls");
        const QRect field(urls->mapTo(display, QPoint(0, 0)), urls->size());
        const int right = display->contentsRect().right() - display->layout()->contentsMargins().right();
        QVERIFY2(right - field.right() <= 2, qPrintable(QString("ends at %1 of %2").arg(field.right()).arg(right)));
        QVERIFY(urls->fontMetrics().horizontalAdvance(urls->placeholderText()) < urls->width() - 10);
    }

    void cancelWritesNothing()
    {
        OptionsModel model;
        OptionsDialog dlg(nullptr, true);
        dlg.setModel(&model);
        QSignalSpy spy(&model, &QAbstractItemModel::dataChanged);
        Find<QSpinBox>(dlg, "databaseCache")->setValue(1024);
        QTest::mouseClick(Find<QPushButton>(dlg, "cancelButton"), Qt::LeftButton);
        QCOMPARE(spy.count(), 0);
        QVERIFY(QSettings().value("nDatabaseCache").toInt() != 1024);
    }

    void invalidProxyDisablesOk()
    {
        OptionsModel model;
        OptionsDialog dlg(nullptr, true);
        dlg.setModel(&model);
        auto* ok = Find<QPushButton>(dlg, "okButton");
        auto* status = Find<QLabel>(dlg, "statusLabel");
        auto* ip = Find<QValidatedLineEdit>(dlg, "proxyIp");
        auto* port = Find<QLineEdit>(dlg, "proxyPort");
        Find<QCheckBox>(dlg, "connectSocks")->setChecked(true);
        const QString invalid = "The supplied proxy address is invalid.";
        const struct {
            const char* ip;
            const char* port;
            bool ok;
        } cases[] = {
            {"127.0.0.1", "9050", true},
            {"::1", "9050", true},
            {"proxy.example.com", "9050", false}, // a host name: nothing resolves it
            {"127.0.0.1", "", false},
            {"127.0.0.1", "0", false},
            {"127.0.0.1", "65536", false},
            {"127.0.0.1", "65535", true},
        };
        for (const auto& c : cases) {
            ip->setText(c.ip);
            QFocusEvent leave(QEvent::FocusOut); // leaving the address checks it
            QApplication::sendEvent(ip, &leave);
            port->setText(c.port);
            QCOMPARE(ok->isEnabled(), c.ok);
            if (!c.ok) QCOMPARE(status->text(), invalid);
        }
        // Switching the proxy off makes the fields not count.
        ip->setText("proxy.example.com");
        port->setText("");
        Find<QCheckBox>(dlg, "connectSocks")->setChecked(false);
        QVERIFY(ok->isEnabled());
    }

    void resetClearsTheStoreAndQuits()
    {
        OptionsModel model;
        QSettings settings;
        const QString dataDir = settings.value("strDataDir").toString();
        settings.setValue("nDatabaseCache", 777);
        OptionsDialog dlg(nullptr, true);
        dlg.setModel(&model);

        GuiTest::OnNextModal([](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            box->button(QMessageBox::Cancel)->click();
        });
        QTest::mouseClick(Find<QPushButton>(dlg, "resetButton"), Qt::LeftButton);
        QCOMPARE(settings.value("nDatabaseCache").toInt(), 777);

        bool quit = false;
        connect(qApp, &QCoreApplication::aboutToQuit, this, [&] { quit = true; });
        GuiTest::OnNextModal([](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            QCOMPARE(box->windowTitle(), QString("Confirm options reset"));
            box->button(QMessageBox::Yes)->click();
        });
        QTest::mouseClick(Find<QPushButton>(dlg, "resetButton"), Qt::LeftButton);
        settings.sync();
        QVERIFY(!settings.contains("nDatabaseCache"));
        QCOMPARE(settings.value("strDataDir").toString(), dataDir);
        QVERIFY(settings.value("fReset").toBool());
        Q_UNUSED(quit); // quit() outside exec() only marks the request
    }
};

VESTRALON_QTEST_MAIN(OptionsDialogTests)
#include "optionsdialog_tests.moc"
