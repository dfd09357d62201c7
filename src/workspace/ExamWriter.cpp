#include "workspace/ExamWriter.h"

#include "app/BasVellumar.h"
#include "app/MessageService.h"
#include "components/datalibrary/Recordset.h"

namespace ExamWriter {

bool Update_Exame(Recordset *exam)
{
    if (!exam)
        return false;
    while (!exam->update()) {
        // The recordset keeps the pending values after a failed write, so a
        // retry writes exactly what the user typed.
        const QString text = QStringLiteral("Ao salvar o exame ocorreu o erro ") + QStringLiteral("\n\n")
                             + QString::number(exam->lastErrorNumber()) + QStringLiteral(" - ") + exam->lastErrorText()
                             + QStringLiteral("\n\n") + QStringLiteral("Deseja tentar novamente?");
        if (Messages::show(text, Messages::defaultTitle(), MessageService::Yes | MessageService::No,
                           MessageService::Icon::Question)
            != MessageService::Yes)
            return false;
    }
    BasVellumar::RequeryAndRebind(QStringLiteral("EXAME"), exam);
    return true;
}

} // namespace ExamWriter
