/*
 * Makes the program's fixed empty RTF texts from one template that differs only in font size, and
 * derives the plain text of an RTF text through RtfReader.
 */
#include "components/text/RtfDocuments.h"

#include "components/text/RtfReader.h"

#include <QTextBlock>
#include <QTextDocument>

namespace {
// halfPoints fills the \fs value: 20 gives 10 pt and 17 gives 8.5 pt. The text uses the table's
// third font through \f2.
QString emptyDocument(int halfPoints)
{
    return QStringLiteral("{\\rtf1\\ansi\\deff0\\deftab720{\\fonttbl{\\f0\\fswiss MS Sans Serif;}{\\f1\\froman\\fcharset2 "
                          "Symbol;}{\\f2\\fswiss Arial;}}\r\n{\\colortbl\\red0\\green0\\blue0;}\r\n\\deflang1046\\pard\\tx0\\tx720"
                          "\\tx1440\\tx2160\\tx2880\\tx3600\\tx4320\\tx5040\\tx5760\\tx6480\\tx7200\\tx7920\\tx8640\\tx9360\\tx10080"
                          "\\tx10800\\tx11520\\tx12240\\tx12960\\tx13680\\plain\\f2\\fs%1\r\n\\par }\r\n")
        .arg(halfPoints);
}
}

namespace RtfDocuments {

QString emptyReport()
{
    return emptyDocument(20);
}

QString emptyImageComment()
{
    return emptyDocument(17);
}

QString plainText(const QString &rtf)
{
    QTextDocument document;
    if (!RtfReader().read(rtf, &document))
        return QString();
    QStringList lines;
    // Each block is a paragraph; pictures leave an object replacement character, which is dropped,
    // and \line breaks become CR LF inside the line.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QString line = block.text();
        line.remove(QChar::ObjectReplacementCharacter);
        line.replace(QChar(0x2028), QStringLiteral("\r\n"));
        lines << line;
    }
    // Trailing empty paragraphs are dropped so the text does not end in line breaks.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace RtfDocuments
