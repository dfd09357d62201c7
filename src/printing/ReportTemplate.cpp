/*
 * Reads report templates and page definitions from XML. A Reader wraps QXmlStreamReader, converts
 * attributes into numbers, flags, boxes and alignments, and keeps only the first error with its
 * origin and line number. parse builds the header, footer and body bands (fixed, detail or flow),
 * then checks that the sections and bands fit the page. applyPageDefinitionXml reads a page size,
 * orientation, margins and object moves, and changes the template only when the whole definition
 * reads without error. Object lookups by name ignore case and search the header, then the bands in
 * order, then the footer.
 */
#include "printing/ReportTemplate.h"

#include <QFile>
#include <QXmlStreamReader>

#include <cmath>

namespace {

// Label sheets go up to a handful of columns; more is a typing error.
constexpr int MaxColumns = 20;

struct Reader
{
    QXmlStreamReader xml;
    QString origin;
    QString error;

    // Only the first error is kept, since later ones are usually its consequences; always
    // returning false lets callers write return fail(...).
    bool fail(const QString &what)
    {
        if (error.isEmpty())
            error = QStringLiteral("%1, linha %2: %3").arg(origin).arg(xml.lineNumber()).arg(what);
        return false;
    }

    // A missing optional attribute leaves *out unchanged, so the caller's default stands; any
    // value given must be a finite number of at least zero.
    bool number(const QString &attribute, double *out, bool required)
    {
        const QStringView v = xml.attributes().value(attribute);
        if (v.isEmpty()) {
            if (required)
                return fail(QStringLiteral("atributo '%1' ausente em <%2>").arg(attribute, xml.name().toString()));
            return true;
        }
        bool ok = false;
        const double d = v.toDouble(&ok);
        // "nan" and "inf" read as numbers too; no measure of a page is one.
        if (!ok || !std::isfinite(d) || d < 0)
            return fail(QStringLiteral("valor inválido '%1' no atributo '%2'").arg(v.toString(), attribute));
        *out = d;
        return true;
    }

    // Accepts 1/true/sim and 0/false/não/nao in any case; an absent attribute leaves the default.
    bool flag(const QString &attribute, bool *out)
    {
        const QString v = xml.attributes().value(attribute).toString().toLower();
        if (v.isEmpty())
            return true;
        if (v == u"1" || v == u"true" || v == u"sim") {
            *out = true;
            return true;
        }
        if (v == u"0" || v == u"false" || v == u"não" || v == u"nao") {
            *out = false;
            return true;
        }
        return fail(QStringLiteral("valor lógico inválido '%1' no atributo '%2'").arg(v, attribute));
    }

    QString text(const QString &attribute) const { return xml.attributes().value(attribute).toString(); }

    bool box(QRectF *r)
    {
        double x = 0, y = 0, w = 0, h = 0;
        if (!number(QStringLiteral("x"), &x, true) || !number(QStringLiteral("y"), &y, true)
            || !number(QStringLiteral("w"), &w, true) || !number(QStringLiteral("h"), &h, true))
            return false;
        *r = QRectF(x, y, w, h);
        return true;
    }

    // Defaults to left and top; e.g. align="Right" with valign="bottom" gives AlignRight |
    // AlignBottom.
    bool alignment(Qt::Alignment *a)
    {
        Qt::Alignment h = Qt::AlignLeft, v = Qt::AlignTop;
        const QString ha = text(QStringLiteral("align")).toLower();
        if (ha == u"center")
            h = Qt::AlignHCenter;
        else if (ha == u"right")
            h = Qt::AlignRight;
        else if (ha == u"justify")
            h = Qt::AlignJustify;
        else if (!ha.isEmpty() && ha != u"left")
            return fail(QStringLiteral("alinhamento inválido '%1'").arg(ha));
        const QString va = text(QStringLiteral("valign")).toLower();
        if (va == u"center")
            v = Qt::AlignVCenter;
        else if (va == u"bottom")
            v = Qt::AlignBottom;
        else if (!va.isEmpty() && va != u"top")
            return fail(QStringLiteral("alinhamento vertical inválido '%1'").arg(va));
        *a = h | v;
        return true;
    }

    // The element's tag picks the kind and its attributes fill the object. Only text objects keep
    // their element text, read so that a nested element counts as an error; other kinds skip their
    // children.
    bool object(ReportObject *o)
    {
        const auto tag = xml.name();
        if (tag == u"text")
            o->kind = ReportObject::Kind::Text;
        else if (tag == u"image")
            o->kind = ReportObject::Kind::Image;
        else if (tag == u"line")
            o->kind = ReportObject::Kind::Line;
        else
            return fail(QStringLiteral("elemento desconhecido <%1>").arg(tag.toString()));
        o->name = text(QStringLiteral("name"));
        o->field = text(QStringLiteral("field"));
        o->prefix = text(QStringLiteral("prefix"));
        o->visibleWhen = text(QStringLiteral("visible-when"));
        o->borderWhen = text(QStringLiteral("border-when"));
        // The font is replaced only when the attribute is present, even if empty; otherwise the
        // object's default family stays.
        if (xml.attributes().hasAttribute(QStringLiteral("font")))
            o->fontFamily = text(QStringLiteral("font"));
        if (!box(&o->box) || !number(QStringLiteral("size"), &o->fontSize, false)
            || !flag(QStringLiteral("bold"), &o->bold) || !flag(QStringLiteral("italic"), &o->italic)
            || !flag(QStringLiteral("underline"), &o->underline) || !flag(QStringLiteral("crop"), &o->crop)
            || !flag(QStringLiteral("border"), &o->border) || !number(QStringLiteral("width"), &o->lineWidth, false)
            || !alignment(&o->alignment))
            return false;
        if (o->kind == ReportObject::Kind::Image && o->field.isEmpty())
            return fail(QStringLiteral("<image> sem atributo 'field'"));
        if (o->kind == ReportObject::Kind::Text)
            o->text = xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        else
            xml.skipCurrentElement();
        if (xml.hasError())
            return fail(xml.errorString());
        return true;
    }

    // readNextStartElement stops at the parent's end tag, so this reads exactly the children of
    // the current section or band.
    bool objects(QList<ReportObject> *list)
    {
        while (xml.readNextStartElement()) {
            ReportObject o;
            if (!object(&o))
                return false;
            list->append(o);
        }
        // The loop also ends on a reader error, which is reported here rather than being taken for
        // the section's end.
        return !xml.hasError() || fail(xml.errorString());
    }
};

// An empty name means A4; letter and legal also accept their Portuguese names.
QPageSize pageSizeNamed(const QString &name, bool *ok)
{
    *ok = true;
    const QString n = name.toLower();
    if (n.isEmpty() || n == u"a4")
        return QPageSize(QPageSize::A4);
    if (n == u"letter" || n == u"carta")
        return QPageSize(QPageSize::Letter);
    if (n == u"legal" || n == u"oficio" || n == u"ofício")
        return QPageSize(QPageSize::Legal);
    if (n == u"a5")
        return QPageSize(QPageSize::A5);
    *ok = false;
    return QPageSize();
}

// Only attributes present change the outputs. margins takes one value for all sides or four in the
// order left, top, right, bottom, e.g. "10 15 10 20".
bool readPage(Reader &r, QPageSize *size, QPageLayout::Orientation *orientation, QMarginsF *margins)
{
    if (r.xml.attributes().hasAttribute(QStringLiteral("page"))) {
        bool ok = false;
        *size = pageSizeNamed(r.text(QStringLiteral("page")), &ok);
        if (!ok)
            return r.fail(QStringLiteral("tamanho de página desconhecido '%1'").arg(r.text(QStringLiteral("page"))));
    }
    const QString o = r.text(QStringLiteral("orientation")).toLower();
    if (o == u"landscape" || o == u"paisagem")
        *orientation = QPageLayout::Landscape;
    else if (o == u"portrait" || o == u"retrato")
        *orientation = QPageLayout::Portrait;
    else if (!o.isEmpty())
        return r.fail(QStringLiteral("orientação desconhecida '%1'").arg(o));
    const QString m = r.text(QStringLiteral("margins"));
    if (!m.isEmpty()) {
        const QStringList parts = m.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QList<double> v;
        for (const QString &p : parts) {
            bool ok = false;
            v.append(p.toDouble(&ok));
            if (!ok || !std::isfinite(v.last()) || v.last() < 0)
                return r.fail(QStringLiteral("margens inválidas '%1'").arg(m));
        }
        if (v.size() == 1)
            *margins = QMarginsF(v[0], v[0], v[0], v[0]);
        else if (v.size() == 4)
            *margins = QMarginsF(v[0], v[1], v[2], v[3]);
        else
            return r.fail(QStringLiteral("margens inválidas '%1' (1 ou 4 valores: esquerda, topo, direita, base)").arg(m));
    }
    return true;
}

} // namespace

ReportTemplate ReportTemplate::load(const QString &rptPath, QString *error)
{
    QFile f(rptPath);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Não foi possível abrir o modelo '%1': %2").arg(rptPath, f.errorString());
        return {};
    }
    return parse(f.readAll(), rptPath, error);
}

// done copies the first error out and returns a default template on failure, so a caller gets
// either a complete template or an empty one.
ReportTemplate ReportTemplate::parse(const QByteArray &xml, const QString &origin, QString *error)
{
    ReportTemplate t;
    Reader r{QXmlStreamReader(xml), origin, {}};
    auto done = [&](bool ok) {
        if (!ok && error)
            *error = r.error;
        t.m_valid = ok;
        return ok ? t : ReportTemplate();
    };
    if (!r.xml.readNextStartElement())
        return done(r.fail(r.xml.hasError() ? r.xml.errorString() : QStringLiteral("documento vazio")));
    if (r.xml.name() != u"report")
        return done(r.fail(QStringLiteral("o elemento raiz deve ser <report>, não <%1>").arg(r.xml.name().toString())));
    t.m_name = r.text(QStringLiteral("name"));
    if (!readPage(r, &t.m_pageSize, &t.m_orientation, &t.m_margins))
        return done(false);
    bool sawBody = false;
    while (r.xml.readNextStartElement()) {
        const auto tag = r.xml.name();
        // A repeated header or footer element re-reads the height and appends more objects to the
        // same section.
        if (tag == u"header" || tag == u"footer") {
            ReportSection &s = tag == u"header" ? t.m_header : t.m_footer;
            if (!r.number(QStringLiteral("height"), &s.height, true) || !r.objects(&s.objects))
                return done(false);
        } else if (tag == u"body") {
            sawBody = true;
            // Each child element of body becomes one band, in document order, and the common
            // attributes are read before its kind is known.
            while (r.xml.readNextStartElement()) {
                ReportBand b;
                b.name = r.text(QStringLiteral("name"));
                b.visibleWhen = r.text(QStringLiteral("visible-when"));
                b.pageBreakWhen = r.text(QStringLiteral("page-break-when"));
                if (!r.flag(QStringLiteral("page-break"), &b.pageBreakBefore))
                    return done(false);
                if (r.xml.name() == u"band") {
                    if (!r.number(QStringLiteral("height"), &b.height, true)
                        || !r.flag(QStringLiteral("suppress-empty"), &b.suppressWhenEmpty) || !r.objects(&b.objects))
                        return done(false);
                } else if (r.xml.name() == u"detail") {
                    b.detail = true;
                    // Columns are read as a number, then accepted only as a whole value from 1 to
                    // MaxColumns.
                    double columns = 1;
                    if (!r.number(QStringLiteral("height"), &b.height, true) || !r.number(QStringLiteral("columns"), &columns, false)
                        || !r.number(QStringLiteral("column-gap"), &b.columnGap, false))
                        return done(false);
                    if (columns < 1 || columns > MaxColumns || columns != std::floor(columns))
                        return done(r.fail(QStringLiteral("número de colunas inválido '%1' (de 1 a %2)").arg(columns).arg(MaxColumns)));
                    // A row that takes no room would repeat forever on one line.
                    if (b.height <= 0)
                        return done(r.fail(QStringLiteral("a faixa de detalhe '%1' precisa de altura").arg(b.name)));
                    b.columns = int(columns);
                    if (!r.objects(&b.objects))
                        return done(false);
                } else if (r.xml.name() == u"flow") {
                    // A flow has no height of its own: its content and length come from a document
                    // at render time, and a missing x or w stays 0.
                    b.flow = true;
                    b.field = r.text(QStringLiteral("field"));
                    if (b.field.isEmpty())
                        return done(r.fail(QStringLiteral("<flow> sem atributo 'field'")));
                    if (!r.number(QStringLiteral("x"), &b.left, false) || !r.number(QStringLiteral("w"), &b.width, false))
                        return done(false);
                    r.xml.skipCurrentElement();
                } else {
                    return done(r.fail(QStringLiteral("elemento desconhecido <%1> em <body>").arg(r.xml.name().toString())));
                }
                t.m_bands.append(b);
            }
        } else {
            return done(r.fail(QStringLiteral("elemento desconhecido <%1>").arg(tag.toString())));
        }
    }
    if (r.xml.hasError())
        return done(r.fail(r.xml.errorString()));
    if (!sawBody)
        return done(r.fail(QStringLiteral("o modelo não tem <body>")));
    // Orientation swaps the paper's sides; e.g. A4 portrait with 10 mm top and bottom margins
    // leaves 297 − 20 = 277 mm.
    const QSizeF paper = t.m_pageSize.size(QPageSize::Millimeter);
    const double usable = (t.m_orientation == QPageLayout::Portrait ? paper.height() : paper.width())
                          - t.m_margins.top() - t.m_margins.bottom();
    if (t.m_header.height + t.m_footer.height >= usable)
        return done(r.fail(QStringLiteral("cabeçalho e rodapé não deixam espaço para o corpo")));
    const double bodyWidth = (t.m_orientation == QPageLayout::Portrait ? paper.width() : paper.height()) - t.m_margins.left()
                             - t.m_margins.right();
    for (const ReportBand &b : t.m_bands) {
        // Flows are not checked because the renderer splits them across pages; any other band must
        // fit the body at once.
        if (!b.flow && b.height > usable - t.m_header.height - t.m_footer.height)
            return done(r.fail(QStringLiteral("a faixa '%1' é mais alta que o corpo da página").arg(b.name)));
        // Keeping the gaps narrower than the body leaves each detail cell a positive width.
        if (b.detail && b.columnGap * (b.columns - 1) >= bodyWidth)
            return done(r.fail(QStringLiteral("as colunas da faixa '%1' não cabem na largura da página").arg(b.name)));
    }
    return done(true);
}

bool ReportTemplate::applyPageDefinition(const QString &lauPath, QString *error)
{
    QFile f(lauPath);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Não foi possível abrir a definição de página '%1': %2").arg(lauPath, f.errorString());
        return false;
    }
    return applyPageDefinitionXml(f.readAll(), lauPath, error);
}

bool ReportTemplate::applyPageDefinitionXml(const QByteArray &xml, const QString &origin, QString *error)
{
    Reader r{QXmlStreamReader(xml), origin, {}};
    auto done = [&](bool ok) {
        if (!ok && error)
            *error = r.error;
        return ok;
    };
    if (!r.xml.readNextStartElement())
        return done(r.fail(r.xml.hasError() ? r.xml.errorString() : QStringLiteral("documento vazio")));
    if (r.xml.name() != u"pagedefinition")
        return done(r.fail(QStringLiteral("o elemento raiz deve ser <pagedefinition>, não <%1>").arg(r.xml.name().toString())));
    // Page settings are staged in copies and only assigned after the whole definition reads
    // without error.
    QPageSize size = m_pageSize;
    auto orientation = m_orientation;
    QMarginsF margins = m_margins;
    if (!readPage(r, &size, &orientation, &margins))
        return done(false);
    // Moves are collected, not applied, for the same reason. The pointers stay valid because no
    // list of objects changes while they are gathered.
    QList<std::pair<ReportObject *, QPointF>> moves;
    while (r.xml.readNextStartElement()) {
        if (r.xml.name() != u"place")
            return done(r.fail(QStringLiteral("elemento desconhecido <%1> em <pagedefinition>").arg(r.xml.name().toString())));
        const QString object = r.text(QStringLiteral("object"));
        ReportObject *o = findObject(object);
        if (!o)
            return done(r.fail(QStringLiteral("o modelo não tem o objeto '%1'").arg(object)));
        // A missing hor or ver keeps the object's current coordinate on that axis.
        QPointF p = o->box.topLeft();
        double hor = p.x(), ver = p.y();
        if (!r.number(QStringLiteral("hor"), &hor, false) || !r.number(QStringLiteral("ver"), &ver, false))
            return done(false);
        moves.append({o, QPointF(hor, ver)});
        r.xml.skipCurrentElement();
    }
    if (r.xml.hasError())
        return done(r.fail(r.xml.errorString()));
    // Only a page definition read whole changes the template.
    m_pageSize = size;
    m_orientation = orientation;
    m_margins = margins;
    for (auto &[o, p] : moves)
        o->box.moveTopLeft(p);
    return done(true);
}

// The prefix match ignores case and an empty prefix matches every named object; names come in
// header, band, footer order, duplicates included.
QStringList ReportTemplate::objectNames(const QString &startingWith) const
{
    QStringList names;
    auto add = [&](const QList<ReportObject> &list) {
        for (const ReportObject &o : list)
            if (!o.name.isEmpty() && o.name.startsWith(startingWith, Qt::CaseInsensitive))
                names.append(o.name);
    };
    add(m_header.objects);
    for (const ReportBand &b : m_bands)
        add(b.objects);
    add(m_footer.objects);
    return names;
}

// The first case-insensitive match wins, so of duplicate names only the earliest in header, bands,
// footer order can be found.
ReportObject *ReportTemplate::findObject(const QString &name)
{
    if (name.isEmpty())
        return nullptr;
    auto find = [&](QList<ReportObject> &list) -> ReportObject * {
        for (ReportObject &o : list)
            if (o.name.compare(name, Qt::CaseInsensitive) == 0)
                return &o;
        return nullptr;
    };
    if (auto *o = find(m_header.objects))
        return o;
    for (ReportBand &b : m_bands)
        if (auto *o = find(b.objects))
            return o;
    return find(m_footer.objects);
}
