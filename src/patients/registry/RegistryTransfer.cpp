/*
 * Moves one registry table to and from semicolon-separated UTF-8 text. An export reads every row
 * ordered by the display column and writes a quoted header and one quoted line per row, leaving
 * out the key and internet password columns. An import reads the table's column shape and maps the
 * names on the first non-blank line onto it. Each later line becomes a RegistryEntry, matched to a
 * stored row by its display value, and passes the layout's required fields, RegistryStore::check
 * and RegistryStore::save, all inside one transaction. Refused lines are collected with their
 * numbers, and any refusal rolls back the whole file.
 */
#include "patients/registry/RegistryTransfer.h"

#include "components/datalibrary/ConnectionHolder.h"
#include "components/datalibrary/QueryRunner.h"
#include "components/datalibrary/TransactionScope.h"
#include "components/fieldpanel/PanelLayout.h"
#include "components/text/CsvText.h"
#include "data/schema/SqlNames.h"
#include "patients/registry/RegistryRules.h"
#include "patients/registry/RegistryStore.h"

#include <QDate>
#include <QSqlField>
#include <QSqlRecord>

namespace {

// Used both to quote and join exported fields and to split imported lines, so a file written here
// reads back the same way.
constexpr QChar kSeparator = u';';

bool isPassword(const QString &column)
{
    // An export leaves this column out, so no file carries the stored passwords.
    return SqlNames::same(column, QStringLiteral("Senha_Internet"));
}

QString cell(const QVariant &value)
{
    // A null becomes an empty field, and parseValue reads an empty field back as null, so nulls
    // survive a round trip.
    if (value.isNull())
        return QString();
    // ISO text is the first form parseValue tries for dates.
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().toString(Qt::ISODate);
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().toString(Qt::ISODate);
    return value.toString();
}

// The typed text as the column's value; false when it is not one.
bool parseValue(const QString &text, QMetaType type, QVariant *value)
{
    // Empty text is null for every column type, never zero or an empty string.
    if (text.isEmpty()) {
        *value = QVariant();
        return true;
    }
    switch (type.id()) {
    // All integer types go through a 64-bit parse; text such as "12a" fails and refuses the line.
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UInt:
    case QMetaType::ULongLong: {
        bool ok = false;
        const qlonglong n = text.toLongLong(&ok);
        *value = n;
        return ok;
    }
    case QMetaType::Double: {
        QString t = text;
        // A comma marks a decimal comma: "1.234,56" drops the thousands dot to give "1234,56",
        // then becomes "1234.56"; text with no comma is left as it is.
        if (t.contains(QLatin1Char(',')))
            t = t.remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        t.toDouble(&ok);
        *value = t;
        return ok;
    }
    case QMetaType::QDate:
    case QMetaType::QDateTime: {
        // ISO is tried first, then day/month/year with slashes; a date-time column also receives a
        // QDate.
        QDate d = QDate::fromString(text, Qt::ISODate);
        if (!d.isValid())
            d = QDate::fromString(text, QStringLiteral("dd/MM/yyyy"));
        *value = d;
        return d.isValid();
    }
    default:
        *value = text;
        return true;
    }
}

} // namespace

RegistryTransfer::RegistryTransfer(const QString &connectionName)
    : m_connection(connectionName)
{
}

bool RegistryTransfer::exportTo(const RegistryKind &kind, QByteArray *csv)
{
    clearError();
    QueryRunner runner(m_connection);
    // Rows come out in the order the registry list shows them.
    if (!runner.run(QStringLiteral("SELECT * FROM ") + SqlNames::sql(kind.table) + QStringLiteral(" ORDER BY ")
                    + SqlNames::sql(kind.displayColumn))) {
        setError(runner.lastErrorNumber(), runner.lastErrorText());
        return false;
    }
    const QSqlRecord columns = runner.columns();
    QList<int> kept;
    QStringList header;
    for (int i = 0; i < columns.count(); ++i) {
        // The key never leaves; an import finds rows by display value instead.
        if (isPassword(columns.fieldName(i)) || SqlNames::same(columns.fieldName(i), kind.keyColumn))
            continue;
        kept << i;
        // Header names are quoted like the values, so the header splits with the same rules.
        header << CsvText::quoted(columns.fieldName(i), kSeparator);
    }
    QString text = header.join(kSeparator) + QLatin1Char('\n');
    for (const QSqlRecord &row : runner.rows()) {
        QStringList fields;
        for (int i : kept)
            fields << CsvText::quoted(cell(row.value(i)), kSeparator);
        text += fields.join(kSeparator) + QLatin1Char('\n');
    }
    *csv = text.toUtf8();
    return true;
}

bool RegistryTransfer::import(const RegistryKind &kind, const QByteArray &csv, const QString &layoutPath)
{
    clearError();
    m_refusals.clear();
    // Counters and refusals describe only this call.
    m_added = m_updated = 0;
    PanelLayout layout;
    // Without a readable layout the required-field check below is skipped, not refused.
    const bool haveLayout = !layoutPath.isEmpty() && layout.load(layoutPath);

    QueryRunner shape(m_connection);
    // The impossible condition returns no rows but still yields the table's columns and their
    // types.
    if (!shape.run(QStringLiteral("SELECT * FROM ") + SqlNames::sql(kind.table) + QStringLiteral(" WHERE 1 = 0"))) {
        setError(shape.lastErrorNumber(), shape.lastErrorText());
        return false;
    }
    const QSqlRecord columns = shape.columns();

    const QStringList lines = CsvText::decode(csv).split(QLatin1Char('\n'));
    QStringList header;
    QList<int> columnOf;
    // One scope covers every line; nothing is committed until the whole file has passed.
    TransactionScope scope(ConnectionHolder::database(m_connection));
    if (!beginTransaction(scope))
        return false;
    RegistryStore store(m_connection);
    for (int i = 0; i < lines.size(); ++i) {
        // Numbers count blank lines too, so a refusal names the line as seen in the file.
        const int number = i + 1;
        QString line = lines.at(i);
        // Lines from CRLF files lose the trailing carriage return before parsing.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        QStringList fields;
        // A broken line is refused and reading goes on, so one pass reports every bad line.
        if (!CsvText::splitFields(line, kSeparator, &fields)) {
            m_refusals << Refusal{number, QStringLiteral("há aspas sem fechamento.")};
            continue;
        }
        // The first non-blank line that splits is the header; every later line is data.
        if (header.isEmpty()) {
            header = fields;
            for (const QString &name : header) {
                int found = -1;
                for (int c = 0; c < columns.count(); ++c)
                    if (SqlNames::same(columns.fieldName(c), name))
                        found = c;
                if (found < 0)
                    m_refusals << Refusal{number, QStringLiteral("a coluna '%1' não existe em %2.").arg(name, kind.table)};
                columnOf << found;
            }
            bool hasDisplay = false;
            for (int c : columnOf)
                hasDisplay = hasDisplay || (c >= 0 && SqlNames::same(columns.fieldName(c), kind.displayColumn));
            if (!hasDisplay)
                m_refusals << Refusal{number, QStringLiteral("falta a coluna '%1'.").arg(kind.displayColumn)};
            // A header with an unknown or missing column stops reading, since no data line could
            // be mapped.
            if (!m_refusals.isEmpty())
                break;
            continue;
        }
        // Lines must have exactly the header's field count.
        if (fields.size() != header.size()) {
            m_refusals << Refusal{number, QStringLiteral("a linha tem %1 campos; o cabeçalho, %2.").arg(fields.size()).arg(header.size())};
            continue;
        }
        QString display;
        // Every columnOf entry is a valid index here, because any unknown header name stopped the
        // import.
        for (int f = 0; f < fields.size(); ++f)
            if (SqlNames::same(columns.fieldName(columnOf.at(f)), kind.displayColumn))
                display = fields.at(f);
        // When no stored row holds this display value, the entry has no key and is saved as a new
        // row.
        RegistryEntry entry = store.findByValue(kind, display);
        QString reason;
        for (int f = 0; f < fields.size() && reason.isEmpty(); ++f) {
            const QSqlField column = columns.field(columnOf.at(f));
            // A key column in the file is ignored, so a file can never choose or change keys.
            if (SqlNames::same(column.name(), kind.keyColumn))
                continue;
            QVariant value;
            if (!parseValue(fields.at(f), column.metaType(), &value)) {
                reason = QStringLiteral("o valor '%1' não serve para a coluna %2.").arg(fields.at(f), column.name());
                break;
            }
            // A new row marks each non-empty value as written; a stored row marks only values
            // whose text differs, e.g. stored "Ana" and file "Ana" is just set, while "Anna" is
            // written.
            if (entry.isNew() ? !value.isNull() : cell(entry.values.value(column.name())) != cell(value))
                entry.write(column.name(), value);
            else
                entry.values.set(column.name(), value);
        }
        // The layout's required fields count only when they are columns of this table and are
        // blank after trimming.
        if (reason.isEmpty() && haveLayout) {
            for (const PanelField &field : layout.fields()) {
                if (field.required && columns.indexOf(field.name) >= 0 && entry.values.text(field.name).trimmed().isEmpty()) {
                    reason = QStringLiteral("Para salvar, preencha o campo ") + RegistryRules::captionInText(field.label(0)) + QLatin1Char('.');
                    break;
                }
            }
        }
        if (reason.isEmpty()) {
            // The same table checks as the registry window, so a clash with a stored row or an
            // earlier line of the file is refused.
            if (const auto refusal = store.check(entry))
                reason = refusal->message;
        }
        if (reason.isEmpty()) {
            const bool isNew = entry.isNew();
            // Imports never carry changed values into exams.
            if (!store.save(entry, false))
                reason = store.failureText();
            else
                ++(isNew ? m_added : m_updated);
        }
        if (!reason.isEmpty())
            m_refusals << Refusal{number, reason};
    }
    if (header.isEmpty() && m_refusals.isEmpty())
        m_refusals << Refusal{1, QStringLiteral("o arquivo não tem o cabeçalho com os nomes das colunas.")};
    if (!m_refusals.isEmpty()) {
        scope.rollback();
        // After the rollback nothing was written, so added() and updated() report zero.
        m_added = m_updated = 0;
        return false;
    }
    return commitTransaction(scope);
}
