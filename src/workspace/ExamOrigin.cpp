/*
 * Holds the origin of a new exam, an attendance or a worklist item, with the exam type it maps to.
 * It turns that origin into values preset on the exam, extra panel fields read from XML, and a
 * link row in the database. chosen() prefers the attendance when both are given. recordLink()
 * takes the number of the exam already saved and writes the link and the attendance status in one
 * transaction. An origin with type 0 or no origin number is invalid: it presets nothing and
 * records nothing.
 */
#include "workspace/ExamOrigin.h"

#include "components/datalibrary/TransactionScope.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QXmlStreamReader>

namespace {

// An empty text becomes a null QString variant, so the bound column stores NULL rather than an
// empty string.
QVariant textOrNull(const QString &text)
{
    return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

} // namespace

ExamOrigin ExamOrigin::fromAttendance(const Attendance &attendance, int examType)
{
    ExamOrigin origin;
    origin.m_attendance = attendance;
    origin.m_examType = examType;
    return origin;
}

ExamOrigin ExamOrigin::fromWorklist(const WorklistItem &item, int examType)
{
    ExamOrigin origin;
    origin.m_worklist = item;
    origin.m_examType = examType;
    return origin;
}

ExamOrigin ExamOrigin::chosen(const std::optional<Attendance> &attendance, const std::optional<WorklistItem> &item,
                              int examType)
{
    // The attendance wins when both are present. With neither, the default origin has type 0 and
    // is invalid.
    if (attendance)
        return fromAttendance(*attendance, examType);
    if (item)
        return fromWorklist(*item, examType);
    return {};
}

QString ExamOrigin::originNumber() const
{
    // Same precedence as chosen(): the attendance code first, then the worklist accession number,
    // else empty, which makes isValid() false.
    if (m_attendance)
        return m_attendance->code;
    if (m_worklist)
        return m_worklist->accessionNumber;
    return {};
}

ExamOrigin::Values ExamOrigin::presetValues() const
{
    Values values;
    if (!isValid())
        return values;
    // The origin number always comes first. Physician and material come only from an attendance
    // and only when not empty, so no empty text is preset.
    values << qMakePair(QStringLiteral("Número_Origem"), QVariant(originNumber()));
    if (m_attendance) {
        if (!m_attendance->requestingPhysician.isEmpty())
            values << qMakePair(QStringLiteral("Paciente_Médico"), QVariant(m_attendance->requestingPhysician));
        if (!m_attendance->material.isEmpty())
            values << qMakePair(QStringLiteral("Material_Coletado"), QVariant(m_attendance->material));
    }
    return values;
}

bool ExamOrigin::extraFields(Values *fields, QString *message) const
{
    // The list is cleared first, so every return path, the error path included, leaves no old
    // entries behind.
    fields->clear();
    // Only an attendance carries XML. A worklist origin, or blank XML, succeeds with no fields.
    const QString xml = m_attendance ? m_attendance->extraFieldsXml : QString();
    if (xml.trimmed().isEmpty())
        return true;
    QXmlStreamReader reader(xml);
    Values found;
    while (!reader.atEnd()) {
        // Only start elements named "campo" count. Any other element is passed over, whatever it
        // contains.
        if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != QLatin1String("campo"))
            continue;
        const QString name = reader.attributes().value(QLatin1String("nome")).toString().trimmed();
        // A "campo" with a blank name is dropped. A missing "valor" gives an empty text. Repeated
        // names are all kept, in document order.
        if (!name.isEmpty())
            found << qMakePair(name, QVariant(reader.attributes().value(QLatin1String("valor")).toString()));
    }
    // Entries are gathered in `found` and copied out only on success, so a malformed document
    // leaves *fields empty.
    if (reader.hasError()) {
        if (message)
            *message = QStringLiteral("Erro ao ler o xml de integração ") + QLatin1Char('\n') + xml;
        return false;
    }
    *fields = found;
    return true;
}

bool ExamOrigin::recordLink(const QSqlDatabase &db, const QString &number, int userId, int clinicId, QString *message) const
{
    // An invalid origin has nothing to link and counts as success.
    if (!isValid())
        return true;
    auto fail = [&](const QSqlError &error) {
        if (message)
            *message = QStringLiteral("Exame '") + number + QStringLiteral("' foi cadastrado, porém dados para controle da integração não.")
                       + QLatin1Char('\n') + QStringLiteral("Entre em contato com o Suporte Vellumar comunicando o erro:")
                       + QStringLiteral("\n\n") + error.nativeErrorCode() + QStringLiteral(" - ") + error.text();
        return false;
    };

    // The link insert and the status update share this transaction. Every failure returns before
    // commit() is called.
    TransactionScope transaction(db);
    if (!transaction.begin())
        return fail(transaction.lastError());
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO ExameIntegracao (Número_Exame, Código_Atendimento, Código_Tipo_Exame_Origem, "
                                  "ID_Paciente_Origem, Requisitante, Material, Código_Extra1, Código_Extra2, Estudo_DICOM, "
                                  "Modalidade, DICOM, DICOM_Estado, ID_Usuário, Data) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?)"));
    // Thirteen values fill the thirteen placeholders; DICOM_Estado is the literal 0. The order is:
    // the exam number, nine texts for Código_Atendimento to Modalidade, the DICOM flag, the user
    // and the time.
    insert.addBindValue(number);
    if (m_attendance) {
        const Attendance &a = *m_attendance;
        // The two trailing empty texts leave Estudo_DICOM and Modalidade NULL for an attendance,
        // and its DICOM flag is 0.
        for (const QString &value : {a.code, a.examTypeCode, a.patientOriginId, a.requestingPhysician, a.material,
                                     a.extraCode1, a.extraCode2, QString(), QString()})
            insert.addBindValue(textOrNull(value));
        insert.addBindValue(0);
    } else {
        const WorklistItem &w = *m_worklist;
        // For a worklist item, the modality fills both Código_Tipo_Exame_Origem and Modalidade,
        // Material stays NULL, and the DICOM flag is 1.
        for (const QString &value : {w.accessionNumber, w.modality, w.patientId, w.referringPhysician.fullName(), QString(),
                                     w.requestedProcedureId, w.scheduledStepId, w.studyInstanceUid, w.modality})
            insert.addBindValue(textOrNull(value));
        insert.addBindValue(1);
    }
    insert.addBindValue(userId);
    insert.addBindValue(QDateTime::currentDateTime());
    if (!insert.exec())
        return fail(insert.lastError());

    // The integrated program learns that the attendance became an exam.
    if (m_attendance) {
        QSqlQuery asks(db);
        asks.prepare(QStringLiteral("SELECT COUNT(*) FROM IntegracaoClinica WHERE ID_Clinica = ? AND Ativo <> 0 "
                                    "AND Atualizar_Status_Atendimento <> 0"));
        asks.addBindValue(clinicId);
        // A failed count query, or one that returns no row, fails the whole link.
        if (!asks.exec() || !asks.next())
            return fail(asks.lastError());
        // The attendance status changes only when at least one active integration of the clinic
        // asks for status updates.
        if (asks.value(0).toInt() > 0) {
            // Releases the count query's result before the update runs on the same connection.
            asks.finish();
            QSqlQuery status(db);
            status.prepare(QStringLiteral("UPDATE IntegracaoAtendimento SET Status = '1' "
                                          "WHERE Código_Atendimento = ? AND Código_Tipo_Exame_Origem = ?"));
            status.addBindValue(m_attendance->code);
            status.addBindValue(m_attendance->examTypeCode);
            if (!status.exec())
                return fail(status.lastError());
        }
    }
    if (!transaction.commit())
        return fail(transaction.lastError());
    return true;
}
