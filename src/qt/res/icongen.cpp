// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Paints the GUI's pictures at build time: every icon, the 36 spinner frames
// and the base image of the application icon. Nothing is read from disk; each
// picture is a few strokes drawn here.
//
// Usage: vestralon_icongen <outdir> <outdir>/icons/NAME.png ...
// Every argument after the first names a file to write; the part after
// <outdir>/ selects the drawing. A name without a drawing is an error, so a
// resource line added to vestralon.qrc without its drawing fails the build.
//
// Icons are 64 x 64 with a transparent background. The platform style
// recolours them by replacing red, green and blue while keeping alpha, so
// every feature of a drawing lives in its alpha: a detail inside a filled
// shape is cut out of it (made transparent), never painted in white or in
// another colour, and a lighter part is drawn with less alpha. The base
// image carries real colour, so that the per-network hue shift shows; it is
// drawn at 256 x 256 and, for displays of twice the density, at 512 x 512.

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QString>
#include <QtMath>

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <map>

namespace {

// Maps picture names to small drawing functions and runs the one each command-line path selects.
// main() takes the output directory and the extension off a path, looks the rest up in the map
// that Drawings() builds, and hands the stored function a painter on a fresh transparent image.
// The helpers pass nothing between them but that painter: pen, brush and composition mode stay as
// the last call left them, so a drawing must set what it relies on and end a Cut() with Paint()
// before it goes on in colour. Coordinates are in a 64-unit space, which only the base image
// scales up.
const QColor INK(0x34, 0x44, 0x58);
const QColor GREEN(0x2e, 0x9a, 0x4b);
const QColor RED(0xc8, 0x32, 0x2c);
const QColor AMBER(0xe8, 0xa0, 0x1c);
// INK at alpha 70 of 255, about 27 percent. Recolouring keeps only alpha, so this difference is
// what tells an unlit bar from a lit one.
const QColor FAINT(0x34, 0x44, 0x58, 70);
// INK at alpha 150, about 59 percent, for the front flap of the "open" folder.
const QColor FLAP(0x34, 0x44, 0x58, 150);

using Draw = std::function<void(QPainter&)>;

QPen Stroke(const QColor& c, qreal w = 5.0)
{
    return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A closed outline through the given points.
QPainterPath Closed(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    for (const QPointF& pt : points) {
        // An empty path has no elements, so the first point starts the outline and the later ones
        // extend it.
        if (path.elementCount() == 0) path.moveTo(pt); else path.lineTo(pt);
    }
    path.closeSubpath();
    return path;
}

// Takes the brush away, so closed shapes drawn next stay hollow. After Cut() the colour has no
// effect, because clearing ignores it; only the stroke's width and course count.
void Outline(QPainter& p, const QColor& c = INK, qreal w = 5.0)
{
    p.setPen(Stroke(c, w));
    p.setBrush(Qt::NoBrush);
}

// Without a pen a shape covers its own geometry only and gains no half stroke width round its
// edge.
void Fill(QPainter& p, const QColor& c = INK)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
}

// What is drawn after Cut() clears what lies below it, until Paint().
void Cut(QPainter& p) { p.setCompositionMode(QPainter::CompositionMode_Clear); }
// Back to the painter's default mode; until this is called, later strokes erase instead of
// painting.
void Paint(QPainter& p) { p.setCompositionMode(QPainter::CompositionMode_SourceOver); }

// An arrow from `a` to `b` with a two-stroke head.
void Arrow(QPainter& p, QPointF a, QPointF b, const QColor& c = INK, qreal w = 5.0, qreal head = 12.0)
{
    Outline(p, c, w);
    p.drawLine(a, b);
    const qreal ang = qAtan2(b.y() - a.y(), b.x() - a.x());
    for (qreal side : {-1.0, 1.0}) {
        // The head's strokes start at the tip and run back along the shaft, turned 36 degrees to
        // either side. From (32, 4) to (32, 34) the shaft's angle is 90 degrees, so they leave at
        // 234 and 306: upwards to the left and right, as y grows downwards.
        const qreal t = ang + M_PI + side * M_PI / 5;
        p.drawLine(b, b + QPointF(head * qCos(t), head * qSin(t)));
    }
}

// A page whose top right corner is folded over by 30 percent of its width, 9 units for a page 30
// wide. Since a page clears what lies under it, pages must be drawn from back to front.
void Document(QPainter& p, QRectF r)
{
    QPainterPath path;
    const qreal fold = r.width() * 0.3;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    // The page hides what lies behind it: its area, and a margin round its
    // outline, are cleared before the outline is drawn.
    Cut(p);
    // Half of a pen lies outside the outline: this one clears 4 units outwards, the ink pen below
    // covers 2, which leaves a transparent gap of 2 units round the page.
    p.setPen(Stroke(INK, 8));
    p.setBrush(INK);
    p.drawPath(path);
    Paint(p);
    p.setPen(Stroke(INK, 4));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    // The two creases of the fold; the slanted edge that joins their ends is already part of the
    // path.
    p.drawLine(QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold));
    p.drawLine(QPointF(r.right() - fold, r.top() + fold), QPointF(r.right(), r.top() + fold));
}

// Here s is about the full width of the mark. With s = 30 at (32, 32) the points are (17, 32),
// (27.5, 42.5) and (48.5, 20). The composition mode is left alone, so a caller can have the mark
// cut out.
void Check(QPainter& p, QPointF at, qreal s, const QColor& c, qreal w = 6)
{
    Outline(p, c, w);
    QPainterPath path;
    path.moveTo(at + QPointF(-s * 0.5, 0));
    path.lineTo(at + QPointF(-s * 0.15, s * 0.35));
    path.lineTo(at + QPointF(s * 0.55, -s * 0.4));
    p.drawPath(path);
}

// Unlike in Check(), s is half the extent: s = 11 gives a cross 22 units wide, before the caps.
void Cross(QPainter& p, QPointF at, qreal s, const QColor& c, qreal w = 6)
{
    Outline(p, c, w);
    p.drawLine(at + QPointF(-s, -s), at + QPointF(s, s));
    p.drawLine(at + QPointF(-s, s), at + QPointF(s, -s));
}

// Here too s is half the extent. For s = 9 at (50, 50) and a pen 5 wide the sign reaches 61.5,
// just inside the 64-unit canvas.
void PlusMinus(QPainter& p, QPointF at, qreal s, bool plus, const QColor& c = INK, qreal w = 6)
{
    Outline(p, c, w);
    p.drawLine(at + QPointF(-s, 0), at + QPointF(s, 0));
    if (plus) p.drawLine(at + QPointF(0, -s), at + QPointF(0, s));
}

// An exclamation mark or an "i", drawn as a bar and a dot, cut out of what
// lies below.
void BarAndDot(QPainter& p, QPointF top, qreal len, bool dotFirst)
{
    Cut(p);
    // The colour does not show in clear mode, but without a brush the shapes would clear nothing.
    Fill(p);
    const qreal w = 6;
    if (dotFirst) {
        // With `top` at y = 12 and len = 26 the dot covers 11.5 to 18.5 and the bar 22 to 48, so
        // len is the bar's length and not that of the whole sign.
        p.drawEllipse(QPointF(top.x(), top.y() + w / 2), w / 2 + 0.5, w / 2 + 0.5);
        p.drawRoundedRect(QRectF(top.x() - w / 2, top.y() + w + 4, w, len), 2, 2);
    } else {
        p.drawRoundedRect(QRectF(top.x() - w / 2, top.y(), w, len), 2, 2);
        p.drawEllipse(QPointF(top.x(), top.y() + len + 4 + w / 2), w / 2 + 0.5, w / 2 + 0.5);
    }
    // Callers get the normal mode back and need no Paint() of their own.
    Paint(p);
}

// An open box seen from the front, for the payment direction icons.
void Tray(QPainter& p)
{
    Outline(p, INK, 5);
    p.drawPolyline(QPolygonF({QPointF(8, 40), QPointF(8, 56), QPointF(56, 56), QPointF(56, 40)}));
}

void SignalBars(QPainter& p, int lit)
{
    for (int i = 0; i < 4; ++i) {
        // Heights are 12, 24, 36 and 48 on a common base at y = 58. Bars from the left count as
        // lit while i < lit; the rest are drawn faint, so with 0 the icon still shows four bars.
        const qreal h = 12 + i * 12;
        Fill(p, i < lit ? INK : FAINT);
        p.drawRoundedRect(QRectF(6 + i * 14, 58 - h, 10, h), 2, 2);
    }
}

void Eye(QPainter& p, QPointF c, qreal w)
{
    QPainterPath path;
    path.moveTo(c.x() - w, c.y());
    // A quadratic curve gets only half way to its control point, so 0.9 w gives a lid 0.45 w high.
    // For w = 26 that is 11.7 units, which leaves room for the pupil's radius of 7.8.
    path.quadTo(c.x(), c.y() - w * 0.9, c.x() + w, c.y());
    path.quadTo(c.x(), c.y() + w * 0.9, c.x() - w, c.y());
    Outline(p, INK, 4);
    p.drawPath(path);
    Fill(p);
    p.drawEllipse(c, w * 0.3, w * 0.3);
}

void Padlock(QPainter& p, bool closed)
{
    Outline(p, INK, 6);
    if (closed) {
        // Arc angles are in sixteenths of a degree, counter-clockwise from three o'clock, so this
        // is the upper half. The legs below run to y = 30, two units into the body, which is
        // filled afterwards and hides the joint.
        p.drawArc(QRectF(18, 6, 28, 32), 0, 180 * 16);
        p.drawLine(QPointF(18, 22), QPointF(18, 30));
        p.drawLine(QPointF(46, 22), QPointF(46, 30));
    } else {
        p.drawArc(QRectF(30, 2, 28, 32), 0, 180 * 16);
        p.drawLine(QPointF(58, 18), QPointF(58, 26));
    }
    Fill(p);
    p.drawRoundedRect(QRectF(10, 28, 44, 32), 5, 5);
    // The keyhole.
    Cut(p);
    p.drawEllipse(QPointF(32, 41), 5, 5);
    p.drawRect(QRectF(29.5, 42, 5, 10));
    Paint(p);
}

void KeyShape(QPainter& p, QPointF ring, const QColor& c)
{
    Outline(p, c, 6);
    p.drawEllipse(ring, 10, 10);
    // An offset of (7, 7) lies 9.9 units from the centre, on the ring of radius 10, so the shaft
    // starts at the ring and leaves the hole open.
    const QPointF a = ring + QPointF(7, 7);
    const QPointF b = ring + QPointF(36, 36);
    p.drawLine(a, b);
    p.drawLine(ring + QPointF(26, 26), ring + QPointF(34, 18));
    p.drawLine(ring + QPointF(32, 32), ring + QPointF(38, 26));
}

void Tree(QPainter& p, const QColor& c)
{
    Outline(p, c, 4);
    const QPointF root(32, 14);
    const QPointF leaves[] = {{12, 50}, {32, 50}, {52, 50}};
    // The lines run between centres and come first, so that the discs sit on top of their ends.
    for (const QPointF& l : leaves) p.drawLine(root, l);
    Fill(p, c);
    p.drawEllipse(root, 8, 8);
    for (const QPointF& l : leaves) p.drawEllipse(l, 6, 6);
}

void ConfirmationPie(QPainter& p, int sixths)
{
    Outline(p, INK, 4);
    p.drawEllipse(QPointF(32, 32), 24, 24);
    if (sixths > 0) {
        Fill(p, INK);
        // A negative span runs clockwise, here from twelve o'clock: 2 sixths end at four o'clock.
        // The pie's radius is 20 and the ring's inner edge is at 22, so a clear gap stays between
        // them.
        p.drawPie(QRectF(12, 12, 40, 40), 90 * 16, -sixths * 60 * 16);
    }
}

void Letter(QPainter& p, QRectF box, qreal w)
{
    // A plain capital A: two legs and a bar.
    Outline(p, INK, w);
    p.drawLine(QPointF(box.left(), box.bottom()), QPointF(box.center().x(), box.top()));
    p.drawLine(QPointF(box.center().x(), box.top()), QPointF(box.right(), box.bottom()));
    // At 62 percent of the height each leg stands 0.19 of the width in from its side of the box,
    // so an inset of 0.2 puts the bar's ends on the legs.
    const qreal y = box.top() + box.height() * 0.62;
    p.drawLine(QPointF(box.left() + box.width() * 0.2, y), QPointF(box.right() - box.width() * 0.2, y));
}

// The coin: a tilted ring of colour with a stylised V cut out of a lighter
// face. Colours span several hues and saturations so that a hue shift and a
// saturation cut are both visible.
void BaseImage(QPainter& p, qreal scale)
{
    p.scale(scale, scale); // the canvas drawn in the 64-unit space
    // The gradient's centre lies up and left of the disc's, as if lit from there. The far edge of
    // the disc is 42.8 units away, past the radius of 40, where the last colour simply continues.
    QRadialGradient rim(QPointF(24, 22), 40);
    rim.setColorAt(0.0, QColor(0x4f, 0xc3, 0xd9));
    rim.setColorAt(0.7, QColor(0x1f, 0x6f, 0xa8));
    rim.setColorAt(1.0, QColor(0x17, 0x3a, 0x6e));
    p.setPen(Qt::NoPen);
    p.setBrush(rim);
    p.drawEllipse(QPointF(32, 32), 30, 30);
    QLinearGradient face(QPointF(12, 12), QPointF(52, 52));
    face.setColorAt(0.0, QColor(0xe9, 0xf6, 0xfb));
    face.setColorAt(1.0, QColor(0x9c, 0xd3, 0xe6));
    p.setBrush(face);
    // Radius 22 over the rim's 30 leaves 8 units of the rim in sight.
    p.drawEllipse(QPointF(32, 32), 22, 22);
    // Painted in a colour of its own rather than cleared, as this picture keeps its colours.
    const QPainterPath v = Closed({{19, 19}, {26, 19}, {32, 37}, {38, 19}, {45, 19}, {35.5, 46}, {28.5, 46}});
    p.setBrush(QColor(0xd9, 0x6a, 0x1e));
    p.drawPath(v);
    p.setBrush(QColor(255, 255, 255, 110));
    p.drawEllipse(QPointF(22, 17), 6, 3);
}

void Spinner(QPainter& p, int frame)
{
    // Twelve dots on a circle; the bright head moves ten degrees per frame,
    // so 36 frames make one turn.
    const qreal start = frame * 10.0;
    for (int i = 0; i < 12; ++i) {
        const qreal deg = start - i * 30.0;
        // Taking off 90 degrees moves zero from three o'clock to twelve; as y grows downwards,
        // larger angles run clockwise.
        const qreal rad = qDegreesToRadians(deg - 90.0);
        QColor c = INK;
        // The tail fades and shrinks behind the head: alpha goes from 255 to 46 and the radius
        // from 5.5 to 2.75 over the twelve dots.
        c.setAlpha(255 - i * 19);
        Fill(p, c);
        const qreal r = 5.5 - i * 0.25;
        p.drawEllipse(QPointF(32 + 22 * qCos(rad), 32 + 22 * qSin(rad)), r, r);
    }
}

// The keys are paths below the output directory without ".png", and main() must find them letter
// for letter.
std::map<QString, Draw> Drawings()
{
    std::map<QString, Draw> d;
    // The factors must agree with the image sizes in main(): 64 x 4 = 256, and 64 x 8 = 512 for
    // the line below.
    d["icons/korvane"] = [](QPainter& p) { BaseImage(p, 4); };
    d["icons/korvane@2x"] = [](QPainter& p) { BaseImage(p, 8); };
    d["icons/about"] = [](QPainter& p) {
        Outline(p, INK, 4);
        p.drawEllipse(QPointF(32, 32), 26, 26);
        Outline(p, INK, 5);
        p.drawLine(QPointF(21, 20), QPointF(32, 46));
        p.drawLine(QPointF(32, 46), QPointF(43, 20));
    };
    d["icons/about_qt"] = [](QPainter& p) {
        Fill(p, GREEN);
        p.drawRoundedRect(QRectF(6, 6, 52, 52), 12, 12);
        Cut(p);
        Outline(p, INK, 6);
        p.drawEllipse(QPointF(31, 30), 13, 13);
        p.drawLine(QPointF(37, 37), QPointF(47, 48));
        Paint(p);
    };
    d["icons/add"] = [](QPainter& p) { PlusMinus(p, {32, 32}, 22, true, INK, 8); };
    d["icons/remove"] = [](QPainter& p) { Cross(p, {32, 32}, 18, INK, 8); };
    d["icons/address-book"] = [](QPainter& p) {
        Fill(p);
        p.drawRoundedRect(QRectF(12, 6, 42, 52), 4, 4);
        Cut(p); // the page
        p.drawRect(QRectF(20, 12, 28, 40));
        Paint(p);
        Fill(p);
        p.drawEllipse(QPointF(34, 24), 6, 6);
        // The upper half of the ellipse, y from 32 to 40, makes the shoulders; the head above ends
        // at y = 30.
        p.drawChord(QRectF(24, 32, 20, 16), 0, 180 * 16);
        for (int i = 0; i < 3; ++i) p.drawRect(QRectF(8, 14 + i * 14, 8, 4));
    };
    // n is captured by value, because the function runs long after this loop has ended.
    for (int n = 0; n <= 4; ++n)
        d[QString("icons/connect_%1").arg(n)] = [n](QPainter& p) { SignalBars(p, n); };
    d["icons/network_disabled"] = [](QPainter& p) {
        SignalBars(p, 0);
        // Once recoloured, the slash stands out by its full alpha over the faint bars and no
        // longer by its red.
        Outline(p, RED, 7);
        p.drawLine(QPointF(8, 8), QPointF(56, 56));
    };
    d["icons/debugwindow"] = [](QPainter& p) {
        Outline(p, INK, 4);
        p.drawRoundedRect(QRectF(6, 10, 52, 44), 4, 4);
        Fill(p);
        p.drawRect(QRectF(6, 10, 52, 9));
        Outline(p, INK, 4);
        p.drawPolyline(QPolygonF({QPointF(14, 28), QPointF(22, 35), QPointF(14, 42)}));
        p.drawLine(QPointF(27, 44), QPointF(40, 44));
    };
    d["icons/prompticon"] = [](QPainter& p) {
        Outline(p, INK, 7);
        p.drawPolyline(QPolygonF({QPointF(16, 14), QPointF(36, 32), QPointF(16, 50)}));
        p.drawLine(QPointF(38, 52), QPointF(54, 52));
    };
    d["icons/edit"] = [](QPainter& p) {
        // Moving before turning puts the origin, and with it the centre of the rotation, in the
        // middle of the canvas. The pencil is drawn upright with its tip down and ends up pointing
        // to the lower left.
        p.translate(32, 32);
        p.rotate(45);
        Fill(p);
        p.drawRect(QRectF(-6, -26, 12, 36));
        const QPainterPath tip = Closed({{-6, 13}, {6, 13}, {0, 25}});
        p.drawPath(tip);
    };
    d["icons/editcopy"] = [](QPainter& p) {
        Document(p, QRectF(8, 6, 30, 38));
        Document(p, QRectF(24, 20, 30, 38));
    };
    d["icons/editpaste"] = [](QPainter& p) {
        Outline(p, INK, 4);
        p.drawRoundedRect(QRectF(10, 10, 40, 48), 4, 4);
        Fill(p);
        p.drawRoundedRect(QRectF(22, 5, 16, 10), 3, 3);
        Document(p, QRectF(26, 24, 28, 34));
    };
    d["icons/export"] = [](QPainter& p) {
        Outline(p, INK, 5);
        p.drawPolyline(QPolygonF({QPointF(26, 12), QPointF(8, 12), QPointF(8, 56), QPointF(52, 56), QPointF(52, 38)}));
        Arrow(p, {24, 40}, {54, 10}, INK, 5, 14);
    };
    d["icons/eye"] = [](QPainter& p) { Eye(p, {32, 32}, 26); };
    d["icons/eye_plus"] = [](QPainter& p) {
        Eye(p, {26, 26}, 22);
        PlusMinus(p, {50, 50}, 9, true, INK, 5);
    };
    d["icons/eye_minus"] = [](QPainter& p) {
        Eye(p, {26, 26}, 22);
        PlusMinus(p, {50, 50}, 9, false, INK, 5);
    };
    d["icons/filesave"] = [](QPainter& p) {
        const QPainterPath body = Closed({{8, 8}, {48, 8}, {56, 16}, {56, 56}, {8, 56}});
        Fill(p);
        p.drawPath(body);
        Cut(p); // the shutter and the label
        p.drawRect(QRectF(18, 8, 24, 14));
        p.drawRect(QRectF(16, 34, 32, 16));
        Paint(p);
        Fill(p);
        p.drawRect(QRectF(34, 10, 5, 10));
    };
    d["icons/fontbigger"] = [](QPainter& p) {
        Letter(p, QRectF(6, 14, 34, 44), 6);
        Arrow(p, {52, 34}, {52, 8}, INK, 5, 9);
    };
    d["icons/fontsmaller"] = [](QPainter& p) {
        Letter(p, QRectF(10, 30, 24, 28), 5);
        Arrow(p, {52, 8}, {52, 34}, INK, 5, 9);
    };
    d["icons/hd_enabled"] = [](QPainter& p) { Tree(p, INK); };
    d["icons/hd_disabled"] = [](QPainter& p) {
        Tree(p, FAINT);
        Outline(p, INK, 5);
        p.drawLine(QPointF(8, 56), QPointF(56, 8));
    };
    d["icons/history"] = [](QPainter& p) {
        Outline(p, INK, 5);
        // Starting at 150 degrees and sweeping 300 clockwise leaves a gap of 60 degrees round nine
        // o'clock. The arc starts at about (11.2, 20), which is where the arrow head below goes.
        p.drawArc(QRectF(8, 8, 48, 48), 150 * 16, -300 * 16);
        Arrow(p, {12, 26}, {11.2, 21}, INK, 5, 9);
        p.drawLine(QPointF(32, 18), QPointF(32, 33));
        p.drawLine(QPointF(32, 33), QPointF(42, 40));
    };
    d["icons/info"] = [](QPainter& p) {
        Fill(p);
        p.drawEllipse(QPointF(32, 32), 28, 28);
        BarAndDot(p, {32, 12}, 26, true);
    };
    d["icons/warning"] = [](QPainter& p) {
        const QPainterPath tri = Closed({{32, 4}, {60, 56}, {4, 56}});
        // A pen in the fill's colour rounds the corners and makes the triangle 2 units larger on
        // each side.
        p.setPen(Stroke(AMBER, 4));
        p.setBrush(AMBER);
        p.drawPath(tri);
        BarAndDot(p, {32, 18}, 20, false);
    };
    d["icons/key"] = [](QPainter& p) { KeyShape(p, {18, 18}, INK); };
    d["icons/lock_closed"] = [](QPainter& p) { Padlock(p, true); };
    d["icons/lock_open"] = [](QPainter& p) { Padlock(p, false); };
    d["icons/open"] = [](QPainter& p) {
        const QPainterPath back = Closed({{6, 14}, {24, 14}, {30, 20}, {54, 20}, {54, 54}, {6, 54}});
        Fill(p);
        p.drawPath(back);
        // The front flap, lighter, apart from the back by a gap.
        const QPainterPath front = Closed({{14, 28}, {62, 28}, {54, 54}, {6, 54}});
        // The pen clears 3.5 units beyond the flap, which makes the gap. The area itself must be
        // cleared too: over the solid back the flap's lower alpha would not show.
        Cut(p);
        p.setPen(Stroke(INK, 7));
        p.setBrush(INK);
        p.drawPath(front);
        Paint(p);
        Fill(p, FLAP);
        p.drawPath(front);
    };
    d["icons/options"] = [](QPainter& p) {
        QPainterPath gear;
        const int teeth = 8;
        for (int i = 0; i < teeth * 4; ++i) {
            const qreal a = qDegreesToRadians(i * 360.0 / (teeth * 4));
            // Four points to a tooth, 11.25 degrees apart: two on the outer radius, then two on
            // the inner one.
            const qreal r = (i % 4 < 2) ? 28 : 21;
            const QPointF pt(32 + r * qCos(a), 32 + r * qSin(a));
            if (i == 0) gear.moveTo(pt); else gear.lineTo(pt);
        }
        gear.closeSubpath();
        gear.addEllipse(QPointF(32, 32), 9, 9);
        // The circle lies inside the gear's outline, and the odd-even rule turns it into a hole.
        gear.setFillRule(Qt::OddEvenFill);
        Fill(p);
        p.drawPath(gear);
    };
    d["icons/overview"] = [](QPainter& p) {
        Fill(p);
        const QPainterPath roof = Closed({{32, 6}, {60, 32}, {4, 32}});
        p.drawPath(roof);
        // The walls start 2 units above the lower edge of the roof, so no seam shows between them.
        p.drawRect(QRectF(12, 30, 40, 28));
        Cut(p); // the door
        p.drawRect(QRectF(27, 40, 10, 18));
        Paint(p);
    };
    d["icons/quit"] = [](QPainter& p) {
        Outline(p, INK, 6);
        p.drawArc(QRectF(10, 12, 44, 44), 60 * 16, 300 * 16 - 0);
        p.drawLine(QPointF(32, 6), QPointF(32, 32));
    };
    d["icons/receiving_addresses"] = [](QPainter& p) {
        Outline(p, INK, 5);
        p.drawPolyline(QPolygonF({QPointF(6, 36), QPointF(6, 56), QPointF(58, 56), QPointF(58, 36)}));
        p.drawPolyline(QPolygonF({QPointF(6, 36), QPointF(20, 36), QPointF(24, 44), QPointF(40, 44), QPointF(44, 36), QPointF(58, 36)}));
        Arrow(p, {32, 4}, {32, 34}, INK, 5, 11);
    };
    d["icons/send"] = [](QPainter& p) {
        const QPainterPath plane = Closed({{4, 30}, {60, 6}, {44, 58}, {30, 38}});
        Fill(p);
        p.drawPath(plane);
        Cut(p); // the fold
        Outline(p, INK, 3);
        p.drawLine(QPointF(30, 38), QPointF(58, 8));
        Paint(p);
    };
    d["icons/synced"] = [](QPainter& p) {
        Fill(p, GREEN);
        p.drawEllipse(QPointF(32, 32), 28, 28);
        Cut(p);
        // Check() sets only the pen, so in clear mode the mark becomes a hole in the disc.
        Check(p, {32, 32}, 30, INK, 7);
        Paint(p);
    };
    for (int n = 0; n <= 5; ++n)
        d[QString("icons/transaction_%1").arg(n)] = [n](QPainter& p) { ConfirmationPie(p, n); };
    d["icons/transaction_confirmed"] = [](QPainter& p) {
        Outline(p, GREEN, 4);
        p.drawEllipse(QPointF(32, 32), 26, 26);
        Check(p, {32, 32}, 30, GREEN, 7);
    };
    d["icons/transaction_conflicted"] = [](QPainter& p) {
        Fill(p, RED);
        p.drawEllipse(QPointF(32, 32), 27, 27);
        Cut(p);
        Cross(p, {32, 32}, 11, INK, 7);
        Paint(p);
    };
    d["icons/transaction_abandoned"] = [](QPainter& p) {
        Outline(p, INK, 5);
        p.drawEllipse(QPointF(32, 32), 24, 24);
        // Both ends are 24 units from the centre, on the ring itself.
        p.drawLine(QPointF(15, 49), QPointF(49, 15));
    };
    d["icons/tx_input"] = [](QPainter& p) {
        Tray(p);
        Arrow(p, {54, 6}, {28, 40}, INK, 6, 13);
    };
    d["icons/tx_output"] = [](QPainter& p) {
        Tray(p);
        Arrow(p, {26, 42}, {54, 8}, INK, 6, 13);
    };
    d["icons/tx_inout"] = [](QPainter& p) {
        Arrow(p, {8, 20}, {56, 20}, INK, 6, 12);
        Arrow(p, {56, 44}, {8, 44}, INK, 6, 12);
    };
    d["icons/tx_mined"] = [](QPainter& p) {
        Outline(p, INK, 6);
        p.drawLine(QPointF(16, 56), QPointF(44, 22));
        QPainterPath head;
        head.moveTo(18, 14);
        head.quadTo(40, 2, 58, 30);
        Outline(p, INK, 8);
        p.drawPath(head);
    };
    d["icons/verify"] = [](QPainter& p) {
        QPainterPath shield;
        shield.moveTo(32, 4);
        shield.lineTo(56, 12);
        shield.cubicTo(56, 36, 46, 52, 32, 60);
        shield.cubicTo(18, 52, 8, 36, 8, 12);
        shield.closeSubpath();
        Fill(p);
        p.drawPath(shield);
        Cut(p);
        Check(p, {32, 32}, 26, INK, 6);
        Paint(p);
    };
    // Padded to three digits: "movies/spinner-000" to "movies/spinner-035".
    for (int f = 0; f < 36; ++f)
        d[QString("movies/spinner-%1").arg(f, 3, 10, QChar('0'))] = [f](QPainter& p) { Spinner(p, f); };
    return d;
}

} // namespace

// Returns 2 without an output directory, 1 at the first path that cannot be served and 0
// otherwise. Files written before a failure stay; an output directory alone writes nothing and
// succeeds.
int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <outdir> <outdir>/<name>.png ...\n", argv[0]);
        return 2;
    }
    const QString outdir = QDir::cleanPath(QString::fromLocal8Bit(argv[1]));
    const std::map<QString, Draw> drawings = Drawings();
    for (int i = 2; i < argc; ++i) {
        const QString path = QDir::cleanPath(QString::fromLocal8Bit(argv[i]));
        // The comparison is textual, so both paths are cleaned first and must both be relative or
        // both absolute. The added slash keeps "out2/x.png" from passing as a file under "out".
        if (!path.startsWith(outdir + "/") || !path.endsWith(".png")) {
            std::fprintf(stderr, "icongen: %s is not a .png under %s\n", argv[i], argv[1]);
            return 1;
        }
        // With outdir "build", "build/icons/eye.png" becomes "icons/eye": the slash goes with the
        // directory, and 4 is the length of ".png".
        const QString name = path.mid(outdir.size() + 1).chopped(4);
        const auto it = drawings.find(name);
        if (it == drawings.end()) {
            std::fprintf(stderr, "icongen: no drawing for %s\n", qPrintable(name));
            return 1;
        }
        const int size = name == "icons/korvane" ? 256 : name == "icons/korvane@2x" ? 512 : 64;
        QImage img(size, size, QImage::Format_ARGB32);
        // A new QImage holds undefined pixels, and the drawings count on a transparent ground.
        img.fill(Qt::transparent);
        {
            // The inner block ends the painter before the image is saved.
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            it->second(p);
        }
        // The result is not checked here, because a missing directory makes save() fail just
        // below.
        QDir().mkpath(QFileInfo(path).path());
        if (!img.save(path, "PNG")) {
            std::fprintf(stderr, "icongen: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
