#pragma once

#include <QString>
#include <QStringList>

// Rich text for the demo clinic's templates, stage titles, stage texts and
// image comments, written as text: the program's fixed empty documents with
// one paragraph per item. Made without QTextDocument, so that the command-line
// tool can write it without a display.
namespace DemoRtf {

// On the empty report document (Arial 10 pt); the empty document itself when
// there are no paragraphs.
QString document(const QStringList &paragraphs, bool bold = false);
// On the empty image-comment document (Arial 8.5 pt).
QString imageComment(const QString &text);
// Text for an RTF body: backslashes and braces escaped, characters outside
// ASCII as Windows-1252 escapes, or \u escapes when the code page has none.
QString escaped(const QString &text);

} // namespace DemoRtf
