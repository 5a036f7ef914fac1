// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <qt/splashscreen.h>

#include <qt/networkstyle.h>

#include <util/clientversion.h>
#include <util/shutdown.h>
#include <util/strformat.h>
#include <util/ui_interface.h>
#include <wallet/wallet.h>

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QPainter>
#include <QRadialGradient>

#include <functional>

namespace {

// Paints the start-up picture once, in the constructor, and afterwards only lays the latest
// message over it in paintEvent. Core and wallet signals reach the free functions InitMessage and
// ShowProgress, which post showMessage to the window's own thread; showMessage stores text,
// alignment and colour and asks for a repaint. The constructor subscribes as its last step, when
// the picture is complete. The destructor disconnects everything again, because the handlers hold
// a plain pointer to the window.
void InitMessage(SplashScreen* splash, const std::string& message)
{
    // The slot is looked up by name and argument types at run time, so a change to showMessage's
    // signature must be repeated here; the compiler does not notice a mismatch. Queuing copies the
    // arguments, so the text may go out of scope on the calling thread.
    QMetaObject::invokeMethod(splash, "showMessage", Qt::QueuedConnection,
                              Q_ARG(QString, QString::fromStdString(message)),
                              Q_ARG(int, Qt::AlignBottom | Qt::AlignHCenter), Q_ARG(QColor, QColor(55, 55, 55)));
}

void ShowProgress(SplashScreen* splash, const std::string& title, int nProgress)
{
    // The number follows the title without a space: title "Rescanning..." with 42 gives
    // "Rescanning...42%".
    InitMessage(splash, title + strprintf("%d", nProgress) + "%");
}

} // namespace

SplashScreen::SplashScreen(Qt::WindowFlags f, const NetworkStyle* networkStyle) : QWidget(nullptr, f)
{
    // Lengths below are logical pixels; the picture itself has r times as
    // many device pixels on a high-density display.
    const float r = float(qApp->devicePixelRatio());

    const QString titleText = tr("Vestralon Core");
    const QString versionText = QString("Version %1").arg(QString::fromStdString(FormatFullVersion()));
    const QString copyrightText = QString::fromUtf8(
        CopyrightHolders(strprintf("\xc2\xa9 %u-%u ", COPYRIGHT_FIRST_YEAR, COPYRIGHT_YEAR)).c_str());
    const QString titleAddText = networkStyle->getTitleAddText();
    const QString font = QApplication::font().toString();

    // With a ratio of 2 the pixmap holds 960 x 640 device pixels. Setting the ratio on it lets the
    // painter keep working in 480 x 320 logical units.
    pixmap = QPixmap(int(WIDTH * r), int(HEIGHT * r));
    pixmap.setDevicePixelRatio(r);

    QPainter pixPaint(&pixmap);
    pixPaint.setPen(QColor(100, 100, 100));

    QRadialGradient gradient(QPoint(0, 0), (WIDTH * r) / r);
    gradient.setColorAt(0, Qt::white);
    gradient.setColorAt(1, QColor(247, 247, 247));
    const QRect rGradient(QPoint(0, 0), pixmap.size());
    pixPaint.fillRect(rGradient, gradient);

    // The logo: the whole coin of the network's application icon in the
    // left part, at the icon's own resolution (it holds a rendition for each
    // density, so the picture is never enlarged). The texts start at
    // WIDTH - 50 - 176 or further right (the title is at most 176 wide) and
    // the start-up message runs along the bottom edge; the coin, 240 of the
    // icon's 256, ends 14 short of the one and 28 above the other.
    const QRect rectIcon(QPoint(LOGO_LEFT, LOGO_TOP), QSize(LOGO_SIZE, LOGO_SIZE));
    const QIcon& appIcon = networkStyle->getAppIcon();
    QPixmap icon = appIcon.pixmap(rectIcon.size());
    const int logoDevicePixels = int(LOGO_SIZE * r);
    // The first request may return fewer pixels than the drawing area covers on a dense display;
    // with a ratio of 2 the logo needs 512, so that size is then requested explicitly.
    if (icon.width() < logoDevicePixels) icon = appIcon.pixmap(QSize(logoDevicePixels, logoDevicePixels));
    pixPaint.setRenderHint(QPainter::SmoothPixmapTransform);
    pixPaint.drawPixmap(rectIcon, icon);

    const int widthR = int(pixmap.width() / r);
    float fontFactor = 1.0;
    pixPaint.setFont(QFont(font, int(33 * fontFactor)));
    QFontMetrics fm = pixPaint.fontMetrics();
    int titleTextWidth = fm.horizontalAdvance(titleText);
    // Scales every later font as well. A title 220 wide gives 0.8, so 33 points become int(26.4) =
    // 26 and the version text's 15 become 12. The width is measured again because the right
    // alignment depends on it.
    if (titleTextWidth > 176) fontFactor = 176.0f / titleTextWidth;
    pixPaint.setFont(QFont(font, int(33 * fontFactor)));
    fm = pixPaint.fontMetrics();
    titleTextWidth = fm.horizontalAdvance(titleText);
    const int paddingRight = 50, paddingTop = 50;
    pixPaint.drawText(widthR - titleTextWidth - paddingRight, paddingTop, titleText);

    pixPaint.setFont(QFont(font, int(15 * fontFactor)));
    fm = pixPaint.fontMetrics();
    int titleVersionVSpace = 17;
    // A version text more than 40 wider than the title gets the smaller font, and its baseline
    // moves up from 67 to 62.
    if (fm.horizontalAdvance(versionText) > titleTextWidth + 40) {
        pixPaint.setFont(QFont(font, int(10 * fontFactor)));
        titleVersionVSpace = 12;
    }
    pixPaint.drawText(widthR - titleTextWidth - paddingRight + 2, paddingTop + titleVersionVSpace, versionText);

    pixPaint.setFont(QFont(font, int(10 * fontFactor)));
    const int x = widthR - titleTextWidth - paddingRight;
    const int y = 90;
    const QRect copyrightRect(x, y, pixmap.width() - x - paddingRight, pixmap.height() - y);
    pixPaint.drawText(copyrightRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, copyrightText);

    if (!titleAddText.isEmpty()) {
        QFont boldFont = QFont(font, int(10 * fontFactor));
        boldFont.setWeight(QFont::Bold);
        pixPaint.setFont(boldFont);
        fm = pixPaint.fontMetrics();
        const int titleAddTextWidth = fm.horizontalAdvance(titleAddText);
        pixPaint.drawText(widthR - titleAddTextWidth - 10, 15, titleAddText);
    }
    pixPaint.end();

    setWindowTitle(titleText + " " + titleAddText);

    const QRect r2(QPoint(), QSize(int(pixmap.width() / r), int(pixmap.height() / r)));
    resize(r2.size());
    setFixedSize(r2.size());
    // On a 1920 x 1080 screen at the origin the centres are (959, 539) and (239, 159), which puts
    // the window at (720, 380).
    move(QGuiApplication::primaryScreen()->geometry().center() - r2.center());

    subscribeToCoreSignals();
}

SplashScreen::~SplashScreen() { unsubscribeFromCoreSignals(); }

void SplashScreen::slotFinish(QWidget* mainWin)
{
    Q_UNUSED(mainWin);
    // Restoring has to come before hide(), since showNormal() would make a hidden window visible
    // again. deleteLater leaves the object alive until control is back in the event loop.
    if (isMinimized()) showNormal();
    hide();
    deleteLater();
}

void SplashScreen::ConnectWallet(CWallet* wallet)
{
    using namespace std::placeholders;
    std::lock_guard<std::mutex> lock(walletsMutex);
    connectedWallets.emplace_back(wallet, wallet->ShowProgress.connect(std::bind(ShowProgress, this, _1, _2)));
}

void SplashScreen::subscribeToCoreSignals()
{
    using namespace std::placeholders;
    coreConnections.push_back(uiInterface.InitMessage.connect(std::bind(InitMessage, this, _1)));
    coreConnections.push_back(uiInterface.ShowProgress.connect(std::bind(ShowProgress, this, _1, _2)));
    coreConnections.push_back(uiInterface.WalletLoaded.connect(std::bind(&SplashScreen::ConnectWallet, this, _1)));
}

void SplashScreen::unsubscribeFromCoreSignals()
{
    // The core signals go first, so that WalletLoaded is disconnected before the wallet list is
    // emptied. coreConnections needs no lock: only construction and destruction touch it.
    for (auto& c : coreConnections) c.disconnect();
    coreConnections.clear();
    std::lock_guard<std::mutex> lock(walletsMutex);
    for (auto& w : connectedWallets) w.second.disconnect();
    connectedWallets.clear();
}

void SplashScreen::showMessage(const QString& message, int alignment, const QColor& color)
{
    curMessage = message;
    curAlignment = alignment;
    curColor = color;
    update();
}

void SplashScreen::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.drawPixmap(0, 0, pixmap);
    const QRect r = rect().adjusted(5, 5, -5, -5);
    painter.setPen(curColor);
    painter.drawText(r, curAlignment, curMessage);
}

void SplashScreen::closeEvent(QCloseEvent* event)
{
    StartShutdown(); // the main window's poll then ends the start-up
    event->ignore();
}
