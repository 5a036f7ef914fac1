// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_NETWORKSTYLE_H
#define VESTRALON_QT_NETWORKSTYLE_H

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>

// The look of one network: the application name (which also names the
// stored GUI settings), the application icon tinted for the network, the
// tray and window icon, and the suffix the window titles carry. Created once
// at start-up; a plain value, safe to read from the GUI thread only (QIcon).
class NetworkStyle
{
public:
    // A new style for "main", "test" or "regtest" (exact, case-sensitive),
    // owned by the caller; null for any other id.
    static const NetworkStyle* instantiate(const QString& networkId);

    const QString& getAppName() const { return appName; }
    const QIcon& getAppIcon() const { return appIcon; }
    const QIcon& getTrayAndWindowIcon() const { return trayAndWindowIcon; }
    const QString& getTitleAddText() const { return titleAddText; }

    // Tints `img` in place: every pixel's HSL hue moves by `hueShift`
    // degrees (wrapping at 360), its saturation (0..255) drops by
    // `saturationReduction` when it is greater than that, lightness and
    // alpha stay. The image is converted to 32-bit ARGB first.
    static void ShiftHue(QImage& img, int hueShift, int saturationReduction);

private:
    NetworkStyle(const QString& appName, int iconColorHueShift, int iconColorSaturationReduction,
                 const char* titleAddText);

    QString appName;
    QIcon appIcon;
    QIcon trayAndWindowIcon;
    QString titleAddText;
};

#endif // VESTRALON_QT_NETWORKSTYLE_H
