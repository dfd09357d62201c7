/*
 * A QTextEdit that loads and writes RTF columns through RichText, whose changed mark is the
 * document's modified flag, and which signals focus changes.
 */
#include "report/text/RichTextBox.h"

#include "report/text/RichText.h"

RichTextBox::RichTextBox(QWidget *parent)
    : QTextEdit(parent)
{
    setAcceptRichText(true);
    // Tab types a tab into the text instead of moving the focus.
    setTabChangesFocus(false);
}

void RichTextBox::setRtf(const QString &rtf)
{
    RichText::load(document(), rtf);
    // After loading, the caret starts at the top and the changed mark is clear.
    moveCursor(QTextCursor::Start);
    document()->setModified(false);
}

QString RichTextBox::rtf() const
{
    return RichText::rtf(*document());
}

QString RichTextBox::plainTwin() const
{
    // Derived from the RTF written out, so both columns describe the same text.
    return RichText::plain(rtf());
}

bool RichTextBox::isChanged() const
{
    return document()->isModified();
}

void RichTextBox::setChanged(bool changed)
{
    document()->setModified(changed);
}

void RichTextBox::focusInEvent(QFocusEvent *event)
{
    // The base class runs first, so listeners already see the box focused.
    QTextEdit::focusInEvent(event);
    Q_EMIT focusGained();
}

void RichTextBox::focusOutEvent(QFocusEvent *event)
{
    QTextEdit::focusOutEvent(event);
    Q_EMIT focusLost();
}
