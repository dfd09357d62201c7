#include "PageSaving.h"

#include "MessageService.h"
#include "ReportView.h"
#include "StringTable.h"
#include "login/Permissions.h"
#include "pages/ZazudUroduLayouts.h"
#include "pages/clsLaudo.h"

namespace PageSaving {

bool saveOnLeave(bool changed, bool examSigned, bool mayChangeAfterSigning)
{
    return changed && (!examSigned || mayChangeAfterSigning);
}

bool mayChangeAfterSigning()
{
    return Permissions::Verifica_Permissão(QStringLiteral("AlterarLaudoAposAssinado")) != 0;
}

bool Salva_Pagina_Ativa(const QSqlDatabase &db, const ExamPages::Context &exam, const clsLaudo &laudo,
                        bool addingNewExam,
                        const QList<ExamPages::StripImage> &strip, ReportView *view, QHash<qint64, qint64> *newIds)
{
    if (exam.examNumber.trimmed().isEmpty() || addingNewExam)
        return true;
    const QString document = laudo.obterLayoutsdoExame();
    if (document.isEmpty())
        return true;
    // Layouts_Salvar passes over a document it cannot read without a word; here
    // that is a failure the user has to know of.
    clsZazudUroduLayouts check;
    if (!check.LerXML(document)) {
        Messages::warn(st(4880));
        return false;
    }
    ExamPages pages(db, exam);
    QHash<qint64, qint64> moved;
    if (!pages.Layouts_Salvar(document, &moved, strip))
        return false;
    if (view)
        view->markUnchanged();
    if (newIds)
        *newIds = moved;
    return true;
}

} // namespace PageSaving
