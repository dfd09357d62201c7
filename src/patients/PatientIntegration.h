#pragma once

#include "patients/Attendance.h"
#include "patients/dicom/WorklistItem.h"
#include "patients/ExternalPatient.h"

#include <QString>
#include <QStringList>

// The rules that let an attendance of the integration program or a worklist
// step start a new exam, shared by the patient window and the attendance
// chooser. Each routine shows its own message and returns false on a refusal
// or a failure; every outside value reaches SQL as a bound value.
namespace PatientIntegration {

// Mapping table 3 of IntegracaoRelacionamento: exam types and modalities.
constexpr int ExamTypeMapping = 3;

// Translates an exam-type code through the mapping: `toVellumar` from the
// other system's code (or a modality, case ignored) to Exame_Tipo.Código_Tipo,
// otherwise the reverse. A code mapped to several local types gives the one of
// the session's clinic first. Empty when unmapped; `ok` false (after a
// message) when the query failed.
QString Integracao_TipoExameEquivalenteObter(const QString &code, bool toVellumar, bool *ok = nullptr);

// Steps 1 to 5 for an attendance: its type mapped, of this clinic, not yet
// used for an exam; its requesting physician and material registered.
// `examType` receives the local exam type.
bool Integracao_CriarExameValidar(const Attendance &attendance, int *examType);

// The same for a worklist step, by its modality and accession number.
bool DICOM_CriarExameValidar(const WorklistItem &item, int *examType);

// The modalities the clinic's exam types are mapped to, upper-cased; false
// after its message when the query failed or there is none.
bool clinicModalities(int clinicId, QStringList *modalities);

// The patient of a worklist step as an external patient: the patient id is
// both the external key and the record number; name parts from the person
// name (given, middle, family), birth date and sex.
ExternalPatient patientFromWorklist(const WorklistItem &item);

} // namespace PatientIntegration
