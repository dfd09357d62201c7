/*
 * Decides whether leaving an exam should write its page arrangement, and writes the canvas
 * document through ExamPages. Salva_Pagina_Ativa first checks that the document parses with
 * clsZazudUroduLayouts and then calls Layouts_Salvar. Only after a successful save does it mark
 * the canvas saved and hand out the id map, so a failed save leaves the canvas still counting as
 * changed.
 */
#include "media/view/PageSaving.h"

#include "app/login/Permissions.h"
#include "app/MessageService.h"
#include "app/StringTable.h"
#include "media/pages/clsLaudo.h"
#include "media/pages/ZazudUroduLayouts.h"

namespace PageSaving {

bool saveOnLeave(bool changed, bool examSigned, bool mayChangeAfterSigning)
{
    // Unchanged never saves. Changed and unsigned always saves. Changed and signed saves only with
    // the permission, so (true, true, false) gives false.
    return changed && (!examSigned || mayChangeAfterSigning);
}

bool mayChangeAfterSigning()
{
    return Permissions::Verifica_Permissão(QStringLiteral("AlterarLaudoAposAssinado")) != 0;
}

bool Salva_Pagina_Ativa(const QSqlDatabase &db, const ExamPages::Context &exam, clsLaudo &laudo, bool addingNewExam,
                        const QList<ExamPages::StripImage> &strip, QHash<qint64, qint64> *newIds, bool *signedElsewhere)
{
    // Cleared first so that every early return, including the nothing-to-save ones, reports "not
    // signed elsewhere".
    if (signedElsewhere)
        *signedElsewhere = false;
    if (exam.examNumber.trimmed().isEmpty() || addingNewExam)
        return true;
    const QString document = laudo.obterLayoutsdoExame();
    if (document.isEmpty())
        return true;
    // Layouts_Salvar passes over a document it cannot read without a word; here
    // that is a failure the user has to know of.
    clsZazudUroduLayouts check;
    if (!check.LerXML(document)) {
        Messages::warn(st(Str::PagesNotSavedArrangement));
        return false;
    }
    ExamPages pages(db, exam);
    // Layouts_Salvar fills a local map that is copied out only on success, so the caller's map is
    // untouched when saving fails.
    QHash<qint64, qint64> moved;
    if (!pages.Layouts_Salvar(document, &moved, strip, signedElsewhere))
        return false;
    laudo.documentoSalvo();
    if (newIds)
        *newIds = moved;
    return true;
}

} // namespace PageSaving
