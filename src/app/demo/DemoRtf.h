#pragma once

#include <QString>
#include <QStringList>

// Rich text for the demo clinic's templates, stage titles, stage texts and
// image comments: the same header as the program's empty document (Arial
// 10 pt, Brazilian Portuguese, tab stops every 720 twips), one paragraph per
// item. Characters outside ASCII are written as Windows-1252 escapes, or as
// \u escapes when that code page has no byte for them.
namespace DemoRtf {

QString document(const QStringList &paragraphs, bool bold = false);
// The program's empty document, byte for byte.
QString empty();
// Text for an RTF body: backslashes and braces escaped, non-ASCII escaped.
QString escaped(const QString &text);

} // namespace DemoRtf
