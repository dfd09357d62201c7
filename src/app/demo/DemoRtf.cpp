/*
 * Produces RTF text for the demo reports: escaped() turns plain text into RTF, and document() and
 * imageComment() splice paragraphs into the empty documents from RtfDocuments in place of their
 * final paragraph mark.
 */
#include "app/demo/DemoRtf.h"

#include "components/text/RtfDocuments.h"
#include "components/text/Windows1252.h"

namespace DemoRtf {

namespace {

// The closing paragraph mark and brace an empty document must end with; filled() cuts it off and
// appends it again after the text.
const QString kEnd = QStringLiteral("\r\n\\par }\r\n");

// The empty document is its header, one empty paragraph and the end.
QString filled(const QString &empty, const QStringList &paragraphs, bool bold)
{
    // With no paragraphs, or a template without that ending, the empty document is returned
    // unchanged.
    if (paragraphs.isEmpty() || !empty.endsWith(kEnd))
        return empty;
    QString out = empty.left(empty.size() - kEnd.size());
    if (bold)
        out += QStringLiteral("\\b");
    // The space ends the \b control word so the first letter is not read as part of it.
    out += QLatin1Char(' ');
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        if (i > 0)
            out += QStringLiteral("\r\n\\par ");
        out += escaped(paragraphs.at(i));
    }
    if (bold)
        out += QStringLiteral("\\b0");
    return out + kEnd;
}

} // namespace

QString escaped(const QString &text)
{
    QString out;
    out.reserve(text.size() + 16);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += QLatin1Char('\\');
            out += c;
        } else if (u == '\t') {
            out += QStringLiteral("\\tab ");
        } else if (u < 0x80) {
            out += c;
        } else if (const int b = Windows1252::byteOf(c); b >= 0x80) {
            out += QStringLiteral("\\'%1").arg(b, 2, 16, QLatin1Char('0'));
        } else {
            // Signed 16-bit value, then a one-character fallback for readers without \u.
            out += QStringLiteral("\\u%1?").arg(qint16(u));
        }
    }
    return out;
}

QString document(const QStringList &paragraphs, bool bold)
{
    return filled(RtfDocuments::emptyReport(), paragraphs, bold);
}

QString imageComment(const QString &text)
{
    return filled(RtfDocuments::emptyImageComment(), text.isEmpty() ? QStringList() : QStringList{text}, false);
}

} // namespace DemoRtf
