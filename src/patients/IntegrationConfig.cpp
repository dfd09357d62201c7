/*
 * Reads and writes the installation's single external-source row, the refresh flags of
 * Padrao_Paciente_Externo, and the default for the external search. Both classes reset their state
 * before reading, so a failed or empty query leaves no source and no flags. Invalid stored values
 * are clamped rather than rejected: an unknown source type becomes None and a negative day count
 * becomes 0. save() updates the first existing row, or adds one when the table is empty.
 */
#include "patients/IntegrationConfig.h"

#include "components/datalibrary/FieldNames.h"
#include "components/datalibrary/QueryRunner.h"

#include <QSqlRecord>

IntegrationConfig::IntegrationConfig(const QString &connectionName)
    : m_connection(connectionName)
{
}

bool IntegrationConfig::load()
{
    clearError();
    // Resets the values first, so a failed query or a missing row leaves the installation without
    // a source.
    m_enabled = false;
    m_type = None;
    m_daysBefore = 0;
    m_daysAfter = 0;
    QueryRunner q(m_connection);
    if (!q.run(QStringLiteral("SELECT Paciente_Externo_Ativo, Paciente_Externo_Tipo, DICOM_Dias_Antes, DICOM_Dias_Depois "
                              "FROM IntegracaoInstalacao ORDER BY ID_IntegracaoInstalacao")))
        return failWith(q);
    if (q.isEmpty())
        return true;
    m_enabled = q.value(0, 0).toInt() != 0;
    const int type = q.value(0, 1).toInt();
    // A stored type outside 1 to 5, such as 7, becomes None, and hasExternalSource() is then
    // false.
    m_type = type >= ExternalDatabase && type <= DicomWorklist ? type : None;
    // Negative windows become 0; for example, -3 days before is read as 0.
    m_daysBefore = qMax(0, q.value(0, 2).toInt());
    m_daysAfter = qMax(0, q.value(0, 3).toInt());
    return true;
}

void IntegrationConfig::setExternalPatient(bool enabled, int type)
{
    m_enabled = enabled;
    // Applies the same range rule as load(), so save() never writes an unknown type.
    m_type = type >= ExternalDatabase && type <= DicomWorklist ? type : None;
}

void IntegrationConfig::setWorklistWindow(int daysBefore, int daysAfter)
{
    m_daysBefore = qMax(0, daysBefore);
    m_daysAfter = qMax(0, daysAfter);
}

bool IntegrationConfig::save()
{
    clearError();
    QueryRunner q(m_connection);
    // Only the first id matters. When there are several rows, the lowest is updated, which is also
    // the row load() reads.
    if (!q.run(QStringLiteral("SELECT ID_IntegracaoInstalacao FROM IntegracaoInstalacao ORDER BY ID_IntegracaoInstalacao")))
        return failWith(q);
    // The enabled flag is stored as 1 or 0, the same integer form that load() reads.
    const QVariantList values{m_enabled ? 1 : 0, m_type, m_daysBefore, m_daysAfter};
    QueryRunner write(m_connection);
    const bool ok = q.isEmpty()
        ? write.run(QStringLiteral("INSERT INTO IntegracaoInstalacao (Paciente_Externo_Ativo, Paciente_Externo_Tipo, "
                                   "DICOM_Dias_Antes, DICOM_Dias_Depois) VALUES (?, ?, ?, ?)"),
                    values)
        : write.run(QStringLiteral("UPDATE IntegracaoInstalacao SET Paciente_Externo_Ativo = ?, Paciente_Externo_Tipo = ?, "
                                   "DICOM_Dias_Antes = ?, DICOM_Dias_Depois = ? WHERE ID_IntegracaoInstalacao = ?"),
                    values + QVariantList{q.value(0, 0)});
    // When the write fails, its error becomes this object's error.
    return ok || failWith(write);
}

// ---------------------------------------------------------------------------

ExternalRefreshSettings::ExternalRefreshSettings(const QString &connectionName)
    : m_connection(connectionName)
{
}

const QStringList &ExternalRefreshSettings::flagColumns()
{
    // These names serve both as the SELECT column list and as the field names stored in m_fields,
    // so they must match the table's columns.
    static const QStringList columns{
        QStringLiteral("Nome"), QStringLiteral("RG"), QStringLiteral("CIC"), QStringLiteral("Endereço"),
        QStringLiteral("CEP"), QStringLiteral("Bairro"), QStringLiteral("Cidade"), QStringLiteral("Estado"),
        QStringLiteral("Telefone"), QStringLiteral("Sexo"), QStringLiteral("Raça"), QStringLiteral("Data_Nascimento"),
        QStringLiteral("Profissão"), QStringLiteral("Número_Convênio"), QStringLiteral("Peso"), QStringLiteral("Altura"),
        QStringLiteral("Email"), QStringLiteral("Prontuário"), QStringLiteral("Convênio"),
    };
    return columns;
}

bool ExternalRefreshSettings::load()
{
    clearError();
    m_fields.clear();
    QSqlRecord row;
    // Only the first row by id is read. Its result decides load()'s return value.
    if (!readRow(m_connection,
                 QStringLiteral("SELECT ") + flagColumns().join(QStringLiteral(", "))
                     + QStringLiteral(" FROM Padrao_Paciente_Externo ORDER BY Id_Padrao_Paciente_Externo"),
                 {}, &row))
        return false;
    for (const QString &column : flagColumns()) {
        // Any non-zero flag marks its field as refreshed.
        if (row.value(column).toInt() != 0)
            m_fields.insert(column);
    }
    return true;
}

bool ExternalRefreshSettings::refreshes(const QString &field) const
{
    for (const QString &f : m_fields) {
        // Names are compared with FieldNames::sameName rather than by an exact QSet lookup, so the
        // caller's spelling only has to match under that rule.
        if (FieldNames::sameName(f, field))
            return true;
    }
    return false;
}

bool consultExternalByDefault(const QString &connectionName)
{
    QueryRunner q(connectionName);
    // A failed query gives false without a message, the same result as when there is no row.
    if (!q.run(QStringLiteral("SELECT Consultar_BD_Externo FROM Padrão_Paciente ORDER BY ID_Padrão_Paciente")))
        return false;
    return !q.isEmpty() && q.value(0, 0).toInt() != 0;
}
