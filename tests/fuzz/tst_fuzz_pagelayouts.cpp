/*
 * Fuzzes three XML readers of page layouts by mutating seed documents and checking each result.
 * Each round mutates a seed with a Mutator built from a fixed seed, so a failing round replays the
 * same input, and Fuzz::describe labels every assertion with the round and its bytes. A refused
 * input must carry a reason, or for clsZazudUroduLayouts must leave the collection as it was. An
 * accepted input must meet geometry or uniqueness rules and come back unchanged after a
 * write-then-read round trip. Each test also needs more than 100 of its 3000 rounds accepted, so
 * mutations that break everything cannot pass without testing anything.
 */
#include "Mutator.h"

#include "media/pages/PageLayout.h"
#include "media/pages/ZazudUroduLayouts.h"

#include <QRegularExpression>
#include <QTest>

#include <cmath>

namespace {

// Whole elements, entities, CDATA, comments and extreme numeric values that the mutator can splice
// in, so inputs reach attributes and edge numbers rather than only random bytes.
const QList<QByteArray> XmlTokens{"<slot x=\"1\" y=\"1\" width=\"10\" height=\"10\"/>", "<text x=\"0\" y=\"0\" width=\"5\" height=\"5\"/>",
                                  "<layout id=\"7\" name=\"x\"/>", "<layout id='2'>", "</layout>", "<obj caminho='UNDEFINED'/>",
                                  "&amp;", "&apos;", "&#9;", "&#x10FFFF;", "<![CDATA[x]]>", "<!-- c -->", "nan", "inf", "-0",
                                  "1e308", "99999999999", " number=\"0\"", " version=\"2\"", "<?xml version=\"1.0\"?>"};
// Single bytes the mutator draws from: XML punctuation, digits, the letters used by the element
// names, whitespace, a two-byte UTF-8 sequence and a byte that is never valid UTF-8.
const QByteArray XmlAlphabet = Fuzz::bytes("<>/=\"' &;#0123456789.-abcdehilmnorstuwxyz\n\t\xC3\xA9\xFF");

// Used before contains() so that a rectangle with a NaN or infinite coordinate fails the check
// explicitly.
bool finite(const QRectF &r)
{
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height());
}

} // namespace

// The page layouts of PageLayoutsFolder, the list of offered layouts and the
// exam layouts document: a mutated file is read or refused with a reason;
// what is read is a layout the pages can use and writes back the same.
class FuzzPageLayouts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pageLayoutFiles()
    {
        // Seeds are every *.txt under resources/layouts; at least five are required so the rounds
        // vary.
        const QList<QByteArray> seeds = Fuzz::seedFiles(QStringLiteral("resources/layouts"), {QStringLiteral("*.txt")});
        QVERIFY(seeds.size() >= 5);
        // The fixed seed 61 makes the mutation sequence repeatable; the three tests here use 61,
        // 62 and 63 so they explore different inputs.
        Fuzz::Mutator mutator(61, XmlAlphabet, XmlTokens);
        int read = 0;
        for (int round = 0; round < 3000; ++round) {
            // round % seeds.size() cycles through the seeds; with 5 seeds, round 7 mutates seed 2.
            const QByteArray input = mutator.mutate(seeds.at(round % seeds.size()));
            const QByteArray where = Fuzz::describe(round, input);
            PageLayout layout;
            QString error;
            if (!PageLayoutFile::fromXml(input, &layout, &error)) {
                QVERIFY2(!error.isEmpty(), where.constData());
                continue;
            }
            ++read;
            QVERIFY2(layout.number > 0, where.constData());
            QVERIFY2(std::isfinite(layout.page.width()) && std::isfinite(layout.page.height()) && layout.page.width() > 0
                         && layout.page.height() > 0,
                     where.constData());
            // A layout with neither image slots nor a text area would give a page nothing to
            // place.
            QVERIFY2(!layout.imageSlots.isEmpty() || !layout.textArea.isEmpty(), where.constData());
            // The page rectangle grown by 0.01 on each side, so slots that touch an edge after
            // decimal rounding still count as inside; a 210x297 page becomes origin (-0.01,-0.01)
            // and size 210.02x297.02.
            const QRectF page(QPointF(-0.01, -0.01), layout.page + QSizeF(0.02, 0.02));
            for (const QRectF &slot : std::as_const(layout.imageSlots))
                QVERIFY2(finite(slot) && slot.width() > 0 && slot.height() > 0 && page.contains(slot), where.constData());
            // An empty text area is allowed; a present one must be finite and lie within the page.
            QVERIFY2(layout.textArea.isEmpty() || (finite(layout.textArea) && page.contains(layout.textArea)), where.constData());

            PageLayout again;
            // What toXml writes must parse again, and writing the re-read layout must give
            // identical bytes, so toXml loses nothing that fromXml keeps.
            QVERIFY2(PageLayoutFile::fromXml(PageLayoutFile::toXml(layout), &again, &error), (where + " / " + error.toUtf8()).constData());
            QVERIFY2(PageLayoutFile::toXml(again) == PageLayoutFile::toXml(layout), where.constData());
        }
        // Stops a mutator so aggressive that almost nothing parses from passing while the checks
        // above are never reached.
        QVERIFY2(read > 100, QByteArray::number(read).constData());
    }

    void printLayoutList()
    {
        const QList<QByteArray> seeds = Fuzz::seedFiles(QStringLiteral("resources/layouts"), {QStringLiteral("*.xml")});
        // Exactly one *.xml seed is expected, the collection of offered layouts.
        QCOMPARE(seeds.size(), 1);
        Fuzz::Mutator mutator(62, XmlAlphabet, XmlTokens);
        int read = 0;
        for (int round = 0; round < 3000; ++round) {
            const QByteArray input = mutator.mutate(seeds.first());
            const QByteArray where = Fuzz::describe(round, input);
            QList<PrintLayoutEntry> entries;
            QString error;
            if (!PrintLayoutCollection::fromXml(input, &entries, &error)) {
                QVERIFY2(!error.isEmpty(), where.constData());
                continue;
            }
            ++read;
            QList<int> numbers;
            for (const PrintLayoutEntry &e : std::as_const(entries)) {
                // Layout numbers must be positive and unique across the entries; numbers holds
                // those seen so far.
                QVERIFY2(e.number > 0 && !numbers.contains(e.number), where.constData());
                numbers << e.number;
            }
            QList<PrintLayoutEntry> again;
            QVERIFY2(PrintLayoutCollection::fromXml(PrintLayoutCollection::toXml(entries), &again, &error),
                     (where + " / " + error.toUtf8()).constData());
            // Entries are compared with ==, so the round trip must keep every field, not only the
            // count.
            QVERIFY2(again == entries, where.constData());
        }
        QVERIFY2(read > 100, QByteArray::number(read).constData());
    }

    void examLayoutsDocument()
    {
        // Two inline seeds: one with entities in a path, repeated UNDEFINED objects and an empty
        // layout, the other with a declaration, indentation and a non-ASCII path.
        const QList<QByteArray> seeds{
            "<layoutsdeimpressao><layout id='1'><obj caminho='/srv/v/Imagens/26000001AP_1.jpg'/></layout>"
            "<layout id='4'><obj caminho='UNDEFINED'/><obj caminho='/srv/v/Imagens/O&apos;Neil &amp; filhos.jpg'/>"
            "<obj caminho='UNDEFINED'/><obj caminho='x'/></layout><layout id='11'></layout></layoutsdeimpressao>",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<layoutsdeimpressao>\n  <layout id=\"2\">\n"
            "    <obj caminho=\"/a b/\xC3\xA9.jpg\"/>\n    <obj caminho=\"UNDEFINED\"/>\n  </layout>\n</layoutsdeimpressao>\n",
        };
        Fuzz::Mutator mutator(63, XmlAlphabet, XmlTokens);
        int read = 0;
        for (int round = 0; round < 3000; ++round) {
            const QByteArray input = mutator.mutate(seeds.at(round % seeds.size()));
            const QByteArray where = Fuzz::describe(round, input);
            clsZazudUroduLayouts layouts;
            // A marker entry numbered 99 is added before reading, so a refused document can be
            // shown to leave existing content in place.
            layouts.Adicionar().Num_Layout = 99;
            if (!layouts.LerXML(QString::fromUtf8(input))) {
                // A document that is not read leaves the collection as it was.
                QVERIFY2(layouts.Count() == 1 && layouts.Item(1).Num_Layout == 99, where.constData());
                continue;
            }
            ++read;
            // The output of Texto must itself be readable, and a fresh collection read from it
            // must write the same text again.
            const QString text = layouts.Texto();
            clsZazudUroduLayouts again;
            QVERIFY2(again.LerXML(text), (where + " / " + text.toUtf8()).constData());
            // Every path comes back, tabs and line breaks too.
            QVERIFY2(again.Texto() == text, (where + " / " + text.toUtf8()).constData());
        }
        QVERIFY2(read > 100, QByteArray::number(read).constData());
    }
};

QTEST_GUILESS_MAIN(FuzzPageLayouts)
#include "tst_fuzz_pagelayouts.moc"
