// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <qt/networkstyle.h>

#include <QApplication>
#include <QColor>

namespace {

struct NetworkStyleEntry {
    const char* networkId;
    const char* appName;
    int iconColorHueShift;
    int iconColorSaturationReduction;
    const char* titleAddText;
};

// The regression-test network shares the test network's application name,
// and with it the stored GUI settings.
const NetworkStyleEntry network_styles[] = {
    {"main", "Vestralon-Qt", 0, 0, ""},
    {"test", "Vestralon-Qt-testnet", 70, 30, QT_TRANSLATE_NOOP("SplashScreen", "[testnet]")},
    {"regtest", "Vestralon-Qt-testnet", 160, 30, QT_TRANSLATE_NOOP("SplashScreen", "[regtest]")},
};

} // namespace

void NetworkStyle::ShiftHue(QImage& img, int hueShift, int saturationReduction)
{
    img = img.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            QColor col = QColor::fromRgba(line[x]);
            int h, s, l, a;
            col.getHsl(&h, &s, &l, &a);
            // An achromatic pixel has hue -1; shifting it would give it a
            // made-up hue, so its hue stays as it is.
            if (h >= 0) h = (h + hueShift) % 360;
            if (s > saturationReduction) s -= saturationReduction;
            col.setHsl(h, s, l, qAlpha(line[x]));
            line[x] = col.rgba();
        }
    }
}

NetworkStyle::NetworkStyle(const QString& _appName, int iconColorHueShift, int iconColorSaturationReduction,
                           const char* _titleAddText)
    : appName(_appName),
      titleAddText(qApp ? qApp->translate("SplashScreen", _titleAddText) : QString::fromUtf8(_titleAddText))
{
    // The base image, and the same drawing for displays of twice the
    // density, so that a large rendering (the splash screen's) is never
    // enlarged from the smaller one.
    QPixmap pixmap(":/icons/korvane");
    QPixmap pixmap2x(":/icons/korvane@2x");
    if (iconColorHueShift != 0 && iconColorSaturationReduction != 0) {
        for (QPixmap* pm : {&pixmap, &pixmap2x}) {
            if (pm->isNull()) continue;
            QImage img = pm->toImage();
            ShiftHue(img, iconColorHueShift, iconColorSaturationReduction);
            pm->convertFromImage(img);
        }
    }
    appIcon = QIcon(pixmap);
    if (!pixmap2x.isNull()) appIcon.addPixmap(pixmap2x);
    trayAndWindowIcon = QIcon(pixmap.scaled(QSize(256, 256), Qt::IgnoreAspectRatio, Qt::FastTransformation));
}

const NetworkStyle* NetworkStyle::instantiate(const QString& networkId)
{
    for (const NetworkStyleEntry& e : network_styles) {
        if (networkId == e.networkId) {
            return new NetworkStyle(e.appName, e.iconColorHueShift, e.iconColorSaturationReduction, e.titleAddText);
        }
    }
    return nullptr;
}
