/*
 * Runs the database side of the registry window on one named connection: uniqueness checks, row
 * reads, saves, removal checks, removals and unique password generation. check validates an entry
 * before saving. save wraps writeRow, writeExtras and, for existing rows, propagate into the exam
 * tables in a single transaction, and restores the entry if any step fails. Failures are reported
 * through setError and the m_failure text; save and remove clear both at the start. m_examRows and
 * m_archivedRows hold the rows touched by the last propagation.
 */
#include "patients/registry/RegistryStore.h"

#include "app/MessageService.h"
#include "app/Session.h"
#include "components/datalibrary/ConnectionHolder.h"
#include "components/datalibrary/QueryRunner.h"
#include "components/datalibrary/TransactionScope.h"
#include "data/Database.h"
#include "data/schema/SqlNames.h"
#include "patients/clsGeraSenha.h"
#include "patients/registry/RegistryRules.h"

#include <QScopeGuard>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

using Kind = RegistryKind;

// Every table and column name reaches the SQL text through SqlNames::sql, while values are always
// bound.
QString q(const QString &name)
{
    return SqlNames::sql(name);
}

QString nullIfEmpty(const QString &text)
{
    return text.isEmpty() ? QString() : text;
}

// Treats an error as a lock or timeout wait by its native code. Server connections use one set of
// codes; other connections use another set, which also accepts a code text starting with "5 ".
bool isTimeOut(const QSqlDatabase &db, const QSqlError &error)
{
    const QString code = error.nativeErrorCode();
    if (Database::isServer(db))
        return code == QLatin1String("57014") || code == QLatin1String("55P03");
    return code == QLatin1String("5") || code == QLatin1String("6") || code.startsWith(QLatin1String("5 "));
}

// One uniqueness rule. skipEmpty lets blank values repeat, for example several units with no CNPJ
// or no password.
struct Unique {
    Kind::Id kind;
    const char *column;
    bool skipEmpty;
    const char *message;
};

// The uniqueness checks, in the order a save runs them.
const Unique kUnique[] = {
    {Kind::ExamType, "Exame_Tipo", false, "Tipo de exame já cadastrado, altere e tente outra vez."},
    {Kind::ExamType, "Sigla", false, "Sigla já cadastrada, altere e tente outra vez."},
    {Kind::RequestingDoctor, "Senha_Internet", true, "Senha já cadastrada, altere e tente outra vez."},
    {Kind::Unit, "Procedência_Código", false, "Código já registrado, altere e tente outra vez."},
    {Kind::Unit, "CNPJ", true, "CNPJ já cadastrado, altere e tente outra vez."},
    {Kind::Unit, "Senha_Internet", true, "Senha já cadastrada, altere e tente outra vez."},
    {Kind::Category, "Categoria_Código", false, "Código já registrado, altere e tente outra vez."},
    {Kind::HealthPlan, "Convênio", false, "Convênio já registrado, altere e tente outra vez."},
    {Kind::HealthPlan, "RegistroANS", true,
     "Já existe um convênio cadastrado com este registro ANS, altere e tente outra vez."},
    {Kind::System, "Sistema", false, "Sistema já registrado, altere e tente outra vez."},
    {Kind::Material, "Material_Coletado", false, "Material já cadastrado, altere e tente outra vez."},
};

} // namespace

RegistryStore::RegistryStore(const QString &connectionName)
    : m_connection(connectionName)
{
}

QSqlDatabase RegistryStore::database() const
{
    return ConnectionHolder::database(m_connection);
}

// For an existing row, this excludes the row itself from the count and appends its key to binds.
// The condition's placeholder comes last, so binds must already hold the values for the earlier
// placeholders. A new row adds nothing.
QString RegistryStore::keyCondition(const RegistryEntry &entry, QVariantList *binds) const
{
    if (entry.isNew())
        return QString();
    *binds << entry.key;
    return QStringLiteral(" AND ") + q(entry.kind.keyColumn) + QStringLiteral(" <> ?");
}

// Returns the first column of the first result row as an int, or -1 when the query fails. On
// failure, error (when given) receives a formatted message, and setError records the number and
// text.
int RegistryStore::countIn(const QString &sql, const QVariantList &binds, QString *error)
{
    QueryRunner runner(m_connection);
    if (!runner.run(sql, binds)) {
        if (error)
            *error = Messages::errorText(Messages::failedWhile(QStringLiteral("verificar o cadastro")),
                                         runner.lastErrorNumber(), runner.lastErrorText());
        setError(runner.lastErrorNumber(), runner.lastErrorText());
        return -1;
    }
    return runner.scalar(0).toInt();
}

// The column is folded in SQL and the value with foldText, so both sides are compared in the
// dialect's folded form.
int RegistryStore::countSame(const RegistryEntry &entry, const QString &column, const QString &value)
{
    const SqlDialect dialect = Database::dialectOf(database());
    QVariantList binds{SqlDialect::foldText(value)};
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + q(entry.kind.table) + QStringLiteral(" WHERE ")
        + dialect.folded(q(column)) + QStringLiteral(" = ?") + keyCondition(entry, &binds);
    return countIn(sql, binds, nullptr);
}

// Runs the CRM check first, then each kUnique rule of the entry's kind in array order, then the
// output rules; the first refusal stops the check. A failed count becomes a refusal with no field
// to focus.
std::optional<RegistryRefusal> RegistryStore::check(RegistryEntry &entry)
{
    clearError();
    if (auto refusal = RegistryRules::checkCrm(entry))
        return refusal;
    for (const Unique &u : kUnique) {
        if (u.kind != entry.kind.id)
            continue;
        const QString column = QString::fromUtf8(u.column);
        // Runs just before the CNPJ uniqueness count. A tax-number refusal therefore comes first,
        // and the count sees the digits written back.
        if (entry.kind.id == Kind::Unit && column == QLatin1String("CNPJ")) {
            if (auto refusal = RegistryRules::checkTaxNumber(entry))
                return refusal;
        }
        const QString value = entry.values.text(column);
        // Only rules with skipEmpty skip blank values. The others count even an empty value.
        if (u.skipEmpty && value.trimmed().isEmpty())
            continue;
        // Example: a unit renamed to a code another unit holds gives a count of 1, so the refusal
        // focuses Procedência_Código.
        const int same = countSame(entry, column, value);
        if (same < 0)
            return RegistryRefusal{Messages::errorText(Messages::failedWhile(QStringLiteral("verificar o cadastro")),
                                                       lastErrorNumber(), lastErrorText()),
                                   Messages::defaultTitle(), QString()};
        if (same > 0)
            return RegistryRefusal{QString::fromUtf8(u.message), Messages::attentionTitle(), column};
    }
    return RegistryRules::checkOutputs(entry);
}

// An empty result means there is no table, the query failed, or no row has this key. Callers then
// fall back to the entry's own values. Field names come from the driver, so the row keeps the
// driver's spelling.
RegistryRow RegistryStore::readRow(const RegistryKind &kind, const QVariant &key)
{
    RegistryRow row;
    QueryRunner runner(m_connection);
    if (kind.table.isEmpty() || !runner.run(QStringLiteral("SELECT * FROM ") + q(kind.table) + QStringLiteral(" WHERE ")
                                                + q(kind.keyColumn) + QStringLiteral(" = ?"),
                                            {key})
        || runner.isEmpty())
        return row;
    const QSqlRecord &record = runner.rows().first();
    for (int i = 0; i < record.count(); ++i)
        row.set(record.fieldName(i), record.value(i));
    return row;
}

RegistryEntry RegistryStore::findByValue(const RegistryKind &kind, const QString &value)
{
    RegistryEntry entry;
    entry.kind = kind;
    // layoutFile is relative to "Geral/", so this prefix lets layoutOf match. For example,
    // "Convenio.pre" gives HealthPlan.
    entry.layout = RegistryKind::layoutOf(QStringLiteral("Geral/") + kind.layoutFile);
    const SqlDialect dialect = Database::dialectOf(database());
    QueryRunner runner(m_connection);
    // Several rows can share a display value. ORDER BY key makes the one with the lowest key
    // become the entry.
    if (!runner.run(QStringLiteral("SELECT * FROM ") + q(kind.table) + QStringLiteral(" WHERE ")
                        + dialect.folded(q(kind.displayColumn)) + QStringLiteral(" = ? ORDER BY ") + q(kind.keyColumn),
                    {SqlDialect::foldText(value)})) {
        setError(runner.lastErrorNumber(), runner.lastErrorText());
        return entry;
    }
    // With no match, the entry keeps an invalid key and so reads as new.
    if (runner.isEmpty())
        return entry;
    const QSqlRecord &record = runner.rows().first();
    for (int i = 0; i < record.count(); ++i) {
        // old and values start out equal. Edits go into values, and propagate compares the two.
        entry.old.set(record.fieldName(i), record.value(i));
        entry.values.set(record.fieldName(i), record.value(i));
    }
    // The key is taken from the row just read, so the entry is an existing one unless that column
    // is null.
    entry.key = entry.values.value(kind.keyColumn);
    return entry;
}

// --- Saving ---------------------------------------------------------------------

void RegistryStore::failBecause(const QString &context, const QSqlError &error)
{
    m_lastSqlError = error;
    bool ok = false;
    // A native code that is not numeric becomes -1 in both the recorded error and m_failure.
    const int number = error.nativeErrorCode().toInt(&ok);
    setError(ok ? number : -1, error.text());
    m_failure = Messages::errorText(context, ok ? number : -1, error.text().trimmed());
}

// Runs on the caller's connection, so it joins the caller's transaction. On failure only
// m_lastSqlError is set, and each caller decides how to report it.
bool RegistryStore::runBound(QSqlDatabase &db, const QString &sql, const QVariantList &binds, int *rows)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql)) {
        m_lastSqlError = query.lastError();
        return false;
    }
    for (const QVariant &v : binds)
        query.addBindValue(v);
    if (!query.exec()) {
        m_lastSqlError = query.lastError();
        return false;
    }
    if (rows)
        *rows = query.numRowsAffected();
    return true;
}

bool RegistryStore::writeRow(QSqlDatabase &db, RegistryEntry &entry)
{
    // The parent link goes through write, so it joins written and is saved with the rest on both
    // inserts and updates.
    if (entry.parentId > 0 && !entry.parentColumn.isEmpty())
        entry.write(entry.parentColumn, entry.parentId);
    const QString context = Messages::failedWhile(QStringLiteral("salvar o cadastro"));
    QStringList columns;
    QVariantList values;
    for (const QString &column : entry.written) {
        // The key column is never written: new rows get it from the database, and existing rows
        // are addressed by it.
        if (SqlNames::same(column, entry.kind.keyColumn))
            continue;
        columns << column;
        values << entry.values.value(column);
    }
    if (entry.isNew()) {
        QStringList marks;
        QStringList names;
        QVariantList binds;
        for (int i = 0; i < columns.size(); ++i) {
            // Null values are left out of the INSERT so column defaults apply. When nothing is
            // left, DEFAULT VALUES inserts a row of defaults.
            if (values.at(i).isNull())
                continue;
            names << q(columns.at(i));
            marks << QStringLiteral("?");
            binds << values.at(i);
        }
        QueryRunner runner(m_connection);
        const QString sql = names.isEmpty()
            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(q(entry.kind.table))
            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(q(entry.kind.table), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        if (!runner.run(sql, binds)) {
            setError(runner.lastErrorNumber(), runner.lastErrorText());
            m_failure = Messages::errorText(context, runner.lastErrorNumber(), runner.lastErrorText());
            return false;
        }
        // The new key is the driver's last insert id. Without one, the save fails rather than keep
        // a row it cannot address.
        entry.key = runner.lastInsertId();
        if (!entry.key.isValid()) {
            m_failure = Messages::errorText(context, -1, QStringLiteral("O banco de dados não informou a chave do novo registro."));
            return false;
        }
        // The key goes into values but not into written, so later steps and the caller can read
        // it.
        entry.values.set(entry.kind.keyColumn, entry.key);
        return true;
    }
    // An update with no columns to write succeeds without touching the row.
    if (columns.isEmpty())
        return true;
    QStringList sets;
    for (const QString &column : columns)
        sets << q(column) + QStringLiteral(" = ?");
    values << entry.key;
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                            .arg(q(entry.kind.table), sets.join(QStringLiteral(", ")), q(entry.kind.keyColumn));
    int rows = 0;
    if (!runBound(db, sql, values, &rows)) {
        failBecause(context, m_lastSqlError);
        return false;
    }
    // Zero affected rows means no row with this key exists any more. The save fails, so the
    // transaction is rolled back.
    if (rows == 0) {
        m_failure = Messages::errorText(context, -1, QStringLiteral("O registro foi removido por outra estação."));
        return false;
    }
    return true;
}

bool RegistryStore::writeExtras(QSqlDatabase &db, RegistryEntry &entry, bool added)
{
    const QString context = Messages::failedWhile(QStringLiteral("salvar o cadastro"));
    if (entry.kind.id == Kind::ExamType && added) {
        // The new type's code is its key; a code another type holds is refused
        // by the unique index and the whole save goes back.
        const QString sigla = entry.values.text(QStringLiteral("Sigla")).toUpper();
        // Sigla is stored upper-cased, with empty stored as null. values is updated too, so the
        // entry reads as saved.
        entry.values.set(QStringLiteral("Sigla"), nullIfEmpty(sigla));
        entry.values.set(QStringLiteral("Código_Tipo"), entry.key);
        const Session &session = Session::current();
        QVariantList binds{nullIfEmpty(sigla), entry.key};
        QString clinic;
        // The session's clinic is filled only when the row has none and a clinic is selected. The
        // SET fragment and its bind are added together so placeholders and binds stay in step.
        if (entry.values.value(QStringLiteral("ID_Clinica")).isNull() && session.currentClinicId > 0) {
            clinic = QStringLiteral(", ID_Clinica = ?");
            binds << session.currentClinicId;
            entry.values.set(QStringLiteral("ID_Clinica"), session.currentClinicId);
        }
        // The key bind goes last, matching the WHERE placeholder after the optional clinic one.
        binds << entry.key;
        if (!runBound(db,
                      QStringLiteral("UPDATE Exame_Tipo SET Sigla = ?, Código_Tipo = ?, Removido = COALESCE(Removido, 0)")
                          + clinic + QStringLiteral(" WHERE Id_Exame_Tipo = ?"),
                      binds)) {
            m_failure = QStringLiteral("O código %1 já pertence a outro tipo de exame; o tipo de exame não foi salvo.")
                            .arg(entry.key.toString());
            // When the error text contains "nique" in any case, the message about the taken code
            // is kept. Any other error replaces it through failBecause.
            if (!m_lastSqlError.text().contains(QLatin1String("nique"), Qt::CaseInsensitive))
                failBecause(context, m_lastSqlError);
            return false;
        }
        // Each new exam type gets a row in Padrão_Campos_Obrigatórios. A failure here fails the
        // whole save.
        if (!runBound(db, QStringLiteral("INSERT INTO Padrão_Campos_Obrigatórios (ID_Tipo_Exame) VALUES (?)"), {entry.key})) {
            failBecause(context, m_lastSqlError);
            return false;
        }
        // The profile that created the type sees it in its lists.
        if (session.currentProfileId > 0
            && !runBound(db, QStringLiteral("INSERT INTO Perfil_TipoExame (ID_Perfil, Id_Tipo_Exame, Exibir) VALUES (?, ?, 1)"),
                         {session.currentProfileId, entry.key})) {
            failBecause(context, m_lastSqlError);
            return false;
        }
    }
    // Extra exam types are mirrored into Padrão_Campos_Obrigatórios by their display text. A new
    // type inserts a row, a renamed one updates the row holding the old text, and an unchanged
    // name writes nothing.
    if (entry.kind.id == Kind::ExtraExamType) {
        const QString value = entry.newValue();
        bool ok = true;
        if (added)
            ok = runBound(db, QStringLiteral("INSERT INTO Padrão_Campos_Obrigatórios (ID_Tipo_Exame, ID_TIPO_EXAME_EXTRA) VALUES (4, ?)"),
                          {value});
        else if (entry.oldValue() != value)
            ok = runBound(db, QStringLiteral("UPDATE Padrão_Campos_Obrigatórios SET ID_TIPO_EXAME_EXTRA = ?, ID_Tipo_Exame = 4 "
                                             "WHERE ID_Tipo_Exame = 4 AND ID_TIPO_EXAME_EXTRA = ?"),
                          {value, entry.oldValue()});
        if (!ok) {
            failBecause(context, m_lastSqlError);
            return false;
        }
    }
    return true;
}

// Carries an edit of an existing row into the given exam table, matching rows by the old display
// value. archive only chooses which counter is set and which word the messages use.
bool RegistryStore::propagate(QSqlDatabase &db, const RegistryEntry &entry, const QString &table, bool archive)
{
    const SqlDialect dialect = Database::dialectOf(db);
    const RegistryRow &now = entry.values;
    const RegistryRow &before = entry.old;
    QStringList sets;
    QVariantList binds;
    const auto set = [&](const char *column, const QVariant &value) {
        sets << q(QString::fromUtf8(column)) + QStringLiteral(" = ?");
        binds << value;
    };
    const auto changed = [&](const char *column) {
        return now.text(QString::fromUtf8(column)) != before.text(QString::fromUtf8(column));
    };
    QString where;
    switch (entry.kind.id) {
    case Kind::Pathologist:
        // Only a change to the name or the CRM propagates. Both are rewritten together, so the
        // exams keep a matching pair.
        if (!changed("Patologista_Nome") && !changed("CRM"))
            return true;
        set("Patologista_Responsável", now.text(QStringLiteral("Patologista_Nome")));
        set("Patologista_Responsável_CRM", now.text(QStringLiteral("CRM")));
        where = QStringLiteral("Patologista_Responsável");
        break;
    case Kind::RequestingDoctor:
        // A change to the name, CRM or title rewrites all three exam columns together.
        if (!changed("Paciente_Médico") && !changed("Paciente_Médico_CRM") && !changed("DR_DRA"))
            return true;
        set("Paciente_Médico", now.text(QStringLiteral("Paciente_Médico")));
        set("Paciente_Médico_CRM", now.text(QStringLiteral("Paciente_Médico_CRM")));
        set("Paciente_Médico_DR_DRA", now.text(QStringLiteral("DR_DRA")));
        where = QStringLiteral("Paciente_Médico");
        break;
    case Kind::Unit:
    case Kind::HealthPlan:
    case Kind::Category:
        // These kinds hold only the display value in examColumn. Example: renaming a health plan
        // from "A" to "B" sets Convênio to "B" wherever the folded Convênio equals the folded "A".
        if (entry.oldValue() == entry.newValue())
            return true;
        sets << q(entry.kind.examColumn) + QStringLiteral(" = ?");
        binds << entry.newValue();
        where = entry.kind.examColumn;
        break;
    default:
        return true;
    }
    // With no old value there is nothing to match, so the exams are left as they are.
    if (entry.oldValue().isEmpty())
        return true;
    // The old value is bound last, after the SET values, for the WHERE placeholder.
    binds << SqlDialect::foldText(entry.oldValue());
    const QString sql = QStringLiteral("UPDATE ") + q(table) + QStringLiteral(" SET ") + sets.join(QStringLiteral(", "))
        + QStringLiteral(" WHERE ") + dialect.folded(q(where)) + QStringLiteral(" = ?");
    int rows = 0;
    if (runBound(db, sql, binds, &rows)) {
        (archive ? m_archivedRows : m_examRows) = rows;
        return true;
    }
    const QString word = archive ? QStringLiteral("arquivamento") : QStringLiteral("trabalho");
    const QSqlError error = m_lastSqlError;
    bool ok = false;
    const int number = error.nativeErrorCode().toInt(&ok);
    setError(ok ? number : -1, error.text());
    // A timeout gets its own message. Otherwise the message names the table, the native code (-1
    // when empty) and the database's text, falling back to the driver's text.
    if (isTimeOut(db, error)) {
        m_failure = QStringLiteral("O tempo para efetuar a atualização na tabela de ") + word + QStringLiteral(" foi excedido.");
    } else {
        const QString code = error.nativeErrorCode().isEmpty() ? QStringLiteral("-1") : error.nativeErrorCode();
        QString description = error.databaseText().trimmed();
        if (description.isEmpty())
            description = error.text().trimmed();
        m_failure = QStringLiteral("Ao atualizar a tabela de ") + word + QStringLiteral("'") + table
            + QStringLiteral("', ocorreu o erro de nº ") + code + QStringLiteral(" - '") + description + QStringLiteral("'.");
    }
    return false;
}

bool RegistryStore::save(RegistryEntry &entry, bool withPropagation)
{
    clearError();
    m_failure.clear();
    m_examRows = m_archivedRows = 0;
    QSqlDatabase db = database();
    const bool server = Database::isServer(db);
    // m_timeoutSeconds sets the lock wait on SQLite and the statement limit on the server. For
    // example, 30 seconds gives 30000 ms.
    const int limitMs = m_timeoutSeconds * 1000;
    // SQLite bounds the wait for a lock by the connection's busy timeout.
    QSqlQuery pragma(db);
    int busyBefore = 0;
    // The previous busy timeout is read first so the guard can restore it on every return path of
    // save.
    if (!server && pragma.exec(QStringLiteral("PRAGMA busy_timeout")) && pragma.next())
        busyBefore = pragma.value(0).toInt();
    if (!server)
        pragma.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(limitMs));
    const auto restore = qScopeGuard([&] {
        if (!server)
            QSqlQuery(db).exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(busyBefore));
    });

    // Keeps a copy of what writeRow and writeExtras change (key, values and written) so a failed
    // save can put it back.
    const bool originalNew = entry.isNew();
    const QVariant originalKey = entry.key;
    const RegistryRow originalValues = entry.values;
    const QStringList originalWritten = entry.written;
    bool ok = false;
    {
        TransactionScope scope(db);
        if (!scope.begin()) {
            // A begin that failed while waiting on a lock is reported as a timeout rather than as
            // a raw error.
            if (isTimeOut(db, scope.lastError()))
                m_failure = QStringLiteral("O tempo para efetuar a atualização na tabela de trabalho foi excedido.");
            else
                failBecause(Messages::failedWhile(QStringLiteral("salvar o cadastro")), scope.lastError());
        } else {
            ok = true;
            if (server) {
                // A utility statement: run as it stands, never prepared.
                QSqlQuery limit(db);
                // SET LOCAL ends with the transaction, so the limit applies only to this save.
                ok = limit.exec(QStringLiteral("SET LOCAL statement_timeout = %1").arg(limitMs));
                if (!ok)
                    failBecause(Messages::failedWhile(QStringLiteral("salvar o cadastro")), limit.lastError());
            }
            // The steps run in order and stop at the first failure. writeExtras receives
            // originalNew because writeRow has already given a new entry its key.
            ok = ok && writeRow(db, entry) && writeExtras(db, entry, originalNew);
            // Propagation runs only for existing rows of propagating kinds, and only when the
            // caller asks for it. The working table is updated first, then the archive.
            if (ok && withPropagation && !originalNew && entry.kind.propagates())
                ok = propagate(db, entry, QStringLiteral("Exame"), false) && propagate(db, entry, QStringLiteral("Exame_BK"), true);
            if (ok && !scope.commit()) {
                failBecause(Messages::failedWhile(QStringLiteral("salvar o cadastro")), scope.lastError());
                ok = false;
            }
            // Any failure, including a failed commit, rolls back everything, side tables and
            // propagation included.
            if (!ok)
                scope.rollback();
        }
    }
    if (!ok) {
        // Nothing was kept: the entry reads as it did, for the user to retry.
        entry.key = originalNew ? QVariant() : originalKey;
        entry.values = originalValues;
        entry.written = originalWritten;
        m_examRows = m_archivedRows = 0;
    }
    return ok;
}

// --- Removal ----------------------------------------------------------------------

std::optional<RegistryRefusal> RegistryStore::checkRemoval(const RegistryEntry &entry)
{
    clearError();
    const Kind &kind = entry.kind;
    QString error;
    // A health plan is refused when price rows reach it through the plan and operator joins. A
    // null key is counted as 0.
    if (kind.id == Kind::HealthPlan) {
        const int prices = countIn(
            QStringLiteral(" SELECT COUNT(*)  FROM      ExameTabelaValor "
                           "     INNER JOIN OperadoraPlano ON ExameTabelaValor.IdOperadoraPlano =  OperadoraPlano.IdOperadoraPlano "
                           "     INNER JOIN Operadora      ON OperadoraPlano.IdOperadora        =  Operadora.IdOperadora "
                           "     INNER JOIN Convênio       ON Operadora.Id_Convenio             =  Convênio.Id_Convênio "
                           " WHERE      Convênio.Id_convênio = ?"),
            {entry.key.isNull() ? QVariant(0) : entry.key}, &error);
        if (prices < 0)
            return RegistryRefusal{error, Messages::defaultTitle(), QString()};
        if (prices > 0)
            return RegistryRefusal{QStringLiteral("Existem procedimentos que estão associados a este convênio, portanto não "
                                                  "será possível executar a remoção do registro."),
                                   Messages::defaultTitle(), QString()};
    }
    // Kinds with no exam column have no usage in the exams to check.
    if (kind.examColumn.isEmpty())
        return std::nullopt;
    // What the exams can name is what is stored now.
    const RegistryRow stored = readRow(kind, entry.key);
    // The stored value is preferred. The entry's value is used only when the row cannot be read.
    const QVariant value = stored.isEmpty() ? entry.values.value(kind.valueColumn) : stored.value(kind.valueColumn);
    if (value.isNull() || value.toString().isEmpty())
        return std::nullopt;
    const SqlDialect dialect = Database::dialectOf(database());
    for (const QString &table : {QStringLiteral("Exame"), QStringLiteral("Exame_BK")}) {
        QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + q(table) + QStringLiteral(" WHERE ");
        QVariant bound = value;
        // Numeric kinds compare the value as an integer. The others compare folded text on both
        // sides, as in the uniqueness counts.
        if (kind.numericInExams) {
            sql += q(kind.examColumn) + QStringLiteral(" = ?");
            bound = value.toLongLong();
        } else {
            sql += dialect.folded(q(kind.examColumn)) + QStringLiteral(" = ?");
            bound = SqlDialect::foldText(value.toString());
        }
        const int used = countIn(sql, {bound}, &error);
        if (used < 0)
            return RegistryRefusal{error, Messages::defaultTitle(), QString()};
        // The first table with a match refuses the removal. wordsThis names the kind in the
        // message, for example "este convênio".
        if (used > 0)
            return RegistryRefusal{QStringLiteral("Existem exames que estão associados a ") + kind.wordsThis
                                       + QStringLiteral(", portanto não será possível executar a remoção do registro."),
                                   Messages::defaultTitle(), QString()};
    }
    return std::nullopt;
}

bool RegistryStore::remove(const RegistryEntry &entry)
{
    clearError();
    m_failure.clear();
    QSqlDatabase db = database();
    const QString context = Messages::failedWhile(QStringLiteral("remover o registro"));
    TransactionScope scope(db);
    if (!scope.begin()) {
        failBecause(context, scope.lastError());
        return false;
    }
    bool ok = true;
    // The stored row is read inside the transaction so the side-table deletes use its current
    // values, falling back to the entry's own.
    const RegistryRow stored = readRow(entry.kind, entry.key);
    const RegistryRow &row = stored.isEmpty() ? entry.values : stored;
    // Side rows are deleted before the main row, and any failure skips the remaining statements.
    if (entry.kind.id == Kind::ExtraExamType)
        ok = runBound(db, QStringLiteral("DELETE FROM Padrão_Campos_Obrigatórios WHERE ID_TIPO_EXAME_EXTRA = ?"),
                      {row.text(entry.kind.displayColumn)});
    // An exam type removes its required-field rows that have no extra type, and its profile links,
    // both by Código_Tipo.
    if (ok && entry.kind.id == Kind::ExamType && !row.value(QStringLiteral("Código_Tipo")).isNull()) {
        const QVariant code = row.value(QStringLiteral("Código_Tipo")).toLongLong();
        ok = runBound(db, QStringLiteral("DELETE FROM Padrão_Campos_Obrigatórios WHERE ID_Tipo_Exame = ? "
                                         "AND (ID_TIPO_EXAME_EXTRA IS NULL OR ID_TIPO_EXAME_EXTRA = '')"),
                      {code})
            && runBound(db, QStringLiteral("DELETE FROM Perfil_TipoExame WHERE Id_Tipo_Exame = ?"), {code});
    }
    ok = ok
        && runBound(db, QStringLiteral("DELETE FROM ") + q(entry.kind.table) + QStringLiteral(" WHERE ") + q(entry.kind.keyColumn)
                        + QStringLiteral(" = ?"),
                    {entry.key});
    if (ok)
        ok = scope.commit();
    if (!ok) {
        // Reports the last statement error when one is recorded, and otherwise the transaction's
        // own error, such as one from the commit.
        failBecause(context, m_lastSqlError.isValid() ? m_lastSqlError : scope.lastError());
        scope.rollback();
    }
    return ok;
}

// --- Passwords --------------------------------------------------------------------

bool RegistryStore::generatePassword(const RegistryEntry &entry, QString *password, const Generator &generator)
{
    clearError();
    // With no generator given, the default produces 8-character candidates from clsGeraSenha.
    const Generator generate = generator ? generator : [] { return clsGeraSenha::GerarSenha(8, clsGeraSenha::LetraDigito); };
    QString failed;
    // Counts other rows of the same table holding the candidate, excluding the entry's own row. It
    // returns -1 on a query error and leaves the message in failed.
    const auto heldByOther = [&](const QString &candidate) {
        QVariantList binds{candidate};
        const QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + q(entry.kind.table)
            + QStringLiteral(" WHERE Senha_Internet = ?") + keyCondition(entry, &binds);
        return countIn(sql, binds, &failed);
    };
    QString error;
    if (!clsGeraSenha::GerarSenhaUnica(generate, heldByOther, password, &error)) {
        // A query failure's message takes precedence over the generator's error text.
        m_failure = failed.isEmpty() ? Messages::errorText(Messages::failedWhile(QStringLiteral("gerar a senha")), -1, error)
                                     : failed;
        return false;
    }
    return true;
}
