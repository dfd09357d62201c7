#pragma once

#include <QString>

class QTextDocument;

// Reads the RTF of report texts into a QTextDocument: font and colour tables,
// fonts and sizes, bold, italic, underline, colours, paragraph alignment
// (justified too), left and first-line indents, tab stops and tabs,
// paragraphs and line breaks, \'hh in the document's code page (1252 unless
// told otherwise), \uN, and PNG or JPEG pictures. Unknown destinations are
// skipped. Malformed input gives an error, never a crash or a hang.
class RtfReader
{
public:
    // Replaces the content of `document`. False (and the document left empty)
    // when the text is not RTF or is malformed beyond repair.
    bool read(const QByteArray &rtf, QTextDocument *document);
    bool read(const QString &rtf, QTextDocument *document);

    QString errorString() const { return m_error; }

    // Limits that keep hostile input bounded.
    static constexpr int MaxDepth = 256;
    static constexpr qsizetype MaxInput = 64 * 1024 * 1024;

private:
    QString m_error;
};
