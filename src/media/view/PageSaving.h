#pragma once

#include "media/pages/ExamPages.h"

#include <QHash>
#include <QList>

class clsLaudo;

// Writing the page arrangement of the current exam back to the database.
namespace PageSaving {

// Leaving an exam writes its pages only when the arrangement changed since it
// was loaded, and only when the user may change it: a signed exam needs the
// permission "AlterarLaudoAposAssinado".
bool saveOnLeave(bool changed, bool examSigned, bool mayChangeAfterSigning);
// The current user's "AlterarLaudoAposAssinado".
bool mayChangeAfterSigning();

// Salva_Página_Ativa: hands the canvas's document to Layouts_Salvar. True when
// the pages were saved or there was nothing to save (no exam, a new exam still
// being added, no document); false after the failure was shown, so the caller
// does not go on to sign, print or leave as if the pages were stored. On
// success the canvas counts its arrangement as saved and `newIds` maps each
// moved image's old id to its new one. An exam shown unsigned that another
// workstation signed meanwhile is not written (`signedElsewhere` is set).
bool Salva_Pagina_Ativa(const QSqlDatabase &db, const ExamPages::Context &exam, clsLaudo &laudo, bool addingNewExam,
                        const QList<ExamPages::StripImage> &strip = {}, QHash<qint64, qint64> *newIds = nullptr,
                        bool *signedElsewhere = nullptr);

} // namespace PageSaving
