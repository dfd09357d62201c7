/*
 * Builds the two parameterized queries the protocol report is filled from: one for the exam row
 * with its type, category, origin and patient columns joined in, and one for the clinic row.
 */
#include "printing/ProtocolReport.h"

namespace ProtocolReport {

// The inner join yields no row for an exam whose type code has no Exame_Tipo row, while the outer
// joins keep the exam with null columns. Total is Valor_CH × qtd_ch × qtd_exames, e.g. 0.5 × 100 ×
// 2 = 100.
ReportQuery examQuery(const QString &examNumber)
{
    // An extra exam prints the extra type it names instead of "Extras".
    return {QStringLiteral("SELECT Exame.*, "
                           "CASE Exame_Tipo.Exame_Tipo WHEN 'Extras' THEN Exame.Tipo_Exame_Extra ELSE Exame_Tipo.Exame_Tipo END "
                           "AS Exame_Tipo_Tipo_Exame, "
                           "Categoria.Nome AS Categoria_Nome, Categoria.Valor_CH AS Categoria_Valor_CH, "
                           "Procedência.Nome AS Procedência_Nome, "
                           "Categoria.Valor_CH * Exame.qtd_ch * Exame.qtd_exames AS Total, "
                           "Paciente.Senha_Internet AS PacienteSenha_Internet, Paciente.Email AS PacienteEmail "
                           "FROM Exame INNER JOIN Exame_Tipo ON Exame.Tipo_Exame = Exame_Tipo.Código_Tipo "
                           "LEFT OUTER JOIN Categoria ON Exame.Categoria = Categoria.Categoria_Código "
                           "LEFT OUTER JOIN Procedência ON Exame.Procedência = Procedência.Procedência_Código "
                           "LEFT OUTER JOIN Paciente ON Exame.ID_Paciente = Paciente.ID_Paciente "
                           "WHERE Exame.Número_Exame = ?"),
            {examNumber}};
}

ReportQuery clinicQuery(int clinicId)
{
    return {QStringLiteral("SELECT * FROM Clinica WHERE ID_Clinica = ?"), {clinicId}};
}

} // namespace ProtocolReport
