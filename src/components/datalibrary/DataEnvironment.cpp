/*
 * Holds one lazily created DataEnvironment that owns a named Recordset for each entry of
 * recordsetNames, all on the shared connection. openShared opens that connection and hands it to
 * ConnectionHolder. closeConnections closes the recordsets before the connections. reopen and
 * requeryAndRebind refresh a recordset and emit rebind with the name the windows listen for.
 * canOpenSource checks whether a table or query runs, inside a rolled-back transaction.
 */
#include "components/datalibrary/DataEnvironment.h"

#include "components/datalibrary/ConnectionHolder.h"
#include "components/datalibrary/FieldNames.h"
#include "components/datalibrary/Recordset.h"
#include "components/datalibrary/TransactionScope.h"

#include <QSqlQuery>

#include <memory>

namespace {

std::unique_ptr<DataEnvironment> &holder()
{
    // resetInstance destroys this object, and the next instance() call builds a fresh one with the
    // default connection names.
    static std::unique_ptr<DataEnvironment> env;
    return env;
}

// Recordsets whose windows re-attach their controls after a re-open.
const QMap<QString, QString> &rebindNames()
{
    // rsConsulta and rsConsultaBK both map to CONSULTA, so refreshing either one re-attaches the
    // same window. Recordsets missing from this map give an empty name.
    static const QMap<QString, QString> names{
        {QStringLiteral("rsModelo"), QStringLiteral("MODELO")},
        {QStringLiteral("rsModelo_Lista"), QStringLiteral("MODELO_LISTA")},
        {QStringLiteral("rsMorfo"), QStringLiteral("MORFO")},
        {QStringLiteral("rsTopo"), QStringLiteral("TOPO")},
        {QStringLiteral("rsConsulta"), QStringLiteral("CONSULTA")},
        {QStringLiteral("rsConsultaBK"), QStringLiteral("CONSULTA")},
        {QStringLiteral("rsConsultaDados"), QStringLiteral("CONSULTADADOS")},
        {QStringLiteral("rsPaciente_Lista"), QStringLiteral("PACIENTE_LISTA")},
        {QStringLiteral("rsPaciente"), QStringLiteral("PACIENTE")},
    };
    return names;
}

} // namespace

QStringList DataEnvironment::recordsetNames()
{
    return {
        QStringLiteral("rsExame"), QStringLiteral("rsExame_Lista"), QStringLiteral("rsConsulta"),
        QStringLiteral("rsConsultaBK"), QStringLiteral("rsConsultaDados"), QStringLiteral("rsConsultaGeral"),
        QStringLiteral("rsDescritivo_Consulta"), QStringLiteral("rsModelo"), QStringLiteral("rsModelo_Lista"),
        QStringLiteral("rsCadastro"), QStringLiteral("rsPaciente"), QStringLiteral("rsPaciente_Lista"),
        QStringLiteral("rsGeral"), QStringLiteral("rsGeral1"), QStringLiteral("rsAuxiliar"),
        QStringLiteral("rsPadrão"), QStringLiteral("rsTopo"), QStringLiteral("rsMorfo"), QStringLiteral("rsOrg"),
        QStringLiteral("rsCID_Buscar"), QStringLiteral("rsCID_Exame"), QStringLiteral("rsCriTipoExame"),
        QStringLiteral("rsCriProcedência"), QStringLiteral("rsCriRequisitante"), QStringLiteral("rsResponsável"),
        QStringLiteral("rsProcedimentosExecutados"), QStringLiteral("rsProcedimentosPlanoExamePrestados"),
    };
}

DataEnvironment &DataEnvironment::instance()
{
    auto &env = holder();
    if (!env)
        env.reset(new DataEnvironment());
    return *env;
}

void DataEnvironment::resetInstance()
{
    holder().reset();
}

DataEnvironment::DataEnvironment()
    : m_shared(defaultSharedConnectionName())
    , m_local(defaultLocalConnectionName())
{
    for (const QString &name : recordsetNames()) {
        // Each recordset is created with this environment as its parent and takes its list name as
        // objectName.
        auto *rs = new Recordset(this);
        rs->setObjectName(name);
        rs->setConnection(m_shared);
        m_recordsets.insert(name, rs);
    }
}

void DataEnvironment::setConnectionNames(const QString &shared, const QString &local)
{
    // Only the names change; nothing is opened or closed here. Every recordset is pointed at the
    // new shared name.
    m_shared = shared;
    m_local = local;
    for (Recordset *rs : std::as_const(m_recordsets))
        rs->setConnection(m_shared);
}

bool DataEnvironment::openShared(const ConnectionString &connection, Database::Error *error)
{
    if (!Database::open(m_shared, connection, error))
        return false;
    // Called only after a successful open, so the named connection is open when handed to the
    // holder.
    ConnectionHolder::setConnection(m_shared);
    return true;
}

bool DataEnvironment::openLocal(const ConnectionString &connection, Database::Error *error)
{
    return Database::open(m_local, connection, error);
}

void DataEnvironment::closeConnections()
{
    // Recordsets are closed before their connection goes away.
    for (Recordset *rs : std::as_const(m_recordsets))
        rs->close();
    // The holder is released only when it holds this shared connection, so a connection held under
    // another name stays held.
    if (ConnectionHolder::connectionName() == m_shared)
        ConnectionHolder::release();
    Database::close(m_shared);
    Database::close(m_local);
}

Recordset *DataEnvironment::recordset(const QString &name) const
{
    // An unknown name gives nullptr.
    return m_recordsets.value(name, nullptr);
}

QString DataEnvironment::rebindNameOf(const Recordset *recordset) const
{
    // A linear search by pointer. A recordset not owned here, or one without a map entry, yields
    // an empty name.
    for (auto it = m_recordsets.cbegin(); it != m_recordsets.cend(); ++it) {
        if (it.value() == recordset)
            return rebindNames().value(it.key());
    }
    return {};
}

bool DataEnvironment::reopen(Recordset *recordset, const QString &sql, const QVariantList &bindValues)
{
    if (!recordset)
        return false;
    // Closing and clearing the filter first means the new source opens without the old filter.
    recordset->close();
    recordset->clearFilter();
    recordset->setSource(sql, bindValues);
    if (!recordset->open())
        return false;
    // The signal is emitted even when the recordset has no rebind name; the name is then empty.
    rebindControls(rebindNameOf(recordset));
    return true;
}

bool DataEnvironment::requeryAndRebind(const QString &name, Recordset *recordset)
{
    // A null recordset or a failed requery returns false without emitting rebind.
    if (!recordset || !recordset->requery())
        return false;
    rebindControls(name);
    return true;
}

void DataEnvironment::rebindControls(const QString &name)
{
    Q_EMIT rebind(name);
}

bool DataEnvironment::canOpenSource(const QString &connectionName, const QString &source)
{
    QSqlDatabase db = ConnectionHolder::database(connectionName);
    if (!db.isOpen() || source.trimmed().isEmpty())
        return false;
    // A bare name is a table; anything else is a query run as given. Either
    // way the probe is undone, and a failure inside the caller's transaction
    // stays under the probe's savepoint.
    const QString text = source.trimmed();
    // With the second argument true, a plain identifier is read as a table name, e.g. "Paciente"
    // becomes "SELECT * FROM Paciente WHERE 1 = 0", which returns no rows but fails if the table
    // is missing.
    const QString sql = FieldNames::isPlainIdentifier(text, true)
        ? QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(text)
        : text;
    TransactionScope probe(db);
    if (!probe.begin())
        return false;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    const bool ok = query.exec(sql);
    // The result is released before the rollback.
    query.finish();
    // The probe is rolled back whether the query succeeded or not.
    probe.rollback();
    return ok;
}
