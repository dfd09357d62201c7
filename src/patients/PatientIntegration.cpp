/*
 * Checks an exam that arrives from an attendance program or a DICOM worklist before the exam is
 * created, and helps build its patient. validateOrigin() is shared by both paths and runs three
 * checks in order. It maps the external code or modality to a local exam type, confirms that the
 * current clinic has that type, and rejects an attendance code or accession number that an exam of
 * that type already has. The attendance path also registers the requesting physician and the
 * collected material when they are missing. Each function shows its own message and returns false,
 * and the output exam type is written only on success. Queries run on the default connection and
 * use the session's current clinic.
 */
#include "patients/PatientIntegration.h"

#include "app/MessageService.h"
#include "app/Session.h"
#include "components/datalibrary/ConnectionHolder.h"
#include "components/datalibrary/QueryRunner.h"
#include "data/Database.h"

namespace PatientIntegration {

namespace {

SqlDialect sharedDialect()
{
    // Uses the dialect of the default connection, the same connection the queries in this
    // namespace run on.
    return Database::dialectOf(ConnectionHolder::database());
}

void showError(const QString &context, const QueryRunner &q)
{
    Messages::error(context, q.lastErrorNumber(), q.lastErrorText());
}

// What differs between an attendance and a worklist step in the checks.
struct Origin
{
    // Chooses the message wording: modality and accession number for a worklist item, exam type
    // and attendance code for an attendance.
    bool worklist = false;
    QString code;          // attendance exam-type code, or modality
    QString originNumber;  // attendance code, or accession number
};

bool validateOrigin(const Origin &origin, int *examType)
{
    bool ok = true;
    const QString mapped = Integracao_TipoExameEquivalenteObter(origin.code, true, &ok);
    // A false ok means the mapping query failed. Its message has already been shown, so no
    // unmapped warning follows.
    if (!ok)
        return false;
    if (mapped.isEmpty()) {
        Messages::warn(origin.worklist
                           ? QStringLiteral("Modalidade '") + origin.code
                                 + QStringLiteral("' obtida através do worklist não associada com nenhum tipo de exame do Vellumar.")
                           : QStringLiteral("Tipo de exame '") + origin.code
                                 + QStringLiteral("' obtido através do programa de integração não associado com nenhum tipo de exame do Vellumar."));
        return false;
    }
    const int type = mapped.toInt();

    QueryRunner clinic;
    // Counts the exam types with this code that belong to the current clinic. A count of zero
    // means the mapping points to another clinic's type.
    if (!clinic.run(QStringLiteral(" SELECT COUNT(*) FROM Exame_Tipo  WHERE Código_Tipo = ? AND ID_Clinica = ?"),
                    {type, Session::current().currentClinicId})) {
        showError(Messages::failedWhile(QStringLiteral("verificar se o exame pertencia a clínica")), clinic);
        return false;
    }
    if (clinic.scalar(0).toInt() == 0) {
        Messages::warn(origin.worklist
                           ? QStringLiteral("Modalidade '") + origin.code
                                 + QStringLiteral("' obtida através do worklist está associado com um tipo de exame que não pertence a está clínica.")
                           : QStringLiteral("Tipo de exame '") + origin.code
                                 + QStringLiteral("' obtido através do programa de integração está associado com um tipo de exame que não pertence a está clínica."));
        return false;
    }

    // The duplicate check runs only when there is an origin number. It matches on both the number
    // and the mapped type.
    if (!origin.originNumber.isEmpty()) {
        QueryRunner used;
        if (!used.run(QStringLiteral("SELECT Número_Exame FROM Exame WHERE Número_Origem = ? AND Tipo_Exame = ? "
                                     "ORDER BY Número_Exame"),
                      {origin.originNumber, type})) {
            showError(Messages::failedWhile(QStringLiteral("verificar se o atendimento já está cadastrado")), used);
            return false;
        }
        if (!used.isEmpty()) {
            const QString exam = used.value(0, 0).toString();
            // The first matching exam number, in ORDER BY order, is named in the message.
            Messages::show(origin.worklist
                               ? QStringLiteral("Número de acesso '") + origin.originNumber
                                     + QStringLiteral("' já está cadastrado no Vellumar como número de exame '") + exam
                                     + QStringLiteral("'.")
                               : QStringLiteral("Código de atendimento '") + origin.originNumber
                                     + QStringLiteral("' já está cadastrado no Vellumar como número de exame '") + exam
                                     + QStringLiteral("'."),
                           QStringLiteral("Atenção"));
            return false;
        }
    }
    *examType = type;
    return true;
}

bool registerPhysician(const QString &name, const QString &crm)
{
    // With neither a name nor a CRM there is nothing to register, and that counts as success.
    if (name.isEmpty() && crm.isEmpty())
        return true;
    // The conditions are joined with OR. A physician already registered under the same CRM, or
    // under the same name, counts as present, even if the other part differs.
    QStringList conditions;
    QVariantList values;
    if (!crm.isEmpty()) {
        conditions << QStringLiteral("Paciente_Médico_CRM = ?");
        values << crm;
    }
    if (!name.isEmpty()) {
        conditions << QStringLiteral("Paciente_Médico = ?");
        values << name;
    }
    QueryRunner count;
    if (!count.run(QStringLiteral(" SELECT COUNT(*) FROM Paciente_Médico  WHERE ") + conditions.join(QStringLiteral(" OR ")),
                   values)) {
        showError(Messages::failedWhile(QStringLiteral("verificar se o médico requisitante existe")), count);
        return false;
    }
    if (count.scalar(0).toInt() > 0)
        return true;
    QueryRunner add;
    // An empty name or CRM is stored as NULL.
    if (!add.run(QStringLiteral("INSERT INTO Paciente_Médico (Paciente_Médico, Paciente_Médico_CRM) Values (?, ?)"),
                 {name.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(name),
                  crm.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(crm)})) {
        showError(Messages::failedWhile(QStringLiteral("adicionar o médico requisitante")), add);
        return false;
    }
    return true;
}

bool registerMaterial(const QString &material)
{
    // An empty material needs no registration.
    if (material.isEmpty())
        return true;
    QueryRunner count;
    if (!count.run(QStringLiteral(" SELECT COUNT(*) FROM Material_Coletado  WHERE Material_Coletado = ?"), {material})) {
        showError(Messages::failedWhile(QStringLiteral("verificar se o material coletado existe")), count);
        return false;
    }
    if (count.scalar(0).toInt() > 0)
        return true;
    QueryRunner add;
    if (!add.run(QStringLiteral(" INSERT INTO Material_Coletado (Material_Coletado) Values (?)"), {material})) {
        showError(Messages::failedWhile(QStringLiteral("adicionar o material coletado")), add);
        return false;
    }
    return true;
}

} // namespace

QString Integracao_TipoExameEquivalenteObter(const QString &code, bool toVellumar, bool *ok)
{
    // ok is optional. It stays true unless the query fails, so an empty result with ok true means
    // no mapping exists.
    if (ok)
        *ok = true;
    const QString trimmed = code.trimmed();
    // A blank code yields no mapping, and validateOrigin() then warns that it is unmapped.
    if (trimmed.isEmpty())
        return QString();
    const SqlDialect dialect = sharedDialect();
    QueryRunner q;
    bool ran = false;
    if (toVellumar) {
        // The external value is compared after folding, so case and accents do not matter. The
        // ORDER BY places mappings to the current clinic's exam types first, then the oldest
        // mapping.
        ran = q.run(QStringLiteral("SELECT IntegracaoRelacionamento.VLValor FROM IntegracaoRelacionamento "
                                   "LEFT JOIN Exame_Tipo ON IntegracaoRelacionamento.VLValor = Exame_Tipo.Código_Tipo "
                                   "WHERE IntegracaoRelacionamento.ID_IntegracaoRelacionamentoTabela = ? AND ")
                        + dialect.folded(QStringLiteral("IntegracaoRelacionamento.RelacionamentoValor"))
                        + QStringLiteral(" = ? ORDER BY CASE WHEN Exame_Tipo.ID_Clinica = ? THEN 0 ELSE 1 END, "
                                         "IntegracaoRelacionamento.ID_IntegracaoRelacionamento"),
                    {ExamTypeMapping, SqlDialect::foldText(trimmed), Session::current().currentClinicId});
    } else {
        bool number = false;
        const int type = trimmed.toInt(&number);
        // The reverse direction needs a numeric local type. Otherwise it returns empty with ok
        // still true.
        if (!number)
            return QString();
        ran = q.run(QStringLiteral("SELECT RelacionamentoValor FROM IntegracaoRelacionamento "
                                   "WHERE ID_IntegracaoRelacionamentoTabela = ? AND VLValor = ? "
                                   "ORDER BY ID_IntegracaoRelacionamento"),
                    {ExamTypeMapping, type});
    }
    if (!ran) {
        showError(Messages::failedWhile(QStringLiteral("obter o tipo de exame equivalente")), q);
        if (ok)
            *ok = false;
        return QString();
    }
    // Rows whose value is NULL or blank are skipped. The first usable value is returned trimmed.
    for (int row = 0; row < q.rowCount(); ++row) {
        const QVariant v = q.value(row, 0);
        if (!v.isNull() && !v.toString().trimmed().isEmpty())
            return v.toString().trimmed();
    }
    return QString();
}

bool Integracao_CriarExameValidar(const Attendance &attendance, int *examType)
{
    int type = 0;
    // The physician and the material are registered only after the origin passes, so a rejected
    // attendance adds neither.
    if (!validateOrigin({false, attendance.examTypeCode, attendance.code}, &type))
        return false;
    if (!registerPhysician(attendance.requestingPhysician.trimmed(), attendance.requestingPhysicianCrm.trimmed()))
        return false;
    if (!registerMaterial(attendance.material.trimmed()))
        return false;
    *examType = type;
    return true;
}

bool DICOM_CriarExameValidar(const WorklistItem &item, int *examType)
{
    // A worklist item has no physician or material to register, so the shared origin checks are
    // all it needs.
    return validateOrigin({true, item.modality, item.accessionNumber}, examType);
}

bool clinicModalities(int clinicId, QStringList *modalities)
{
    // Clears the list first, so the caller never sees entries from an earlier call.
    modalities->clear();
    QueryRunner q;
    // The inner join keeps only mappings whose exam type belongs to this clinic.
    if (!q.run(QStringLiteral(" SELECT DISTINCT IntegracaoRelacionamento.RelacionamentoValor"
                              " FROM IntegracaoRelacionamento INNER JOIN Exame_Tipo ON IntegracaoRelacionamento.VLValor = Exame_Tipo.Código_Tipo"
                              " Where (IntegracaoRelacionamento.ID_IntegracaoRelacionamentoTabela = ?)"
                              " AND (Exame_Tipo.ID_Clinica = ?)"),
               {ExamTypeMapping, clinicId})) {
        Messages::show(Messages::errorText(Messages::failedWhile(QStringLiteral("obter as modalidades que a clínica faz")),
                                           q.lastErrorNumber(), q.lastErrorText()),
                       QStringLiteral("Atenção"));
        return false;
    }
    for (int row = 0; row < q.rowCount(); ++row) {
        // Values are trimmed, upper-cased and de-duplicated, so " ct" and "CT" give a single "CT".
        const QString modality = q.value(row, 0).toString().trimmed().toUpper();
        if (!modality.isEmpty() && !modalities->contains(modality))
            modalities->append(modality);
    }
    // A clinic with no mapped modality is reported and counts as a failure.
    if (modalities->isEmpty()) {
        Messages::warn(QStringLiteral("Tipos de exame que a clínica executa não está associado e nenhuma modalidade DICOM."));
        return false;
    }
    return true;
}

ExternalPatient patientFromWorklist(const WorklistItem &item)
{
    ExternalPatient p;
    // The worklist's patient id serves as both the external key and the record number.
    p.values.insert(QStringLiteral("ID_Paciente_Externo"), item.patientId);
    p.values.insert(QStringLiteral("Prontuário"), item.patientId);
    // A name without given name keeps its only part as the first name.
    const QString first = item.patientName.given.isEmpty() ? item.patientName.family : item.patientName.given;
    const QString last = item.patientName.given.isEmpty() ? QString() : item.patientName.family;
    p.values.insert(QStringLiteral("Nome"), first);
    p.values.insert(QStringLiteral("Nome_Meio"), item.patientName.middle);
    p.values.insert(QStringLiteral("Nome_Último"), last);
    // The birth date and sex are carried only when they are valid or "F"/"M". When left out, a
    // refresh keeps the local values.
    if (item.patientBirthDate.isValid())
        p.values.insert(QStringLiteral("Data_Nascimento"), item.patientBirthDate);
    if (item.patientSex == QLatin1String("F") || item.patientSex == QLatin1String("M"))
        p.values.insert(QStringLiteral("Sexo"), item.patientSex);
    return p;
}

} // namespace PatientIntegration
