#pragma once

#include <QByteArray>
#include <QString>

class QTextDocument;

// Writes a QTextDocument as RTF in the form the program's fixed documents
// use: the three standard fonts first (MS Sans Serif, Symbol, Arial), black
// first in the colour table, Brazilian Portuguese, one \pard per paragraph
// with its tab stops, CR LF line ends. Characters outside ASCII are written as
// \'hh in Windows-1252 or as \uN; pictures as PNG or JPEG.
class RtfWriter
{
public:
    static QByteArray write(const QTextDocument &document);
    static QString writeText(const QTextDocument &document) { return QString::fromLatin1(write(document)); }
};
