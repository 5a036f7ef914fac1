// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <qt/platformstyle.h>

#include <QApplication>
#include <QPalette>
#include <QPixmap>

#include <cstdlib>

namespace {

// Picks drawing settings from a small per-platform table and recolours icons and images by them.
// instantiate() matches an id against the table and builds a style, whose constructor reads its
// colours from the application palette once, so a later palette change does not reach an existing
// style. The SingleColor functions return their input as it is unless the style colourises, while
// the TextColor ones always recolour. All recolouring ends in MakeSingleColorImage, which keeps
// the shape held in the alpha channel.
struct PlatformStyleEntry {
    const char* platformId;
    bool imagesOnButtons;
    bool colorizeIcons;
    bool useExtraSpacing;
};

const PlatformStyleEntry platform_styles[] = {
    {"macosx", false, false, true},
    {"windows", true, false, false},
    {"other", true, true, false},
};

// Rebuilds the icon size by size from its Normal/Off pixmaps. Images set for other modes or states
// are not carried over, and an icon that reports no sizes comes back empty.
QIcon ColorizeIcon(const QIcon& ico, const QColor& colorbase)
{
    QIcon new_ico;
    for (const QSize& sz : ico.availableSizes(QIcon::Normal, QIcon::Off)) {
        QImage img(ico.pixmap(sz).toImage());
        PlatformStyle::MakeSingleColorImage(img, colorbase);
        new_ico.addPixmap(QPixmap::fromImage(img), QIcon::Normal, QIcon::Off);
    }
    return new_ico;
}

QImage ColorizeImage(const QString& filename, const QColor& colorbase)
{
    QImage img(filename);
    PlatformStyle::MakeSingleColorImage(img, colorbase);
    return img;
}

QIcon ColorizeIcon(const QString& filename, const QColor& colorbase)
{
    return QIcon(QPixmap::fromImage(ColorizeImage(filename, colorbase)));
}

} // namespace

void PlatformStyle::MakeSingleColorImage(QImage& img, const QColor& colorbase)
{
    // In this format each pixel is one QRgb with unscaled colours, which the cast and the plain
    // channel writes below rely on. An image without alpha becomes fully opaque and so ends as a
    // solid block; a null image stays null and the loops do nothing.
    img = img.convertToFormat(QImage::Format_ARGB32);
    const QRgb rgb = colorbase.rgb();
    for (int y = 0; y < img.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            // For example, the colour (255, 0, 0) on a pixel of alpha 128 gives (255, 0, 0, 128).
            line[x] = qRgba(qRed(rgb), qGreen(rgb), qBlue(rgb), qAlpha(line[x]));
        }
    }
}

PlatformStyle::PlatformStyle(const QString& _name, bool _imagesOnButtons, bool _colorizeIcons, bool _useExtraSpacing)
    : name(_name),
      imagesOnButtons(_imagesOnButtons),
      colorizeIcons(_colorizeIcons),
      useExtraSpacing(_useExtraSpacing),
      singleColor(0, 0, 0),
      textColor(0, 0, 0)
{
    const QPalette palette = QApplication::palette();
    if (colorizeIcons) {
        const QColor colorHighlightBg(palette.color(QPalette::Highlight));
        const QColor colorHighlightFg(palette.color(QPalette::HighlightedText));
        const QColor colorText(palette.color(QPalette::WindowText));
        const int colorTextLightness = colorText.lightness();
        // Of the two colours the palette pairs with a highlight, take the
        // one whose lightness is closer to the text's, so that icons sit
        // with the text they stand beside.
        if (std::abs(colorHighlightBg.lightness() - colorTextLightness) <
            std::abs(colorHighlightFg.lightness() - colorTextLightness)) {
            // With text lightness 0, highlight 120 and highlighted text 255, 120 < 255 selects the
            // highlight; a tie goes to the other branch.
            singleColor = colorHighlightBg;
        } else {
            singleColor = colorHighlightFg;
        }
    }
    // Set for every style, since TextColorIcon recolours even where colorizeIcons is false.
    textColor = palette.color(QPalette::WindowText);
}

QImage PlatformStyle::SingleColorImage(const QString& filename) const
{
    if (!colorizeIcons) return QImage(filename);
    return ColorizeImage(filename, SingleColor());
}

QIcon PlatformStyle::SingleColorIcon(const QString& filename) const
{
    if (!colorizeIcons) return QIcon(filename);
    return ColorizeIcon(filename, SingleColor());
}

QIcon PlatformStyle::SingleColorIcon(const QIcon& icon) const
{
    if (!colorizeIcons) return icon;
    return ColorizeIcon(icon, SingleColor());
}

QIcon PlatformStyle::TextColorIcon(const QString& filename) const
{
    return ColorizeIcon(filename, TextColor());
}

QIcon PlatformStyle::TextColorIcon(const QIcon& icon) const
{
    return ColorizeIcon(icon, TextColor());
}

const PlatformStyle* PlatformStyle::instantiate(const QString& platformId)
{
    for (const PlatformStyleEntry& e : platform_styles) {
        if (platformId == e.platformId) {
            return new PlatformStyle(e.platformId, e.imagesOnButtons, e.colorizeIcons, e.useExtraSpacing);
        }
    }
    return nullptr;
}
