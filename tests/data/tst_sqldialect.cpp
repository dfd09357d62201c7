/*
 * Tests SqlDialect in two parts: the static helpers that turn values into SQL text, compared as
 * strings, and the SQL forms a dialect builds, run against a fresh database for each engine row
 * from TestDatabases. In the engine tests the dialect comes from Database::dialectOf on the open
 * connection, and every query reads back ID_Paciente values, so each form is judged by which rows
 * it returns. The lock test opens a second connection on the same database to make two writers
 * meet.
 */
#include "data/Database.h"
#include "data/SqlDialect.h"
#include "TestDatabases.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

class TestSqlDialect : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void literals_data()
    {
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");
        // Apostrophes are doubled and double quotes pass as they are; a null string gives an empty
        // literal.
        QTest::newRow("apostrophe") << SqlDialect::textLiteral(QStringLiteral("d'Ávila")) << QStringLiteral("'d''Ávila'");
        QTest::newRow("quote kept") << SqlDialect::textLiteral(QStringLiteral("a\"b")) << QStringLiteral("'a\"b'");
        QTest::newRow("empty") << SqlDialect::textLiteral(QString()) << QStringLiteral("''");
        QTest::newRow("date") << SqlDialect::dateLiteral(QDate(2026, 2, 3)) << QStringLiteral("'2026-02-03'");
        QTest::newRow("timestamp") << SqlDialect::dateTimeLiteral(QDateTime(QDate(2026, 2, 3), QTime(4, 5, 6))) << QStringLiteral("'2026-02-03 04:05:06'");
        // The input is 50%_a\b: the %, the _ and the backslash each get a backslash in front.
        QTest::newRow("like wildcards") << SqlDialect::escapeLike(QStringLiteral("50%_a\\b")) << QStringLiteral("50\\%\\_a\\\\b");
        QTest::newRow("stored name sqlite") << SqlDialect(SqlDialect::Engine::SQLite).storedIdentifier(QStringLiteral("Número_Exame")) << QStringLiteral("Número_Exame");
        // On PostgreSQL only the ASCII letters are lowered, so Ú stays upper case; SQLite keeps
        // the name as written.
        QTest::newRow("stored name postgres") << SqlDialect(SqlDialect::Engine::PostgreSQL).storedIdentifier(QStringLiteral("NÚMERO_Exame")) << QStringLiteral("nÚmero_exame");
        // Folding lowers case and drops accents, Ñ to n and Ç to c.
        QTest::newRow("fold") << SqlDialect::foldText(QStringLiteral("São JOÃO Ñandú Çx")) << QStringLiteral("sao joao nandu cx");
    }
    void literals()
    {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }

    void onEngine_data()
    {
        TestDatabases::addEngineColumn();
        TestDatabases::addEngineRows();
    }
    // The same SQL forms give the same rows on both engines.
    void onEngine()
    {
        QFETCH(QString, engine);
        VL_FRESH_DB(fresh, engine);
        QSqlDatabase db = fresh.db();
        const SqlDialect dialect = Database::dialectOf(db);
        // Only the postgresql row may yield a server dialect.
        QCOMPARE(dialect.isServer(), engine == QLatin1String("postgresql"));
        QSqlQuery q(db);
        QVERIFY2(q.exec(QStringLiteral("CREATE TABLE Paciente (ID_Paciente INTEGER, Nome VARCHAR(80), Data_Nascimento DATE)")),
                 qPrintable(q.lastError().text()));
        const QList<std::tuple<int, QString, QDate>> rows{
            {1, QStringLiteral("Maria de Sousa"), QDate(1980, 1, 31)},
            {2, QStringLiteral("JOÃO SÔUSA"), QDate(1990, 12, 1)},
            {3, QStringLiteral("Taxa 50% a_b"), QDate(2000, 6, 15)},
            {4, QStringLiteral("Taxa 50 ab"), QDate(2000, 6, 16)},
            {5, QStringLiteral("Sant'Ana"), QDate(2001, 6, 16)},
        };
        for (const auto &[id, name, birth] : rows) {
            q.prepare(QStringLiteral("INSERT INTO Paciente (ID_Paciente, Nome, Data_Nascimento) VALUES (?, ?, ?)"));
            q.addBindValue(id);
            q.addBindValue(name);
            q.addBindValue(birth);
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        }
        // Runs a statement with positional binds and returns the first column of each row; a
        // failed statement gives {-1}, which no expected list contains, so an error shows as a
        // mismatch.
        auto ids = [&](const QString &sql, const QVariantList &binds) {
            QSqlQuery s(db);
            s.prepare(sql);
            for (const QVariant &b : binds)
                s.addBindValue(b);
            QList<int> out;
            if (!s.exec())
                return QList<int>{-1};
            while (s.next())
                out << s.value(0).toInt();
            return out;
        };
        // Accents and case folded on both sides.
        QCOMPARE(ids(QStringLiteral("SELECT ID_Paciente FROM Paciente WHERE %1 LIKE ?%2 ORDER BY ID_Paciente")
                         .arg(dialect.folded(QStringLiteral("Nome")), SqlDialect::likeEscapeClause()),
                     {QVariant(QLatin1Char('%') + SqlDialect::escapeLike(SqlDialect::foldText(QStringLiteral("sóusa"))) + QLatin1Char('%'))}),
                 (QList<int>{1, 2}));
        // Wildcards typed by a user match themselves only.
        QCOMPARE(ids(QStringLiteral("SELECT ID_Paciente FROM Paciente WHERE Nome LIKE ?%1").arg(SqlDialect::likeEscapeClause()),
                     {QVariant(SqlDialect::escapeLike(QStringLiteral("Taxa 50% a_b")))}),
                 (QList<int>{3}));
        // Case and accents are folded here too, yet % and _ in the typed text stay literal: folded
        // 'taxa 50% a_b' holds '50% a_', while row 4 lacks the '%'.
        QCOMPARE(ids(QStringLiteral("SELECT ID_Paciente FROM Paciente WHERE %1 ORDER BY ID_Paciente").arg(dialect.foldedContains(QStringLiteral("Nome"))),
                     {SqlDialect::containsPattern(QStringLiteral("50% A_"))}),
                 (QList<int>{3}));
        // A number as a yes/no: zero and null are 0, anything else 1.
        QCOMPARE(ids(QStringLiteral("SELECT ID_Paciente FROM Paciente WHERE %1 = 0 OR %2 = 0 ORDER BY ID_Paciente")
                         .arg(SqlDialect::flag(QStringLiteral("ID_Paciente - 2")), SqlDialect::flag(QStringLiteral("NULL"))), {}),
                 (QList<int>{1, 2, 3, 4, 5}));
        // Without the null half, flag(ID_Paciente - 2) is 0 only where ID_Paciente is 2.
        QCOMPARE(ids(QStringLiteral("SELECT ID_Paciente FROM Paciente WHERE %1 = 0 ORDER BY ID_Paciente")
                         .arg(SqlDialect::flag(QStringLiteral("ID_Paciente - 2"))), {}),
                 (QList<int>{2}));
        // ISO date literals compare as dates.
        QCOMPARE(ids(QStringLiteral("SELECT ID_Paciente FROM Paciente WHERE Data_Nascimento >= %1 ORDER BY ID_Paciente")
                         .arg(SqlDialect::dateLiteral(QDate(2000, 6, 16))), {}),
                 (QList<int>{4, 5}));
        // textLiteral doubles the apostrophe, so the comparison sees Sant'Ana as stored.
        QCOMPARE(ids(QStringLiteral("SELECT ID_Paciente FROM Paciente WHERE Nome = %1").arg(SqlDialect::textLiteral(QStringLiteral("Sant'Ana"))), {}),
                 (QList<int>{5}));
        // Joining Nome with '!' yields 'Maria de Sousa!' only for row 1.
        QCOMPARE(ids(QStringLiteral("SELECT ID_Paciente FROM Paciente WHERE %1 = 'Maria de Sousa!'")
                         .arg(dialect.concat({QStringLiteral("Nome"), QStringLiteral("'!'")})), {}),
                 (QList<int>{1}));
        // limitClause is appended right after ORDER BY, so its text must carry its own separator;
        // 2 keeps rows 1 and 2.
        QCOMPARE(ids(QStringLiteral("SELECT ID_Paciente FROM Paciente ORDER BY ID_Paciente") + dialect.limitClause(2), {}),
                 (QList<int>{1, 2}));
        // Null-safe equality: a bound null finds the null rows, a value its own rows.
        QVERIFY(q.exec(QStringLiteral("UPDATE Paciente SET Nome = NULL WHERE ID_Paciente IN (2, 4)")));
        // Rows 2 and 4 now hold NULL, where plain '=' would match nothing for a null bind.
        const QString nullSafe = QStringLiteral("SELECT ID_Paciente FROM Paciente WHERE %1 ORDER BY ID_Paciente")
                                     .arg(dialect.nullSafeEquals(QStringLiteral("Nome"), QStringLiteral("?")));
        // A QVariant of type QString with no value binds as a typed null.
        QCOMPARE(ids(nullSafe, {QVariant(QMetaType(QMetaType::QString))}), (QList<int>{2, 4}));
        QCOMPARE(ids(nullSafe, {QStringLiteral("Sant'Ana")}), (QList<int>{5}));
    }

    void lockForms_data()
    {
        TestDatabases::addEngineColumn();
        TestDatabases::addEngineRows();
    }
    // A write transaction holds the write lock from its start; a second
    // connection that cannot get it within its wait gets an error the dialect
    // calls a lock conflict, unlike other errors.
    void lockForms()
    {
        QFETCH(QString, engine);
        VL_FRESH_DB(fresh, engine);
        QSqlDatabase db = fresh.db();
        const SqlDialect dialect = Database::dialectOf(db);
        QSqlQuery q(db);
        QVERIFY2(q.exec(QStringLiteral("CREATE TABLE Contador (Id INTEGER, Valor INTEGER)")), qPrintable(q.lastError().text()));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO Contador VALUES (1, 10)")));
        // A successful statement and a plain syntax error both leave errors that must not count as
        // lock conflicts.
        QVERIFY(!dialect.isLockConflict(q.lastError()));
        QVERIFY(!q.exec(QStringLiteral("SELEC Valor FROM Contador")));
        QVERIFY(!dialect.isLockConflict(q.lastError()));

        Database::Error openError;
        // The second connection opens from the same connection text, so both sessions share one
        // database.
        QVERIFY2(Database::open(QStringLiteral("second"), fresh.connection(), &openError), qPrintable(openError.text));
        {
            QSqlDatabase second = QSqlDatabase::database(QStringLiteral("second"));
            QSqlQuery s(second);
            // SQLite's busy_timeout of 50 ms bounds how long the second connection waits for the
            // lock.
            if (!dialect.isServer())
                QVERIFY(s.exec(QStringLiteral("PRAGMA busy_timeout = 50")));

            // The first connection takes the write lock and holds it with an uncommitted update.
            QVERIFY2(q.exec(dialect.beginWriteTransaction()), qPrintable(q.lastError().text()));
            QVERIFY(q.exec(QStringLiteral("UPDATE Contador SET Valor = 11 WHERE Id = 1")));

            // The result of the second begin is judged per engine below, since the two engines
            // refuse at different steps.
            const bool begun = s.exec(dialect.beginWriteTransaction());
            const QString wait = dialect.transactionLockWait(50);
            // transactionLockWait gives a statement only on the server engine; on SQLite it is
            // empty and the busy_timeout above does the waiting.
            QCOMPARE(wait.isEmpty(), !dialect.isServer());
            if (dialect.isServer()) {
                // PostgreSQL refuses at the row, once the wait is over.
                QVERIFY2(begun, qPrintable(s.lastError().text()));
                // The wait statement runs inside the open transaction, before the update that
                // meets the locked row.
                QVERIFY2(s.exec(wait), qPrintable(s.lastError().text()));
                QVERIFY(!s.exec(QStringLiteral("UPDATE Contador SET Valor = 12 WHERE Id = 1")));
            } else {
                // SQLite already at the start of the second write transaction.
                QVERIFY(!begun);
            }
            QVERIFY(s.lastError().isValid());
            // On either engine the refused step must leave an error the dialect calls a lock
            // conflict; the native code is printed on failure.
            QVERIFY2(dialect.isLockConflict(s.lastError()), qPrintable(s.lastError().nativeErrorCode() + QLatin1Char(' ') + s.lastError().text()));
            // The result of the second connection's rollback is not checked, as on SQLite no
            // transaction began; the first connection then commits its update.
            s.exec(QStringLiteral("ROLLBACK"));
            QVERIFY(q.exec(QStringLiteral("COMMIT")));
        }
        // Database::close runs after the block has dropped the second QSqlDatabase copy.
        Database::close(QStringLiteral("second"));
    }
};

QTEST_GUILESS_MAIN(TestSqlDialect)
#include "tst_sqldialect.moc"
