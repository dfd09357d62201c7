/*
 * Tests that query runners and recordsets given no connection name run on whatever connection
 * ConnectionHolder holds, on each available engine. It also tests that holding is refused for
 * closed or unknown connections. cleanup releases the holder after every test, so a held name
 * never carries over into the next one.
 */
#include "components/datalibrary/ConnectionHolder.h"
#include "components/datalibrary/QueryRunner.h"
#include "components/datalibrary/Recordset.h"
#include "TestDatabases.h"

#include <QSqlQuery>
#include <QTest>

class TestConnectionHolder : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { ConnectionHolder::release(); }

    void engines_data()
    {
        TestDatabases::addEngineColumn();
        TestDatabases::addEngineRows();
    }

    // Objects given no connection work on the held one.
    void objectsUseHeldConnection_data() { engines_data(); }
    void objectsUseHeldConnection()
    {
        QFETCH(QString, engine);
        VL_FRESH_DB(fresh, engine);
        // Uses accented identifiers and a doubled quote; the read-back below checks that the value
        // comes back as Sant'Ana.
        QVERIFY(QSqlQuery(fresh.db()).exec(QStringLiteral("CREATE TABLE Usuário (ID_Usuário INTEGER, Usuário VARCHAR(20))")));
        QVERIFY(QSqlQuery(fresh.db()).exec(QStringLiteral("INSERT INTO Usuário VALUES (1, 'Sant''Ana')")));

        QueryRunner before;
        // Nothing is held yet, so the unnamed runner fails, with error number -1.
        QVERIFY(!before.run(QStringLiteral("SELECT Usuário FROM Usuário")));
        QCOMPARE(before.lastErrorNumber(), -1);

        const QString name = fresh.db().connectionName();
        QVERIFY(ConnectionHolder::setConnection(name));
        QVERIFY(ConnectionHolder::isHeld());
        QCOMPARE(ConnectionHolder::connectionName(), name);
        // An empty name resolves to the held one, while a non-empty name passes through unchanged.
        QCOMPARE(ConnectionHolder::resolve(QString()), name);
        QCOMPARE(ConnectionHolder::resolve(QStringLiteral("Conexao_Local")), QStringLiteral("Conexao_Local"));
        QVERIFY(ConnectionHolder::database().isOpen());

        QueryRunner runner;
        QVERIFY2(runner.run(QStringLiteral("SELECT Usuário FROM Usuário")), qPrintable(runner.lastErrorText()));
        QCOMPARE(runner.scalar().toString(), QStringLiteral("Sant'Ana"));
        Recordset rs;
        // The empty connection argument makes the recordset run on the held connection.
        QVERIFY2(rs.open(QStringLiteral("SELECT * FROM Usuário"), QString()), qPrintable(rs.lastErrorText()));
        QCOMPARE(rs.value(QStringLiteral("Usuário")).toString(), QStringLiteral("Sant'Ana"));

        // A name given explicitly wins over the held one.
        QueryRunner elsewhere(QStringLiteral("no_such_connection"));
        QVERIFY(!elsewhere.run(QStringLiteral("SELECT 1")));
        QVERIFY(elsewhere.lastErrorText().contains(QStringLiteral("no_such_connection")));

        ConnectionHolder::release();
        // After the release, requery fails but keeps the rows already fetched: the recordset stays
        // open, with one record and error number -1.
        QVERIFY(!rs.requery());              // nothing to run on; the snapshot stays
        QVERIFY(rs.isOpen());
        QCOMPARE(rs.recordCount(), 1);
        QCOMPARE(rs.lastErrorNumber(), -1);
        QVERIFY(!runner.run(QStringLiteral("SELECT Usuário FROM Usuário")));
    }

    // Only an open connection can be held; a refused one keeps the previous.
    void refusesClosedConnection()
    {
        // Has no _data rows, so it runs on SQLite only.
        VL_FRESH_DB(fresh, QStringLiteral("sqlite"));
        const QString name = fresh.db().connectionName();
        QVERIFY(ConnectionHolder::setConnection(name));
        QVERIFY(!ConnectionHolder::setConnection(QStringLiteral("never_added")));
        QVERIFY(!ConnectionHolder::setConnection(QString()));
        {
            QSqlDatabase closed = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("closed_one"));
            QVERIFY(!ConnectionHolder::setConnection(QStringLiteral("closed_one")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("closed_one"));
        // None of the three refusals replaced the name held first.
        QCOMPARE(ConnectionHolder::connectionName(), name);
    }
};

QTEST_GUILESS_MAIN(TestConnectionHolder)
#include "tst_connectionholder.moc"
