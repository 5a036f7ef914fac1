// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_SPLASHSCREEN_H
#define VESTRALON_QT_SPLASHSCREEN_H

// The window shown while the node initialises on the core thread: a fixed
// 480 x 320 picture (title, version, rights notice, network suffix, the
// application icon), painted once, with the node's latest start-up message
// along its bottom edge.
//
// Its handlers of uiInterface's InitMessage and ShowProgress and of a loaded
// wallet's ShowProgress run on the raising thread and only post a queued
// showMessage. Closing the window only requests the node's shutdown; the
// window goes when slotFinish runs (it then deletes itself). A wallet it
// connected to must outlive it. GUI thread apart from the handlers.

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <boost/signals2/connection.hpp>

#include <mutex>
#include <vector>

class CWallet;
class NetworkStyle;

class SplashScreen : public QWidget
{
    Q_OBJECT

public:
    static constexpr int WIDTH = 480;
    static constexpr int HEIGHT = 320;
    // Where the application icon is drawn (logical pixels).
    static constexpr int LOGO_LEFT = -8;
    static constexpr int LOGO_TOP = 28;
    static constexpr int LOGO_SIZE = 256;

    SplashScreen(Qt::WindowFlags f, const NetworkStyle* networkStyle);
    ~SplashScreen() override;

    // Connects the wallet's progress signal (runs on the loading thread).
    void ConnectWallet(CWallet* wallet);

    // For tests: the painted picture and the current message.
    const QPixmap& picture() const { return pixmap; }
    const QString& currentMessage() const { return curMessage; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

public Q_SLOTS:
    // Hides the window and deletes it later; the argument is not used.
    void slotFinish(QWidget* mainWin);
    void showMessage(const QString& message, int alignment, const QColor& color);

private:
    void subscribeToCoreSignals();
    void unsubscribeFromCoreSignals();

    QPixmap pixmap;
    QString curMessage;
    QColor curColor;
    int curAlignment = 0;

    std::vector<boost::signals2::connection> coreConnections;
    std::mutex walletsMutex; // guards connectedWallets (filled on the core thread)
    std::vector<std::pair<CWallet*, boost::signals2::connection>> connectedWallets;
};

#endif // VESTRALON_QT_SPLASHSCREEN_H
