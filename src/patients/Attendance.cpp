/*
 * Reads integration attendances from IntegracaoAtendimento through a QueryRunner on the named
 * connection. Every lookup is a condition with bound values handed to select, which fills
 * Attendance values oldest first. The error number and text are reset at each query, so a false
 * result with number 0 means nothing was found.
 */
#include "patients/Attendance.h"

#include "components/datalibrary/QueryRunner.h"

#include <QLocale>

QString Attendance::text() const
{
    // An attendance without a date is listed as its code alone; otherwise the code is followed by
    // " - " and the date as day/month/year hours:minutes.
    if (!date.isValid())
        return code;
    return code + QStringLiteral(" - ") + date.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

IntegrationAttendances::IntegrationAttendances(const QString &connectionName)
    : m_connection(connectionName)
{
}

bool IntegrationAttendances::select(const QString &condition, const QVariantList &values, QList<Attendance> *out)
{
    m_errorNumber = 0;
    m_errorText.clear();
    out->clear();
    QueryRunner q(m_connection);
    if (!q.run(QStringLiteral("SELECT ID_IntegracaoAtendimento, Código_Atendimento, Código_Tipo_Exame_Origem, "
                              "ID_Paciente_Origem, Prontuário, Requisitante, Requisitante_CRM, Material, Código_Extra1, "
                              "Código_Extra2, Campos_XML, Status, Data FROM IntegracaoAtendimento WHERE ")
                   + condition + QStringLiteral(" ORDER BY Data, ID_IntegracaoAtendimento"),
               values)) {
        // A failure with no number reported is stored as -1, so lastErrorNumber is nonzero after
        // any failed query.
        m_errorNumber = q.lastErrorNumber() != 0 ? q.lastErrorNumber() : -1;
        m_errorText = q.lastErrorText();
        return false;
    }
    for (int row = 0; row < q.rowCount(); ++row) {
        Attendance a;
        // Text columns are read by name and trimmed; the id is read by position, and Campos_XML is
        // kept untrimmed.
        auto text = [&](const char *column) { return q.value(row, QString::fromUtf8(column)).toString().trimmed(); };
        a.id = q.value(row, 0).toInt();
        a.code = text("Código_Atendimento");
        a.examTypeCode = text("Código_Tipo_Exame_Origem");
        a.patientOriginId = text("ID_Paciente_Origem");
        a.recordNumber = text("Prontuário");
        a.requestingPhysician = text("Requisitante");
        a.requestingPhysicianCrm = text("Requisitante_CRM");
        a.material = text("Material");
        a.extraCode1 = text("Código_Extra1");
        a.extraCode2 = text("Código_Extra2");
        a.extraFieldsXml = q.value(row, QStringLiteral("Campos_XML")).toString();
        a.status = text("Status");
        a.date = q.value(row, QStringLiteral("Data")).toDateTime();
        out->append(a);
    }
    return true;
}

bool IntegrationAttendances::findByCode(const QString &code, Attendance *attendance)
{
    QList<Attendance> found;
    *attendance = Attendance();
    if (!select(QStringLiteral("Código_Atendimento = ?"), {code.trimmed()}, &found) || found.isEmpty())
        return false;
    *attendance = found.first();
    return true;
}

bool IntegrationAttendances::findByCodeAndType(const QString &code, const QString &examTypeCode, Attendance *attendance)
{
    QList<Attendance> found;
    *attendance = Attendance();
    if (!select(QStringLiteral("Código_Atendimento = ? AND Código_Tipo_Exame_Origem = ?"),
                {code.trimmed(), examTypeCode.trimmed()}, &found)
        || found.isEmpty())
        return false;
    *attendance = found.first();
    return true;
}

bool IntegrationAttendances::listForRecord(const QString &recordNumber, QList<Attendance> *attendances)
{
    // The list is cleared even when the query fails.
    return select(QStringLiteral("Prontuário = ?"), {recordNumber.trimmed()}, attendances);
}
