/*
 * Checks a UTF-8 file of "code;text" lines and writes them to one of three code tables in a single
 * transaction. run resets its counts and maps the table name to fixed column names. It decodes and
 * splits the content, and refuses the whole load if any nonblank line is malformed. It then reads
 * the table's existing code-to-text pairs into a hash. Codes the hash lacks are inserted, and
 * codes whose text differs are updated; the hash is kept current, so a code repeated in the file
 * is compared with its latest text.
 */
#include "report/coding/CodeTableImport.h"

#include "components/datalibrary/BoundQuery.h"
#include "components/datalibrary/ConnectionHolder.h"
#include "components/datalibrary/TransactionScope.h"

#include <QHash>
#include <QSqlQuery>
#include <QStringDecoder>

namespace {

struct Columns
{
    QString table, code, text;
};

// Identifiers come from this list only, never from the command line.
std::optional<Columns> columnsOf(const QString &table)
{
    // Table and column names are spliced into SQL text below, so only these three fixed sets can
    // reach a statement; any other name gives nullopt and run refuses before reading the content.
    if (table == QLatin1String("CID10"))
        return Columns{QStringLiteral("CID10"), QStringLiteral("Código"), QStringLiteral("Texto")};
    if (table == QLatin1String("CID_OT"))
        return Columns{QStringLiteral("CID_OT"), QStringLiteral("Número"), QStringLiteral("Topo")};
    if (table == QLatin1String("CID_OM"))
        return Columns{QStringLiteral("CID_OM"), QStringLiteral("Número"), QStringLiteral("Morfo")};
    return std::nullopt;
}

} // namespace

CodeTableImport::CodeTableImport(const QString &connectionName)
    : m_connection(connectionName)
{
}

bool CodeTableImport::knownTable(const QString &table)
{
    return columnsOf(table).has_value();
}

bool CodeTableImport::run(const QString &table, const QByteArray &content)
{
    clearError();
    m_refusals.clear();
    // Counts and refusals are reset first, so a refused or failed run reports only its own lines
    // and not a previous call's.
    m_read = m_added = m_updated = 0;
    const std::optional<Columns> columns = columnsOf(table);
    if (!columns) {
        setError(-1, QStringLiteral("A tabela %1 não é uma tabela de códigos.").arg(table));
        return false;
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(content);
    if (decoder.hasError()) {
        setError(-1, QStringLiteral("O arquivo não está em UTF-8."));
        return false;
    }
    // A leading byte order mark is dropped so it does not become part of the first code.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    // Every line is checked before anything is written.
    QList<std::pair<QString, QString>> entries;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        // Blank and whitespace-only lines are neither counted nor refused, but refusal line
        // numbers are 1-based positions in the file with blanks included.
        ++m_read;
        // Only the first ';' splits: "A01;x;y" gives the code "A01" and the text "x;y".
        const qsizetype separator = line.indexOf(QLatin1Char(';'));
        if (separator < 0) {
            m_refusals << Refusal{i + 1, QStringLiteral("falta o ';' entre o código e o texto.")};
            continue;
        }
        const QString code = line.left(separator).trimmed();
        const QString description = line.mid(separator + 1).trimmed();
        if (code.isEmpty())
            m_refusals << Refusal{i + 1, QStringLiteral("o código está vazio.")};
        else if (description.isEmpty())
            m_refusals << Refusal{i + 1, QStringLiteral("o texto está vazio.")};
        else
            entries.append({code, description});
    }
    // Any refusal stops here, before the connection is opened, so a single bad line loads nothing;
    // the caller reads refusals() for the reasons.
    if (!m_refusals.isEmpty())
        return false;

    QSqlDatabase db = ConnectionHolder::database(m_connection);
    TransactionScope scope(db);
    if (!beginTransaction(scope))
        return false;
    // Existing pairs are read inside the transaction, so the comparisons below see the same rows
    // that the writes change.
    QHash<QString, QString> known;
    {
        QSqlQuery read(db);
        read.setForwardOnly(true);
        if (!BoundQuery::exec(read, QStringLiteral("SELECT %1, %2 FROM %3").arg(columns->code, columns->text, columns->table), {})) {
            setError(read.lastError());
            return false;
        }
        while (read.next())
            known.insert(read.value(0).toString(), read.value(1).toString());
    }
    QSqlQuery insert(db), update(db);
    insert.prepare(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?, ?)").arg(columns->table, columns->code, columns->text));
    update.prepare(QStringLiteral("UPDATE %1 SET %3 = ? WHERE %2 = ?").arg(columns->table, columns->code, columns->text));
    for (const auto &[code, description] : std::as_const(entries)) {
        const auto it = known.constFind(code);
        if (it == known.cend()) {
            insert.addBindValue(code);
            insert.addBindValue(description);
            if (!insert.exec()) {
                setError(insert.lastError());
                return false;
            }
            ++m_added;
        } else if (it.value() != description) {
            // Binds follow placeholder order: the text for SET, then the code for WHERE.
            update.addBindValue(description);
            update.addBindValue(code);
            if (!update.exec()) {
                setError(update.lastError());
                return false;
            }
            ++m_updated;
        } else {
            continue;
        }
        // Keeps the hash in step with the table. Tracing the file lines "X;a" then "X;b" for a new
        // X: the first inserts a (added 1), the second finds a and updates to b (updated 1). An
        // exact repeat reaches the continue and changes nothing.
        known.insert(code, description);
    }
    return commitTransaction(scope);
}
