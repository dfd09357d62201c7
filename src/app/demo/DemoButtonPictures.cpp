// The pictures of the main window's buttons, drawn as pictograms on a tile
// in a style's colours.

#include "app/demo/DemoPictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QtMath>

#include <cmath>

namespace DemoPictures {

namespace {

// A toothed wheel around `centre`, with a hole.
QPainterPath gear(const QPointF &centre, double outer, double inner, int teeth, double hole)
{
    QPolygonF rim;
    // The rim has four points per tooth. The first two, at the outer radius, form the tooth's flat
    // top; the next two, at the inner radius, form the gap. With 8 teeth that makes 32 points,
    // 11.25 degrees apart.
    const int steps = teeth * 4;
    for (int i = 0; i < steps; ++i) {
        // Angles start half a step in, so with 32 steps the points sit at 5.625, 16.875 degrees
        // and so on.
        const double a = 2 * M_PI * (i + 0.5) / steps;
        const double r = (i % 4 == 0 || i % 4 == 1) ? outer : inner;
        rim << centre + QPointF(std::cos(a) * r, std::sin(a) * r);
    }
    QPainterPath path;
    path.addPolygon(rim);
    path.closeSubpath();
    path.addEllipse(centre, hole, hole);
    // Odd-even filling leaves the hole ellipse, which lies inside the rim, unpainted.
    path.setFillRule(Qt::OddEvenFill);
    return path;
}

// The pictograms, drawn in a box 100 units square: `ink` is the style's
// light colour, `line` the tile's dark one for details, `accent` the style's.
void pictogram(QPainter &p, InterfacePictures::Pictogram kind, const QColor &ink, const QColor &line, const QColor &accent)
{
    using P = InterfacePictures::Pictogram;
    // stroke draws light outlines; detail and fine draw thinner dark marks on top of the light
    // shapes.
    const QPen stroke(ink, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    const QPen detail(line, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    const QPen fine(line, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    // Sets a fill with no pen, so filled shapes get no outline. Each later stroke sets its own pen
    // and brush.
    auto fill = [&p](const QColor &c) {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
    };
    switch (kind) {
    case P::GreenLight:
    case P::RedLight:
        fill(kind == P::GreenLight ? QColor(46, 170, 72) : QColor(214, 48, 40));
        p.drawEllipse(QPointF(50, 50), 30, 30);
        fill(QColor(255, 255, 255, 110));
        p.drawEllipse(QPointF(41, 40), 10, 8);
        break;
    case P::Microphone:
        fill(ink);
        p.drawRoundedRect(QRectF(38, 12, 24, 46), 12, 12);
        p.setPen(fine);
        for (const double y : {26.0, 34.0, 42.0})
            p.drawLine(QPointF(44, y), QPointF(56, y));
        p.setPen(stroke);
        p.setBrush(Qt::NoBrush);
        // Qt arc angles are in sixteenths of a degree. Starting at 180 and sweeping 180 draws the
        // lower half circle, the cradle under the microphone head.
        p.drawArc(QRectF(27, 22, 46, 46), 180 * 16, 180 * 16);
        p.drawLine(QPointF(50, 69), QPointF(50, 82));
        p.drawLine(QPointF(36, 84), QPointF(64, 84));
        break;
    case P::Funnel: {
        QPolygonF funnel;
        funnel << QPointF(16, 20) << QPointF(84, 20) << QPointF(57, 52) << QPointF(57, 78) << QPointF(43, 88)
               << QPointF(43, 52);
        fill(ink);
        p.drawPolygon(funnel);
        p.setPen(QPen(accent, 5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(22, 24), QPointF(78, 24));
        p.setPen(fine);
        p.drawLine(QPointF(33, 34), QPointF(67, 34));
        break;
    }
    case P::Envelope:
        fill(ink);
        p.drawRoundedRect(QRectF(10, 36, 64, 46), 4, 4);
        p.setPen(detail);
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF{QPointF(13, 40), QPointF(42, 62), QPointF(71, 40)});
        p.setPen(fine);
        p.drawLine(QPointF(14, 78), QPointF(34, 60));
        p.drawLine(QPointF(70, 78), QPointF(50, 60));
        // On its way.
        p.setPen(QPen(accent, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(56, 18), QPointF(86, 18));
        p.drawPolyline(QPolygonF{QPointF(76, 9), QPointF(87, 18), QPointF(76, 27)});
        break;
    case P::Printer:
    case P::LabelPrinter: {
        const bool labels = kind == P::LabelPrinter;
        fill(ink);
        if (labels) {
            // A label with its bar code coming out of the top.
            p.drawRoundedRect(QRectF(28, 8, 44, 38), 4, 4);
            p.setPen(Qt::NoPen);
            p.setBrush(line);
            // Even entries are bar widths and odd entries are gaps; each step also adds 1.2 of
            // spacing. Drawing stops after ten entries or once x reaches 66. From x = 34 the first
            // bar is 3 wide, and the next bar starts at 34 + 3 + 1.2 + 2 + 1.2 = 41.4.
            const double bars[] = {3, 2, 4, 2, 3, 5, 2, 3, 2, 4};
            double x = 34;
            for (int i = 0; i < 10 && x < 66; ++i) {
                if (i % 2 == 0)
                    p.drawRect(QRectF(x, 15, bars[i], 22));
                x += bars[i] + 1.2;
            }
            // Restores the ink fill, since the bars left the brush on the dark line colour.
            fill(ink);
        } else {
            p.drawRect(QRectF(30, 14, 40, 26));
        }
        // The printer body, with a dark slot line and an accent light on the right.
        p.drawRoundedRect(QRectF(12, 40, 76, 32), 7, 7);
        p.setPen(detail);
        p.drawLine(QPointF(24, 62), QPointF(76, 62));
        fill(accent);
        p.drawEllipse(QPointF(78, 50), 4, 4);
        if (!labels) {
            // The printed sheet.
            p.setPen(QPen(line, 3));
            // Drawn after the body, the sheet covers its lower part as if it were coming out of
            // the slot.
            p.setBrush(ink);
            p.drawRect(QRectF(30, 62, 40, 26));
            p.setPen(fine);
            p.drawLine(QPointF(36, 71), QPointF(64, 71));
            p.drawLine(QPointF(36, 79), QPointF(56, 79));
        }
        break;
    }
    case P::Checklist:
        fill(ink);
        p.drawRoundedRect(QRectF(20, 14, 60, 76), 6, 6);
        fill(accent);
        p.drawRoundedRect(QRectF(37, 8, 26, 13), 4, 4);
        // The pen is set again for each row, because it switches between accent for the tick and
        // detail for the text line.
        for (const double y : {38.0, 56.0, 74.0}) {
            p.setPen(QPen(accent, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPolyline(QPolygonF{QPointF(28, y), QPointF(32, y + 4), QPointF(40, y - 5)});
            p.setPen(detail);
            p.drawLine(QPointF(47, y), QPointF(71, y));
        }
        break;
    case P::Pencil: {
        p.setPen(QPen(accent, 5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(14, 87), QPointF(86, 87));
        // The pencil is drawn lying along the x axis around the tile's centre and then turned 45
        // degrees. save and restore keep the rotation from reaching the badge that buttonPicture
        // draws afterwards.
        p.save();
        p.translate(50, 48);
        p.rotate(-45);
        fill(ink);
        p.drawRect(QRectF(-26, -13, 44, 26));
        fill(accent);
        p.drawRoundedRect(QRectF(-42, -13, 14, 26), 5, 5);
        fill(ink.darker(125));
        p.drawPolygon(QPolygonF{QPointF(18, -13), QPointF(42, 0), QPointF(18, 13)});
        fill(line);
        p.drawPolygon(QPolygonF{QPointF(33, -4.9), QPointF(42, 0), QPointF(33, 4.9)});
        p.setPen(fine);
        p.drawLine(QPointF(-26, 0), QPointF(18, 0));
        p.restore();
        break;
    }
    case P::Tag: {
        // The tag is drawn rotated about the centre. restore puts the plain 100-unit box back
        // before the string is drawn in tile coordinates.
        p.save();
        p.translate(50, 50);
        p.rotate(-35);
        QPolygonF tag;
        tag << QPointF(-36, 0) << QPointF(-18, -22) << QPointF(38, -22) << QPointF(38, 22) << QPointF(-18, 22);
        fill(ink);
        p.drawPolygon(tag);
        fill(line);
        p.drawEllipse(QPointF(-18, 0), 6, 6);
        p.setPen(fine);
        for (const double y : {-9.0, 0.0, 9.0})
            p.drawLine(QPointF(-2, y), QPointF(28, y));
        p.restore();
        // Its string.
        p.setPen(QPen(accent, 4, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        QPainterPath string;
        string.moveTo(33, 62);
        string.cubicTo(22, 74, 12, 66, 16, 86);
        p.drawPath(string);
        break;
    }
    case P::History:
        // Earlier reports behind this one, and the clock.
        p.setPen(QPen(ink, 4));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(30, 10, 44, 56));
        fill(ink);
        p.drawRect(QRectF(16, 22, 44, 60));
        p.setPen(fine);
        for (const double y : {34.0, 44.0, 54.0})
            p.drawLine(QPointF(24, y), QPointF(52, y));
        fill(accent);
        p.drawEllipse(QPointF(68, 70), 21, 21);
        p.setPen(QPen(ink, 4));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(68, 70), 17, 17);
        p.setPen(QPen(ink, 5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(68, 70), QPointF(68, 58));
        p.drawLine(QPointF(68, 70), QPointF(77, 75));
        break;
    case P::Receipt: {
        QPolygonF paper;
        paper << QPointF(24, 10) << QPointF(76, 10);
        // Nine points from x = 76 down to 76 - 8 × 6.5 = 24, alternating between y 88 and 82, make
        // the torn lower edge. The polygon then closes back to (24, 10).
        for (int i = 0; i <= 8; ++i)
            paper << QPointF(76 - i * 6.5, i % 2 == 0 ? 88 : 82);
        fill(ink);
        p.drawPolygon(paper);
        p.setPen(fine);
        p.drawLine(QPointF(32, 22), QPointF(68, 22));
        p.drawLine(QPointF(32, 31), QPointF(60, 31));
        p.drawLine(QPointF(32, 40), QPointF(64, 40));
        p.setPen(Qt::NoPen);
        p.setBrush(line);
        // Uses the same bar scheme as the label: even entries are bars and odd entries gaps, with
        // 1.3 added per step, up to x = 68.
        const double bars[] = {3, 2, 2, 4, 2, 2, 4, 3, 2, 2, 3, 2};
        double x = 32;
        for (int i = 0; i < 12 && x < 68; ++i) {
            if (i % 2 == 0)
                p.drawRect(QRectF(x, 52, bars[i], 20));
            x += bars[i] + 1.3;
        }
        break;
    }
    case P::Gears:
        fill(ink);
        // A large ink wheel, with a smaller accent wheel overlapping it at the lower right.
        p.drawPath(gear(QPointF(40, 42), 30, 22, 8, 9));
        fill(accent);
        p.drawPath(gear(QPointF(72, 74), 19, 13, 6, 5));
        break;
    case P::PersonRefresh: {
        // The patient, asked for again.
        fill(ink);
        p.drawEllipse(QPointF(36, 30), 14, 14);
        QPainterPath body;
        body.moveTo(10, 84);
        body.cubicTo(10, 52, 62, 52, 62, 84);
        body.closeSubpath();
        p.drawPath(body);
        p.setPen(QPen(accent, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        // A 270-degree arc starting at 30 degrees, ended by an arrowhead, reads as a refresh sign.
        p.drawArc(QRectF(56, 42, 32, 32), 30 * 16, 270 * 16);
        p.drawPolyline(QPolygonF{QPointF(78, 80), QPointF(83, 70), QPointF(72, 69)});
        break;
    }
    case P::Globe: {
        const QPointF c(50, 50);
        const double r = 36;
        fill(accent);
        p.drawEllipse(c, r, r);
        p.setPen(QPen(ink, 5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(c, r * 0.45, r);
        p.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
        p.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
        // Latitude lines sit 0.55 of the radius above and below the equator. Their half-length is
        // r × sqrt(1 - 0.3025), about 30.1 for r = 36, so each line ends on the circle.
        for (const double dy : {-0.55, 0.55}) {
            const double half = r * std::sqrt(1 - dy * dy);
            p.drawLine(QPointF(c.x() - half, c.y() + dy * r), QPointF(c.x() + half, c.y() + dy * r));
        }
        // The outline is stroked last and thicker, so it covers the ends of the inner lines.
        p.setPen(QPen(ink, 6));
        p.drawEllipse(c, r, r);
        break;
    }
    }
}

} // namespace

// Draws the tile, the pictogram and the state badge with a painter scaled so the 100-unit box
// fills `size` pixels. Inactive pictures are then greyed pixel by pixel.
QImage buttonPicture(const Style &style, InterfacePictures::Pictogram kind, InterfacePictures::Face face, int size)
{
    using InterfacePictures::Face;
    // RGB32 has no alpha channel, so the tile has to cover every pixel.
    QImage img(QSize(size, size), QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 100.0, size / 100.0);

    // A raised tile: lighter at the top, a bright upper edge, a dark lower one.
    QLinearGradient tile(0, 0, 0, 100);
    tile.setColorAt(0.0, style.deep.lighter(115));
    tile.setColorAt(1.0, style.dark);
    p.fillRect(QRectF(0, 0, 100, 100), tile);
    // Each edge line is 3 units wide and centred 1.5 in from the border, so it lies just inside
    // the image.
    p.setPen(QPen(style.accent.lighter(120), 3));
    p.drawLine(QPointF(0, 1.5), QPointF(100, 1.5));
    p.drawLine(QPointF(1.5, 0), QPointF(1.5, 100));
    p.setPen(QPen(style.dark.darker(150), 3));
    p.drawLine(QPointF(0, 98.5), QPointF(100, 98.5));
    p.drawLine(QPointF(98.5, 0), QPointF(98.5, 100));

    pictogram(p, kind, style.light, style.dark, style.accent);
    // A marked face adds a red dot at the upper right, ringed in the light colour.
    if (face == Face::Marked) {
        p.setPen(QPen(style.light, 4));
        p.setBrush(QColor(214, 48, 40));
        p.drawEllipse(QPointF(80, 22), 12, 12);
    }
    // The painter is ended before the pixels are read and rewritten directly.
    p.end();

    if (face == Face::Inactive) {
        // Greyed and flattened towards the middle, as a disabled button.
        for (int y = 0; y < img.height(); ++y) {
            // RGB32 stores one QRgb per pixel, so each scan line can be read as an array of them.
            auto *row = reinterpret_cast<QRgb *>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x) {
                const int grey = qGray(row[x]);
                // soft runs from 96 for black to 191 for white, a narrowed grey, and each channel
                // then moves three quarters of the way towards it. White becomes (255 + 3 × 191) /
                // 4 = 207 and black becomes (0 + 3 × 96) / 4 = 72.
                const int soft = 96 + grey * 3 / 8;
                row[x] = qRgb((qRed(row[x]) + 3 * soft) / 4, (qGreen(row[x]) + 3 * soft) / 4, (qBlue(row[x]) + 3 * soft) / 4);
            }
        }
    }
    return img;
}

} // namespace DemoPictures
