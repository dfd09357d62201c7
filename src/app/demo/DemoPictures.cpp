/*
 * Draws the demo pictures with QPainter from a seeded random source: three clinical stills, the
 * style pictures of the start window, the product name as strokes, and a signature. Each still
 * makes its own Dice from the seed and paints in layers: background, scattered shapes, a vignette,
 * then a box blur once the painter has ended. The picture for a seed depends on the exact order of
 * dice calls, so adding, removing or moving one call changes everything drawn after it. Sizes in
 * the stills are designed for a 640-pixel width and multiplied by width / 640, so the height never
 * changes the scale.
 */
#include "app/demo/DemoPictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QtMath>

namespace DemoPictures {

namespace {

// All randomness of one picture comes from this single generator sequence, so two Dice with the
// same seed give the same draws in the same order.
class Dice
{
public:
    explicit Dice(quint32 seed) : m_rng(seed) {}
    // Uniform in [low, high), because generateDouble returns a value in [0, 1).
    double between(double low, double high) { return low + (high - low) * m_rng.generateDouble(); }
    // Both ends are included: bounded(n) gives 0 to n - 1, so whole(5, 8) calls bounded(4) and
    // yields 5 to 8; high must not be below low.
    int whole(int low, int high) { return low + int(m_rng.bounded(quint32(high - low + 1))); }
    bool chance(double p) { return m_rng.generateDouble() < p; }
    // Draws x first, then y; swapping them would change every later draw.
    QPointF point(const QRectF &r) { return {between(r.left(), r.right()), between(r.top(), r.bottom())}; }

private:
    QRandomGenerator m_rng;
};

// The hue wraps into [0, 1) instead of being clamped, so a hue of 1.02 becomes 0.02 and a range
// such as 0.96 to 1.02 crosses red smoothly; saturation, value and alpha are clamped.
QColor hsv(double h, double s, double v, double a = 1.0)
{
    return QColor::fromHsvF(float(h - std::floor(h)), float(qBound(0.0, s, 1.0)), float(qBound(0.0, v, 1.0)),
                            float(qBound(0.0, a, 1.0)));
}

void rotatedEllipse(QPainter &p, const QPointF &centre, double rx, double ry, double degrees)
{
    // save and restore keep the translation and rotation from leaking into the caller's later
    // drawing.
    p.save();
    p.translate(centre);
    p.rotate(degrees);
    p.drawEllipse(QPointF(0, 0), rx, ry);
    p.restore();
}

// Light falling off towards the edges, as in every optical system.
void vignette(QPainter &p, const QRectF &area, const QPointF &centre, const QColor &edge)
{
    // The gradient radius is 0.55 of the diagonal and stays clear up to 55% of it: at 640x480 the
    // diagonal is 800, so the radius is 440, clear to 242, and a corner 400 away gets about 80% of
    // the edge alpha.
    QRadialGradient g(centre, std::hypot(area.width(), area.height()) * 0.55);
    QColor clear = edge;
    clear.setAlpha(0);
    g.setColorAt(0.0, clear);
    g.setColorAt(0.55, clear);
    g.setColorAt(1.0, edge);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRect(area);
}

// An irregular closed outline around `centre`, as cells and blobs have.
QPolygonF blob(Dice &dice, const QPointF &centre, double radius, int corners, double roughness)
{
    QPolygonF poly;
    // A random starting angle keeps blobs from lining up; each corner then gets up to 0.25 radians
    // of jitter.
    const double turn = dice.between(0, 2 * M_PI);
    for (int i = 0; i < corners; ++i) {
        const double a = turn + 2 * M_PI * i / corners + dice.between(-0.25, 0.25);
        // Radii range from (1 - roughness) to (1 + 0.3 roughness), so outlines dent in more than
        // they bulge: with roughness 0.45, from 0.55 to 1.135 times the radius.
        const double r = radius * dice.between(1.0 - roughness, 1.0 + roughness * 0.3);
        poly << centre + QPointF(std::cos(a) * r, std::sin(a) * r);
    }
    return poly;
}

// A light 3x3 box blur: drawn edges look like optics, not vector art.
void soften(QImage &img)
{
    // Reads come from an unchanged copy so each average uses unblurred neighbours; the outermost
    // rows and columns are left as they are.
    const QImage src = img.copy();
    const int w = img.width(), h = img.height();
    for (int y = 1; y < h - 1; ++y) {
        auto *out = reinterpret_cast<QRgb *>(img.scanLine(y));
        const QRgb *rows[3] = {reinterpret_cast<const QRgb *>(src.constScanLine(y - 1)),
                               reinterpret_cast<const QRgb *>(src.constScanLine(y)),
                               reinterpret_cast<const QRgb *>(src.constScanLine(y + 1))};
        for (int x = 1; x < w - 1; ++x) {
            int r = 0, g = 0, b = 0;
            for (const QRgb *row : rows) {
                for (int dx = -1; dx <= 1; ++dx) {
                    r += qRed(row[x + dx]);
                    g += qGreen(row[x + dx]);
                    b += qBlue(row[x + dx]);
                }
            }
            // Each channel is the integer mean of the 9 pixels; qRgb writes an opaque pixel, which
            // suits the RGB32 images passed here.
            out[x] = qRgb(r / 9, g / 9, b / 9);
        }
    }
}

// An arc that fades in and out along its length, as a fold does into the
// mucosa around it.
void taperedArc(QPainter &p, const QRectF &ring, double startDegrees, double spanDegrees, const QColor &colour,
                double width)
{
    // Each of the 24 pieces gets alpha times sin(pi (i + 0.5) / 24), about 0.065 at the ends and
    // near 1 in the middle; flat caps keep neighbouring pieces from overlapping and doubling their
    // alpha.
    constexpr int pieces = 24;
    for (int i = 0; i < pieces; ++i) {
        QColor c = colour;
        c.setAlphaF(colour.alphaF() * float(std::sin(M_PI * (i + 0.5) / pieces)));
        p.setPen(QPen(c, width, Qt::SolidLine, Qt::FlatCap));
        // drawArc takes angles in sixteenths of a degree.
        p.drawArc(ring, int((startDegrees + spanDegrees * i / pieces) * 16), int(spanDegrees / pieces * 16));
    }
}

// Rounds a polygon by running quadratic curves from edge midpoint to edge midpoint with each
// vertex as the control point, so the curve touches the midpoints but not the corners; fewer than
// 3 points give an empty path.
QPainterPath smoothClosed(const QPolygonF &poly)
{
    QPainterPath path;
    const int n = int(poly.size());
    if (n < 3)
        return path;
    auto mid = [&](int i) { return (poly.at(i % n) + poly.at((i + 1) % n)) / 2.0; };
    path.moveTo(mid(0));
    for (int i = 1; i <= n; ++i)
        path.quadTo(poly.at(i % n), mid(i));
    path.closeSubpath();
    return path;
}

} // namespace

// Layers, in order: pink background, stroma masses, collagen fibres, lymphocytes, elongated
// fibroblast nuclei, glands, vignette, blur.
QImage histology(quint32 seed, QSize size)
{
    Dice dice(seed);
    QImage img(size, QImage::Format_RGB32);
    const QRectF area(img.rect());
    const double scale = size.width() / 640.0;
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(area, QColor(248, 234, 242));

    // Stroma: overlapping eosin-pink masses and collagen fibres.
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 70; ++i) {
        p.setBrush(hsv(dice.between(0.90, 0.97), dice.between(0.22, 0.45), dice.between(0.82, 0.96), dice.between(0.25, 0.5)));
        p.drawPath(smoothClosed(blob(dice, dice.point(area), dice.between(30, 120) * scale, 9, 0.45)));
    }
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 240; ++i) {
        QPainterPath fibre;
        const QPointF a = dice.point(area);
        const QPointF d(dice.between(-90, 90) * scale, dice.between(-40, 40) * scale);
        fibre.moveTo(a);
        fibre.cubicTo(a + d * 0.3 + QPointF(dice.between(-20, 20), dice.between(-20, 20)) * scale,
                      a + d * 0.7 + QPointF(dice.between(-20, 20), dice.between(-20, 20)) * scale, a + d);
        p.setPen(QPen(hsv(dice.between(0.91, 0.96), dice.between(0.4, 0.6), dice.between(0.7, 0.88), 0.35),
                      dice.between(1.2, 3.8) * scale, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(fibre);
    }

    // Lymphocytes and fibroblast nuclei scattered through the stroma.
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 380; ++i) {
        p.setBrush(hsv(dice.between(0.70, 0.76), dice.between(0.6, 0.8), dice.between(0.28, 0.45), 0.85));
        p.drawEllipse(dice.point(area), dice.between(2.0, 3.6) * scale, dice.between(2.0, 3.6) * scale);
    }
    for (int i = 0; i < 130; ++i) {
        p.setBrush(hsv(dice.between(0.72, 0.78), dice.between(0.5, 0.7), dice.between(0.35, 0.5), 0.8));
        rotatedEllipse(p, dice.point(area), 1.8 * scale, dice.between(5, 8) * scale, dice.between(0, 180));
    }
    // Glands: a pale lumen lined by a ring of cells with basal nuclei.
    const int glands = dice.whole(5, 8);
    // Each gland is a darker ellipse 16 scaled pixels wider all round, a pale lumen over it, a
    // faint secretion inside, then a ring of nuclei, all rotated by the same angle.
    for (int g = 0; g < glands; ++g) {
        const QPointF c = dice.point(area.adjusted(40 * scale, 40 * scale, -40 * scale, -40 * scale));
        const double rx = dice.between(40, 85) * scale, ry = dice.between(28, 60) * scale;
        const double angle = dice.between(0, 180);
        p.setPen(Qt::NoPen);
        p.setBrush(hsv(dice.between(0.86, 0.9), dice.between(0.3, 0.42), dice.between(0.78, 0.88), 0.85));
        rotatedEllipse(p, c, rx + 16 * scale, ry + 16 * scale, angle);
        p.setBrush(QColor(252, 246, 249));
        rotatedEllipse(p, c, rx, ry, angle);
        // Faint secretion in the lumen.
        p.setBrush(hsv(0.93, 0.12, 0.97, 0.6));
        rotatedEllipse(p, c + QPointF(dice.between(-0.2, 0.2) * rx, dice.between(-0.2, 0.2) * ry), rx * 0.5, ry * 0.45, angle);
        const double rad = qDegreesToRadians(angle);
        // The circumference is approximated as 2 pi sqrt((rx² + ry²) / 2), with one nucleus per 9
        // scaled pixels: rx 60 and ry 40 at scale 1 give about 320 and 35 nuclei.
        const double perimeter = 2 * M_PI * std::sqrt((rx * rx + ry * ry) / 2);
        const int nuclei = int(perimeter / (9 * scale));
        for (int k = 0; k < nuclei; ++k) {
            const double t = 2 * M_PI * k / nuclei + dice.between(-0.03, 0.03);
            // A point on an ellipse 9 scaled pixels outside the lumen, rotated by the gland's
            // angle with the usual rotation matrix so it matches the rotation of the drawn
            // ellipses.
            const QPointF local((rx + 9 * scale) * std::cos(t), (ry + 9 * scale) * std::sin(t));
            const QPointF at = c + QPointF(local.x() * std::cos(rad) - local.y() * std::sin(rad),
                                           local.x() * std::sin(rad) + local.y() * std::cos(rad));
            p.setBrush(hsv(dice.between(0.72, 0.78), dice.between(0.55, 0.75), dice.between(0.35, 0.55), 0.9));
            // The nucleus is turned by the gland angle plus the parameter angle plus 90 degrees,
            // which lines it up roughly across the ring.
            rotatedEllipse(p, at, 3.2 * scale, 6.0 * scale, angle + qRadiansToDegrees(t) + 90);
        }
    }

    vignette(p, area, area.center(), QColor(60, 30, 50, 110));
    // The painter is ended before soften writes the pixels directly.
    p.end();
    soften(img);
    return img;
}

// Layers, in order: grey-blue background, mucus strands, squamous cells, neutrophils, vignette,
// blur.
QImage papSmear(quint32 seed, QSize size)
{
    Dice dice(seed);
    QImage img(size, QImage::Format_RGB32);
    const QRectF area(img.rect());
    const double scale = size.width() / 640.0;
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(area, QColor(233, 238, 240));

    // Mucus strands in the background.
    for (int i = 0; i < 40; ++i) {
        QPainterPath strand;
        const QPointF a = dice.point(area);
        strand.moveTo(a);
        strand.quadTo(a + QPointF(dice.between(-80, 80), dice.between(-80, 80)) * scale,
                      a + QPointF(dice.between(-160, 160), dice.between(-60, 60)) * scale);
        p.setPen(QPen(hsv(0.55, 0.25, 0.8, 0.25), dice.between(2, 6) * scale, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(strand);
    }

    // Squamous cells: superficial ones eosinophilic with small dark nuclei,
    // intermediate ones cyanophilic with larger open nuclei.
    for (int i = 0; i < 75; ++i) {
        // Centres may fall 20 pixels outside the picture (not scaled), so some cells are cut by
        // its edges.
        const QPointF c = dice.point(area.adjusted(-20, -20, 20, 20));
        const double r = dice.between(22, 40) * scale;
        const bool superficial = dice.chance(0.45);
        // Superficial hues run from 0.96 to 1.02, which hsv wraps through red into pinks;
        // intermediate cells take blue-green hues from 0.50 to 0.56.
        const double hue = superficial ? dice.between(0.96, 1.02) : dice.between(0.50, 0.56);
        const QColor fill = hsv(hue, dice.between(0.28, 0.48), dice.between(0.86, 0.97), 0.55);
        QColor edge = hsv(hue, 0.55, 0.6, 0.7);
        p.setPen(QPen(edge, 1.0 * scale));
        p.setBrush(fill);
        p.drawPolygon(blob(dice, c, r, dice.whole(6, 9), 0.3));
        p.setPen(Qt::NoPen);
        if (superficial) {
            p.setBrush(QColor(58, 38, 72, 230));
            p.drawEllipse(c, dice.between(2.4, 3.4) * scale, dice.between(2.4, 3.4) * scale);
        } else {
            const double nr = dice.between(4.8, 7.0) * scale;
            p.setBrush(hsv(0.68, 0.45, 0.55, 0.85));
            p.drawEllipse(c, nr, nr * dice.between(0.8, 1.0));
            p.setBrush(QColor(40, 30, 70, 200));
            // Four chromatin dots, each within half the nucleus radius of its centre.
            for (int k = 0; k < 4; ++k)
                p.drawEllipse(c + QPointF(dice.between(-nr, nr), dice.between(-nr, nr)) * 0.5, 0.9 * scale, 0.9 * scale);
        }
    }

    // Neutrophils: small lobed nuclei in clusters.
    p.setBrush(QColor(52, 48, 110, 210));
    // Each neutrophil is three dots within 2.5 scaled pixels of a shared centre, which reads as a
    // lobed nucleus.
    for (int i = 0; i < 160; ++i) {
        const QPointF c = dice.point(area);
        for (int k = 0; k < 3; ++k)
            p.drawEllipse(c + QPointF(dice.between(-2.5, 2.5), dice.between(-2.5, 2.5)) * scale, 1.5 * scale, 1.5 * scale);
    }
    vignette(p, area, area.center(), QColor(40, 50, 60, 100));
    p.end();
    soften(img);
    return img;
}

QImage endoscopy(quint32 seed, QSize size)
{
    Dice dice(seed);
    QImage img(size, QImage::Format_RGB32);
    // The black fill is what shows outside the octagon once the clip is set.
    img.fill(Qt::black);
    const QRectF area(img.rect());
    const double scale = size.width() / 640.0;
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    // The video processor shows the scope's picture in an octagon.
    const QRectF view = area.adjusted(70 * scale, 12 * scale, -70 * scale, -12 * scale);
    // The view is inset 70 scaled pixels at the sides and 12 at top and bottom, and each corner is
    // cut by 70: at 640x480 a 500x456 field with diagonal corners.
    const double cut = 70 * scale;
    QPolygonF octagon;
    octagon << QPointF(view.left() + cut, view.top()) << QPointF(view.right() - cut, view.top())
            << QPointF(view.right(), view.top() + cut) << QPointF(view.right(), view.bottom() - cut)
            << QPointF(view.right() - cut, view.bottom()) << QPointF(view.left() + cut, view.bottom())
            << QPointF(view.left(), view.bottom() - cut) << QPointF(view.left(), view.top() + cut);
    QPainterPath clip;
    clip.addPolygon(octagon);
    // Everything drawn after this, the vignette included, stays inside the octagon.
    p.setClipPath(clip);

    const QPointF lumen(view.left() + view.width() * dice.between(0.35, 0.65),
                        view.top() + view.height() * dice.between(0.35, 0.6));
    // The radius is 0.85 of the view's longer side, running from near black at the lumen through
    // reds to a pale pink rim.
    QRadialGradient base(lumen, std::max(view.width(), view.height()) * 0.85);
    base.setColorAt(0.0, QColor(28, 5, 5));
    base.setColorAt(0.07, QColor(75, 16, 14));
    base.setColorAt(0.22, QColor(165, 58, 48));
    base.setColorAt(0.55, QColor(214, 108, 92));
    base.setColorAt(1.0, QColor(236, 150, 128));
    p.fillRect(view, base);

    // Folds around the lumen: a broad lit crest with a shadow on its lumen
    // side, not quite concentric.
    p.setBrush(Qt::NoBrush);
    const int folds = dice.whole(7, 10);
    for (int k = 0; k < folds; ++k) {
        // Fold k has a radius about 42 scaled pixels larger than the one before, squashed
        // vertically by 0.72 to 0.92.
        const double r = (55 + k * 42 + dice.between(-12, 12)) * scale;
        const double ry = r * dice.between(0.72, 0.92);
        // The centre's offset grows with (k + 1) / 3, so outer folds drift further from the lumen
        // and the rings are not concentric.
        const QPointF c = lumen + QPointF(dice.between(-14, 14), dice.between(-10, 10)) * scale * (k + 1) / 3.0;
        const QRectF ring(c.x() - r, c.y() - ry, 2 * r, 2 * ry);
        const double start = dice.between(0, 360);
        const double span = dice.between(110, 260);
        const double width = dice.between(18, 32) * scale;
        const double in = width * 0.35;
        // Three arcs make each fold: a dark shadow inset on the lumen side, the broad lit crest,
        // and a thin bright line just outside, shortened by 10 degrees at each end.
        taperedArc(p, ring.adjusted(in, in, -in, -in), start, span, QColor(95, 22, 20, 70), width * 0.6);
        taperedArc(p, ring, start, span, QColor(246, 168, 148, 60), width);
        taperedArc(p, ring.adjusted(-width * 0.1, -width * 0.1, width * 0.1, width * 0.1), start + 10, span - 20,
                   QColor(252, 200, 184, 80), width * 0.3);
    }

    // A few fine submucosal vessels, branching once.
    for (int i = 0; i < 10; ++i) {
        QPointF at = dice.point(view);
        // Vessels starting within 120 scaled pixels of the lumen are skipped, not redrawn, so
        // fewer than 10 may appear.
        if (QLineF(at, lumen).length() < 120 * scale)
            continue;
        QPainterPath vessel;
        vessel.moveTo(at);
        QPointF heading(dice.between(-1, 1), dice.between(-1, 1));
        QPointF fork;
        // Six steps of 14 scaled pixels along a heading that wanders each step; the end of the
        // third step is kept as the fork for the single branch.
        for (int s = 0; s < 6; ++s) {
            heading += QPointF(dice.between(-0.5, 0.5), dice.between(-0.5, 0.5));
            const QPointF next = at + heading * 14 * scale;
            vessel.quadTo((at + next) / 2 + QPointF(dice.between(-4, 4), dice.between(-4, 4)) * scale, next);
            if (s == 2)
                fork = next;
            at = next;
        }
        vessel.moveTo(fork);
        vessel.quadTo(fork + QPointF(dice.between(-20, 20), dice.between(-20, 20)) * scale,
                      fork + QPointF(dice.between(-40, 40), dice.between(-40, 40)) * scale);
        p.setPen(QPen(QColor(150, 30, 40, 70), dice.between(0.7, 1.3) * scale, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(vessel);
    }

    // Specular reflections of the scope's light on wet mucosa.
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 9; ++i) {
        const QPointF at = dice.point(view);
        // Highlights within 80 scaled pixels of the lumen are skipped, so fewer than 9 may appear.
        if (QLineF(at, lumen).length() < 80 * scale)
            continue;
        const double r = dice.between(4, 12) * scale;
        QRadialGradient glint(at, r * 2);
        glint.setColorAt(0.0, QColor(255, 255, 255, 240));
        glint.setColorAt(0.3, QColor(255, 246, 242, 170));
        glint.setColorAt(1.0, QColor(255, 236, 230, 0));
        p.setBrush(glint);
        // The long axis is turned 90 degrees from the line to the lumen, so each highlight lies
        // along a ring around the lumen.
        rotatedEllipse(p, at, r * dice.between(1.4, 2.4), r * 0.7, qRadiansToDegrees(std::atan2(at.y() - lumen.y(), at.x() - lumen.x())) + 90);
    }
    // Centred on the view, not on the lumen.
    vignette(p, view, view.center(), QColor(0, 0, 0, 150));
    p.end();
    soften(img);
    return img;
}

const QList<Style> &styles()
{
    // Built once on the first call; each entry lists name, dark, deep, light and accent, in the
    // order of Style's fields.
    static const QList<Style> list{
        {QStringLiteral("Clássico"), QColor(18, 40, 78), QColor(52, 96, 146), QColor(240, 244, 250), QColor(120, 170, 220)},
        {QStringLiteral("Café"), QColor(50, 32, 24), QColor(128, 92, 70), QColor(250, 240, 226), QColor(206, 160, 110)},
        {QStringLiteral("Esmeralda"), QColor(0, 58, 48), QColor(38, 128, 104), QColor(236, 250, 244), QColor(110, 206, 170)},
    };
    return list;
}

QPainterPath productName(qreal height)
{
    // Letters drawn in a box one unit high: capitals from 0 to 1, the
    // x-height from 0.4 to 1, the baseline at 1.
    QPainterPath path;
    qreal x = 0;
    // Both helpers capture x by reference, so every glyph is placed at the pen position current
    // when it is drawn; the path is made of separate open strokes, meant to be stroked, not
    // filled.
    auto at = [&](qreal px, qreal py) { return QPointF((x + px) * height, py * height); };
    auto box = [&](qreal l, qreal t, qreal w, qreal h) { return QRectF((x + l) * height, t * height, w * height, h * height); };

    // V
    path.moveTo(at(0, 0));
    path.lineTo(at(0.36, 1));
    path.lineTo(at(0.72, 0));
    x += 0.86;
    // e
    path.moveTo(at(0.04, 0.7));
    path.lineTo(at(0.5, 0.7));
    // The bar ends at (0.5, 0.7), which is exactly the arc's start at angle 0 on its box, so no
    // joining line appears; 300 degrees counter-clockwise leaves the lower right of the bowl open.
    path.arcTo(box(0.04, 0.4, 0.46, 0.6), 0, 300);
    x += 0.64;
    // l, l
    for (int i = 0; i < 2; ++i) {
        path.moveTo(at(0.06, 0));
        path.lineTo(at(0.06, 1));
        x += 0.26;
    }
    // Extra space after the double l.
    x += 0.04;
    // u
    path.moveTo(at(0.04, 0.4));
    path.lineTo(at(0.04, 0.8));
    // Starting at 180 degrees, the left point (0.04, 0.8), the positive sweep runs down through
    // the bottom to (0.46, 0.8), giving the bowl of the u.
    path.arcTo(box(0.04, 0.6, 0.42, 0.4), 180, 180);
    path.lineTo(at(0.46, 0.4));
    path.moveTo(at(0.46, 0.8));
    path.lineTo(at(0.46, 1));
    x += 0.64;
    // m
    path.moveTo(at(0.04, 1));
    path.lineTo(at(0.04, 0.4));
    path.moveTo(at(0.04, 0.6));
    // A sweep of -180 from the left point runs clockwise over the top, giving each arch of the m.
    path.arcTo(box(0.04, 0.4, 0.32, 0.4), 180, -180);
    path.lineTo(at(0.36, 1));
    path.moveTo(at(0.36, 0.6));
    path.arcTo(box(0.36, 0.4, 0.32, 0.4), 180, -180);
    path.lineTo(at(0.68, 1));
    x += 0.86;
    // a
    path.addEllipse(box(0.04, 0.4, 0.42, 0.6));
    path.moveTo(at(0.46, 0.4));
    path.lineTo(at(0.46, 1));
    x += 0.64;
    // r
    path.moveTo(at(0.04, 1));
    path.lineTo(at(0.04, 0.4));
    path.moveTo(at(0.04, 0.65));
    path.arcTo(box(0.04, 0.4, 0.44, 0.5), 180, -115);
    return path;
}

QImage entrance(const Style &style, QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    const QRectF area(img.rect());
    const double w = area.width(), h = area.height();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    // The diagonal gradient goes from the dark colour at the top left to the deep one at the
    // bottom.
    QLinearGradient bg(0, 0, w * 0.35, h);
    bg.setColorAt(0.0, style.dark);
    bg.setColorAt(1.0, style.deep);
    p.fillRect(area, bg);

    // Soft light over the upper left, where the name stands.
    QRadialGradient glow(QPointF(w * 0.18, h * 0.12), w * 0.55);
    QColor glowColour = style.accent;
    glowColour.setAlpha(70);
    glow.setColorAt(0.0, glowColour);
    glowColour.setAlpha(0);
    glow.setColorAt(1.0, glowColour);
    p.fillRect(area, glow);

    // Thin waves across the upper part, fading out before the right side.
    for (int i = 0; i < 6; ++i) {
        QPainterPath wave;
        const double y0 = h * (0.30 + i * 0.035);
        wave.moveTo(-10, y0);
        // Sampled every 1/64 of the width up to 62% of it; the start at x = -10 puts the stroke's
        // beginning off the left edge.
        for (double x = 0; x <= w * 0.62; x += w / 64)
            wave.lineTo(x, y0 + std::sin(x / w * 7.0 + i * 0.6) * h * 0.025);
        QLinearGradient fade(0, 0, w * 0.62, 0);
        QColor c = style.light;
        // Alpha falls from 60 for the first wave to 25 for the sixth.
        c.setAlpha(60 - i * 7);
        fade.setColorAt(0.0, c);
        c.setAlpha(0);
        fade.setColorAt(1.0, c);
        // Pen width follows the height (h / 480) but never drops below one pixel.
        p.setPen(QPen(QBrush(fade), std::max(1.0, h / 480.0)));
        p.setBrush(Qt::NoBrush);
        p.drawPath(wave);
    }

    // The emblem: a lens with a cross hair, then the name.
    const double letter = h * 0.11;
    const QPointF origin(w * 0.06 + letter * 1.2, h * 0.07);
    const QPointF lens(w * 0.06 + letter * 0.45, origin.y() + letter * 0.55);
    p.setPen(QPen(style.accent, letter * 0.08));
    p.drawEllipse(lens, letter * 0.42, letter * 0.42);
    p.setPen(QPen(style.light, letter * 0.05, Qt::SolidLine, Qt::RoundCap));
    p.drawEllipse(lens, letter * 0.22, letter * 0.22);
    p.drawLine(lens - QPointF(letter * 0.3, 0), lens + QPointF(letter * 0.3, 0));
    p.drawLine(lens - QPointF(0, letter * 0.3), lens + QPointF(0, letter * 0.3));

    const QPainterPath name = productName(letter).translated(origin);
    const QPen stroke(style.light, letter * 0.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setBrush(Qt::NoBrush);
    // The same path, offset by a small fraction of the letter height, is drawn in translucent
    // black first, so the light stroke on top appears to cast a shadow.
    p.setPen(QPen(QColor(0, 0, 0, 90), stroke.widthF(), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(name.translated(letter * 0.04, letter * 0.05));
    p.setPen(stroke);
    p.drawPath(name);
    const QRectF bounds = name.boundingRect();
    p.setPen(QPen(style.accent, letter * 0.05, Qt::SolidLine, Qt::RoundCap));
    // The underline sits 0.3 letter heights below the path's bounding rectangle, which does not
    // include the pen width.
    p.drawLine(QPointF(bounds.left(), bounds.bottom() + letter * 0.3), QPointF(bounds.right(), bounds.bottom() + letter * 0.3));
    return img;
}

QImage dragHandle(const Style &style)
{
    QImage img(QSize(22, 22), QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, 0, 0, 22);
    bg.setColorAt(0.0, style.deep);
    bg.setColorAt(1.0, style.dark);
    p.fillRect(img.rect(), bg);
    p.setPen(Qt::NoPen);
    p.setBrush(style.light);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            p.drawEllipse(QPointF(6 + col * 5, 6 + row * 5), 1.4, 1.4);
    return img;
}

QImage signature(const QString &name, quint32 seed)
{
    QImage img(600, 160, QImage::Format_ARGB32);
    // ARGB32 and transparent so the signature can be printed over the report; unlike the stills it
    // is not blurred.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    Dice dice(seed);
    // One slanted loop per letter of the name's first two words, joined by a
    // running stroke, then an underline flourish.
    QPainterPath path;
    QStringList words = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (!words.isEmpty() && words.first().endsWith(QLatin1Char('.')))
        words.removeFirst();   // "Dr." and "Dra." are not signed
    double x = 30;
    const double base = 100;
    path.moveTo(x, base);
    // Up to three words are signed.
    for (int w = 0; w < words.size() && w < 3; ++w) {
        const QString word = words.at(w);
        for (qsizetype i = 0; i < word.size(); ++i) {
            // Capitals rise 70 pixels, other letters 30 to 42; each letter advances 0.8 of a
            // random 14 to 22 step.
            const double h = word.at(i).isUpper() ? 70 : 30 + dice.between(0, 12);
            const double step = 14 + dice.between(0, 8);
            // The control points cross, so each letter is a slanted loop.
            path.cubicTo(x + step * 1.6, base - h, x - step * 0.2, base - h * 1.05, x + step * 0.8, base + dice.between(-4, 4));
            x += step * 0.8;
        }
        // A joining stroke to the next word, which advances 24 pixels.
        path.cubicTo(x + 8, base + 6, x + 14, base + 2, x + 24, base - 6);
        x += 24;
    }
    path.moveTo(20, base + 22);
    // The flourish's end point is capped at 580 so it stays inside the 600-pixel width.
    path.cubicTo(x * 0.3, base + 8, x * 0.7, base + 38, qMin(x, 580.0), base + 14);
    p.setPen(QPen(QColor(20, 40, 120), 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
    return img;
}

} // namespace DemoPictures
