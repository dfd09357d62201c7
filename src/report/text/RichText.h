#pragma once

#include <QString>

class QTextCursor;
class QTextDocument;

// Moving rich text between the database columns and the boxes.
namespace RichText {

// Loads an RTF column into the document; text that is not RTF is shown as
// plain text, an empty column as the empty report document.
void load(QTextDocument *document, const QString &rtf);
// The RTF of the document and its plain twin (CR LF line ends), as every
// *_RTF column is written beside its plain column.
QString rtf(const QTextDocument &document);
QString plain(const QString &rtf);

// Inserts `source` at the cursor, replacing its selection. Pictures are
// copied into the target document under names of their own.
void insertDocument(QTextCursor &cursor, const QTextDocument &source);
// Reads `rtf` and inserts it at the cursor.
void insertRtf(QTextCursor &cursor, const QString &rtf);

} // namespace RichText
