/*
 * Reads the exam's stages by position 0, 1, 2 and so on, until a read fails. A failure carrying an
 * error aborts with that error; otherwise the failure ends the list. Printed stages with text are
 * appended as title, new block, text.
 */
#include "report/text/ReportTextAssembly.h"

#include "report/stages/ExamStageRecord.h"
#include "report/text/RichText.h"

#include <QTextCursor>
#include <QTextDocument>

ReportTextAssembly::ReportTextAssembly(const QString &connectionName)
    : m_connection(connectionName)
{
}

bool ReportTextAssembly::Gerar_Texto(const QString &examNumber, QTextDocument *target)
{
    clearError();
    RichText::load(target, QString());
    ExamStageRecord stage(m_connection);
    for (int order = 0;; ++order) {
        if (!stage.loadByPosition(examNumber, order)) {
            if (stage.hasError())
                return failWith(stage);
            break;
        }
        // Because stages with empty text are skipped here, the test on the next condition reduces
        // to whether the target already shows text.
        if (!stage.print() || stage.text().isEmpty())
            continue;
        QTextCursor cursor(target);
        cursor.movePosition(QTextCursor::End);
        if (!target->toPlainText().isEmpty() && (!stage.title().isEmpty() || !stage.text().isEmpty())) {
            // Two new blocks leave an empty line between this stage and the previous one. The
            // first printed stage gets none.
            cursor.insertBlock();
            cursor.insertBlock();
        }
        RichText::insertRtf(cursor, stage.titleRtf());
        cursor.movePosition(QTextCursor::End);
        cursor.insertBlock();
        RichText::insertRtf(cursor, stage.textRtf());
    }
    // The assembled text counts as unchanged.
    target->setModified(false);
    return true;
}

QString ReportTextAssembly::generateRtf(const QString &examNumber)
{
    QTextDocument document;
    if (!Gerar_Texto(examNumber, &document))
        return {};
    return RichText::rtf(document);
}
