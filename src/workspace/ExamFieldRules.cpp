/*
 * Validates exam-panel field values and derives each exam type's field rules without touching any
 * window. FieldExameOK picks a check from the upper-cased field name: a date check, a months-form
 * age check, a numeric check or a non-empty check. Names it does not know are invalid. typeRules
 * returns a type's own lock and value steps followed by every patient field locked. ageInYears
 * counts whole years, with a fallback for a 29 February birthday.
 */
#include "workspace/ExamFieldRules.h"

#include <QRegularExpression>

namespace ExamFieldRules {

namespace {

bool isEmpty(const QVariant &value)
{
    // Text that is only whitespace counts as empty.
    return value.isNull() || value.toString().trimmed().isEmpty();
}

} // namespace

bool Verifica_Data(const QVariant &value, int languageIndex)
{
    // Date and DateTime values are checked directly; every other type is checked as trimmed text.
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().isValid();
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().isValid();
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return false;
    // The ISO form is accepted whatever the language.
    if (QDate::fromString(text, Qt::ISODate).isValid())
        return true;
    static const QRegularExpression form(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return false;
    const int first = m.captured(1).toInt(), second = m.captured(2).toInt(), year = m.captured(3).toInt();
    // Example "02/03/2024": with index 1 it is month 2, day 3; with any other index it is day 2,
    // month 3. "31/12/2024" fails under index 1.
    return languageIndex == 1 ? QDate::isValid(year, first, second) : QDate::isValid(year, second, first);
}

QString Verifica_Idade(const QString &text)
{
    QString digits, letters;
    // Blanks are dropped, digits are collected, and every other character counts as a letter. For
    // example, "5m" gives digits "5" and letters "m", hence "5 m". "5 mm" fails because the
    // letters are "mm".
    for (const QChar c : text.trimmed()) {
        if (c.isDigit())
            digits += c;
        else if (c != QLatin1Char(' '))
            letters += c;
    }
    if (letters != QLatin1String("M") && letters != QLatin1String("m"))
        return QStringLiteral("0");
    bool ok = false;
    const int months = digits.toInt(&ok);
    // No digits makes toInt fail. "1 2 m" joins to 12, which is above 11 and is rejected.
    if (!ok || months < 1 || months > 11)
        return QStringLiteral("0");
    return digits + QLatin1Char(' ') + letters;
}

bool isNumeric(const QVariant &value)
{
    switch (value.typeId()) {
    // Typed numeric values pass unless they are null; other types fall through to the text
    // patterns.
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
        return !value.isNull();
    default:
        break;
    }
    // plain accepts an optional sign with digits and an optional dot or comma decimal part, as in
    // "12." or ",5". grouped accepts dot-separated thousands with an optional comma decimal part,
    // as in "1.234,56".
    static const QRegularExpression plain(QStringLiteral("^[+-]?(\\d+([.,]\\d*)?|[.,]\\d+)$"));
    static const QRegularExpression grouped(QStringLiteral("^[+-]?\\d{1,3}(\\.\\d{3})+(,\\d*)?$"));
    const QString t = value.toString().trimmed();
    return plain.match(t).hasMatch() || grouped.match(t).hasMatch();
}

bool FieldExameOK(const QString &field, const QVariant &value, int languageIndex, QString *normalizedAge)
{
    const QString name = field.trimmed().toUpper();
    if (name == QLatin1String("SEXO")) {
        const QString sex = value.toString().trimmed().toUpper();
        return sex == QLatin1String("F") || sex == QLatin1String("M");
    }
    if (name == QLatin1String("IDADE")) {
        // Empty and numeric ages pass without touching normalizedAge; only the months form sets
        // it.
        if (isEmpty(value) || isNumeric(value))
            return true;
        const QString months = Verifica_Idade(value.toString());
        if (months == QLatin1String("0"))
            return false;
        if (normalizedAge)
            *normalizedAge = months;
        return true;
    }
    if (name == QStringLiteral("DATA_EXAME") || name == QStringLiteral("DATA_SAÍDA") || name == QStringLiteral("DATA_COLETA")
        || name == QStringLiteral("DATA_NASCIMENTO"))
        return Verifica_Data(value, languageIndex);
    // The menstruation date is accepted whatever it holds.
    if (name == QStringLiteral("DATA_MESTRUAÇÃO"))
        return true;
    // These fields only need a non-blank value.
    if (name == QStringLiteral("ID_FATURARPOR") || name == QStringLiteral("CONVÊNIO")
        || name == QStringLiteral("PATOLOGISTA_RESPONSÁVEL") || name == QStringLiteral("ID_CLIENTE"))
        return !isEmpty(value);
    if (name == QStringLiteral("QTD_CH") || name == QStringLiteral("QTD_EXAMES"))
        return isEmpty(value) || isNumeric(value);
    if (name == QStringLiteral("VALOR_EXAME"))
        return isNumeric(value);
    // Any field name not listed above is invalid.
    return false;
}

int ageInYears(const QDate &birth, const QDate &today)
{
    if (!birth.isValid() || !today.isValid())
        return 0;
    QDate birthday(today.year(), birth.month(), birth.day());
    // A 29 February birth date has no birthday in other years, so 1 March is used instead. On 28
    // February of such a year, a year is still subtracted.
    if (!birthday.isValid())
        birthday = QDate(today.year(), 3, 1);
    int years = today.year() - birth.year();
    if (today < birthday)
        --years;
    return years;
}

const QStringList &patientFields()
{
    // Built once, on the first call.
    static const QStringList fields{
        QStringLiteral("Paciente"), QStringLiteral("RG"), QStringLiteral("CIC"), QStringLiteral("Endereço"),
        QStringLiteral("CEP"), QStringLiteral("Bairro"), QStringLiteral("Cidade"), QStringLiteral("Estado"),
        QStringLiteral("Telefone"), QStringLiteral("Sexo"), QStringLiteral("Raça"), QStringLiteral("Data_Nascimento"),
        QStringLiteral("Profissão"), QStringLiteral("Paciente_Email"),
    };
    return fields;
}

QList<FieldRule> typeRules(int typeCode)
{
    using L = FieldRule::Lock;
    const QString system = QStringLiteral("Id_Sistema");
    const QString menstruation = QStringLiteral("Data_Mestruação");
    const QString extra = QStringLiteral("Tipo_Exame_Extra");
    QList<FieldRule> rules;
    switch (typeCode) {
    // Each supported code gives its own lock steps for Id_Sistema, Data_Mestruação and
    // Tipo_Exame_Extra.
    case 1:
        rules << FieldRule{system, L::Unlock, {}, false} << FieldRule{menstruation, L::Lock, {}, false}
              << FieldRule{extra, L::Lock, {}, false};
        break;
    case 2:
    case 3:
        // Codes 2 and 3 lock Id_Sistema with the value 6 and set Sexo to F without changing its
        // lock. Code 2 also fills Material_Coletado, but only when that field is empty.
        rules << FieldRule{system, L::Lock, 6, false} << FieldRule{menstruation, L::Unlock, {}, false}
              << FieldRule{extra, L::Lock, {}, false} << FieldRule{QStringLiteral("Sexo"), L::Keep, QStringLiteral("F"), false};
        if (typeCode == 2)
            rules << FieldRule{QStringLiteral("Material_Coletado"), L::Keep, QStringLiteral("Colo Uterino"), true};
        break;
    case 4:
        rules << FieldRule{system, L::Unlock, {}, false} << FieldRule{menstruation, L::Lock, {}, false}
              << FieldRule{extra, L::Unlock, {}, false};
        break;
    case 5:
        rules << FieldRule{system, L::Unlock, {}, false} << FieldRule{menstruation, L::Unlock, {}, false}
              << FieldRule{extra, L::Lock, {}, false};
        break;
    // Any other code gives only the patient-field locks.
    default:
        break;
    }
    // Patient fields come last, so Sexo, which is set above with Keep, still ends up locked.
    for (const QString &field : patientFields())
        rules << FieldRule{field, L::Lock, {}, false};
    return rules;
}

} // namespace ExamFieldRules
