/*
 * Builds the patient window's search statement from typed criteria. Each filled criterion is
 * matched to a schema column of Paciente and becomes one condition with bound values, chosen by
 * the column's kind and the search mode. All conditions are joined with AND. A criterion that
 * cannot be read stops the build with a refusal naming the field to focus.
 */
#include "patients/PatientSearch.h"

#include "app/StringTable.h"
#include "components/fieldpanel/FieldFormat.h"
#include "data/schema/Schema.h"
#include "data/Soundex.h"

namespace {

const QString kTable = QStringLiteral("Paciente");

bool isNamePart(const QString &column)
{
    return column == QLatin1String("Nome") || column == QLatin1String("Nome_Meio")
           || column == QStringLiteral("Nome_Último");
}

QString valueText(const QVariant &value)
{
    // A date becomes ISO text here only so that emptiness can be tested; the conditions below use
    // the original value.
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().toString(Qt::ISODate);
    return value.toString();
}

PatientSearch::Result refusal(const QString &message, const QString &title, const QString &field)
{
    PatientSearch::Result r;
    r.message = message;
    r.title = title;
    r.focusField = field;
    return r;
}

} // namespace

PatientSearch::Mode PatientSearch::modeFromSetting(const QString &stored)
{
    // Only an exact "0" after trimming selects identical, so an empty or unknown setting falls
    // back to similar.
    return stored.trimmed() == QLatin1String("0") ? Mode::Identical : Mode::Similar;
}

QString PatientSearch::settingFromMode(Mode mode)
{
    return mode == Mode::Identical ? QStringLiteral("0") : QStringLiteral("1");
}

QString PatientSearch::selectList(const SqlDialect &dialect)
{
    // A later part gets its leading blank only when it is not empty, so a missing middle name
    // leaves no double blank. For example, Nome "Ana", a null Nome_Meio and Nome_Último "Souza"
    // give "Ana Souza".
    auto part = [](const char *column) {
        const QString c = QString::fromUtf8(column);
        return QStringLiteral("CASE WHEN %1 IS NULL OR %1 = '' THEN '' ELSE ' ' || %1 END").arg(c);
    };
    const QString full = dialect.concat({dialect.ifNull(QStringLiteral("Nome"), QStringLiteral("''")),
                                         part("Nome_Meio"), part("Nome_Último")});
    return QStringLiteral("ID_Paciente, TRIM(%1) AS Nome_Completo").arg(full);
}

QString PatientSearch::emptyListStatement(const SqlDialect &dialect)
{
    // This uses the same columns as build's statement, so the list's layout is the same before and
    // after a search.
    return QStringLiteral("SELECT ") + selectList(dialect) + QStringLiteral(" FROM Paciente WHERE ID_Paciente = 0");
}

PatientSearch::Result PatientSearch::build(const QList<Criterion> &criteria, Mode mode, const SqlDialect &dialect,
                                           int languageIndex)
{
    QStringList conditions;
    QVariantList binds;
    const SchemaTable *table = Schema::vellumar().table(kTable);
    for (const Criterion &criterion : criteria) {
        const QString typed = valueText(criterion.value).trimmed();
        if (typed.isEmpty())
            continue;
        const SchemaColumn *column = table ? table->column(criterion.field) : nullptr;
        // Unknown fields and generated columns are skipped silently rather than refused.
        if (!column || column->isGenerated())
            continue;
        // The schema's spelling is the only text of a criterion that reaches the SQL.
        const QString name = column->name;
        const QString qualified = kTable + QLatin1Char('.') + name;

        // Raça and Convênio are compared for equality with the typed text, not by prefix.
        if (name == QStringLiteral("Raça") || name == QStringLiteral("Convênio")) {
            conditions << qualified + QStringLiteral(" = ?");
            binds << typed;
            continue;
        }
        if (isNamePart(name) && mode == Mode::Similar) {
            // Nome and Nome_Último need 4 characters for a soundex search, while Nome_Meio does
            // not. In identical mode, name parts fall through to the text prefix match.
            if ((name == QLatin1String("Nome") || name == QStringLiteral("Nome_Último")) && typed.size() < 4)
                return refusal(QStringLiteral("Para buscar por semelhança, digite 4 ou mais caracteres."),
                               QStringLiteral("Atenção"), criterion.field);
            // The condition is on the stored soundex column of the part, for example Nome_Soundex
            // for Nome.
            conditions << kTable + QLatin1Char('.') + name + QStringLiteral("_Soundex = ?");
            binds << Soundex::code(typed);
            continue;
        }
        switch (column->kind) {
        case ColumnKind::Date:
        case ColumnKind::DateTime: {
            QDate date;
            // A value the panel already holds as a date is used directly. Text is parsed in the
            // order given by languageIndex, and an unreadable date refuses the search.
            if (criterion.value.typeId() == QMetaType::QDate || criterion.value.typeId() == QMetaType::QDateTime)
                date = criterion.value.toDate();
            else if (!FieldFormat::parseDate(typed, languageIndex, &date))
                date = QDate();
            if (!date.isValid())
                return refusal(st(Str::TypeDateCorrectly), st(Str::Attention), criterion.field);
            conditions << qualified + QStringLiteral(" = ?");
            binds << date;
            break;
        }
        case ColumnKind::Text:
        case ColumnKind::LongText:
            // This is a prefix match on folded text. Escaping keeps any % or _ the user typed
            // literal before the trailing % is added, so "Sou" matches "Souza".
            conditions << dialect.folded(qualified) + QStringLiteral(" LIKE ?") + SqlDialect::likeEscapeClause();
            binds << SqlDialect::foldText(SqlDialect::escapeLike(typed)) + QLatin1Char('%');
            break;
        default: {
            // Numbers and flags: the value itself, as the panel reads numbers.
            QString canonical;
            // Text is parsed with index 0, whatever languageIndex is.
            if (criterion.value.typeId() == QMetaType::QString) {
                if (!FieldFormat::parseNumber(typed, 0, &canonical))
                    canonical.clear();
            } else {
                canonical = FieldFormat::canonicalNumber(criterion.value);
            }
            if (canonical.isEmpty())
                return refusal(QStringLiteral("Digite um número no campo '%1'.").arg(name), st(Str::Attention), criterion.field);
            conditions << qualified + QStringLiteral(" = ?");
            binds << canonical;
            break;
        }
        }
    }
    // This is reached when every criterion was empty or skipped.
    if (conditions.isEmpty())
        return refusal(QStringLiteral("Para realizar a busca preencha pelo menos um campo."), st(Str::Attention), QString());

    Result r;
    r.ok = true;
    r.sql = QStringLiteral("SELECT ") + selectList(dialect) + QStringLiteral(" FROM Paciente WHERE ")
            + conditions.join(QStringLiteral(" AND ")) + QStringLiteral(" ORDER BY Nome_Completo");
    r.bindValues = binds;
    return r;
}
