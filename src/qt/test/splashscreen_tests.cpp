// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The splash screen (title per network, fixed logical size, the picture's
// pixel ratio, the logo clear of every text on each network's tint at
// normal and double density, start-up messages and progress raised on
// another thread, closing only requests shutdown, finishing deletes it) and
// the shutdown window (null main window, title, centring, cannot be
// closed).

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
#include <QProcess>

#include <memory>
#include <thread>

namespace {

// Where a picture of the splash shows the logo and where its texts: the
// logo is the only coloured thing on it, the texts (grey on a grey
// gradient) the only dark pixels of pure grey.
struct Layout {
    QRect logo;      // the bounding box of the logo's pixels
    int textPixels = 0;
    int textNearLogo = 0; // text pixels within `margin` of a logo pixel
};

Layout Analyse(const QImage& picture, int margin)
{
    const QImage img = picture.convertToFormat(QImage::Format_RGB32);
    const int w = img.width(), h = img.height();
    QVector<char> logo(w * h, 0);
    Layout out;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const QRgb p = img.pixel(x, y);
            const int hi = std::max({qRed(p), qGreen(p), qBlue(p)}), lo = std::min({qRed(p), qGreen(p), qBlue(p)});
            if (hi - lo > 2) {
                logo[y * w + x] = 1;
                out.logo |= QRect(x, y, 1, 1);
            }
        }
    }
    // The logo grown by the margin (a square), then every dark grey pixel
    // looked up in it.
    QVector<char> grown(w * h, 0), rows(w * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (logo[y * w + x])
                for (int dx = std::max(0, x - margin); dx <= std::min(w - 1, x + margin); ++dx) rows[y * w + dx] = 1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (rows[y * w + x])
                for (int dy = std::max(0, y - margin); dy <= std::min(h - 1, y + margin); ++dy) grown[dy * w + x] = 1;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const QRgb p = img.pixel(x, y);
            const int hi = std::max({qRed(p), qGreen(p), qBlue(p)}), lo = std::min({qRed(p), qGreen(p), qBlue(p)});
            if (hi != lo || hi > 160) continue;
            ++out.textPixels;
            if (grown[y * w + x]) ++out.textNearLogo;
        }
    }
    return out;
}

} // namespace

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

    void logoClearOfTheTexts()
    {
        // On every network's tint, with a start-up message along the bottom
        // edge: the whole coin shows, at the logo's own size (240 of the
        // icon's 256 logical pixels), and no text comes within 6 logical
        // pixels of it.
        const qreal r = qApp->devicePixelRatio();
        for (const char* network : {"main", "test", "regtest"}) {
            std::unique_ptr<const NetworkStyle> style(NetworkStyle::instantiate(network));
            SplashScreen splash(Qt::WindowFlags(), style.get());
            splash.showMessage("Loading block index...", Qt::AlignBottom | Qt::AlignHCenter, QColor(55, 55, 55));
            const QImage shot = splash.grab().toImage();
            QCOMPARE(shot.size(), QSize(int(480 * r), int(320 * r)));
            const Layout layout = Analyse(shot, int(6 * r));
            QVERIFY2(std::abs(layout.logo.width() - 240 * r) <= 3 * r && std::abs(layout.logo.height() - 240 * r) <= 3 * r,
                     qPrintable(QString("%1: logo %2 x %3").arg(network).arg(layout.logo.width()).arg(layout.logo.height())));
            QVERIFY2(layout.logo.left() >= 0 && layout.logo.top() > 0, network);
            QVERIFY2(layout.textPixels > 500 * r * r, network); // the texts were found at all
            QVERIFY2(layout.textNearLogo == 0,
                     qPrintable(QString("%1: %2 text pixels by the logo").arg(network).arg(layout.textNearLogo)));
        }
    }

    void onDoubleDensity()
    {
        // The cases above once more in a run of this program on a display
        // of twice the density.
        if (qApp->devicePixelRatio() != 1.0) QSKIP("this run is the double-density one");
        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_SCALE_FACTOR", "2");
        run.setProcessEnvironment(env);
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(QCoreApplication::applicationFilePath(), {"titlesAndSize", "logoClearOfTheTexts"});
        QVERIFY(run.waitForFinished(60000));
        const QByteArray out = run.readAll();
        QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0, out.constData());
        QVERIFY2(out.contains("PASS   : SplashScreenTests::logoClearOfTheTexts()"), out.constData());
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
