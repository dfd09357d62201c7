/*
 * Replaces each "@" marker in a QTextEdit with the phrase a SmartTextChooser returns, working from
 * the start of the document. For each marker it rereads the plain text, measures a bare or
 * numbered marker through SmartTextMarkers and selects it in the box. It then asks the chooser and
 * inserts the phrase, plus an optional follow-up marker. Finally it merges the chooser's character
 * format over the phrase alone.
 */
#include "report/text/SmartTextFill.h"

#include "report/text/SmartTextMarkers.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

SmartTextFill::Result SmartTextFill::run(QTextEdit *box, int examType, SmartTextChooser &chooser)
{
    box->setFocus();
    QTextDocument *doc = box->document();
    // toPlainText() keeps one character per document position.
    int at = doc->toPlainText().indexOf(QLatin1Char('@'));
    if (at < 0)
        return Result::NoMarker;
    while (at >= 0) {
        const QString plain = doc->toPlainText();
        const int number = SmartTextMarkers::numberAt(plain, at);
        const int length = number >= 0 ? SmartTextMarkers::NumberedLength : 1;

        SmartTextRequest request;
        request.examType = examType;
        request.number = number;
        request.textBefore = SmartTextMarkers::textBefore(plain, at);
        request.textAfter = SmartTextMarkers::textAfter(plain, at, length);

        QTextCursor cursor(doc);
        cursor.setPosition(at);
        cursor.setPosition(at + length, QTextCursor::KeepAnchor);
        box->setTextCursor(cursor);
        // Font details are sent only for a bare marker. fontSize stays 0 when the marker's format
        // has no point size of its own.
        if (number < 0) {
            const QTextCharFormat format = cursor.charFormat();
            request.fontSize = format.fontPointSize();
            const QStringList families = format.property(QTextFormat::FontFamilies).toStringList();
            request.fontName = families.isEmpty() ? box->currentFont().family() : families.first();
        }

        const std::optional<SmartTextChoice> choice = chooser.choose(request);
        if (!choice) {
            // Reselects the marker so the box shows where the walk stopped.
            box->setTextCursor(cursor);
            return Result::Cancelled;
        }
        // The replacement keeps the format at the marker, then takes the chooser's.
        cursor.insertText(choice->text);
        const int end = cursor.position();
        if (choice->followUp > 0)
            cursor.insertText(QLatin1Char(' ') + SmartTextMarkers::marker(choice->followUp));

        QTextCursor chosen(doc);
        chosen.setPosition(at);
        chosen.setPosition(end, QTextCursor::KeepAnchor);
        QTextCharFormat format;
        format.setFontWeight(choice->bold ? QFont::Bold : QFont::Normal);
        format.setFontItalic(choice->italic);
        format.setFontUnderline(choice->underline);
        if (!choice->font.isEmpty())
            format.setFontFamilies({choice->font});
        if (choice->size > 0)
            format.setFontPointSize(choice->size);
        if (choice->color.isValid())
            format.setForeground(choice->color);
        // An empty phrase leaves nothing to format, and the appended follow-up marker after end is
        // never formatted.
        if (end > at)
            chosen.mergeCharFormat(format);
        box->setTextCursor(chosen);

        // The search resumes at the start of the inserted phrase, so the appended follow-up marker
        // is reached later in the same walk.
        at = doc->toPlainText().indexOf(QLatin1Char('@'), at);
    }
    // Leaves the caret at the end of the last formatted phrase with no selection.
    QTextCursor done = box->textCursor();
    done.clearSelection();
    box->setTextCursor(done);
    return Result::Finished;
}
