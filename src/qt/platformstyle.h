// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_PLATFORMSTYLE_H
#define VESTRALON_QT_PLATFORMSTYLE_H

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QString>

// How icons are drawn on the host platform: whether buttons carry images,
// whether toolbar and status icons are recoloured to one colour taken from
// the palette, whether extra spacing is used. Created once by the
// application object after the QApplication exists (it reads the palette)
// and shared by every window; use from the GUI thread only.
class PlatformStyle
{
public:
    // A new style for "macosx", "windows" or "other" (exact,
    // case-sensitive), owned by the caller; null for any other id, in which
    // case the caller takes "other".
    static const PlatformStyle* instantiate(const QString& platformId);

    const QString& getName() const { return name; }
    bool getImagesOnButtons() const { return imagesOnButtons; }
    bool getUseExtraSpacing() const { return useExtraSpacing; }
    bool getColorizeIcons() const { return colorizeIcons; }
    QColor TextColor() const { return textColor; }
    QColor SingleColor() const { return singleColor; }

    // The icon (or the image) of a resource such as ":/icons/send",
    // recoloured to the single colour when this style colourises icons,
    // otherwise as the file has it.
    QImage SingleColorImage(const QString& filename) const;
    QIcon SingleColorIcon(const QString& filename) const;
    QIcon SingleColorIcon(const QIcon& icon) const;

    // Always recoloured to the palette's window-text colour.
    QIcon TextColorIcon(const QString& filename) const;
    QIcon TextColorIcon(const QIcon& icon) const;

    // Every pixel of `img` (converted to non-premultiplied 32-bit ARGB)
    // keeps its alpha and takes the red, green and blue of `color`.
    static void MakeSingleColorImage(QImage& img, const QColor& color);

private:
    PlatformStyle(const QString& name, bool imagesOnButtons, bool colorizeIcons, bool useExtraSpacing);

    QString name;
    bool imagesOnButtons;
    bool colorizeIcons;
    bool useExtraSpacing;
    QColor singleColor;
    QColor textColor;
};

#endif // VESTRALON_QT_PLATFORMSTYLE_H
