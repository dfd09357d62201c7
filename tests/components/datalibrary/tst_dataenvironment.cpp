/*
 * Tests DataEnvironment, the singleton that owns the program's named recordsets and its shared and
 * local connection names, on each engine. Each test seeds a three-row Exame table, resets the
 * singleton and points its shared name at the fresh database. cleanup resets the singleton again
 * and releases ConnectionHolder. The cases cover the default names and recordset list, reopen and
 * requery with the rebind signal, the canOpenSource probe, and opening and closing the shared and
 * local connections.
 */
#include "components/datalibrary/ConnectionHolder.h"
#include "components/datalibrary/DataEnvironment.h"
#include "components/datalibrary/QueryRunner.h"
#include "components/datalibrary/Recordset.h"
#include "components/datalibrary/TransactionScope.h"
#include "TestDatabases.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

namespace {

// Two exam numbers end in CP (the first and second rows), and two rows have Pronto 1 (the first
// and third); the reopen and probe tests count against these.
bool createSchema(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    return q.exec(QStringLiteral("CREATE TABLE Exame (Número_Exame VARCHAR(12) PRIMARY KEY, Paciente VARCHAR(60), Pronto SMALLINT)"))
        && q.exec(QStringLiteral("INSERT INTO Exame VALUES ('26000001CP', 'Sant''Ana', 1)"))
        && q.exec(QStringLiteral("INSERT INTO Exame VALUES ('26000002CP', 'Ávila', 0)"))
        && q.exec(QStringLiteral("INSERT INTO Exame VALUES ('26000003AP', 'Çedilha', 1)"));
}

int count(const QSqlDatabase &db, const QString &table)
{
    QSqlQuery q(db);
    // Returns -1 when the query fails, so a missing table shows up as a mismatch rather than as
    // zero.
    return q.exec(QStringLiteral("SELECT COUNT(*) FROM ") + table) && q.next() ? q.value(0).toInt() : -1;
}

} // namespace

// Each test starts from a new environment pointed at the fresh database.
#define VL_ENVIRONMENT(fresh, engine)                                              \
    VL_FRESH_DB(fresh, engine);                                                    \
    QVERIFY(createSchema(fresh.db()));                                             \
    DataEnvironment::resetInstance();                                              \
    DataEnvironment &env = DataEnvironment::instance();                            \
    env.setConnectionNames(fresh.db().connectionName(), QStringLiteral("dl_local"))

class TestDataEnvironment : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup()
    {
        DataEnvironment::resetInstance();
        ConnectionHolder::release();
    }

    void engines_data()
    {
        TestDatabases::addEngineColumn();
        TestDatabases::addEngineRows();
    }

    // Not data-driven: it needs no database, only the singleton's defaults.
    void recordsetsStartClosed()
    {
        DataEnvironment::resetInstance();
        DataEnvironment &env = DataEnvironment::instance();
        QCOMPARE(env.sharedConnectionName(), QStringLiteral("Conexao_atual"));
        QCOMPARE(env.localConnectionName(), QStringLiteral("Conexao_Local"));
        const QStringList names = DataEnvironment::recordsetNames();
        // There are 27 names, and each gives a separate, closed Recordset on the default shared
        // name.
        QCOMPARE(names.size(), 27);
        QSet<const Recordset *> distinct;
        for (const QString &name : names) {
            Recordset *rs = env.recordset(name);
            QVERIFY2(rs, qPrintable(name));
            QVERIFY(!rs->isOpen());
            QCOMPARE(rs->connectionName(), QStringLiteral("Conexao_atual"));
            distinct.insert(rs);
        }
        QCOMPARE(distinct.size(), 27);
        // Lookup is exact in case and accent: rsPadrão is found, while rsPadrao and RSEXAME are
        // not.
        QVERIFY(env.recordset(QStringLiteral("rsPadrão")));
        QVERIFY(!env.recordset(QStringLiteral("rsPadrao")));
        QVERIFY(!env.recordset(QStringLiteral("RSEXAME")));

        // A reset gives new, closed recordsets.
        env.setConnectionNames(QStringLiteral("a"), QStringLiteral("b"));
        // Setting the names retargets recordsets that already exist. resetInstance then brings
        // back both the default names and new recordsets.
        QCOMPARE(env.recordset(QStringLiteral("rsGeral"))->connectionName(), QStringLiteral("a"));
        DataEnvironment::resetInstance();
        QCOMPARE(DataEnvironment::instance().sharedConnectionName(), QStringLiteral("Conexao_atual"));
        QCOMPARE(DataEnvironment::instance().recordset(QStringLiteral("rsGeral"))->connectionName(), QStringLiteral("Conexao_atual"));
    }

    // Which windows re-attach after a re-open, per recordset.
    void reopenRebinds_data()
    {
        TestDatabases::addEngineColumn();
        QTest::addColumn<QString>("recordset");
        QTest::addColumn<QString>("rebindName");
        // An empty string marks a recordset with no rebind name. rsConsulta and rsConsultaBK share
        // the name CONSULTA.
        const QList<QPair<QString, QString>> table{
            {QStringLiteral("rsModelo"), QStringLiteral("MODELO")},
            {QStringLiteral("rsModelo_Lista"), QStringLiteral("MODELO_LISTA")},
            {QStringLiteral("rsMorfo"), QStringLiteral("MORFO")},
            {QStringLiteral("rsTopo"), QStringLiteral("TOPO")},
            {QStringLiteral("rsConsulta"), QStringLiteral("CONSULTA")},
            {QStringLiteral("rsConsultaBK"), QStringLiteral("CONSULTA")},
            {QStringLiteral("rsConsultaDados"), QStringLiteral("CONSULTADADOS")},
            {QStringLiteral("rsPaciente_Lista"), QStringLiteral("PACIENTE_LISTA")},
            {QStringLiteral("rsPaciente"), QStringLiteral("PACIENTE")},
            {QStringLiteral("rsExame"), QString()},
            {QStringLiteral("rsExame_Lista"), QString()},
            {QStringLiteral("rsConsultaGeral"), QString()},
            {QStringLiteral("rsDescritivo_Consulta"), QString()},
            {QStringLiteral("rsCadastro"), QString()},
            {QStringLiteral("rsGeral"), QString()},
            {QStringLiteral("rsGeral1"), QString()},
            {QStringLiteral("rsAuxiliar"), QString()},
            {QStringLiteral("rsPadrão"), QString()},
            {QStringLiteral("rsOrg"), QString()},
            {QStringLiteral("rsCID_Buscar"), QString()},
            {QStringLiteral("rsCID_Exame"), QString()},
            {QStringLiteral("rsCriTipoExame"), QString()},
            {QStringLiteral("rsCriProcedência"), QString()},
            {QStringLiteral("rsCriRequisitante"), QString()},
            {QStringLiteral("rsResponsável"), QString()},
            {QStringLiteral("rsProcedimentosExecutados"), QString()},
            {QStringLiteral("rsProcedimentosPlanoExamePrestados"), QString()},
        };
        // Keeps this table in step with recordsetNames(), so a recordset added to the environment
        // without a row here fails the data function.
        QCOMPARE(table.size(), DataEnvironment::recordsetNames().size());
        // Each row is named "engine: recordset".
        for (const QString &e : TestDatabases::engines()) {
            for (const auto &[name, rebind] : table)
                QTest::newRow(qPrintable(e + QLatin1String(": ") + name)) << e << name << rebind;
        }
    }
    void reopenRebinds()
    {
        QFETCH(QString, engine);
        QFETCH(QString, recordset);
        QFETCH(QString, rebindName);
        VL_ENVIRONMENT(fresh, engine);
        Recordset *rs = env.recordset(recordset);
        QVERIFY(rs);
        QCOMPARE(env.rebindNameOf(rs), rebindName);

        // Opened earlier by its window with other SQL and a filter.
        QVERIFY(rs->open(QStringLiteral("SELECT * FROM Exame WHERE Pronto = 1"), rs->connectionName()));
        rs->setFilter([](const Recordset &, int row) { return row == 0; });
        QCOMPARE(rs->recordCount(), 1);

        QSignalSpy rebind(&env, &DataEnvironment::rebind);
        QSignalSpy closed(rs, &Recordset::closed);
        const QString sql = QStringLiteral("SELECT Número_Exame, Paciente FROM Exame WHERE Número_Exame LIKE ? ORDER BY Número_Exame");
        // '%CP' matches 26000001CP and 26000002CP. The ORDER BY puts Sant'Ana first, at position
        // 0, and the re-open must have closed the recordset once, dropped the filter and replaced
        // the source.
        QVERIFY2(env.reopen(rs, sql, {QStringLiteral("%CP")}), qPrintable(rs->lastErrorText()));
        QCOMPARE(closed.count(), 1);
        QVERIFY(!rs->hasFilter());
        QCOMPARE(rs->source(), sql);
        QCOMPARE(rs->recordCount(), 2);
        QCOMPARE(rs->position(), 0);
        QCOMPARE(rs->value(QStringLiteral("Paciente")).toString(), QStringLiteral("Sant'Ana"));
        // rebind is emitted once even when the recordset's name is empty, and then it carries that
        // empty name.
        QCOMPARE(rebind.count(), 1);
        QCOMPARE(rebind.at(0).at(0).toString(), rebindName);
    }

    void reopenFailureDoesNotRebind_data() { engines_data(); }
    void reopenFailureDoesNotRebind()
    {
        QFETCH(QString, engine);
        VL_ENVIRONMENT(fresh, engine);
        Recordset *rs = env.recordset(QStringLiteral("rsPaciente"));
        QSignalSpy rebind(&env, &DataEnvironment::rebind);
        // A failed re-open leaves the recordset closed with an error and emits nothing. A null
        // recordset is refused.
        QVERIFY(!env.reopen(rs, QStringLiteral("SELECT * FROM Paciente_Inexistente")));
        QVERIFY(!rs->isOpen());
        QVERIFY(rs->hasError());
        QCOMPARE(rebind.count(), 0);
        QVERIFY(!env.reopen(nullptr, QStringLiteral("SELECT 1")));

        // A recordset that is not the environment's re-opens without a name.
        Recordset own;
        own.setConnection(fresh.db().connectionName());
        QCOMPARE(env.rebindNameOf(&own), QString());
        // A recordset outside the environment still re-opens and emits rebind, with an empty name.
        QVERIFY(env.reopen(&own, QStringLiteral("SELECT * FROM Exame")));
        QCOMPARE(rebind.count(), 1);
        QCOMPARE(rebind.at(0).at(0).toString(), QString());
    }

    void requeryAndRebind_data() { engines_data(); }
    void requeryAndRebind()
    {
        QFETCH(QString, engine);
        VL_ENVIRONMENT(fresh, engine);
        Recordset *rs = env.recordset(QStringLiteral("rsExame"));
        // An update table keyed by Número_Exame lets the recordset take the edit that the second
        // requery depends on.
        rs->setUpdateTable(QStringLiteral("Exame"), {QStringLiteral("Número_Exame")});
        QVERIFY(env.reopen(rs, QStringLiteral("SELECT * FROM Exame WHERE Número_Exame = ?"), {QStringLiteral("26000002CP")}));
        // The change is made behind the recordset's back, so only a requery shows Pronto 1.
        QVERIFY(QSqlQuery(fresh.db()).exec(QStringLiteral("UPDATE Exame SET Pronto = 1 WHERE Número_Exame = '26000002CP'")));

        QSignalSpy rebind(&env, &DataEnvironment::rebind);
        QVERIFY(env.requeryAndRebind(QStringLiteral("EXAME"), rs));
        QCOMPARE(rebind.count(), 1);
        QCOMPARE(rebind.at(0).at(0).toString(), QStringLiteral("EXAME"));
        QCOMPARE(rs->value(QStringLiteral("Pronto")).toInt(), 1);

        // A requery that cannot run does not rebind.
        QVERIFY(rs->setValue(QStringLiteral("Paciente"), QStringLiteral("pendente")));
        QVERIFY(!env.requeryAndRebind(QStringLiteral("EXAME"), rs));
        QCOMPARE(rebind.count(), 1);

        // rebindControls emits rebind directly, with no recordset involved.
        env.rebindControls(QStringLiteral("EXAME_LISTA"));
        QCOMPARE(rebind.count(), 2);
        QCOMPARE(rebind.at(1).at(0).toString(), QStringLiteral("EXAME_LISTA"));
    }

    void canOpenSource_data()
    {
        TestDatabases::addEngineColumn();
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("knownConnection");
        QTest::addColumn<bool>("expected");
        for (const QString &e : TestDatabases::engines()) {
            QTest::newRow(qPrintable(e + ": table")) << e << QStringLiteral("Exame") << true << true;
            // Table names match regardless of case.
            QTest::newRow(qPrintable(e + ": table other case")) << e << QStringLiteral("EXAME") << true << true;
            QTest::newRow(qPrintable(e + ": query")) << e << QStringLiteral("SELECT Número_Exame FROM Exame WHERE Pronto = 1") << true << true;
            QTest::newRow(qPrintable(e + ": missing table")) << e << QStringLiteral("Exame_Inexistente") << true << false;
            QTest::newRow(qPrintable(e + ": missing column")) << e << QStringLiteral("SELECT Sem_Coluna FROM Exame") << true << false;
            QTest::newRow(qPrintable(e + ": bad text")) << e << QStringLiteral("isto não é SQL") << true << false;
            QTest::newRow(qPrintable(e + ": empty")) << e << QString() << true << false;
            QTest::newRow(qPrintable(e + ": no connection")) << e << QStringLiteral("Exame") << false << false;
            // Whatever the probe ran is undone.
            QTest::newRow(qPrintable(e + ": write undone")) << e << QStringLiteral("DELETE FROM Exame") << true << true;
        }
    }
    void canOpenSource()
    {
        QFETCH(QString, engine);
        QFETCH(QString, source);
        QFETCH(bool, knownConnection);
        QFETCH(bool, expected);
        VL_FRESH_DB(fresh, engine);
        QVERIFY(createSchema(fresh.db()));
        // An unknown connection name must make the probe answer false.
        const QString connection = knownConnection ? fresh.db().connectionName() : QStringLiteral("no_such_connection");
        QCOMPARE(DataEnvironment::canOpenSource(connection, source), expected);
        // Whatever the probe ran, all three rows remain and no transaction is left open. The
        // DELETE row shows that a write the probe ran is undone.
        QCOMPARE(count(fresh.db(), QStringLiteral("Exame")), 3);
        QVERIFY(!TransactionScope::inTransaction(fresh.db()));

        // Inside the caller's transaction the probe leaves it usable and open.
        QSqlDatabase db = fresh.db();
        // Inside the caller's transaction the probe must not end it: the caller's insert survives
        // the commit, giving 4 rows.
        QVERIFY(db.transaction());
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("INSERT INTO Exame VALUES ('26000009CP', 'novo', 0)")));
        QCOMPARE(DataEnvironment::canOpenSource(connection, source), expected);
        QVERIFY(TransactionScope::inTransaction(db));
        QVERIFY(db.commit());
        QCOMPARE(count(db, QStringLiteral("Exame")), 4);
    }

    // Start-up opens the shared connection and hands it to ConnectionHolder.
    void openShared_data() { engines_data(); }
    void openShared()
    {
        QFETCH(QString, engine);
        VL_FRESH_DB(fresh, engine);
        QVERIFY(createSchema(fresh.db()));
        DataEnvironment::resetInstance();
        DataEnvironment &env = DataEnvironment::instance();
        // No connection named dl_shared exists yet; openShared creates it from the fresh
        // database's connection text.
        env.setConnectionNames(QStringLiteral("dl_shared"), QStringLiteral("dl_local"));
        Database::Error error;
        QVERIFY2(env.openShared(fresh.connection(), &error), qPrintable(error.text));
        // Because the connection is now held, the unnamed runner below counts the 3 seeded rows.
        QCOMPARE(ConnectionHolder::connectionName(), QStringLiteral("dl_shared"));
        QueryRunner runner;
        QVERIFY(runner.run(QStringLiteral("SELECT COUNT(*) FROM Exame")));
        QCOMPARE(runner.scalar().toInt(), 3);
        QVERIFY(env.reopen(env.recordset(QStringLiteral("rsExame_Lista")), QStringLiteral("SELECT * FROM Exame")));
        QCOMPARE(env.recordset(QStringLiteral("rsExame_Lista"))->recordCount(), 3);

        QTemporaryDir dir;
        // The local database is there once set-up made it; a missing one is refused.
        const ConnectionString local(QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath(QStringLiteral("local.db")));
        // The refusal for a missing file carries error number 53.
        QVERIFY(!env.openLocal(local, &error));
        QCOMPARE(error.number, 53);
        // Opening the file for writing creates it empty, which is enough for openLocal to succeed.
        QVERIFY(QFile(dir.filePath(QStringLiteral("local.db"))).open(QIODevice::WriteOnly));
        QVERIFY(env.openLocal(local, &error));
        QVERIFY(QSqlDatabase::database(QStringLiteral("dl_local"), false).isOpen());

        // An unrecognised provider fails, with a non-empty error text.
        QVERIFY(!env.openShared(ConnectionString(QStringLiteral("Provider=Desconhecido;Data Source=x")), &error));
        QVERIFY(!error.text.isEmpty());

        // closeConnections releases the holder, closes the environment's recordsets and removes
        // the local connection.
        env.closeConnections();
        QVERIFY(!ConnectionHolder::isHeld());
        QVERIFY(!env.recordset(QStringLiteral("rsExame_Lista"))->isOpen());
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("dl_local")));
    }
};

QTEST_GUILESS_MAIN(TestDataEnvironment)
#include "tst_dataenvironment.moc"
