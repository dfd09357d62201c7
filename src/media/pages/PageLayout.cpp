/*
 * Reads and writes two XML formats with Qt's stream reader and writer: one page layout (root
 * pagelayout, with the page size and the slot and text rectangles in millimetres) and the list of
 * print layouts (root layoutsdeimpressao, with one layout element per id and name). Each reader
 * builds a local result and copies it to the output only after the whole document parsed, so a
 * failed read leaves the caller's value as it was. Both writers go through writeFile, so the
 * target is replaced only on a successful commit. Numbers are written and parsed in the C locale,
 * so a file reads the same under any system locale.
 */
#include "media/pages/PageLayout.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QLocale>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>

namespace {

// Root element names the two readers demand; a document with any other root is refused.
const QString kLayoutRoot = QStringLiteral("pagelayout");
const QString kCollectionRoot = QStringLiteral("layoutsdeimpressao");
// Written into both roots; the layout reader refuses a higher version, while the collection reader
// does not read its version attribute.
const int kVersion = 1;

QString number(double value)
{
    // Ten significant digits in the C locale, so the separator is always a dot: 210.0 is written
    // "210" and 12.345 "12.345".
    return QLocale::c().toString(value, 'g', 10);
}

// Stores the text only when the caller asked for it, and returns false so that a caller can write
// `return fail(...)`.
bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// A millimetre value of an attribute; false when it is missing or not a number.
bool readMm(const QXmlStreamAttributes &attributes, const QString &name, double *value)
{
    if (!attributes.hasAttribute(name))
        return false;
    bool ok = false;
    *value = QLocale::c().toDouble(attributes.value(name).toString().trimmed(), &ok);
    // A failed conversion and an infinite or NaN result are all refused, so no rectangle gets a
    // non-finite edge.
    return ok && std::isfinite(*value);
}

// Reads the four attributes of the current element; every error starts with the element's line so
// a hand-written file can be corrected.
bool readRect(QXmlStreamReader &xml, const QSizeF &page, QRectF *rect, QString *error)
{
    const QXmlStreamAttributes a = xml.attributes();
    double x = 0, y = 0, w = 0, h = 0;
    const QString where = QStringLiteral("line %1: ").arg(xml.lineNumber());
    if (!readMm(a, QStringLiteral("x"), &x) || !readMm(a, QStringLiteral("y"), &y)
        || !readMm(a, QStringLiteral("width"), &w) || !readMm(a, QStringLiteral("height"), &h))
        return fail(error, where + QStringLiteral("<%1> needs numeric x, y, width and height").arg(xml.name()));
    // Zero or negative sizes are refused first. Then the rectangle must fit the page widened by
    // 0.001 mm on each side: on a 210 mm page a slot at x 10 with width 200.0008 passes, and with
    // width 200.002 it is refused.
    if (w <= 0 || h <= 0)
        return fail(error, where + QStringLiteral("<%1> has no area").arg(xml.name()));
    *rect = QRectF(x, y, w, h);
    // A small tolerance keeps rounding in hand-written files from refusing them.
    if (!QRectF(QPointF(-0.001, -0.001), page + QSizeF(0.002, 0.002)).contains(*rect))
        return fail(error, where + QStringLiteral("<%1> lies outside the page").arg(xml.name()));
    return true;
}

// Written in the same number() format and attribute names that readRect expects, so a rectangle
// reads back unchanged.
void writeRect(QXmlStreamWriter &xml, const QString &element, const QRectF &rect)
{
    xml.writeEmptyElement(element);
    xml.writeAttribute(QStringLiteral("x"), number(rect.x()));
    xml.writeAttribute(QStringLiteral("y"), number(rect.y()));
    xml.writeAttribute(QStringLiteral("width"), number(rect.width()));
    xml.writeAttribute(QStringLiteral("height"), number(rect.height()));
}

// Reads the whole file into memory; the error reads "path: reason".
bool readFile(const QString &path, QByteArray *data, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(error, QStringLiteral("%1: %2").arg(path, file.errorString()));
    *data = file.readAll();
    return true;
}

// QSaveFile writes to a temporary file and replaces the target only on commit; after a short write
// or a failed commit the old file stays and its error string is reported.
bool writeFile(const QString &path, const QByteArray &data, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        return fail(error, QStringLiteral("%1: %2").arg(path, file.errorString()));
    return true;
}

// Positive whole number from an attribute.
bool readNumber(const QXmlStreamAttributes &a, const QString &name, int *value)
{
    // A missing attribute yields an empty string, whose conversion fails; zero and negative values
    // are refused as well.
    bool ok = false;
    *value = a.value(name).toString().trimmed().toInt(&ok);
    return ok && *value > 0;
}

} // namespace

namespace PageLayoutFile {

// Layout 12 is "12.txt", the form that numbersIn and read rely on.
QString fileName(int number)
{
    return QString::number(number) + QStringLiteral(".txt");
}

// Slots are written in list order, which is their slot order when read back; the writer escapes
// the name and produces UTF-8.
QByteArray toXml(const PageLayout &layout)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(kLayoutRoot);
    xml.writeAttribute(QStringLiteral("version"), QString::number(kVersion));
    xml.writeAttribute(QStringLiteral("number"), QString::number(layout.number));
    xml.writeAttribute(QStringLiteral("name"), layout.name);
    xml.writeAttribute(QStringLiteral("width"), number(layout.page.width()));
    xml.writeAttribute(QStringLiteral("height"), number(layout.page.height()));
    for (const QRectF &slot : layout.imageSlots)
        writeRect(xml, QStringLiteral("slot"), slot);
    // An empty text area is left out, so the reader keeps textArea empty and the layout compares
    // equal after a round trip.
    if (!layout.textArea.isEmpty())
        writeRect(xml, QStringLiteral("text"), layout.textArea);
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

bool fromXml(const QByteArray &data, PageLayout *layout, QString *error)
{
    QXmlStreamReader xml(data);
    // No start element at all means either a parse error or an empty document, and the message
    // says which.
    if (!xml.readNextStartElement())
        return fail(error, xml.hasError() ? xml.errorString() : QStringLiteral("empty layout file"));
    if (xml.name() != kLayoutRoot)
        return fail(error, QStringLiteral("the root element is <%1>, not <%2>").arg(xml.name(), kLayoutRoot));
    const QXmlStreamAttributes a = xml.attributes();
    int version = 0;
    // A missing, zero, negative or non-numeric version is refused, as is any version newer than
    // kVersion; older versions are accepted.
    if (!readNumber(a, QStringLiteral("version"), &version) || version > kVersion)
        return fail(error, QStringLiteral("unsupported layout version '%1'").arg(a.value(QStringLiteral("version"))));
    PageLayout result;
    if (!readNumber(a, QStringLiteral("number"), &result.number))
        return fail(error, QStringLiteral("the layout number '%1' is not a positive number").arg(a.value(QStringLiteral("number"))));
    // The name is optional; a missing attribute reads as an empty name.
    result.name = a.value(QStringLiteral("name")).toString();
    double w = 0, h = 0;
    // The page size is read before the children because readRect checks each rectangle against it.
    if (!readMm(a, QStringLiteral("width"), &w) || !readMm(a, QStringLiteral("height"), &h) || w <= 0 || h <= 0)
        return fail(error, QStringLiteral("the page needs a positive width and height"));
    result.page = QSizeF(w, h);
    // Children are taken in document order, so the order of slot elements becomes the slot order.
    while (xml.readNextStartElement()) {
        QRectF rect;
        if (xml.name() == QStringLiteral("slot")) {
            if (!readRect(xml, result.page, &rect, error))
                return false;
            result.imageSlots << rect;
        } else if (xml.name() == QStringLiteral("text")) {
            // readRect never accepts a rectangle without area, so a non-empty textArea here always
            // means a second text element.
            if (!result.textArea.isEmpty())
                return fail(error, QStringLiteral("line %1: a page has one text block").arg(xml.lineNumber()));
            if (!readRect(xml, result.page, &rect, error))
                return false;
            result.textArea = rect;
        } else {
            return fail(error, QStringLiteral("line %1: unknown element <%2>").arg(xml.lineNumber()).arg(xml.name()));
        }
        // Moves past the child's end tag, so any content nested in a slot or text element is
        // passed over unread.
        xml.skipCurrentElement();
    }
    // readNextStartElement also stops on a parse fault, not only at the root's end tag; this tells
    // the two apart.
    if (xml.hasError())
        return fail(error, QStringLiteral("line %1: %2").arg(xml.lineNumber()).arg(xml.errorString()));
    // A layout must hold at least one slot or a text block to be usable.
    if (result.imageSlots.isEmpty() && result.textArea.isEmpty())
        return fail(error, QStringLiteral("the layout has neither image imageSlots nor a text block"));
    *layout = result;
    return true;
}

bool write(const QString &path, const PageLayout &layout, QString *error)
{
    return writeFile(path, toXml(layout), error);
}

// Parse errors get the path in front; file errors already carry it from readFile.
bool read(const QString &path, PageLayout *layout, QString *error)
{
    QByteArray data;
    if (!readFile(path, &data, error))
        return false;
    PageLayout parsed;
    if (!fromXml(data, &parsed, error)) {
        if (error)
            *error = path + QStringLiteral(": ") + *error;
        return false;
    }
    // completeBaseName of "12.txt" is "12". It must equal the number in the text, so "012.txt"
    // holding layout 12 is refused because "012" differs from "12".
    const QString base = QFileInfo(path).completeBaseName();
    if (base != QString::number(parsed.number))
        return fail(error, QStringLiteral("%1: holds layout %2").arg(path).arg(parsed.number));
    *layout = parsed;
    return true;
}

// Only files matching "*.txt" count: "12.txt" gives 12, while "notes.txt" and "0.txt" are passed
// over.
QList<int> numbersIn(const QString &folder)
{
    QList<int> numbers;
    const QStringList names = QDir(folder).entryList({QStringLiteral("*.txt")}, QDir::Files);
    for (const QString &name : names) {
        bool ok = false;
        const int n = QFileInfo(name).completeBaseName().toInt(&ok);
        if (ok && n > 0)
            numbers << n;
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

} // namespace PageLayoutFile

namespace PrintLayoutCollection {

QString fileName()
{
    return QStringLiteral("layoutsdeimpressao.xml");
}

// One empty layout element per entry, in list order, holding id and name.
QByteArray toXml(const QList<PrintLayoutEntry> &entries)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(kCollectionRoot);
    xml.writeAttribute(QStringLiteral("version"), QString::number(kVersion));
    for (const PrintLayoutEntry &entry : entries) {
        xml.writeEmptyElement(QStringLiteral("layout"));
        xml.writeAttribute(QStringLiteral("id"), QString::number(entry.number));
        xml.writeAttribute(QStringLiteral("name"), entry.name);
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

bool fromXml(const QByteArray &data, QList<PrintLayoutEntry> *entries, QString *error)
{
    QXmlStreamReader xml(data);
    if (!xml.readNextStartElement())
        return fail(error, xml.hasError() ? xml.errorString() : QStringLiteral("empty layout list"));
    if (xml.name() != kCollectionRoot)
        return fail(error, QStringLiteral("the root element is <%1>, not <%2>").arg(xml.name(), kCollectionRoot));
    QList<PrintLayoutEntry> result;
    while (xml.readNextStartElement()) {
        // Only layout elements may follow the root; any other name fails the read.
        if (xml.name() != QStringLiteral("layout"))
            return fail(error, QStringLiteral("line %1: unknown element <%2>").arg(xml.lineNumber()).arg(xml.name()));
        PrintLayoutEntry entry;
        const QXmlStreamAttributes a = xml.attributes();
        // Each id must be a positive whole number.
        if (!readNumber(a, QStringLiteral("id"), &entry.number))
            return fail(error, QStringLiteral("line %1: the layout id '%2' is not a positive number")
                                   .arg(xml.lineNumber()).arg(a.value(QStringLiteral("id"))));
        // Linear search over the entries kept so far; the second use of an id is refused with its
        // line.
        for (const PrintLayoutEntry &seen : std::as_const(result))
            if (seen.number == entry.number)
                return fail(error, QStringLiteral("line %1: layout %2 is listed twice").arg(xml.lineNumber()).arg(entry.number));
        // The name is optional and reads as empty when missing.
        entry.name = a.value(QStringLiteral("name")).toString();
        result << entry;
        // Passes over anything nested inside a layout element.
        xml.skipCurrentElement();
    }
    if (xml.hasError())
        return fail(error, QStringLiteral("line %1: %2").arg(xml.lineNumber()).arg(xml.errorString()));
    *entries = result;
    return true;
}

bool write(const QString &path, const QList<PrintLayoutEntry> &entries, QString *error)
{
    return writeFile(path, toXml(entries), error);
}

// Unlike the layout reader, nothing here compares the file's name with its content.
bool read(const QString &path, QList<PrintLayoutEntry> *entries, QString *error)
{
    QByteArray data;
    if (!readFile(path, &data, error))
        return false;
    return fromXml(data, entries, error);
}

// Text mode turns CRLF into LF; each line is decoded as UTF-8 and its newline dropped, so
// "<a>\n<b/>\n</a>" gives "<a><b/></a>".
QString collectionText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QString text;
    while (!file.atEnd()) {
        QString line = QString::fromUtf8(file.readLine());
        // The last line may have no newline, so a character is chopped only when the newline is
        // there.
        if (line.endsWith(QLatin1Char('\n')))
            line.chop(1);
        text += line;
    }
    return text;
}

} // namespace PrintLayoutCollection
