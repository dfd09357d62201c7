#include "workspace/ExamWriter.h"

#include "app/BasVellumar.h"
#include "app/MessageService.h"
#include "components/datalibrary/ConnectionHolder.h"
#include "components/datalibrary/Recordset.h"
#include "components/datalibrary/TransactionScope.h"

namespace ExamWriter {

bool Update_Exame(Recordset *exam, const std::function<bool(QString *error)> &alongside)
{
    if (!exam)
        return false;
    // An exam read unsigned is only written while it is still unsigned: a
    // signature given meanwhile on another workstation is not overwritten.
    const bool readSigned = exam->value(QStringLiteral("Assinatura")).toInt() != 0;
    for (;;) {
        if (!readSigned)
            exam->setUpdateGuard(QStringLiteral("Assinatura IS NULL OR Assinatura = 0"));
        QString failure;
        bool written = false;
        {
            // Questions come after the transaction ended, never while it
            // holds the exam's row.
            TransactionScope transaction(ConnectionHolder::database(exam->connectionName()));
            if (!alongside) {
                written = exam->update();
            } else if (transaction.begin()) {
                written = exam->update() && alongside(&failure) && transaction.commit();
                if (!written)
                    transaction.rollback();
            } else {
                failure = transaction.lastError().text();
            }
        }
        if (written)
            break;
        if (exam->updateGuardFailed()) {
            Messages::warn(QStringLiteral("Exame está assinado, portanto nenhuma alteração é permitida."));
            return false;
        }
        // The recordset keeps the pending values after a failed write, so a
        // retry writes exactly what the user typed.
        const QString text = QStringLiteral("Ao salvar o exame ocorreu o erro ") + QStringLiteral("\n\n")
                             + (failure.isEmpty() ? QString::number(exam->lastErrorNumber()) + QStringLiteral(" - ") + exam->lastErrorText()
                                                  : QStringLiteral("0 - ") + failure)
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
