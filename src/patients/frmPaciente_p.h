/*
 * Names and helpers shared by the patient window's source files: the recordset and announcement
 * names of the result list, the panel field names used in several places, the single registry
 * opener and the case-insensitive comparison of field names.
 */
#pragma once

// What the files of frmPaciente share.

#include "patients/frmPaciente.h"

#include <QString>

namespace frmPacienteInternal {

// kList names the result list's recordset in DataEnvironment. kListRebind is the announcement that
// fillListFromRecordset answers.
inline const QString kList = QStringLiteral("rsPaciente_Lista");
inline const QString kListRebind = QStringLiteral("PACIENTE_LISTA");
inline const QString kFullName = QStringLiteral("Nome_Completo");
inline const QString kPlan = QStringLiteral("Convênio");
inline const QString kPassword = QStringLiteral("Senha_Internet");
inline const QString kExamType = QStringLiteral("Tipo_Exame");

// A single opener for the whole program, empty until one is assigned. Callers check it before
// calling.
inline frmPaciente::RegistryOpener &registryOpener()
{
    static frmPaciente::RegistryOpener opener;
    return opener;
}

inline bool sameField(const QString &a, const QString &b)
{
    // Field names match regardless of case, so "sexo" equals "Sexo".
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace frmPacienteInternal
