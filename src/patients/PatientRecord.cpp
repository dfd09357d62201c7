/*
 * Keeps one Paciente row as a map from canonical field names to values normalised by the schema's
 * column kind. Every load goes through loadWhere, which clears the record, reads one row ordered
 * by ID_Paciente and passes each column through setValue. Saves run inside a transaction:
 * checkDocuments looks for RG and CIC duplicates, then writtenValues() is bound, followed by the
 * user and the change time. The order of fieldNames() fixes both the INSERT/UPDATE column lists
 * and writtenValues, so the two must stay aligned.
 */
#include "patients/PatientRecord.h"

#include "components/datalibrary/ConnectionHolder.h"
#include "components/datalibrary/FieldNames.h"
#include "components/datalibrary/QueryRunner.h"
#include "components/datalibrary/TransactionScope.h"
#include "components/fieldpanel/FieldFormat.h"
#include "data/Database.h"
#include "data/schema/Schema.h"
#include "data/Soundex.h"

#include <QRegularExpression>
#include <QSqlRecord>

namespace {

const QString kTable = QStringLiteral("Paciente");

// A column the schema does not list is treated as text.
ColumnKind kindOf(const QString &field)
{
    const SchemaColumn *column = Schema::vellumar().column(kTable, field);
    return column ? column->kind : ColumnKind::Text;
}

// These are the SELECT columns: ID_Paciente followed by every field the record keeps.
QString selectList()
{
    QStringList columns{QStringLiteral("ID_Paciente")};
    columns << PatientRecord::fieldNames();
    return columns.join(QStringLiteral(", "));
}

} // namespace

PatientRecord::PatientRecord(const QString &connectionName)
    : m_connection(connectionName)
{
}

// This list is built once. writtenValues and the column lists of insert and update depend on its
// exact order.
const QStringList &PatientRecord::fieldNames()
{
    static const QStringList names{
        QStringLiteral("Nome"), QStringLiteral("Nome_Meio"), QStringLiteral("Nome_Último"),
        QStringLiteral("RG"), QStringLiteral("CIC"), QStringLiteral("Endereço"), QStringLiteral("CEP"),
        QStringLiteral("Bairro"), QStringLiteral("Cidade"), QStringLiteral("Estado"), QStringLiteral("Telefone"),
        QStringLiteral("Sexo"), QStringLiteral("Raça"), QStringLiteral("Convênio"), QStringLiteral("ID_Convenio_Plano"),
        QStringLiteral("Data_Nascimento"), QStringLiteral("Profissão"), QStringLiteral("Número_Convênio"),
        QStringLiteral("Peso"), QStringLiteral("Altura"), QStringLiteral("Email"), QStringLiteral("Prontuário"),
        QStringLiteral("MaeNome"), QStringLiteral("PaiNome"), QStringLiteral("Senha_Internet"),
        QStringLiteral("PVEmailAvisar"), QStringLiteral("PVPermitirVisualizar"), QStringLiteral("ID_Paciente_Externo"),
    };
    return names;
}

// A linear scan returns the list's own spelling of the first field that FieldNames::sameName
// matches, so map keys are always in that spelling.
QString PatientRecord::canonicalField(const QString &name)
{
    for (const QString &field : fieldNames()) {
        if (FieldNames::sameName(field, name))
            return field;
    }
    return QString();
}

// The duplicate holder, the error field and the error are also reset, so a reused object carries
// nothing over from an earlier save.
void PatientRecord::clear()
{
    m_id = 0;
    m_values.clear();
    m_errorField.clear();
    m_holderId = 0;
    clearError();
}

bool PatientRecord::load(int id)
{
    return loadWhere(QStringLiteral("ID_Paciente = ?"), id);
}

bool PatientRecord::loadByExternalId(const QString &externalId)
{
    // A blank key returns not-found with the record cleared, and no query is run.
    if (externalId.trimmed().isEmpty()) {
        clear();
        return false;
    }
    return loadWhere(QStringLiteral("ID_Paciente_Externo = ?"), externalId.trimmed());
}

bool PatientRecord::loadByRg(const QString &rg)
{
    if (rg.trimmed().isEmpty()) {
        clear();
        return false;
    }
    // The column is folded in SQL by the connection's dialect and the key in C++ by foldText, so
    // both sides lose the same differences before they are compared.
    const QSqlDatabase db = ConnectionHolder::database(m_connection);
    const QString condition = Database::dialectOf(db).folded(QStringLiteral("RG")) + QStringLiteral(" = ?");
    return loadWhere(condition, SqlDialect::foldText(rg.trimmed()));
}

bool PatientRecord::loadByCic(const QString &cic)
{
    if (cic.trimmed().isEmpty()) {
        clear();
        return false;
    }
    const QSqlDatabase db = ConnectionHolder::database(m_connection);
    const QString condition = Database::dialectOf(db).folded(QStringLiteral("CIC")) + QStringLiteral(" = ?");
    return loadWhere(condition, SqlDialect::foldText(cic.trimmed()));
}

bool PatientRecord::loadWhere(const QString &condition, const QVariant &key)
{
    // Clearing first means a miss or a failed query leaves an empty record with id 0 rather than
    // the previous patient.
    clear();
    QSqlRecord row;
    // The ordering makes the row read deterministic when a key matches several patients.
    if (!readRow(m_connection,
                 QStringLiteral("SELECT ") + selectList() + QStringLiteral(" FROM Paciente WHERE ") + condition
                     + QStringLiteral(" ORDER BY ID_Paciente"),
                 {key}, &row))
        return false;
    m_id = row.value(QStringLiteral("ID_Paciente")).toInt();
    // Loaded values pass through setValue, so stored data is normalised the same way as typed
    // data. A stored value that setValue rejects is left out of the map.
    for (const QString &field : fieldNames())
        setValue(field, row.value(field));
    return true;
}

QVariant PatientRecord::value(const QString &field) const
{
    // An unknown name gives an empty key, for which the map returns an invalid QVariant.
    return m_values.value(canonicalField(field));
}

bool PatientRecord::setValue(const QString &field, const QVariant &value)
{
    const QString name = canonicalField(field);
    if (name.isEmpty())
        return false;
    // Emptiness is judged on the trimmed text, so a value made only of blanks counts as empty.
    const bool empty = !value.isValid() || value.isNull() || value.toString().trimmed().isEmpty();
    const ColumnKind kind = kindOf(name);
    // Flags are handled before the general empty case, because an empty flag is stored as 0 rather
    // than null.
    if (kind == ColumnKind::YesNo) {
        // -1 is the program's true; any non-zero number or "true" counts.
        qint64 units = 0;
        const QString t = value.toString().trimmed().toLower();
        bool on = false;
        if (empty)
            on = false;
        else if (value.typeId() == QMetaType::Bool)
            on = value.toBool();
        else if (FieldFormat::toUnits(value, &units))
            on = units != 0;
        else if (t == QLatin1String("true") || t == QLatin1String("verdadeiro"))
            on = true;
        else if (t != QLatin1String("false") && t != QLatin1String("falso"))
            return false;
        m_values.insert(name, on ? 1 : 0);
        return true;
    }
    if (empty) {
        // An empty non-flag value is kept as a null entry, so it is written as NULL rather than
        // left out.
        m_values.insert(name, QVariant());
        return true;
    }
    switch (kind) {
    case ColumnKind::Integer: {
        qint64 units = 0;
        // toUnits yields ten-thousandths. For example, 5 becomes 50000 and is stored as 5, while
        // 2.5 becomes 25000, leaves a remainder and is refused.
        if (!FieldFormat::toUnits(value, &units) || units % 10000 != 0)
            return false;
        m_values.insert(name, qlonglong(units / 10000));
        return true;
    }
    case ColumnKind::Decimal: {
        QString canonical;
        const QString text = value.toString().trimmed();
        // Only text containing a comma goes through parseNumber with index 0. Any other value,
        // including a plain string, goes through canonicalNumber, and an empty result means
        // refusal.
        if (value.typeId() == QMetaType::QString && text.contains(QLatin1Char(','))) {
            if (!FieldFormat::parseNumber(text, 0, &canonical))
                return false;
        } else {
            canonical = FieldFormat::canonicalNumber(value);
        }
        if (canonical.isEmpty())
            return false;
        m_values.insert(name, canonical);
        return true;
    }
    case ColumnKind::Date:
    case ColumnKind::DateTime: {
        // toDate is tried first. A string it cannot convert gets a second chance through parseDate
        // with index 0. DateTime columns also keep only the date.
        QDate date = FieldFormat::toDate(value);
        if (!date.isValid() && value.typeId() == QMetaType::QString
            && !FieldFormat::parseDate(value.toString().trimmed(), 0, &date))
            return false;
        if (!date.isValid())
            return false;
        m_values.insert(name, date);
        return true;
    }
    default:
        break;
    }
    // RG, CIC and the external id are trimmed to match the trimmed comparisons in the loads and in
    // checkDocuments. Sexo is upper-cased, and other text keeps its blanks.
    QString text = value.toString();
    if (name == QLatin1String("RG") || name == QLatin1String("CIC") || name == QLatin1String("ID_Paciente_Externo"))
        text = text.trimmed();
    else if (name == QLatin1String("Sexo"))
        text = text.toUpper();
    m_values.insert(name, text);
    return true;
}

QString PatientRecord::fullName() const
{
    QStringList parts;
    for (const char *field : {"Nome", "Nome_Meio", "Nome_Último"}) {
        const QString part = m_values.value(QString::fromUtf8(field)).toString().trimmed();
        if (!part.isEmpty())
            parts << part;
    }
    return parts.join(QLatin1Char(' '));
}

void PatientRecord::setFullName(const QString &fullName)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // For example, "Ana  Maria de Souza" gives Nome "Ana", Nome_Meio "Maria de" and Nome_Último
    // "Souza". A single word sets only Nome and empties the other two, and empty text empties all
    // three.
    const QStringList words = fullName.split(blanks, Qt::SkipEmptyParts);
    QString first, middle, last;
    if (!words.isEmpty())
        first = words.first();
    if (words.size() > 1)
        last = words.last();
    if (words.size() > 2)
        middle = words.mid(1, words.size() - 2).join(QLatin1Char(' '));
    setValue(QStringLiteral("Nome"), first);
    setValue(QStringLiteral("Nome_Meio"), middle);
    setValue(QStringLiteral("Nome_Último"), last);
}

// RG is checked, then CIC, each folded on both sides. The first hit stops the check, recording the
// column and the lowest id that holds the value. m_id is excluded, so with id 0 every existing
// patient counts.
bool PatientRecord::checkDocuments(const QString &connection)
{
    const QSqlDatabase db = ConnectionHolder::database(connection);
    const SqlDialect dialect = Database::dialectOf(db);
    struct Document {
        const char *column;
        int error;
        const char *label;
    };
    for (const Document &doc : {Document{"RG", DuplicateRg, "RG"}, Document{"CIC", DuplicateCic, "CPF"}}) {
        const QString column = QString::fromLatin1(doc.column);
        const QString value = m_values.value(column).toString().trimmed();
        // A blank document is not checked, so any number of patients may leave it empty.
        if (value.isEmpty())
            continue;
        QueryRunner q(connection);
        if (!q.run(QStringLiteral("SELECT ID_Paciente FROM Paciente WHERE ") + dialect.folded(column)
                       + QStringLiteral(" = ? AND ID_Paciente <> ? ORDER BY ID_Paciente"),
                   {SqlDialect::foldText(value), m_id}))
            return failWith(q);
        if (!q.isEmpty()) {
            m_holderId = q.value(0, 0).toInt();
            m_errorField = column;
            setError(doc.error, QStringLiteral("Já existe outro paciente cadastrado com o %1 '%2'.")
                                    .arg(QString::fromLatin1(doc.label), value));
            return false;
        }
    }
    return true;
}

// The order must mirror the column lists in insert and update: fieldNames(), then the full name
// and the three soundex codes.
QVariantList PatientRecord::writtenValues() const
{
    QVariantList values;
    for (const QString &field : fieldNames()) {
        // A flag that was never set is written as 0 instead of null.
        if (!m_values.contains(field) && kindOf(field) == ColumnKind::YesNo)
            values << 0;
        else
            values << m_values.value(field);
    }
    values << fullName();
    values << Soundex::code(m_values.value(QStringLiteral("Nome")).toString());
    values << Soundex::code(m_values.value(QStringLiteral("Nome_Meio")).toString());
    values << Soundex::code(m_values.value(QStringLiteral("Nome_Último")).toString());
    // The last three entries are the soundex codes. An empty code is replaced by a null value of
    // string type.
    for (int i = values.size() - 3; i < values.size(); ++i) {
        if (values.at(i).toString().isEmpty())
            values[i] = QVariant(QMetaType::fromType<QString>());
    }
    return values;
}

bool PatientRecord::insert(int userId)
{
    clearError();
    m_errorField.clear();
    m_holderId = 0;
    const QSqlDatabase db = ConnectionHolder::database(m_connection);
    if (!db.isOpen()) {
        setError(-3, QStringLiteral("A conexão com o banco de dados não está aberta."));
        return false;
    }
    // Every early return below leaves without reaching commitTransaction.
    TransactionScope scope(db);
    if (!beginTransaction(scope))
        return false;
    // m_id is zeroed so that checkDocuments' "ID_Paciente <> ?" excludes no one for a new row. It
    // is restored on every failure, so the record keeps its previous identity.
    const int previousId = m_id;
    m_id = 0;
    if (!checkDocuments(m_connection)) {
        m_id = previousId;
        return false;
    }
    QStringList columns = fieldNames();
    columns << QStringLiteral("Nome_Completo") << QStringLiteral("Nome_Soundex") << QStringLiteral("Nome_Meio_Soundex")
            << QStringLiteral("Nome_Último_Soundex") << QStringLiteral("ID_Usuário_Alteração")
            << QStringLiteral("Data_Alteração");
    QVariantList values = writtenValues();
    // The two appended values fill ID_Usuário_Alteração and Data_Alteração, the last two columns.
    values << userId << (m_now.isValid() ? m_now : QDateTime::currentDateTime());
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    QueryRunner q(m_connection);
    // A missing insert id counts as a failure, since the record could not learn its new key.
    if (!q.run(QStringLiteral("INSERT INTO Paciente (") + columns.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (")
                   + marks.join(QStringLiteral(", ")) + QLatin1Char(')'),
               values)
        || !q.lastInsertId().isValid()) {
        setError(q.lastErrorNumber(), q.lastErrorText());
        m_id = previousId;
        return false;
    }
    if (!commitTransaction(scope)) {
        m_id = previousId;
        return false;
    }
    // The new id is taken only after the commit, so a failed commit leaves the previous id in
    // place.
    m_id = q.lastInsertId().toInt();
    return true;
}

bool PatientRecord::update(int userId)
{
    clearError();
    m_errorField.clear();
    m_holderId = 0;
    if (m_id <= 0) {
        setError(-3, QStringLiteral("Nenhum paciente foi carregado para ser atualizado."));
        return false;
    }
    const QSqlDatabase db = ConnectionHolder::database(m_connection);
    if (!db.isOpen()) {
        setError(-3, QStringLiteral("A conexão com o banco de dados não está aberta."));
        return false;
    }
    TransactionScope scope(db);
    if (!beginTransaction(scope))
        return false;
    // m_id stays set here, so the patient's own RG and CIC do not count as duplicates.
    if (!checkDocuments(m_connection))
        return false;
    QStringList columns = fieldNames();
    columns << QStringLiteral("Nome_Completo") << QStringLiteral("Nome_Soundex") << QStringLiteral("Nome_Meio_Soundex")
            << QStringLiteral("Nome_Último_Soundex") << QStringLiteral("ID_Usuário_Alteração")
            << QStringLiteral("Data_Alteração");
    QVariantList values = writtenValues();
    // m_id is bound last, for the WHERE clause.
    values << userId << (m_now.isValid() ? m_now : QDateTime::currentDateTime()) << m_id;
    QStringList sets;
    for (const QString &column : std::as_const(columns))
        sets << column + QStringLiteral(" = ?");
    QueryRunner q(m_connection);
    if (!q.run(QStringLiteral("UPDATE Paciente SET ") + sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ID_Paciente = ?"),
               values))
        return failWith(q);
    // Zero affected rows means no row has this id. This is reported as an error, and the
    // transaction is not committed.
    if (q.numRowsAffected() == 0) {
        setError(-3, QStringLiteral("O paciente %1 não foi localizado.").arg(m_id));
        return false;
    }
    return commitTransaction(scope);
}
