/*
 * Checks DataObject's error and transaction helpers through Probe, a subclass that only widens
 * access to its protected members. sqlError and errorWithoutText check how a QSqlError, or a
 * number and text pair, becomes lastErrorNumber and lastErrorText, and that clearError resets
 * both. readRow runs one SELECT per engine and checks the found and failed outcomes. transaction
 * drives begin and commit through a TransactionScope, first on an open connection and then on one
 * that was never opened. Each engine row opens its database through VL_FRESH_DB and creates the
 * tables it needs.
 */
#include "components/datalibrary/DataObject.h"
#include "components/datalibrary/TransactionScope.h"
#include "TestDatabases.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

namespace {
// Opens the protected helpers to the test.
class Probe : public DataObject
{
public:
    using DataObject::beginTransaction;
    using DataObject::clearError;
    using DataObject::commitTransaction;
    using DataObject::readRow;
    using DataObject::setError;
};
} // namespace

// Pairs each engine test with an _data function, so every case runs once per engine the test
// databases offer.
class TestDataObject : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The engines' native codes: PostgreSQL's SQLSTATE (sometimes with
    // letters), SQLite's result code.
    void sqlError_data()
    {
        QTest::addColumn<QString>("nativeCode");
        QTest::addColumn<int>("number");
        // A code made only of digits becomes that number, so 23502 stays 23502.
        QTest::newRow("sqlstate digits") << QStringLiteral("23502") << 23502;
        // A SQLSTATE with letters has no numeric form, so 42P01 gives -1, the same as a driver
        // that sends no code at all.
        QTest::newRow("sqlstate letters") << QStringLiteral("42P01") << -1;
        // SQLite's result code arrives as plain digits and is read the same way as a SQLSTATE of
        // digits.
        QTest::newRow("sqlite constraint") << QStringLiteral("19") << 19;
        QTest::newRow("no code") << QString() << -1;
    }
    void sqlError()
    {
        QFETCH(QString, nativeCode);
        QFETCH(int, number);
        Probe p;
        QVERIFY(!p.hasError());
        // The driver text and the database text differ here, and lastErrorText must carry both, as
        // the two contains() checks require.
        p.setError(QSqlError(QStringLiteral("QPSQL: Unable to create query"),
                             QStringLiteral("ERROR:  null value in column \"nome\" violates not-null constraint"),
                             QSqlError::StatementError, nativeCode));
        QCOMPARE(p.lastErrorNumber(), number);
        QVERIFY(p.lastErrorText().contains(QStringLiteral("not-null constraint")));
        QVERIFY(p.lastErrorText().contains(QStringLiteral("Unable to create query")));
        QVERIFY(p.hasError());
        // After clearError the number is 0, not -1: 0 means no error, while -1 means an error that
        // has no numeric code.
        p.clearError();
        QCOMPARE(p.lastErrorNumber(), 0);
        QVERIFY(p.lastErrorText().isEmpty());
        QVERIFY(!p.hasError());
    }

    void errorWithoutText()
    {
        Probe p;
        // Both texts are empty and only the native code "5" is given, yet it must still become
        // error number 5.
        p.setError(QSqlError(QString(), QString(), QSqlError::UnknownError, QStringLiteral("5")));
        QCOMPARE(p.lastErrorNumber(), 5);
        QVERIFY(!p.lastErrorText().isEmpty());   // a number alone would leave the message tail blank
        // The overload taking a number and a text stores the pair as given and replaces the
        // earlier error.
        p.setError(7, QStringLiteral("sete"));
        QCOMPARE(p.lastErrorNumber(), 7);
        QCOMPARE(p.lastErrorText(), QStringLiteral("sete"));
    }

    // The columns come back in another order than the reads ask for them, so
    // a read by position would swap code and title.
    void readRow_data()
    {
        TestDatabases::addEngineColumn();
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("found");
        QTest::addColumn<bool>("failed");
        for (const QString &e : TestDatabases::engines()) {
            // The bound value 7 matches the one inserted row, so this read finds it.
            QTest::newRow(qPrintable(e + ": by name")) << e << QStringLiteral("SELECT Código, Título FROM Modelo WHERE ID_Modelo = ?")
                                                       << true << false;
            // The "<>" condition matches nothing; the call returns false and must not set an
            // error, because an empty result is not a failure.
            QTest::newRow(qPrintable(e + ": no row")) << e << QStringLiteral("SELECT Código, Título FROM Modelo WHERE ID_Modelo <> ?")
                                                      << false << false;
            // Sem_Tabela is never created, so the statement fails; false together with a nonzero
            // error number is what separates a failure from an empty result.
            QTest::newRow(qPrintable(e + ": failing statement")) << e << QStringLiteral("SELECT Código, Título FROM Sem_Tabela WHERE ID = ?")
                                                                 << false << true;
        }
    }
    void readRow()
    {
        QFETCH(QString, engine);
        QFETCH(QString, sql);
        QFETCH(bool, found);
        QFETCH(bool, failed);
        VL_FRESH_DB(fresh, engine);
        QSqlQuery ddl(fresh.db());
        QVERIFY(ddl.exec(QStringLiteral("CREATE TABLE Modelo (ID_Modelo INTEGER PRIMARY KEY, Título VARCHAR(60), Código VARCHAR(10))")));
        QVERIFY(TestDatabases::exec(fresh.db(), QStringLiteral("INSERT INTO Modelo (ID_Modelo, Título, Código) VALUES (?, ?, ?)"),
                                    {7, QStringLiteral("Colo uterino"), QStringLiteral("CU")}));
        Probe p;
        QSqlRecord row;
        // The connection is given by name, and the single value 7 is bound to the one placeholder.
        QCOMPARE(p.readRow(fresh.db().connectionName(), sql, {7}, &row), found);
        QCOMPARE(p.hasError(), failed);
        // A failed read must set a nonzero number, and a successful or empty read must leave it at
        // 0.
        QCOMPARE(p.lastErrorNumber() != 0, failed);
        if (found) {
            QCOMPARE(row.value(QStringLiteral("Título")).toString(), QStringLiteral("Colo uterino"));
            QCOMPARE(row.value(QStringLiteral("Código")).toString(), QStringLiteral("CU"));
        } else {
            // The record starts empty and must still be empty when nothing was read, so a caller
            // never mistakes leftover fields for data.
            QVERIFY(row.isEmpty());
        }
    }

    void transaction_data()
    {
        TestDatabases::addEngineColumn();
        TestDatabases::addEngineRows();
    }
    void transaction()
    {
        QFETCH(QString, engine);
        VL_FRESH_DB(fresh, engine);
        QSqlQuery ddl(fresh.db());
        QVERIFY(ddl.exec(QStringLiteral("CREATE TABLE Modelo (ID_Modelo INTEGER PRIMARY KEY)")));
        Probe p;
        {
            // DataObject begins and commits through this scope, so any failure lands in the
            // object's own error state.
            TransactionScope scope(fresh.db());
            QVERIFY(p.beginTransaction(scope));
            QVERIFY(TestDatabases::exec(fresh.db(), QStringLiteral("INSERT INTO Modelo (ID_Modelo) VALUES (1)")));
            // The commit happens inside the block; the count of 1 checked after the block shows
            // that the insert was kept.
            QVERIFY(p.commitTransaction(scope));
        }
        QVERIFY(!p.hasError());
        QCOMPARE(TestDatabases::scalar(fresh.db(), QStringLiteral("SELECT COUNT(*) FROM Modelo")).toInt(), 1);

        // A connection of the same engine that was never opened cannot begin.
        const QString closedName = fresh.db().connectionName() + QStringLiteral("_closed");
        {
            // cloneDatabase copies the connection's settings under a new name but does not open
            // the copy, so beginning a transaction on it must fail.
            const QSqlDatabase closed = QSqlDatabase::cloneDatabase(fresh.db(), closedName);
            TransactionScope scope(closed);
            QVERIFY(!p.beginTransaction(scope));
            QVERIFY(p.hasError());
            // The object's error text is the scope's error text with the surrounding blanks
            // trimmed.
            QCOMPARE(p.lastErrorText(), scope.lastError().text().trimmed());
        }
        // The clone and its scope go out of scope before removeDatabase runs, because Qt warns
        // when a connection is removed while a handle to it is still alive.
        QSqlDatabase::removeDatabase(closedName);
    }
};

// Runs without a GUI application, since these tests create no widgets.
QTEST_GUILESS_MAIN(TestDataObject)
#include "tst_dataobject.moc"
