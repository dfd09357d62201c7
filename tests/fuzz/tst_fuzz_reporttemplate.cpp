/*
 * Fuzzes the report template parser and the page definition reader with mutated files and checks
 * what the renderer would receive. The sane helpers define that contract: finite, non-negative
 * margins, heights, boxes, font sizes and line widths, plus a field on every image and on every
 * flowing band. A refused template must carry an error that begins with the file name and "linha",
 * and it must have no bands or header objects. A refused page definition must leave the margins,
 * page size, orientation and first header box as they were. Each test runs 8000 rounds and needs
 * more than 100 of them accepted.
 */
#include "Mutator.h"

#include "printing/ReportTemplate.h"

#include <QTest>

#include <cmath>

namespace {

// Fragments of template and page definition syntax, extreme numbers, a NUL character reference and
// unbalanced CDATA and comment markers for the mutator to splice in.
const QList<QByteArray> Tokens{"<band name=\"B\" height=\"10\">", "</band>", "<flow field=\"LAUDO\" x=\"0\" w=\"180\"/>",
                               "<text name=\"T\" x=\"1\" y=\"1\" w=\"1\" h=\"1\">t</text>", "<image name=\"I\" field=\"F\" x=\"0\" y=\"0\" w=\"9\" h=\"9\"/>",
                               "<line x=\"0\" y=\"0\" w=\"9\" h=\"0\"/>", "<place object=\"LOGOTIPO\" hor=\"3\" ver=\"4\"/>",
                               " margins=\"", " page=\"", "letter", "paisagem", "nan", "inf", "-inf", "1e308", "-1", "0",
                               "&amp;", "&#0;", "<![CDATA[", "]]>", "<!--", "-->", "</body>", "<body>", "<header height=\"5\">"};
// Bytes the mutator draws from, including a two-byte UTF-8 sequence and a byte that is never valid
// UTF-8.
const QByteArray Alphabet = Fuzz::bytes("<>/=\"' &;#0123456789.-abcdefghilmnoprstuwxyz\n\xC3\x8D\xFF");

bool finite(const QRectF &r)
{
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height());
}

// Checks every object of a list: a finite box with no negative origin or size, a finite
// non-negative font size and line width, and a field on each image; the first failing object fails
// the whole list.
bool sane(const QList<ReportObject> &objects)
{
    for (const ReportObject &o : objects) {
        if (!finite(o.box) || o.box.x() < 0 || o.box.y() < 0 || o.box.width() < 0 || o.box.height() < 0)
            return false;
        if (!std::isfinite(o.fontSize) || o.fontSize < 0 || !std::isfinite(o.lineWidth) || o.lineWidth < 0)
            return false;
        if (o.kind == ReportObject::Kind::Image && o.field.isEmpty())
            return false;
    }
    return true;
}

// What every template the parser lets through must hold for the renderer.
bool sane(const ReportTemplate &t)
{
    const QMarginsF m = t.margins();
    // The four margins and the header and footer heights must each be finite and not negative.
    for (double v : {m.left(), m.top(), m.right(), m.bottom(), t.header().height, t.footer().height}) {
        if (!std::isfinite(v) || v < 0)
            return false;
    }
    if (!sane(t.header().objects) || !sane(t.footer().objects))
        return false;
    for (const ReportBand &b : t.bands()) {
        // Band left and width only need to be finite, while height must also not be negative.
        if (!std::isfinite(b.height) || b.height < 0 || !std::isfinite(b.left) || !std::isfinite(b.width) || !sane(b.objects))
            return false;
        // A flowing band must name the field whose content it flows.
        if (b.flow && b.field.isEmpty())
            return false;
    }
    return true;
}

} // namespace

// Report templates (".rpt") and page definitions (".lau") of the clinic's
// layouts folder: a mutated file is read whole or refused with a reason;
// every number of a template read is one the renderer can place.
class FuzzReportTemplate : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void templates()
    {
        const QList<QByteArray> seeds = Fuzz::seedFiles(QStringLiteral("resources/reports"), {QStringLiteral("*.rpt")});
        QVERIFY(seeds.size() >= 5);
        Fuzz::Mutator mutator(71, Alphabet, Tokens);
        int read = 0;
        for (int round = 0; round < 8000; ++round) {
            const QByteArray input = mutator.mutate(seeds.at(round % seeds.size()));
            const QByteArray where = Fuzz::describe(round, input);
            QString error;
            const ReportTemplate t = ReportTemplate::parse(input, QStringLiteral("fuzz.rpt"), &error);
            if (!t.isValid()) {
                // The error starts with the name passed as the second argument, here fuzz.rpt,
                // followed by "linha ".
                QVERIFY2(error.startsWith(QStringLiteral("fuzz.rpt, linha ")), (where + " / " + error.toUtf8()).constData());
                QVERIFY2(t.bands().isEmpty() && t.header().objects.isEmpty(), where.constData());
                continue;
            }
            ++read;
            QVERIFY2(sane(t), where.constData());
        }
        QVERIFY2(read > 100, QByteArray::number(read).constData());
    }

    void pageDefinitions()
    {
        QString error;
        // 1.rpt is the base that every page definition is applied to, and it must parse before the
        // loop starts.
        const QByteArray rpt = Fuzz::seedFiles(QStringLiteral("resources/reports"), {QStringLiteral("1.rpt")}).value(0);
        const ReportTemplate base = ReportTemplate::parse(rpt, QStringLiteral("1.rpt"), &error);
        QVERIFY2(base.isValid(), qPrintable(error));
        QList<QByteArray> seeds = Fuzz::seedFiles(QStringLiteral("resources/reports"), {QStringLiteral("*.lau")});
        QVERIFY(!seeds.isEmpty());
        // An inline seed with every page attribute and a place element that has no ver, so partial
        // placements are read.
        seeds << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<pagedefinition page=\"Letter\" orientation=\"landscape\" margins=\"10\">\n"
                            "  <place object=\"LOGOTIPO\" hor=\"12.5\" ver=\"3\"/>\n  <place object=\"paciente\" hor=\"20\"/>\n</pagedefinition>\n");
        Fuzz::Mutator mutator(72, Alphabet, Tokens);
        int read = 0;
        for (int round = 0; round < 8000; ++round) {
            const QByteArray input = mutator.mutate(seeds.at(round % seeds.size()));
            const QByteArray where = Fuzz::describe(round, input);
            // Each round starts from a copy of base, so a refused apply can be compared with the
            // untouched values.
            ReportTemplate t = base;
            // The check after a refusal reads the first header object, so 1.rpt must have at least
            // one.
            if (!t.applyPageDefinitionXml(input, QStringLiteral("fuzz.lau"), &error)) {
                QVERIFY2(error.startsWith(QStringLiteral("fuzz.lau, linha ")), (where + " / " + error.toUtf8()).constData());
                // Only a page definition read whole changes the template.
                QVERIFY2(t.margins() == base.margins() && t.pageSize().isEquivalentTo(base.pageSize())
                             && t.orientation() == base.orientation()
                             && t.header().objects.first().box == base.header().objects.first().box,
                         where.constData());
                continue;
            }
            ++read;
            QVERIFY2(sane(t), where.constData());
        }
        QVERIFY2(read > 100, QByteArray::number(read).constData());
    }
};

QTEST_GUILESS_MAIN(FuzzReportTemplate)
#include "tst_fuzz_reporttemplate.moc"
