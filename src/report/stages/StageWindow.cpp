/*
 * Gives every stage window its link to the host, plus the shared steps of saving and locking a
 * title box and a report-text box. saveStageTexts moves changed box contents into the host's stage
 * record and saves it. loadAndLockStageTexts fills the boxes from that record and sets their
 * read-only state from the host's rules.
 */
#include "report/stages/StageWindow.h"

#include "app/login/Permissions.h"
#include "app/MessageService.h"
#include "app/Session.h"
#include "report/stages/ExamStageRecord.h"
#include "report/stages/StageContext.h"
#include "report/text/RichText.h"
#include "report/text/RichTextBox.h"

#include <QTextCursor>

#include <utility>

StageWindow::StageWindow(StageContext *context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
{
}

ExamStageRecord &StageWindow::cmdExame_Etapa() const
{
    return m_context->cmdExame_Etapa();
}

void StageWindow::Foco_Inicial()
{
    // Only a widget inside this window gets the focus; the next widget in the focus chain may lie
    // outside it when the window has no focusable child.
    if (QWidget *first = nextInFocusChain(); first && isAncestorOf(first))
        first->setFocus();
}

bool StageWindow::prepareClose()
{
    return Exame_Etapa_Salvar();
}

bool StageWindow::handleFunctionKey(int key)
{
    Q_UNUSED(key)
    return false;
}

void StageWindow::restoreCaretPositions(const QList<int> &positions)
{
    Q_UNUSED(positions)
}

bool StageWindow::saveStageTexts(RichTextBox *title, RichTextBox *text)
{
    ExamStageRecord &stage = cmdExame_Etapa();
    // With no stage loaded there is nothing to save, which counts as success.
    if (stage.id() == 0)
        return true;
    bool changed = false;
    if (title && title->isChanged()) {
        if (title->toPlainText().isEmpty()) {
            // An empty title is kept as one blank, in the box's own format.
            QTextCursor cursor(title->document());
            cursor.insertText(QStringLiteral(" "));
        }
        const QString rtf = title->rtf();
        stage.setTitle(RichText::plain(rtf), rtf);
        changed = true;
    }
    if (text && text->isChanged()) {
        const QString rtf = text->rtf();
        stage.setText(RichText::plain(rtf), rtf);
        changed = true;
    }
    // Only changed boxes are written. When neither box changed, no save is made, the changed marks
    // are cleared and the result is true.
    if (changed && !stage.save(Session::current().currentUserId)) {
        // The boxes keep what was typed, so nothing is lost with the refusal.
        if (stage.lastErrorNumber() == ExamStageRecord::SignedMeanwhile) {
            // The warning appears only on the first refusal in a row; m_signedRefusalShown is
            // reset after the next successful save.
            if (!std::exchange(m_signedRefusalShown, true))
                Messages::warn(stage.lastErrorText());
        } else {
            Messages::error(Messages::failedWhile(QStringLiteral("salvar o texto da etapa")), stage.lastErrorNumber(),
                            stage.lastErrorText());
        }
        return false;
    }
    m_signedRefusalShown = false;
    if (title)
        title->setChanged(false);
    if (text)
        text->setChanged(false);
    return true;
}

bool StageWindow::loadAndLockStageTexts(RichTextBox *title, RichTextBox *text)
{
    const ExamStageRecord &stage = cmdExame_Etapa();
    if (title && !title->isChanged())
        title->setRtf(stage.titleRtf());
    if (text && !text->isChanged())
        text->setRtf(stage.textRtf());
    const bool permitted = m_context->Exame_Etapa_Permitir_Alterar();
    if (text)
        text->setReadOnly(!permitted);
    if (title)
        title->setReadOnly(!(permitted && Permissions::Verifica_Permissão(QStringLiteral("AlterarTitulodaEtapa")) != 0));
    return permitted;
}
