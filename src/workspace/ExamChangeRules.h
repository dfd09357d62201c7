#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// The values the exam panel derives when a field is confirmed, and the list
// conditions of the client and pathologist fields. Every lookup binds the
// value it was given; a failed query shows the standard error box.
namespace ExamChangeRules {

// Default outputs of a source (Procedência), as 0/1.
struct SourceDefaults
{
    int printed = 0;        // Sair_Impresso
    int emailSource = 0;    // Sair_EmailProcedência
    int site = 0;           // Sair_Site
    int notify = 0;         // PVEmailAvisar
    int mayView = 0;        // PVPermitirVisualizar
};

// Default outputs of a requesting doctor (Paciente_Médico), as 0/1.
struct DoctorDefaults
{
    int emailDoctor = 0;    // Sair_EmailRequisitante
    int notify = 0;         // PVEmailAvisar
    int mayView = 0;        // PVPermitirVisualizar
};

// Nothing when no row has that code or the query failed (after its message).
std::optional<SourceDefaults> sourceDefaults(const QString &code);
std::optional<DoctorDefaults> doctorDefaults(const QString &name);
// CAT_QTD_CH of the category; nothing when missing or null.
std::optional<QVariant> categoryQuantity(const QString &code);

// " (Cliente.Número_Cliente IN (...))" with the clinic's clients, or the
// condition that lists nothing.
QString Cliente_Clinica_Obter_Where();
// " (Patologista.ID_Patologista IN (...))" with the active pathologist users
// having a profile in this clinic or in every clinic, or the empty condition.
QString Responsavel_Clinica_Obter_Where();

} // namespace ExamChangeRules
