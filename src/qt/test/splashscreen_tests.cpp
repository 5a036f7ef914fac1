// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The splash screen (title per network, fixed logical size, the picture's
// pixel ratio, start-up messages and progress raised on another thread,
// closing only requests shutdown, finishing deletes it) and the shutdown
// window (null main window, title, centring, cannot be closed).

#include <qt/korvanegui.h>
#include <qt/networkstyle.h>
#include <qt/platformstyle.h>
#include <qt/shutdownwindow.h>
#include <qt/splashscreen.h>
#include <qt/test/util/guitest.h>

#include <util/shutdown.h>
#include <util/ui_interface.h>

#include <QCloseEvent>
#include <QPointer>

#include <memory>
#include <thread>

class SplashScreenTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void titlesAndSize()
    {
        const struct {
            const char* network;
            const char* title;
        } rows[] = {{"main", "Vestralon Core "}, {"test", "Vestralon Core [testnet]"}, {"regtest", "Vestralon Core [regtest]"}};
        for (const auto& row : rows) {
            std::unique_ptr<const NetworkStyle> style(NetworkStyle::instantiate(row.network));
            SplashScreen splash(Qt::WindowFlags(), style.get());
            QCOMPARE(splash.windowTitle(), QString(row.title));
            QCOMPARE(splash.size(), QSize(480, 320));
            QCOMPARE(splash.minimumSize(), splash.maximumSize());
            QCOMPARE(splash.picture().devicePixelRatio(), qApp->devicePixelRatio());
            QCOMPARE(splash.picture().size(), QSize(int(480 * qApp->devicePixelRatio()), int(320 * qApp->devicePixelRatio())));
        }
    }

    void messagesFromTheCoreThread()
    {
        std::unique_ptr<const NetworkStyle> style(NetworkStyle::instantiate("regtest"));
        SplashScreen splash(Qt::WindowFlags(), style.get());
        std::thread core([] {
            uiInterface.InitMessage("Loading block index...");
            uiInterface.ShowProgress("Verifying blocks...", 42);
        });
        core.join();
        QVERIFY(splash.currentMessage().isEmpty()); // queued, not yet delivered
        QCoreApplication::sendPostedEvents();
        QCOMPARE(splash.currentMessage(), QString("Verifying blocks...42%"));
        uiInterface.ShowProgress("Verifying blocks...", 100);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(splash.currentMessage(), QString("Verifying blocks...100%"));
    }

    void closeRequestsShutdownOnly()
    {
        std::unique_ptr<const NetworkStyle> style(NetworkStyle::instantiate("regtest"));
        QPointer<SplashScreen> splash = new SplashScreen(Qt::WindowFlags(), style.get());
        splash->show();
        QVERIFY(!ShutdownRequested());
        QVERIFY(!splash->close());
        QVERIFY(splash->isVisible());
        QVERIFY(ShutdownRequested());
        fRequestShutdown = false;

        splash->slotFinish(nullptr);
        QVERIFY(!splash->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(splash.isNull());
        // Its handlers are gone with it.
        uiInterface.InitMessage("after the splash");
        QCoreApplication::sendPostedEvents();
    }

    void shutdownWindow()
    {
        QVERIFY(!ShutdownWindow::showShutdownWindow(nullptr));

        std::unique_ptr<const PlatformStyle> platform(PlatformStyle::instantiate("other"));
        std::unique_ptr<const NetworkStyle> style(NetworkStyle::instantiate("test"));
        KorvaneGUI gui(platform.get(), style.get());
        gui.move(100, 80);
        gui.show();
        std::unique_ptr<QWidget> w(ShutdownWindow::showShutdownWindow(&gui));
        QVERIFY(w);
        QVERIFY(w->isVisible());
        QVERIFY(!w->parent());
        QCOMPARE(w->windowTitle(), gui.windowTitle());
        const QPoint centre = gui.mapToGlobal(gui.rect().center());
        QCOMPARE(w->pos(), QPoint(centre.x() - w->width() / 2, centre.y() - w->height() / 2));
        QVERIFY(!w->close());
        QVERIFY(w->isVisible());
        QVERIFY(w->findChild<QLabel*>()->text().startsWith("Vestralon Core is shutting down...<br /><br />Do not"));
    }
};

#include "splashscreen_tests.moc"

VESTRALON_QTEST_MAIN(SplashScreenTests)
