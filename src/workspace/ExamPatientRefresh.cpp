/*
 * Checks whether the open exam's patient may be refreshed, then refreshes it from the external
 * patient source and shows every message itself. mayRefresh() tests the window state before the
 * two rights. refresh() loads the local patient, asks for confirmation, and looks the patient up
 * at the source by its record number. Only when the source's external key equals the stored one
 * does it hand the patient to ExternalPatientImport. Each refusal returns false or 0 after its
 * message.
 */
#include "workspace/ExamPatientRefresh.h"

#include "app/login/Permissions.h"
#include "app/MessageService.h"
#include "app/StringTable.h"
#include "patients/ExternalPatientImport.h"
#include "patients/ExternalPatientSource.h"
#include "patients/PatientRecord.h"

namespace ExamPatientRefresh {

bool mayRefresh(const WindowState &state)
{
    // The order of the checks decides which single message the user sees: editing first, then no
    // exam, then each right.
    if (state.editing) {
        Messages::show(QStringLiteral("Antes de atualizar o cadastro de pacientes, salve ou cancele o exame."), st(Str::Attention));
        return false;
    }
    if (!state.hasExam) {
        Messages::show(QStringLiteral("Selecione um exame."));
        return false;
    }
    // Both rights are required. Any level other than None passes.
    if (Permissions::Verifica_Permissão(QStringLiteral("CadastrarPacientes")) == Permissions::None) {
        Messages::warn(QStringLiteral("Usuário não tem permissão para acessar o cadastro de pacientes."));
        return false;
    }
    if (Permissions::Verifica_Permissão(QStringLiteral("alterarPacientedoExame")) == Permissions::None) {
        Messages::warn(QStringLiteral("Usuário não tem permissão para alterar o paciente do exame."));
        return false;
    }
    return true;
}

int refresh(int patientId, int userId)
{
    PatientRecord local;
    // A failed load is told apart by hasError(): a database error shows its number and text, and
    // otherwise the patient is reported as not found.
    if (!local.load(patientId)) {
        if (local.hasError())
            Messages::error(Messages::failedWhile(QStringLiteral("ler o paciente")), local.lastErrorNumber(), local.lastErrorText());
        else
            Messages::warn(QStringLiteral("O paciente '") + QString::number(patientId) + QStringLiteral("' não foi localizado na nossa base."));
        return 0;
    }
    // The question comes only after the local patient is known to exist. Any answer but Yes ends
    // with 0 and no message.
    if (Messages::show(QStringLiteral("Tem certeza que deseja atualizar os dados?"), Messages::attentionTitle(),
                       MessageService::Yes | MessageService::No, MessageService::Icon::Question)
        != MessageService::Yes)
        return 0;

    const QString record = local.value(QStringLiteral("Prontuário")).toString().trimmed();
    ExternalPatientSource source = ExternalPatientSource::fromConfiguration();
    ExternalPatient external;
    if (!source.findByRecordNumber(record, &external)) {
        if (source.hasError())
            Messages::show(source.lastErrorText(), QStringLiteral("Erro - ") + QString::number(source.lastErrorNumber()));
        else
            Messages::warn(QStringLiteral("Paciente '") + record + QStringLiteral("' não localizado no banco de integração."));
        return 0;
    }
    const QString key = external.externalId();
    const QString localKey = local.value(QStringLiteral("ID_Paciente_Externo")).toString().trimmed();
    // An empty source key is refused even when the stored key is also empty, because two empty
    // keys would otherwise match.
    if (key.isEmpty()) {
        Messages::warn(QStringLiteral("ID_Paciente_Externo obtido esta vazio, dados não serão atualizados."));
        return 0;
    }
    // The comparison is exact and case-sensitive: "A1" against "a1" is refused.
    if (key != localKey) {
        Messages::warn(QStringLiteral("ID_Paciente_Externo obtido '") + key + QStringLiteral("', diferente do salvo anteriormente '")
                       + localKey + QStringLiteral("', dados não serão atualizados."));
        return 0;
    }
    // The import overwrites what the source settings mark, on the patient of
    // that external key: the local one just checked.
    ExternalPatientImport import;
    // The result is whatever copy() returns; the header describes it as the refreshed patient's
    // id, or 0.
    return import.copy(external, userId);
}

} // namespace ExamPatientRefresh
