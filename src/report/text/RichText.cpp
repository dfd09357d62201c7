/*
 * Wraps the RTF reader, the RTF writer and the plain-text conversion behind the calls the text
 * boxes use.
 */
#include "report/text/RichText.h"

#include "components/text/RtfDocuments.h"
#include "components/text/RtfReader.h"
#include "components/text/RtfWriter.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextImageFormat>
#include <QUrl>
#include <QUuid>

#include <memory>

namespace RichText {

void load(QTextDocument *document, const QString &rtf)
{
    RtfReader reader;
    // A blank or whitespace-only column loads the empty report document. A string the reader
    // rejects loads that same document with the raw string inserted as plain text. Either way, the
    // result ends unmodified.
    if (rtf.trimmed().isEmpty()) {
        reader.read(RtfDocuments::emptyReport(), document);
    } else if (!reader.read(rtf, document)) {
        // A column written by hand or by another program: keep its words.
        reader.read(RtfDocuments::emptyReport(), document);
        QTextCursor cursor(document);
        cursor.insertText(rtf);
    }
    document->setModified(false);
}

QString rtf(const QTextDocument &document)
{
    return RtfWriter::writeText(document);
}

QString plain(const QString &rtf)
{
    return RtfDocuments::plainText(rtf);
}

void insertDocument(QTextCursor &cursor, const QTextDocument &source)
{
    // The clone is edited, so `source` is left as it was.
    std::unique_ptr<QTextDocument> copy(source.clone());
    QTextDocument *target = cursor.document();
    // Picture names are only unique within the document they were read into.
    for (QTextBlock block = copy->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat())
                continue;
            QTextImageFormat image = fragment.charFormat().toImageFormat();
            // Pictures whose bytes are not a resource of `source` keep their names.
            const QVariant bytes = source.resource(QTextDocument::ImageResource, QUrl(image.name()));
            if (!bytes.isValid())
                continue;
            // For example, "pic.png" becomes "inserted-" followed by a 32-digit hexadecimal id and
            // ".png". A name without a dot yields the whole name as its suffix.
            const QString suffix = image.name().section(QLatin1Char('.'), -1);
            const QString name = QStringLiteral("inserted-%1.%2").arg(QUuid::createUuid().toString(QUuid::Id128), suffix);
            target->addResource(QTextDocument::ImageResource, QUrl(name), bytes);
            image.setName(name);
            QTextCursor at(copy.get());
            at.setPosition(fragment.position());
            at.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            at.setCharFormat(image);
        }
    }
    // Inserting replaces the cursor's selection.
    cursor.insertFragment(QTextDocumentFragment(copy.get()));
}

void insertRtf(QTextCursor &cursor, const QString &rtf)
{
    QTextDocument source;
    load(&source, rtf);
    insertDocument(cursor, source);
}

} // namespace RichText
