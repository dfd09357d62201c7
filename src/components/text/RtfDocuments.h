#pragma once

#include <QString>

// The fixed rich-text documents of the program, byte for byte, and the plain
// text kept beside every rich-text column.
namespace RtfDocuments {

// Arial 10 pt, Brazilian Portuguese, tab stops every 720 twips: new report
// texts, templates and the diagnosis of a new exam.
QString emptyReport();
// Arial 8.5 pt: the comment of a new or replaced image.
QString emptyImageComment();

// The plain text of an RTF text, paragraphs and line breaks as CR LF,
// pictures left out; empty when the text cannot be read.
QString plainText(const QString &rtf);

} // namespace RtfDocuments
