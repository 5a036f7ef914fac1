// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Network and platform styles: the per-network icon tint checked pixel by
// pixel (with an independent HSL model in Python), the style tables, the
// single-colour and text-colour recolouring, and every picture of the set
// keeping its features through that recolouring at menu sizes.

#include <qt/networkstyle.h>
#include <qt/platformstyle.h>
#include <qt/test/util/guitest.h>

#include <QDirIterator>
#include <QPalette>

#include <cstdlib>
#include <memory>

namespace {
// Pixmaps hold premultiplied pixels, so a picture compared after a trip
// through a QIcon is compared in that form (exact), not unpremultiplied.
QImage Premul(const QImage& img) { return img.convertToFormat(QImage::Format_ARGB32_Premultiplied); }
QImage IconImage(const QIcon& icon, QSize size) { return Premul(icon.pixmap(size).toImage()); }

// The picture as a person sees it on a white background: the lightness of
// each pixel (Rec. 601 weights), 0 to 255.
QVector<int> SeenOnWhite(const QImage& picture)
{
    const QImage img = picture.convertToFormat(QImage::Format_ARGB32);
    QVector<int> out;
    out.reserve(img.width() * img.height());
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            const double a = qAlpha(p) / 255.0;
            const double lum = 0.299 * qRed(p) + 0.587 * qGreen(p) + 0.114 * qBlue(p);
            out << int(a * lum + (1 - a) * 255 + 0.5);
        }
    }
    return out;
}

// Of the contrasts the original shows between neighbouring pixels (a step
// of at least 48 in lightness), how many the recoloured picture still
// shows with at least a third of that step; and how many there were. A
// detail painted in white or another colour on an opaque shape is a
// contrast that recolouring, which keeps only alpha, wipes out.
std::pair<int, int> KeptContrasts(const QImage& original, const QImage& recoloured)
{
    const QVector<int> o = SeenOnWhite(original), r = SeenOnWhite(recoloured);
    const int w = original.width(), h = original.height();
    int edges = 0, kept = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            for (const QPoint& d : {QPoint(1, 0), QPoint(0, 1)}) {
                const int x2 = x + d.x(), y2 = y + d.y();
                if (x2 >= w || y2 >= h) continue;
                const int dO = std::abs(o[y * w + x] - o[y2 * w + x2]);
                if (dO < 48) continue;
                ++edges;
                if (3 * std::abs(r[y * w + x] - r[y2 * w + x2]) >= dO) ++kept;
            }
        }
    }
    return {kept, edges};
}
} // namespace

class StylesTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void networkTable()
    {
        const struct {
            const char* id;
            const char* appName;
            const char* suffix;
        } rows[] = {
            {"main", "Vestralon-Qt", ""},
            {"test", "Vestralon-Qt-testnet", "[testnet]"},
            {"regtest", "Vestralon-Qt-testnet", "[regtest]"},
        };
        for (const auto& row : rows) {
            std::unique_ptr<const NetworkStyle> style(NetworkStyle::instantiate(row.id));
            QVERIFY2(style, row.id);
            QCOMPARE(style->getAppName(), QString(row.appName));
            QCOMPARE(style->getTitleAddText(), QString(row.suffix));
            QCOMPARE(style->getTrayAndWindowIcon().pixmap(256, 256).size(), QSize(256, 256));
        }
        for (const char* bad : {"Main", "testnet", "", "regtest "}) {
            QVERIFY2(!NetworkStyle::instantiate(bad), bad);
        }
    }

    void mainIconIsTheBaseImage()
    {
        std::unique_ptr<const NetworkStyle> style(NetworkStyle::instantiate("main"));
        const QImage base = Premul(QImage(":/icons/korvane"));
        QCOMPARE(IconImage(style->getAppIcon(), base.size()), base);
    }

    void hueShiftFigures()
    {
        // Rows: a colour given in HSL, and what the test network's tint
        // (70 degrees, saturation cut 30) must make of it.
        const struct {
            int h, s, l, a;
            int wantH, wantS;
        } rows[] = {
            {100, 20, 128, 255, 170, 20}, // 20 is not above 30: kept
            {100, 200, 128, 255, 170, 170},
            {300, 60, 120, 200, 10, 30},  // wraps past 360; alpha kept
            {10, 28, 100, 128, 80, 28},   // under the cut: kept
        };
        QImage img(int(std::size(rows)) + 1, 1, QImage::Format_ARGB32);
        for (int i = 0; i < int(std::size(rows)); ++i) {
            img.setPixel(i, 0, QColor::fromHsl(rows[i].h, rows[i].s, rows[i].l, rows[i].a).rgba());
        }
        img.setPixel(int(std::size(rows)), 0, qRgba(0, 0, 0, 0));
        QImage tinted = img;
        NetworkStyle::ShiftHue(tinted, 70, 30);
        for (int i = 0; i < int(std::size(rows)); ++i) {
            const QColor before = QColor::fromRgba(img.pixel(i, 0));
            const QColor after = QColor::fromRgba(tinted.pixel(i, 0));
            // The pixel was stored as 8-bit RGB, so its HSL read back may
            // differ from the row by a step: the saturation rule is checked
            // exactly against what was stored, the row's figure within 2.
            const int stored = before.hslSaturation();
            QVERIFY(std::abs(after.hslSaturation() - (stored > 30 ? stored - 30 : stored)) <= 1);
            const int dh = std::abs(after.hslHue() - rows[i].wantH);
            QVERIFY2(dh <= 2 || dh >= 358, qPrintable(QString("row %1: hue %2").arg(i).arg(after.hslHue())));
            QVERIFY2(std::abs(after.hslSaturation() - rows[i].wantS) <= 2,
                     qPrintable(QString("row %1: saturation %2").arg(i).arg(after.hslSaturation())));
            QVERIFY(std::abs(after.lightness() - before.lightness()) <= 1);
            QCOMPARE(after.alpha(), before.alpha());
        }
        QCOMPARE(qAlpha(tinted.pixel(int(std::size(rows)), 0)), 0);
    }

    void networkIconsMatchIndependentModel()
    {
        // The tinted application icons of the test and regression-test
        // networks against Python's colorsys, on a sample of the base
        // image's pixels (every 7th in each direction).
        const QImage base = QImage(":/icons/korvane").convertToFormat(QImage::Format_ARGB32);
        const struct {
            const char* id;
            int shift, cut;
        } nets[] = {{"test", 70, 30}, {"regtest", 160, 30}};
        for (const auto& net : nets) {
            std::unique_ptr<const NetworkStyle> style(NetworkStyle::instantiate(net.id));
            const QImage icon = style->getAppIcon().pixmap(base.size()).toImage().convertToFormat(QImage::Format_ARGB32);
            QByteArray input;
            QVector<QPoint> points;
            for (int y = 0; y < base.height(); y += 7) {
                for (int x = 0; x < base.width(); x += 7) {
                    if (qAlpha(base.pixel(x, y)) == 0) continue;
                    points << QPoint(x, y);
                    input += QByteArray::number(base.pixel(x, y), 16).rightJustified(8, '0') + "\n";
                }
            }
            QVERIFY(points.size() > 500);
            bool ok = false;
            const QList<QByteArray> want = GuiTest::RunPython("hsl_shift.py", {QString::number(net.shift), QString::number(net.cut)}, input, &ok).split('\n');
            QVERIFY(ok);
            int changed = 0;
            for (int i = 0; i < points.size(); ++i) {
                const QRgb got = icon.pixel(points[i]);
                const QRgb exp = want[i].toUInt(nullptr, 16);
                QCOMPARE(qAlpha(got), qAlpha(exp));
                // Edge pixels lose colour precision in the premultiplied
                // pixmap; their alpha is what counts.
                if (qAlpha(got) < 255) continue;
                const int diff = std::max({std::abs(qRed(got) - qRed(exp)), std::abs(qGreen(got) - qGreen(exp)),
                                           std::abs(qBlue(got) - qBlue(exp))});
                QVERIFY2(diff <= 4, qPrintable(QString("%1 at (%2,%3): %4 vs %5").arg(net.id).arg(points[i].x()).arg(points[i].y())
                                                   .arg(got, 8, 16).arg(exp, 8, 16)));
                if (got != base.pixel(points[i])) ++changed;
            }
            QVERIFY(changed > points.size() / 2);
        }
    }

    void platformTable()
    {
        const struct {
            const char* id;
            bool images, colorize, spacing;
        } rows[] = {
            {"macosx", false, false, true},
            {"windows", true, false, false},
            {"other", true, true, false},
        };
        for (const auto& row : rows) {
            std::unique_ptr<const PlatformStyle> style(PlatformStyle::instantiate(row.id));
            QVERIFY2(style, row.id);
            QCOMPARE(style->getName(), QString(row.id));
            QCOMPARE(style->getImagesOnButtons(), row.images);
            QCOMPARE(style->getColorizeIcons(), row.colorize);
            QCOMPARE(style->getUseExtraSpacing(), row.spacing);
            QCOMPARE(style->TextColor(), QApplication::palette().color(QPalette::WindowText));
            if (!row.colorize) QCOMPARE(style->SingleColor(), QColor(0, 0, 0));
        }
        // An unknown -uiplatform value gives null; the caller then takes "other".
        for (const char* bad : {"linux", "Windows", "", "other "}) QVERIFY2(!PlatformStyle::instantiate(bad), bad);
    }

    void singleColourChoice()
    {
        // The single colour is whichever highlight colour has a lightness
        // closer to the window text's; a tie takes the highlighted text.
        const QPalette saved = QApplication::palette();
        const struct {
            QColor text, highlight, highlightedText, want;
        } rows[] = {
            {QColor(0, 0, 0), QColor(40, 40, 160), QColor(255, 255, 255), QColor(40, 40, 160)},
            {QColor(250, 250, 250), QColor(40, 40, 160), QColor(220, 220, 220), QColor(220, 220, 220)},
            {QColor(128, 128, 128), QColor(100, 100, 100), QColor(156, 156, 156), QColor(156, 156, 156)},
        };
        for (const auto& row : rows) {
            QPalette pal = saved;
            pal.setColor(QPalette::WindowText, row.text);
            pal.setColor(QPalette::Highlight, row.highlight);
            pal.setColor(QPalette::HighlightedText, row.highlightedText);
            QApplication::setPalette(pal);
            std::unique_ptr<const PlatformStyle> style(PlatformStyle::instantiate("other"));
            QCOMPARE(style->SingleColor(), row.want);
            QCOMPARE(style->TextColor(), row.text);
        }
        QApplication::setPalette(saved);
    }

    void everyPictureSurvivesRecolouring()
    {
        // Menus show icons in the text colour and the "other" platform in
        // its single colour, both keeping alpha only: every picture must
        // carry its details in alpha (cut out), at each size a menu or a
        // table row uses. The application image is shown in its colours
        // and is not recoloured.
        const QPalette saved = QApplication::palette();
        QPalette pal = saved;
        pal.setColor(QPalette::WindowText, Qt::black);
        pal.setColor(QPalette::Highlight, QColor(48, 140, 198));
        pal.setColor(QPalette::HighlightedText, Qt::white);
        QApplication::setPalette(pal);
        std::unique_ptr<const PlatformStyle> style(PlatformStyle::instantiate("other"));
        QCOMPARE(style->SingleColor(), QColor(48, 140, 198));
        QStringList paths;
        for (const char* folder : {":/icons", ":/movies"}) {
            QDirIterator it(folder);
            while (it.hasNext()) {
                const QString path = it.next();
                if (!path.startsWith(":/icons/korvane")) paths << path;
            }
        }
        QVERIFY(paths.size() > 80);
        QStringList faults;
        for (const QString& path : paths) {
            for (const int px : {16, 24, 32}) {
                const QSize size(px, px);
                const QImage original = QIcon(path).pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
                for (const QIcon& icon : {style->TextColorIcon(path), style->SingleColorIcon(path)}) {
                    const QImage recoloured = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
                    QCOMPARE(recoloured.size(), size);
                    // The recoloured picture's alpha is the original's.
                    int alphaOff = 0;
                    for (int y = 0; y < px; ++y)
                        for (int x = 0; x < px; ++x)
                            alphaOff = std::max(alphaOff, std::abs(qAlpha(recoloured.pixel(x, y)) -
                                                                   qAlpha(original.pixel(x, y))));
                    const auto kept = KeptContrasts(original, recoloured);
                    if (alphaOff > 1 || kept.second == 0 || kept.first * 100 < kept.second * 97)
                        faults << QString("%1@%2").arg(path.mid(path.lastIndexOf('/') + 1)).arg(px);
                }
            }
        }
        QApplication::setPalette(saved);
        faults.removeDuplicates();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(" ")));
    }

    void recolouring()
    {
        QPalette pal = QApplication::palette();
        pal.setColor(QPalette::WindowText, QColor(10, 200, 30));
        QApplication::setPalette(pal);
        const QString file = ":/icons/send";
        const QImage plain = QImage(file).convertToFormat(QImage::Format_ARGB32);

        // "windows": SingleColorIcon keeps the file's colours, TextColorIcon
        // paints it in the window-text colour; alpha kept in both.
        std::unique_ptr<const PlatformStyle> win(PlatformStyle::instantiate("windows"));
        QCOMPARE(win->SingleColorImage(file).convertToFormat(QImage::Format_ARGB32), plain);
        QCOMPARE(IconImage(win->SingleColorIcon(file), plain.size()), Premul(plain));
        const QImage text = IconImage(win->TextColorIcon(file), plain.size()).convertToFormat(QImage::Format_ARGB32);
        std::unique_ptr<const PlatformStyle> other(PlatformStyle::instantiate("other"));
        const QImage single = other->SingleColorImage(file);
        QCOMPARE(IconImage(other->SingleColorIcon(QIcon(file)), plain.size()), Premul(single));
        QCOMPARE(IconImage(other->SingleColorIcon(file), plain.size()), Premul(single));
        const QRgb sc = other->SingleColor().rgb();
        for (int y = 0; y < plain.height(); ++y) {
            for (int x = 0; x < plain.width(); ++x) {
                const QRgb p = plain.pixel(x, y);
                QCOMPARE(qAlpha(text.pixel(x, y)), qAlpha(p));
                QCOMPARE(qAlpha(single.pixel(x, y)), qAlpha(p));
                if (qAlpha(p) == 0) continue;
                QCOMPARE(single.pixel(x, y) & 0xffffff, sc & 0xffffff);
                if (qAlpha(p) == 255) QCOMPARE(text.pixel(x, y) & 0xffffff, QColor(10, 200, 30).rgb() & 0xffffff);
            }
        }
    }
};

VESTRALON_QTEST_MAIN(StylesTests)
#include "styles_tests.moc"
