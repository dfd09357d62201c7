/*
 * Lays out and paints a report template filled with data onto a paged device. render first plans
 * every band into a list of placements (fixed bands, single detail cells, and flow documents cut
 * into per-page slices at line bottoms), so the page count is known before any drawing. It then
 * paints each page in turn: template header, run-time header objects, the placements listed for
 * that page, then the footer. The Painter helper converts millimetres to device pixels relative to
 * the printable area's corner. It looks field values up in the current detail row first, then in
 * the data's texts, and answers the page-number fields itself.
 */
#include "printing/ReportRenderer.h"

#include <QAbstractTextDocumentLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <memory>

namespace {

// Field names answered by the renderer rather than by the data; value checks them before the row
// and the texts, so a row or text of the same name is never seen.
const QString PageField = QStringLiteral("PAGINA");
const QString PagesField = QStringLiteral("PAGINAS");

// A null document, or one whose text is only whitespace with no image tag in its HTML, counts as
// empty; a document holding only a picture still prints.
bool documentEmpty(const QTextDocument *d)
{
    return !d || (d->toPlainText().trimmed().isEmpty() && !d->toHtml().contains(QLatin1String("<img")));
}

// One run of a flow document placed on one page: from and height cut the laid-out document
// vertically in device pixels, top places the run on the page in mm.
struct Slice
{
    int page = 0;
    double top = 0;        // mm on the page
    double from = 0;       // device pixels inside the document
    double height = 0;     // device pixels
};

// One entry of the pagination plan: a fixed band, a single detail cell, or a flow band with its
// slices. For flows the slices carry the pages and page/top only mark where the flow began. The
// cloned document is shared so it survives copies of the placement into the plan.
struct Placement
{
    const ReportBand *band = nullptr;
    int page = 0;
    double top = 0;        // mm on the page
    std::shared_ptr<QTextDocument> document;   // flows only
    QList<Slice> slices;
    double left = 0;       // detail rows: the cell's offset in the body, mm
    int row = -1;          // detail rows: the row of the list data
};

class Painter
{
public:
    // m_k is device pixels per mm, e.g. 300 dpi gives 300 / 25.4 ≈ 11.81. origin is the printable
    // area's offset from the paper corner; it is subtracted so template coordinates stay measured
    // from the paper edge when a printer keeps a margin.
    Painter(QPainter &p, const ReportData &data, double dpi, QPointF origin)
        : m_p(p), m_data(data), m_k(dpi / 25.4), m_origin(origin), m_dpi(dpi) {}

    double px(double mm) const { return mm * m_k; }
    // The object's mm box is shifted by the band offset before conversion, e.g. x = 10 with dx =
    // 15 at 300 dpi and an origin of 50 px gives 25 × 11.81 − 50 ≈ 245 px.
    QRectF rect(const QRectF &mm, double dx, double dy) const
    {
        return QRectF(px(mm.x() + dx) - m_origin.x(), px(mm.y() + dy) - m_origin.y(), px(mm.width()), px(mm.height()));
    }

    // An object draws nothing when its visibleWhen flag is unset, when it is unbound text with no
    // text, when its picture is null, when its bound document is empty, or when its value trims to
    // nothing. A row field of the same name overrides a document. render also calls this during
    // planning for suppress-empty bands, with no row set and page 0 of 1.
    bool empty(const ReportObject &o, int page, int pages) const
    {
        if (!o.visibleWhen.isEmpty() && !m_data.flag(o.visibleWhen))
            return true;
        if (o.field.isEmpty())
            return o.kind == ReportObject::Kind::Text && o.text.isEmpty();
        if (o.kind == ReportObject::Kind::Image)
            return m_data.pictures.value(o.field).image.isNull();
        if (!(m_row && m_row->contains(o.field)) && m_data.documents.contains(o.field))
            return documentEmpty(m_data.documents.value(o.field));
        return value(o.field, page, pages).trimmed().isEmpty();
    }

    QString value(const QString &field, int page, int pages) const
    {
        if (field == PageField)
            return QString::number(page + 1);
        if (field == PagesField)
            return QString::number(pages);
        if (m_row) {
            const auto it = m_row->constFind(field);
            if (it != m_row->constEnd())
                return *it;
        }
        return m_data.texts.value(field);
    }

    // The row a detail band is drawn for; nullptr outside detail bands.
    void setRow(const QHash<QString, QString> *row) { m_row = row; }

    // Lines draw as horizontal when the box has zero height, vertical when it has zero width, else
    // as a rectangle, and they return before the border step. Other kinds draw content first, then
    // a border when border is set or the borderWhen flag is on.
    void draw(const ReportObject &o, double dx, double dy, int page, int pages)
    {
        if (empty(o, page, pages))
            return;
        const QRectF r = rect(o.box, dx, dy);
        switch (o.kind) {
        case ReportObject::Kind::Line: {
            m_p.save();
            m_p.setPen(QPen(Qt::black, px(o.lineWidth)));
            if (o.box.height() == 0)
                m_p.drawLine(r.topLeft(), r.topRight());
            else if (o.box.width() == 0)
                m_p.drawLine(r.topLeft(), r.bottomLeft());
            else
                m_p.drawRect(r);
            m_p.restore();
            return;
        }
        case ReportObject::Kind::Image:
            drawPicture(o, r);
            break;
        case ReportObject::Kind::Text:
            if (!o.field.isEmpty() && !(m_row && m_row->contains(o.field)) && m_data.documents.contains(o.field))
                drawDocument(*m_data.documents.value(o.field), r);
            else
                drawText(o, r, o.field.isEmpty() ? o.text : o.prefix + value(o.field, page, pages));
            break;
        }
        if (o.border || (!o.borderWhen.isEmpty() && m_data.flag(o.borderWhen))) {
            m_p.save();
            m_p.setPen(QPen(Qt::black, px(o.lineWidth)));
            m_p.setBrush(Qt::NoBrush);
            m_p.drawRect(r);
            m_p.restore();
        }
    }

    // The clip keeps wrapped lines that overflow the box from spilling onto neighbouring objects.
    void drawText(const ReportObject &o, const QRectF &r, const QString &text)
    {
        QFont f(o.fontFamily);
        f.setPointSizeF(o.fontSize);
        f.setBold(o.bold);
        f.setItalic(o.italic);
        f.setUnderline(o.underline);
        m_p.save();
        m_p.setFont(f);
        m_p.setPen(Qt::black);
        m_p.setClipRect(r);
        m_p.drawText(r, int(o.alignment) | Qt::TextWordWrap, text);
        m_p.restore();
    }

    // Works on a clone because prepare changes the paint device, margin and width, which would
    // alter the document the caller put into ReportData; text below the box height is clipped
    // away.
    void drawDocument(const QTextDocument &source, const QRectF &r)
    {
        std::unique_ptr<QTextDocument> d(source.clone());
        prepare(d.get(), r.width());
        m_p.save();
        m_p.translate(r.topLeft());
        QAbstractTextDocumentLayout::PaintContext ctx;
        ctx.clip = QRectF(0, 0, r.width(), r.height());
        ctx.palette.setColor(QPalette::Text, Qt::black);
        m_p.setClipRect(ctx.clip);
        d->documentLayout()->draw(&m_p, ctx);
        m_p.restore();
    }

    // The translation places document pixel s.from at the slice's top on the page, so only the
    // slice's vertical range falls inside the clip.
    void drawSlice(QTextDocument *d, double leftMm, double topMm, const Slice &s)
    {
        m_p.save();
        m_p.translate(px(leftMm) - m_origin.x(), px(topMm) - m_origin.y() - s.from);
        QAbstractTextDocumentLayout::PaintContext ctx;
        // The layout draws every line that touches its clip; a pixel less on each side
        // keeps the lines next to the slice out of this page's text.
        ctx.clip = QRectF(0, s.from + 1, d->textWidth(), s.height - 2);
        ctx.palette.setColor(QPalette::Text, Qt::black);
        m_p.setClipRect(QRectF(0, s.from, d->textWidth(), s.height));
        d->documentLayout()->draw(&m_p, ctx);
        m_p.restore();
    }

    // Laying the document out on the painting device makes its pixel measures match both
    // pagination and drawing; a zero margin makes pixel 0 the first line's top.
    void prepare(QTextDocument *d, double widthPx) const
    {
        d->documentLayout()->setPaintDevice(m_p.device());
        d->setDocumentMargin(0);
        d->setTextWidth(widthPx);
    }

    // Reading the sketch below with a 400×200 picture (ratio 2) in a 100×100 box: with crop, the
    // source keeps a centred 200×200 part; without, the whole picture fits as a 100×50 target
    // moved down by 25.
    void drawPicture(const ReportObject &o, const QRectF &r)
    {
        const ReportPicture pic = m_data.pictures.value(o.field);
        QRectF source = pic.image.rect();
        // A crop that misses the picture (made on another copy of it) is
        // left aside: the whole picture prints rather than none.
        if (!pic.crop.isEmpty() && pic.crop.intersects(source))
            source = pic.crop.intersected(source);
        if (source.isEmpty())
            return;
        QRectF target = r;
        const double sourceRatio = source.width() / source.height();
        const double boxRatio = r.width() / r.height();
        if (o.crop) {
            // Fill the box and cut the excess evenly from both sides.
            if (sourceRatio > boxRatio) {
                const double w = source.height() * boxRatio;
                source.adjust((source.width() - w) / 2, 0, -(source.width() - w) / 2, 0);
            } else {
                const double h = source.width() / boxRatio;
                source.adjust(0, (source.height() - h) / 2, 0, -(source.height() - h) / 2);
            }
        } else if (sourceRatio > boxRatio) {
            const double h = r.width() / sourceRatio;
            target = QRectF(r.left(), r.top() + (r.height() - h) / 2, r.width(), h);
        } else {
            const double w = r.height() * sourceRatio;
            target = QRectF(r.left() + (r.width() - w) / 2, r.top(), w, r.height());
        }
        // Only the part shown goes into the output, so a PDF does not carry the cut-off pixels.
        const QImage part = pic.image.copy(source.toAlignedRect());
        m_p.save();
        m_p.setRenderHint(QPainter::SmoothPixmapTransform, pic.smooth);
        m_p.drawImage(target, part);
        m_p.restore();
    }

    double dpi() const { return m_dpi; }

private:
    QPainter &m_p;
    const ReportData &m_data;
    const QHash<QString, QString> *m_row = nullptr;
    double m_k;
    QPointF m_origin;
    double m_dpi;
};

// Line bottoms of a laid-out document, where a page may break.
QList<double> breakPoints(QTextDocument *d)
{
    // Blocks with no laid-out lines offer their bounding bottom. The sort matters because
    // pagination keeps the last fitting point it scans, which must be the largest.
    QList<double> points;
    auto *layout = d->documentLayout();
    for (QTextBlock b = d->begin(); b.isValid(); b = b.next()) {
        const QRectF br = layout->blockBoundingRect(b);
        const QTextLayout *tl = b.layout();
        if (!tl || tl->lineCount() == 0) {
            points.append(br.bottom());
            continue;
        }
        for (int i = 0; i < tl->lineCount(); ++i)
            points.append(br.top() + tl->lineAt(i).rect().bottom());
    }
    std::sort(points.begin(), points.end());
    return points;
}

} // namespace

// Only references are kept, so the template and the data must outlive the renderer.
ReportRenderer::ReportRenderer(const ReportTemplate &report, const ReportData &data)
    : m_template(report), m_data(data) {}

// m_pageCount is reset first, so after a failure it reads 0 until planning ends. Errors go to
// *error only when a pointer is given.
bool ReportRenderer::render(QPagedPaintDevice *device, QString *error)
{
    m_pageCount = 0;
    if (!m_template.isValid()) {
        if (error)
            *error = QStringLiteral("Modelo de relatório inválido.");
        return false;
    }
    const QPageLayout layout(m_template.pageSize(), m_template.orientation(), QMarginsF(0, 0, 0, 0));
    if (!device->setPageLayout(layout)) {
        // A printer with a minimum margin keeps it; the drawing origin below accounts for it.
        device->setPageSize(m_template.pageSize());
        device->setPageOrientation(m_template.orientation());
    }
    QPainter p;
    if (!p.begin(device)) {
        if (error)
            *error = QStringLiteral("Não foi possível iniciar a impressão.");
        return false;
    }
    // The horizontal logical DPI serves both axes, and the same dpi is used to measure the origin.
    const double dpi = device->logicalDpiX();
    const QPageLayout actual = device->pageLayout();
    const QPointF origin = actual.paintRectPixels(int(dpi)).topLeft() - actual.fullRectPixels(int(dpi)).topLeft();
    Painter painter(p, m_data, dpi, origin);

    // The paper size comes from the layout the device really took, so a landscape page already has
    // its width and height swapped.
    const QSizeF paper = actual.fullRect(QPageLayout::Millimeter).size();
    const QMarginsF m = m_template.margins();
    const double bodyTop = m.top() + m_template.header().height;
    const double bodyBottom = paper.height() - m.bottom() - m_template.footer().height;
    const double bodyWidth = paper.width() - m.left() - m.right();

    // Pagination first, so that the footer can show the page count.
    QList<Placement> plan;
    int page = 0;
    double y = bodyTop;
    // y is the cursor in mm from the paper top; bands are placed in template order, and page grows
    // whenever something does not fit.
    for (const ReportBand &band : m_template.bands()) {
        if (!band.visibleWhen.isEmpty() && !m_data.flag(band.visibleWhen))
            continue;
        // A forced break only happens when something already sits below bodyTop, so a band at the
        // top of a page never leaves a blank page before it.
        const bool breakFirst = band.pageBreakBefore || (!band.pageBreakWhen.isEmpty() && m_data.flag(band.pageBreakWhen));
        if (band.detail) {
            if (m_data.rows.isEmpty())
                continue;
            if (breakFirst && y > bodyTop) {
                ++page;
                y = bodyTop;
            }
            // Cells fill a line across, then the next line down; a line that
            // does not fit starts the next page.
            const double cellWidth = (bodyWidth - band.columnGap * (band.columns - 1)) / band.columns;
            double lineTop = y;
            for (int row = 0; row < m_data.rows.size(); ++row) {
                const int column = row % band.columns;
                if (column == 0) {
                    // The 1e-6 tolerance lets a line that ends exactly at bodyBottom stay on the
                    // page despite rounding.
                    if (y + band.height > bodyBottom + 1e-6) {
                        ++page;
                        y = bodyTop;
                    }
                    lineTop = y;
                    y += band.height;
                }
                // Every row becomes its own placement carrying its line's top, its column offset
                // and its row index.
                plan.append({&band, page, lineTop, nullptr, {}, column * (cellWidth + band.columnGap), row});
            }
            continue;
        }
        if (!band.flow) {
            // A band is dropped only when it has at least one bound object and every bound object
            // is empty; a band of static objects always prints.
            if (band.suppressWhenEmpty) {
                bool bound = false, content = false;
                for (const ReportObject &o : band.objects) {
                    if (o.field.isEmpty())
                        continue;
                    bound = true;
                    content = content || !painter.empty(o, 0, 1);
                }
                if (bound && !content)
                    continue;
            }
            // A fixed band is never split: it moves whole to a new page.
            if ((breakFirst && y > bodyTop) || y + band.height > bodyBottom + 1e-6) {
                ++page;
                y = bodyTop;
            }
            plan.append({&band, page, y, nullptr, {}});
            y += band.height;
            continue;
        }
        // A missing field gives a null document, which documentEmpty treats as empty, so the flow
        // is skipped.
        const QTextDocument *source = m_data.documents.value(band.field);
        if (documentEmpty(source))
            continue;
        if (breakFirst && y > bodyTop) {
            ++page;
            y = bodyTop;
        }
        Placement place{&band, page, y, std::shared_ptr<QTextDocument>(source->clone()), {}};
        // A flow without a width runs from its left offset to the body's right edge.
        const double width = band.width > 0 ? band.width : bodyWidth - band.left;
        painter.prepare(place.document.get(), painter.px(width));
        const QList<double> points = breakPoints(place.document.get());
        const double total = place.document->size().height();
        double from = 0;
        // The half-pixel tolerances absorb rounding between line bottoms and the document height.
        while (from < total - 0.5) {
            // room is the space left on the current page, in pixels.
            const double room = painter.px(bodyBottom - y);
            double cut = from;
            for (double b : points)
                if (b > from + 0.5 && b - from <= room)
                    cut = b;
            // When the whole remainder fits, the cut goes to the true end rather than the last
            // line bottom.
            if (total - from <= room)
                cut = total;
            // Nothing fits below y: a page that already holds content is left for a fresh one; on
            // a fresh page the only choice is a hard cut at the page bottom.
            if (cut <= from + 0.5) {
                if (y > bodyTop) {
                    ++page;
                    y = bodyTop;
                    continue;
                }
                cut = from + room;   // a single line taller than a page is cut
            }
            place.slices.append({page, y, from, cut - from});
            // Pixels turn back into mm by dividing by px(1); after the last slice y stays below
            // it, so the next band follows on the same page.
            y += (cut - from) / painter.px(1);
            from = cut;
            if (from < total - 0.5) {
                ++page;
                y = bodyTop;
            }
        }
        plan.append(place);
    }
    m_pageCount = page + 1;
    // What each page draws, so a long list costs one pass over its rows.
    QList<QList<int>> onPage(m_pageCount);
    for (int i = 0; i < plan.size(); ++i) {
        if (!plan.at(i).document) {
            onPage[plan.at(i).page].append(i);
            continue;
        }
        for (const Slice &s : plan.at(i).slices)
            if (onPage.at(s.page).isEmpty() || onPage.at(s.page).last() != i)
                onPage[s.page].append(i);
    }

    for (int current = 0; current < m_pageCount; ++current) {
        // The device opens the first page on begin, so only later pages need newPage.
        if (current > 0 && !device->newPage()) {
            if (error)
                *error = QStringLiteral("Não foi possível criar a página %1.").arg(current + 1);
            p.end();
            return false;
        }
        for (const ReportObject &o : m_template.header().objects)
            painter.draw(o, m.left(), m.top(), current, m_pageCount);
        for (const ReportObject &o : m_data.extraHeaderObjects)
            painter.draw(o, m.left(), m.top(), current, m_pageCount);
        for (int index : onPage.at(current)) {
            const Placement &place = plan.at(index);
            if (place.document) {
                for (const Slice &s : place.slices)
                    if (s.page == current)
                        painter.drawSlice(place.document.get(), m.left() + place.band->left, s.top, s);
            } else if (place.page == current) {
                // The row is set only around a detail cell and cleared after, so fixed bands never
                // see a row's values.
                if (place.row >= 0)
                    painter.setRow(&m_data.rows.at(place.row));
                for (const ReportObject &o : place.band->objects)
                    painter.draw(o, m.left() + place.left, place.top, current, m_pageCount);
                painter.setRow(nullptr);
            }
        }
        for (const ReportObject &o : m_template.footer().objects)
            painter.draw(o, m.left(), paper.height() - m.bottom() - m_template.footer().height, current, m_pageCount);
    }
    p.end();
    return true;
}
