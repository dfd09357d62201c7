/*
 * Builds an exam's copy of its patient's data as ordered (column, value) pairs, ready to be
 * written into the exam row. Most values are read under the same column name from PatientRecord.
 * The full name goes to Paciente and Email goes to Paciente_Email. Texts are trimmed, and empty
 * ones become typed nulls.
 */
#include "workspace/ExamPatient.h"

#include "app/BasVellumar.h"
#include "patients/PatientRecord.h"
#include "workspace/ExamFieldRules.h"

namespace ExamPatient {

namespace {

QVariant textOrNull(const QVariant &value)
{
    // Trimming means a value of only spaces also becomes a null QString variant.
    const QString text = value.toString().trimmed();
    return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

} // namespace

QList<QPair<QString, QVariant>> examValues(const PatientRecord &patient, const QDate &today)
{
    QList<QPair<QString, QVariant>> values;
    values << qMakePair(QStringLiteral("Paciente"), textOrNull(patient.fullName()));
    // Same names in the patient and the exam.
    for (const char *field : {"RG", "CIC", "Endereço", "CEP", "Bairro", "Cidade", "Estado", "Telefone", "Sexo", "Raça", "Convênio"}) {
        const QString name = QString::fromUtf8(field);
        values << qMakePair(name, textOrNull(patient.value(name)));
    }
    const QVariant plan = patient.value(QStringLiteral("ID_Convenio_Plano"));
    // A null plan or a plan of 0 is stored as a null int, so the exam never holds plan 0.
    values << qMakePair(QStringLiteral("ID_Convenio_Plano"),
                        plan.isNull() || plan.toInt() == 0 ? QVariant(QMetaType::fromType<int>()) : QVariant(plan.toInt()));
    const QDate birth = patient.value(QStringLiteral("Data_Nascimento")).toDate();
    values << qMakePair(QStringLiteral("Data_Nascimento"), birth.isValid() ? QVariant(birth) : QVariant(QMetaType::fromType<QDate>()));
    // The age uses the caller's `today` and is stored as text, for example "41". With no valid
    // birth date it is null, like the date itself.
    values << qMakePair(QStringLiteral("Idade"), birth.isValid() ? QVariant(QString::number(ExamFieldRules::ageInYears(birth, today)))
                                                                 : QVariant(QMetaType::fromType<QString>()));
    for (const char *field : {"Profissão", "Número_Convênio"}) {
        const QString name = QString::fromUtf8(field);
        values << qMakePair(name, textOrNull(patient.value(name)));
    }
    for (const char *field : {"Peso", "Altura"}) {
        const QString name = QString::fromUtf8(field);
        const QString text = patient.value(name).toString().trimmed();
        // A text with a comma goes through DecimalCommaToPoint, and one without is kept as typed.
        // Neither is converted to a number.
        values << qMakePair(name, text.isEmpty() ? QVariant(QMetaType::fromType<QString>())
                                                 : QVariant(text.contains(QLatin1Char(',')) ? BasVellumar::DecimalCommaToPoint(text) : text));
    }
    values << qMakePair(QStringLiteral("Paciente_Email"), textOrNull(patient.value(QStringLiteral("Email"))));
    values << qMakePair(QStringLiteral("Prontuário"), textOrNull(patient.value(QStringLiteral("Prontuário"))));
    return values;
}

} // namespace ExamPatient
