/*
 * Carries out the data-access routines of the shared namespace. Recordset opening, reopening and
 * rebinding are forwarded to the DataEnvironment singleton, and lookups run their own queries on
 * ConnectionHolder connections. When a query fails, the routine either returns a neutral value (0,
 * an empty QVariant, or a fallback WHERE fragment) or reports through Messages with a native error
 * number and text built by the two local helpers.
 */
#include "app/BasVellumar.h"
#include "app/MessageService.h"
#include "app/Session.h"
#include "components/datalibrary/ConnectionHolder.h"
#include "components/datalibrary/DataEnvironment.h"
#include "components/datalibrary/QueryRunner.h"
#include "components/datalibrary/Recordset.h"
#include "data/ConnectionString.h"
#include "data/Database.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

namespace BasVellumar {

namespace {
qint64 errorNumber(const QSqlError &error)
{
    bool ok = false;
    // nativeErrorCode is text, so a code that is empty or not a number becomes -1.
    const qint64 n = error.nativeErrorCode().toLongLong(&ok);
    return ok ? n : -1;
}

QString errorText(const QSqlError &error)
{
    // The engine's own message is preferred; the combined text is used when the driver gave none.
    return error.databaseText().isEmpty() ? error.text() : error.databaseText();
}
}

bool CanOpenSource(const QString &connection, const QString &source)
{
    // The name is first resolved by ConnectionHolder, so callers may pass an empty or short name.
    return DataEnvironment::canOpenSource(ConnectionHolder::resolve(connection), source);
}

bool OpenRecordset(Recordset *target, const QString &sqlText, bool useLocal, const QString &connection)
{
    // A null target returns false without touching any connection.
    if (!target)
        return false;
    const DataEnvironment &env = DataEnvironment::instance();
    // An explicit connection name wins; otherwise useLocal picks the data environment's local
    // connection over the shared one.
    const QString name = !connection.isEmpty() ? connection
                                               : (useLocal ? env.localConnectionName() : env.sharedConnectionName());
    // Closing first discards whatever the recordset held, even if the new open then fails.
    target->close();
    return target->open(sqlText, name);
}

void ReopenDataEnvironmentRecordset(Recordset *recordset, const QString &sqlText)
{
    DataEnvironment::instance().reopen(recordset, sqlText);
}

void RebindDataEnvironmentControls(const QString &name)
{
    DataEnvironment::instance().rebindControls(name);
}

void RequeryAndRebind(const QString &name, Recordset *recordset)
{
    DataEnvironment::instance().requeryAndRebind(name, recordset);
}

QString SqlDelimiterForExamField(const QString &fieldName)
{
    const Recordset *exam = DataEnvironment::instance().recordset(QStringLiteral("rsExame"));
    // Returns an empty delimiter when rsExame is not open or lacks the field; otherwise, for
    // example, a date column yields "'" and an integer column "".
    if (!exam || !exam->isOpen())
        return QString();
    const int index = exam->fieldIndex(fieldName);
    if (index < 0)
        return QString();
    return SqlDelimiter(SqlKindOfType(exam->columns().field(index).metaType()));
}

QString ColumnList(const QString &connection, const QString &table, const QString &suffix)
{
    QSqlDatabase db = ConnectionHolder::database(connection);
    // The driver's record keeps the column order of the table; the names are
    // quoted as the engine stores them, so they read back the same on both.
    const QSqlRecord record = db.record(Database::dialectOf(db).storedIdentifier(table + suffix));
    QStringList columns;
    for (int i = 0; i < record.count(); ++i)
        columns << table + suffix + QStringLiteral(".\"") + record.fieldName(i) + QLatin1Char('"');
    return columns.join(QStringLiteral(", "));
}

QString ReplaceDatabaseFileInConnectionString(const QString &newPath, const QString &connectionString)
{
    const ConnectionString parsed(connectionString);
    // Only SQLite strings are rewritten; other engines, or a string with no Data Source, come back
    // unchanged.
    if (parsed.engine() != ConnectionString::Engine::SQLite)
        return connectionString;
    const QString oldPath = parsed.value(QStringLiteral("Data Source"));
    if (oldPath.isEmpty())
        return connectionString;
    QString out = connectionString;
    // The replacement is textual over the whole string, so it swaps every occurrence of the old
    // path.
    out.replace(oldPath, newPath);
    return out;
}

int ConvenioIdByName(const QString &name)
{
    QueryRunner runner;
    // The name is bound as a parameter, so apostrophes in it need no escaping.
    if (!runner.run(QStringLiteral("Select ID_Convênio From Convênio Where Convênio = ?"), {name})) {
        Messages::error(Messages::failedWhile(QStringLiteral("obter o ID do convênio")), runner.lastErrorNumber(),
                        runner.lastErrorText());
        return 0;
    }
    // 0 stands both for a failed query, which is also reported, and for a plan name not found.
    return runner.isEmpty() ? 0 : runner.value(0, 0).toInt();
}

QString ExamTypeFilterForProfile()
{
    const Session &session = Session::current();
    QSqlQuery q(ConnectionHolder::database());
    q.prepare(QStringLiteral("SELECT Perfil_TipoExame.Id_Tipo_Exame FROM Perfil_TipoExame "
                             " INNER JOIN Exame_Tipo ON Perfil_TipoExame.Id_Tipo_Exame = Exame_Tipo.Código_Tipo"
                             " WHERE (Perfil_TipoExame.ID_Perfil = ?) And (Exame_Tipo.ID_Clinica = ?) "
                             " AND (Perfil_TipoExame.Exibir = 1) AND (Exame_Tipo.Removido = 0)"));
    // Bind order follows the placeholders: profile first, then clinic.
    q.addBindValue(session.currentProfileId);
    q.addBindValue(session.currentClinicId);
    // The fallback is still a complete condition rather than an empty string, so the caller can
    // always splice it into a WHERE clause.
    const QString none = QStringLiteral(" (Exame_Tipo.Código_Tipo = -1)");
    if (!q.exec()) {
        Messages::error(QStringLiteral("Em Exame_Tipo_Exibir_Obter_Where, ocorreu o seguinte:"), errorNumber(q.lastError()),
                        errorText(q.lastError()));
        return none;
    }
    QStringList ids;
    while (q.next())
        ids << QString::number(q.value(0).toLongLong());
    if (ids.isEmpty())
        return none;
    // For example, ids 3 and 7 give " (Exame_Tipo.Código_Tipo IN (3,7))".
    return QStringLiteral(" (Exame_Tipo.Código_Tipo IN (") + ids.join(QLatin1Char(',')) + QStringLiteral("))");
}

QVariant TextFormattingSetting(const QString &name)
{
    QSqlDatabase db = ConnectionHolder::database();
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT * FROM Padrão_Texto_Formatação")))
        return QVariant();
    // An empty settings table gets a first row with AvançoTamanho 0.3, and 0.3 is returned
    // whatever name was asked for.
    if (!q.next()) {
        QSqlQuery insert(db);
        if (!insert.exec(QStringLiteral("Insert Into Padrão_Texto_Formatação (AvançoTamanho) values (0.3)")))
            return QVariant();
        return 0.3;
    }
    const QSqlRecord record = q.record();
    const int index = record.indexOf(name);
    // An unknown column name gives an invalid QVariant, not an error message.
    if (index < 0)
        return QVariant();
    const QVariant value = q.value(index);
    // The name test is case-insensitive through toUpper, so "avançotamanho" also falls back to 0.3
    // when null.
    if (value.isNull() && name.toUpper() == QStringLiteral("AVANÇOTAMANHO"))
        return 0.3;
    return value;
}

bool RegisterOdbcSqlServerSource(const QString &name, const QString &attributes)
{
    Q_UNUSED(name)
    Q_UNUSED(attributes)
    return true;
}

} // namespace BasVellumar
