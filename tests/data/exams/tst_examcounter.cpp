/*
 * Checks ExamCounter's numbering against every engine TestDatabases lists, on a fresh database
 * with the shared schema for each test. Small helpers insert Exame_Tipo rows, read back the stored
 * Sigla, year and last number, and run raw SQL. OtherWorkstation and a second named "holder"
 * connection stand in for a competing workstation that holds the counter row in an open write
 * transaction. Each test seeds rows, asks nextNumber or PessimisticLock for a number, and compares
 * the returned status, number and attempt count with the stored row afterwards. The last two tests
 * run the vellumar-admin executable as child processes, both against shared counters and for its
 * error output.
 */
#include "data/Database.h"
#include "data/exams/ExamCounter.h"
#include "data/schema/SchemaBuilder.h"
#include "data/SqlDialect.h"
#include "TestDatabases.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <functional>

namespace {

using Status = ExamCounter::Status;

// The six counter columns in the order insertType binds them after the code and name; a
// default-constructed QVariant binds as SQL null.
struct CounterRow
{
    QVariant sigla, anoAtual, ultimoNumero, numeroInicial, zera, automatica;
};

// Inserts one Exame_Tipo row that is not removed, named "Tipo <code>". On failure it writes the
// driver's error text through error, which is dereferenced without a check and so must not be
// null, and returns false.
bool insertType(const QSqlDatabase &db, int code, const CounterRow &r, QString *error)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO Exame_Tipo (Código_Tipo, Exame_Tipo, Sigla, Ano_Atual, Último_Número, "
                             "Número_Inicial, Zera_Numeração, Numeração_Automática, Removido) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0)"));
    q.addBindValue(code);
    q.addBindValue(QStringLiteral("Tipo %1").arg(code));
    // This list must stay in the same order as the column list in the INSERT above, because the
    // values are bound by position.
    for (const QVariant &v : {r.sigla, r.anoAtual, r.ultimoNumero, r.numeroInicial, r.zera, r.automatica})
        q.addBindValue(v);
    if (q.exec())
        return true;
    *error = q.lastError().text();
    return false;
}

// Sigla, Ano_Atual, Último_Número of a type as stored; nulls as "<null>".
QStringList stored(const QSqlDatabase &db, int code)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT Sigla, Ano_Atual, Último_Número FROM Exame_Tipo WHERE Código_Tipo = ?"));
    q.addBindValue(code);
    // A missing row gives a one-element list starting with "unreadable: ", so a comparison with a
    // three-element expectation fails and shows the reason.
    if (!q.exec() || !q.next())
        return {QStringLiteral("unreadable: ") + q.lastError().text()};
    QStringList out;
    for (int i = 0; i < 3; ++i)
        out << (q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
    return out;
}

bool exec(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {}, QString *error = nullptr)
{
    QSqlQuery q(db);
    bool ok = values.isEmpty() ? q.exec(sql) : q.prepare(sql);
    if (ok && !values.isEmpty()) {
        for (const QVariant &v : values)
            q.addBindValue(v);
        ok = q.exec();
    }
    if (!ok && error)
        *error = q.lastError().text() + QStringLiteral(" <- ") + sql;
    return ok;
}

// A second workstation on the same database, on a thread of its own: it
// moves the counter inside a transaction, and commits only once the request
// under test waits for the row (PostgreSQL) or after a pause (SQLite, where
// the request waits for the write lock before it reads).
class OtherWorkstation : public QThread
{
public:
    // Only stores the arguments; the connection is opened inside run so it belongs to the worker
    // thread, as Qt SQL connections must be used on the thread that created them.
    OtherWorkstation(const ConnectionString &connection, int code, const QString &moveTo)
        : m_connection(connection), m_code(code), m_moveTo(moveTo) {}

    // Written by the worker thread; the test reads it only after ready.acquire() or wait(). An
    // empty value means every step succeeded.
    QString error;
    // Released exactly once per run, whether the open failed or the update ran, so the test's
    // acquire never blocks forever.
    QSemaphore ready;

protected:
    void run() override
    {
        // The name comes from the object's address, so two instances alive at once never share a
        // connection name.
        const QString name = QStringLiteral("other-%1").arg(quintptr(this));
        Database::Error openError;
        if (!Database::open(name, m_connection, &openError)) {
            error = openError.text;
            ready.release();
            return;
        }
        {
            QSqlDatabase db = QSqlDatabase::database(name);
            const SqlDialect dialect = Database::dialectOf(db);
            QString e;
            // Short-circuit: the UPDATE runs only if the transaction began. Either failure is
            // recorded, and ready is still released below.
            if (!::exec(db, dialect.beginWriteTransaction(), {}, &e)
                || !::exec(db, QStringLiteral("UPDATE Exame_Tipo SET Último_Número = ? WHERE Código_Tipo = ?"), {m_moveTo, m_code}, &e))
                error = e;
            ready.release();
            // On the server engine this polls up to 400 times at 25 ms, about 10 s in all, for any
            // ungranted lock. It commits whether or not one was seen, so the thread always ends.
            if (dialect.isServer()) {
                // Until another session waits for a lock this one holds.
                for (int i = 0; i < 400; ++i) {
                    QSqlQuery q(db);
                    q.exec(QStringLiteral("SELECT count(*) FROM pg_locks WHERE NOT granted"));
                    if (q.next() && q.value(0).toInt() > 0)
                        break;
                    QThread::msleep(25);
                }
            } else {
                // SQLite has no lock view here, so a fixed 300 ms gives the request under test
                // time to block on the write lock before the commit frees it.
                QThread::msleep(300);
            }
            // A commit failure is kept only when nothing failed earlier, so the test reports the
            // first error.
            if (!::exec(db, QStringLiteral("COMMIT"), {}, &e) && error.isEmpty())
                error = e;
        }
        // The block above ends first, so the QSqlDatabase copy is gone before the named connection
        // is closed.
        Database::close(name);
    }

private:
    ConnectionString m_connection;
    int m_code;
    QString m_moveTo;
};

} // namespace

// A fresh database with the shared schema.
#define VL_COUNTER_DB(var, engine)                                                                      \
    VL_FRESH_DB(var, engine);                                                                           \
    {                                                                                                   \
        QString schemaError;                                                                            \
        QVERIFY2(SchemaBuilder::apply(var.db(), SchemaTarget::Shared, &schemaError), qPrintable(schemaError)); \
    }

// Each test slot with a _data partner runs once per data row, mostly once per engine, and builds
// its own fresh database through VL_COUNTER_DB, so no state carries between rows.
class TestExamCounter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Crosses the case table below with every engine. Stored year and last number are given as
    // text, and an empty text later becomes a null column.
    void counterTable_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("anoAtual");
        QTest::addColumn<QString>("ultimoNumero");
        QTest::addColumn<QVariant>("numeroInicial");
        QTest::addColumn<int>("zera");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("storedYear");
        QTest::addColumn<QString>("storedLast");

        // Every case except the last uses this day, so its numbers start with the two-digit year
        // "24".
        const QDate day2024(2024, 3, 15);
        const QVariant none;
        struct Case {
            const char *name;
            const char *ano;
            const char *ultimo;
            QVariant inicial;
            int zera;
            QDate today;
            const char *number;
            const char *year;
            const char *last;
        };
        // Worked example: "year change continues" has stored year 2023 and last 000041, with no
        // restart. A request on 2024-03-15 stores year 2024 and last 000042 and returns
        // "24"+"000042"+"AP". With restart on, the counter starts at the initial value itself, so
        // 500 gives 000500. With a null year, the stored number is handed out without being
        // raised.
        const Case cases[] = {
            {"year change continues", "2023", "000041", none, 0, day2024, "24000042AP", "2024", "000042"},
            {"year change restarts at 1", "2023", "000041", QStringLiteral("1"), 1, day2024, "24000001AP", "2024", "000001"},
            {"restart, initial empty", "2023", "000041", QStringLiteral(""), 1, day2024, "24000001AP", "2024", "000001"},
            {"restart, initial null", "2023", "000041", none, 1, day2024, "24000001AP", "2024", "000001"},
            {"restart at initial 500", "2023", "000041", QStringLiteral("500"), 1, day2024, "24000500AP", "2024", "000500"},
            {"first use", "", "000000", none, 0, day2024, "24000000AP", "2024", "000000"},
            {"first use keeps stored number", "", "000007", none, 0, day2024, "24000007AP", "2024", "000007"},
            {"first use, counter empty", "", "", none, 0, day2024, "24000000AP", "2024", "000000"},
            {"first use with restart", "", "000041", QStringLiteral("5"), 1, day2024, "24000005AP", "2024", "000005"},
            {"same year", "2024", "000041", none, 0, day2024, "24000042AP", "2024", "000042"},
            {"same year, restart only at a new year", "2024", "000041", QStringLiteral("1"), 1, day2024, "24000042AP", "2024", "000042"},
            {"same year, counter empty", "2024", "", none, 0, day2024, "24000001AP", "2024", "000001"},
            {"short counter padded", "2024", "41", none, 0, day2024, "24000042AP", "2024", "000042"},
            {"new year 2000", "1999", "000998", none, 0, QDate(2000, 1, 1), "00000999AP", "2000", "000999"},
        };
        for (const QString &engine : TestDatabases::engines()) {
            for (const Case &c : cases) {
                // An empty text in the table stands for an empty column: null.
                QTest::newRow(qPrintable(engine + QStringLiteral(": ") + QString::fromUtf8(c.name)))
                    << engine << QString::fromUtf8(c.ano) << QString::fromUtf8(c.ultimo) << c.inicial << c.zera << c.today
                    << QString::fromUtf8(c.number) << QString::fromUtf8(c.year) << QString::fromUtf8(c.last);
            }
        }
    }
    // The counter rules, with what is stored afterwards; Sigla stays as it was
    // and the other type's counter does not move.
    void counterTable()
    {
        QFETCH(QString, engine);
        QFETCH(QString, anoAtual);
        QFETCH(QString, ultimoNumero);
        QFETCH(QVariant, numeroInicial);
        QFETCH(int, zera);
        QFETCH(QDate, today);
        QFETCH(QString, number);
        QFETCH(QString, storedYear);
        QFETCH(QString, storedLast);
        VL_COUNTER_DB(fresh, engine);
        QSqlDatabase db = fresh.db();
        auto orNull = [](const QString &s) { return s.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(s); };
        QString error;
        // Type 7 is under test. Type 8 is a neighbour with a different Sigla, and its row must
        // read back unchanged.
        QVERIFY2(insertType(db, 7, {QStringLiteral("AP"), orNull(anoAtual), orNull(ultimoNumero), numeroInicial, zera, 1}, &error),
                 qPrintable(error));
        QVERIFY2(insertType(db, 8, {QStringLiteral("CO"), QStringLiteral("2023"), QStringLiteral("000041"), QVariant(), 0, 1}, &error),
                 qPrintable(error));

        ExamCounter counter(db);
        // Result carries status, number, error and attempts; ok() is checked before the number is
        // compared, so a failure reports the error text.
        const ExamCounter::Result r = counter.nextNumber(7, today);
        QVERIFY2(r.ok(), qPrintable(r.error.text));
        QCOMPARE(r.number, number);
        QCOMPARE(stored(db, 7), (QStringList{QStringLiteral("AP"), storedYear, storedLast}));
        QCOMPARE(stored(db, 8), (QStringList{QStringLiteral("CO"), QStringLiteral("2023"), QStringLiteral("000041")}));

        // The next request continues from what was stored.
        const ExamCounter::Result again = counter.nextNumber(7, today);
        QVERIFY2(again.ok(), qPrintable(again.error.text));
        // The expected second number is rebuilt from what was stored. For example, storedLast
        // "000042" on 2024-03-15 gives "24"+"000043"+"AP". The stored year now matches today, so
        // no restart applies.
        QCOMPARE(again.number, today.toString(QStringLiteral("yy")) + QStringLiteral("%1").arg(storedLast.toInt() + 1, 6, 10, QLatin1Char('0'))
                                   + QStringLiteral("AP"));
    }

    // Codes 2 to 6 are the rows inserted by refusals (code = index + 2), and 99 has no row at all.
    // NotAutomatic rows expect an empty message, and the Failed rows quote the offending stored
    // text.
    void refusals_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        for (const QString &engine : TestDatabases::engines()) {
            const QByteArray e = engine.toUtf8();
            QTest::newRow(e + ": unknown type") << engine << 99 << int(Status::UnknownType) << QStringLiteral("O tipo de exame 99 não foi localizado.");
            QTest::newRow(e + ": typed numbers") << engine << 2 << int(Status::NotAutomatic) << QString();
            QTest::newRow(e + ": null flag") << engine << 3 << int(Status::NotAutomatic) << QString();
            QTest::newRow(e + ": counter not a number") << engine << 4 << int(Status::Failed)
                                                       << QStringLiteral("O último número do tipo de exame não é um número: '12a'.");
            QTest::newRow(e + ": negative counter") << engine << 5 << int(Status::Failed)
                                                   << QStringLiteral("O último número do tipo de exame não é um número: '-3'.");
            QTest::newRow(e + ": initial not a number") << engine << 6 << int(Status::Failed)
                                                       << QStringLiteral("O número inicial do tipo de exame não é um número: 'um'.");
        }
    }
    // Types that give no number leave every counter as it was.
    void refusals()
    {
        QFETCH(QString, engine);
        QFETCH(int, code);
        QFETCH(int, status);
        QFETCH(QString, message);
        VL_COUNTER_DB(fresh, engine);
        QSqlDatabase db = fresh.db();
        QString error;
        const QVariant null;
        // In order: automatic flag 0, automatic flag null, a counter with a letter, a negative
        // counter, and a restart whose initial value is not numeric.
        const CounterRow rows[] = {
            {QStringLiteral("TY"), QStringLiteral("2023"), QStringLiteral("000041"), null, 0, 0},
            {QStringLiteral("TN"), QStringLiteral("2023"), QStringLiteral("000041"), null, 0, null},
            {QStringLiteral("BA"), QStringLiteral("2024"), QStringLiteral("12a"), null, 0, 1},
            {QStringLiteral("NE"), QStringLiteral("2024"), QStringLiteral("-3"), null, 0, 1},
            {QStringLiteral("IN"), QStringLiteral("2023"), QStringLiteral("000041"), QStringLiteral("um"), 1, 1},
        };
        QList<QStringList> before;
        // Each row's stored state is taken right after its insert, so any later change by a
        // refused request shows up as a mismatch.
        for (int i = 0; i < 5; ++i) {
            QVERIFY2(insertType(db, i + 2, rows[i], &error), qPrintable(error));
            before << stored(db, i + 2);
        }
        ExamCounter counter(db);
        const ExamCounter::Result r = counter.nextNumber(code, QDate(2024, 5, 2));
        QCOMPARE(int(r.status), status);
        QVERIFY(r.number.isEmpty());
        QCOMPARE(r.error.text, message);
        // A refusal is decided on the first attempt and never retried.
        QCOMPARE(r.attempts, 1);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(stored(db, i + 2), before.at(i));
    }

    void movedWhileRead_data()
    {
        TestDatabases::addEngineColumn();
        TestDatabases::addEngineRows();
    }
    // Another workstation moves the counter while a request is under way:
    // the request never hands out a number computed from what it read before
    // the move. PostgreSQL reads the old row and its update then finds the row
    // changed (Held, "-1"); SQLite waits for the write lock before reading.
    void movedWhileRead()
    {
        QFETCH(QString, engine);
        VL_COUNTER_DB(fresh, engine);
        QSqlDatabase db = fresh.db();
        QString error;
        QVERIFY2(insertType(db, 1, {QStringLiteral("AP"), QStringLiteral("2024"), QStringLiteral("000041"), QVariant(), 0, 1}, &error),
                 qPrintable(error));

        // The other workstation will set the counter to 000050 inside a transaction it has not
        // committed yet.
        OtherWorkstation other(fresh.connection(), 1, QStringLiteral("000050"));
        other.start();
        // Blocks until the other thread has run its UPDATE, or failed, so the request below starts
        // while the row is held.
        other.ready.acquire();
        QVERIFY2(other.error.isEmpty(), qPrintable(other.error));

        ExamCounter counter(db);
        const QDate day(2024, 6, 1);
        // Calls PessimisticLock directly rather than nextNumber. The expectations below give the
        // results per engine.
        const ExamCounter::Result first = counter.PessimisticLock(1, day);
        // Waits up to 20 s for the other thread to commit and close its connection.
        QVERIFY(other.wait(20000));
        QVERIFY2(other.error.isEmpty(), qPrintable(other.error));
        if (engine == QLatin1String("postgresql")) {
            QCOMPARE(int(first.status), int(Status::Held));
            QCOMPARE(first.number, QStringLiteral("-1"));
            // On PostgreSQL the Held attempt wrote nothing: the row still has the other
            // workstation's 000050, and the next call computes 51 from it.
            QCOMPARE(stored(db, 1).at(2), QStringLiteral("000050"));
            const ExamCounter::Result second = counter.PessimisticLock(1, day);
            QCOMPARE(int(second.status), int(Status::Taken));
            QCOMPARE(second.number, QStringLiteral("24000051AP"));
        } else {
            QCOMPARE(int(first.status), int(Status::Taken));
            QCOMPARE(first.number, QStringLiteral("24000051AP"));
        }
        // On both engines the result is one number after 000050; none is derived from the stale
        // 000041.
        QCOMPARE(stored(db, 1), (QStringList{QStringLiteral("AP"), QStringLiteral("2024"), QStringLiteral("000051")}));
    }

    void heldGivesUp_data()
    {
        TestDatabases::addEngineColumn();
        TestDatabases::addEngineRows();
    }
    // A row held by another workstation's open transaction: the request asks
    // again within its limit, then gives up with a message and no number; once
    // the other transaction ends, numbering goes on after its value.
    void heldGivesUp()
    {
        QFETCH(QString, engine);
        VL_COUNTER_DB(fresh, engine);
        QSqlDatabase db = fresh.db();
        QString error;
        QVERIFY2(insertType(db, 1, {QStringLiteral("AP"), QStringLiteral("2024"), QStringLiteral("000041"), QVariant(), 0, 1}, &error),
                 qPrintable(error));
        // Short lock waits for the request under test.
        if (engine == QLatin1String("sqlite"))
            QVERIFY(exec(db, QStringLiteral("PRAGMA busy_timeout = 100")));

        // "holder" is a second connection on the same database, opened on this thread, that plays
        // the other workstation.
        Database::Error openError;
        QVERIFY2(Database::open(QStringLiteral("holder"), fresh.connection(), &openError), qPrintable(openError.text));
        {
            QSqlDatabase holder = QSqlDatabase::database(QStringLiteral("holder"));
            const SqlDialect dialect = Database::dialectOf(holder);
            // The holder's open transaction with its uncommitted update keeps the counter row
            // locked until the COMMIT further down.
            QVERIFY2(exec(holder, dialect.beginWriteTransaction(), {}, &error), qPrintable(error));
            QVERIFY2(exec(holder, QStringLiteral("UPDATE Exame_Tipo SET Último_Número = '000060' WHERE Código_Tipo = 1"), {}, &error),
                     qPrintable(error));

            ExamCounter counter(db);
            // Each attempt waits at most 100 ms for the lock. The expected attempt count of 3
            // shows that the count limit, not the 20 s span, ends the retries here.
            counter.setLockWait(std::chrono::milliseconds(100));
            counter.setRetryLimit(3, std::chrono::seconds(20));
            const ExamCounter::Result r = counter.nextNumber(1, QDate(2024, 6, 1));
            QCOMPARE(int(r.status), int(Status::Held));
            QCOMPARE(r.attempts, 3);
            QCOMPARE(r.error.text, QStringLiteral("O contador de números do tipo de exame 1 está em uso por outra estação de trabalho. "
                                                  "Tente novamente em alguns instantes."));

            // Once the holder commits 000060, the same counter object gives 61, so "24000061AP".
            QVERIFY2(exec(holder, QStringLiteral("COMMIT"), {}, &error), qPrintable(error));
            const ExamCounter::Result after = counter.nextNumber(1, QDate(2024, 6, 1));
            QVERIFY2(after.ok(), qPrintable(after.error.text));
            QCOMPARE(after.number, QStringLiteral("24000061AP"));
        }
        // The block ends first, so the holder handle is released before the connection is closed.
        Database::close(QStringLiteral("holder"));
    }

    // Each engine runs twice, once ending the caller's transaction with a commit and once with a
    // rollback.
    void callerTransaction_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("commit");
        for (const QString &engine : TestDatabases::engines()) {
            QTest::newRow(qPrintable(engine + QStringLiteral(": commit"))) << engine << true;
            QTest::newRow(qPrintable(engine + QStringLiteral(": rollback"))) << engine << false;
        }
    }
    // Inside the caller's transaction the number belongs to it: the caller's
    // rollback gives the number back, its commit keeps it, and the counter
    // never ends the caller's transaction itself.
    void callerTransaction()
    {
        QFETCH(QString, engine);
        QFETCH(bool, commit);
        VL_COUNTER_DB(fresh, engine);
        QSqlDatabase db = fresh.db();
        QString error;
        QVERIFY2(insertType(db, 1, {QStringLiteral("AP"), QStringLiteral("2024"), QStringLiteral("000041"), QVariant(), 0, 1}, &error),
                 qPrintable(error));

        // The caller's transaction is on the same connection ExamCounter uses, so the counter
        // update joins it.
        QVERIFY(db.transaction());
        // The exam row is part of the same transaction, so a rollback must remove it together with
        // the counter step.
        QVERIFY2(exec(db, QStringLiteral("INSERT INTO Exame (Número_Exame, Tipo_Exame) VALUES (?, 1)"), {QStringLiteral("24000042AP")}, &error),
                 qPrintable(error));
        ExamCounter counter(db);
        const ExamCounter::Result r = counter.nextNumber(1, QDate(2024, 6, 1));
        QVERIFY2(r.ok(), qPrintable(r.error.text));
        QCOMPARE(r.number, QStringLiteral("24000042AP"));
        // Refused requests inside the transaction leave it usable.
        QCOMPARE(int(counter.nextNumber(99, QDate(2024, 6, 1)).status), int(Status::UnknownType));
        // This statement succeeds only if the caller's transaction is still open after both
        // requests, the refused one included.
        QVERIFY2(exec(db, QStringLiteral("UPDATE Exame SET Paciente = 'x' WHERE Número_Exame = '24000042AP'"), {}, &error),
                 qPrintable(error));
        if (commit)
            QVERIFY(db.commit());
        else
            QVERIFY(db.rollback());

        // A rollback brings the counter back to 000041, and a commit keeps 000042. The Exame count
        // below shows the same result for the exam row.
        QCOMPARE(stored(db, 1).at(2), commit ? QStringLiteral("000042") : QStringLiteral("000041"));
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM Exame")) && q.next());
        QCOMPARE(q.value(0).toInt(), commit ? 1 : 0);
    }

    void busyInCallerTransaction_data()
    {
        TestDatabases::addEngineColumn();
        TestDatabases::addEngineRows();
    }
    // Inside a caller's transaction a refused write lock is not asked again
    // (it cannot come free while the caller holds on): Busy at the first
    // attempt, the counter untouched, and the caller's retry in a new
    // transaction continues after the other workstation's value.
    void busyInCallerTransaction()
    {
        QFETCH(QString, engine);
        VL_COUNTER_DB(fresh, engine);
        QSqlDatabase db = fresh.db();
        QString error;
        QVERIFY2(insertType(db, 1, {QStringLiteral("AP"), QStringLiteral("2024"), QStringLiteral("000041"), QVariant(), 0, 1}, &error),
                 qPrintable(error));
        Database::Error openError;
        QVERIFY2(Database::open(QStringLiteral("holder"), fresh.connection(), &openError), qPrintable(openError.text));
        {
            QSqlDatabase holder = QSqlDatabase::database(QStringLiteral("holder"));
            const SqlDialect dialect = Database::dialectOf(holder);
            QVERIFY2(exec(holder, dialect.beginWriteTransaction(), {}, &error), qPrintable(error));
            QVERIFY2(exec(holder, QStringLiteral("UPDATE Exame_Tipo SET Último_Número = '000070' WHERE Código_Tipo = 1"), {}, &error),
                     qPrintable(error));

            // The caller has read within its transaction and bounds its own lock waits.
            QVERIFY(db.transaction());
            // The caller's transaction has already read before the counter asks for its write,
            // which is the situation the comment above describes.
            QVERIFY(exec(db, QStringLiteral("SELECT count(*) FROM Exame_Tipo")));
            // The dialect gives a statement that bounds this transaction's lock waits to 200. An
            // empty result means the dialect has no such statement, and nothing is run.
            const QString wait = dialect.transactionLockWait(200);
            if (!wait.isEmpty())
                QVERIFY2(exec(db, wait, {}, &error), qPrintable(error));

            ExamCounter counter(db);
            const ExamCounter::Result r = counter.nextNumber(1, QDate(2024, 6, 1));
            // Busy rather than Held: one attempt only, because retrying inside the caller's
            // transaction cannot succeed.
            QCOMPARE(int(r.status), int(Status::Busy));
            QCOMPARE(r.attempts, 1);
            QVERIFY(r.number.isEmpty());
            QVERIFY(!r.error.text.isEmpty());
            // The caller must end its own transaction. The counter leaves that to the caller, so
            // the test rolls back before retrying.
            QVERIFY(db.rollback());

            QVERIFY2(exec(holder, QStringLiteral("COMMIT"), {}, &error), qPrintable(error));
            QVERIFY(db.transaction());
            // A new transaction after the holder's commit of 000070 yields 71, so "24000071AP".
            const ExamCounter::Result retry = counter.nextNumber(1, QDate(2024, 6, 1));
            QVERIFY(db.commit());
            QVERIFY2(retry.ok(), qPrintable(retry.error.text));
            QCOMPARE(retry.number, QStringLiteral("24000071AP"));
        }
        Database::close(QStringLiteral("holder"));
    }

    void twoProcesses_data()
    {
        TestDatabases::addEngineColumn();
        TestDatabases::addEngineRows();
    }
    // Two vellumar-admin processes take 200 numbers each from the same counter
    // at the same time: 400 distinct numbers, none skipped, and the counter
    // ends at the last one.
    void twoProcesses()
    {
        QFETCH(QString, engine);
        VL_COUNTER_DB(fresh, engine);
        QSqlDatabase db = fresh.db();
        // The stored year is set to today's year, so no year change or restart affects the 400
        // numbers.
        const QDate today = QDate::currentDate();
        const QString year = today.toString(QStringLiteral("yyyy"));
        QString error;
        QVERIFY2(insertType(db, 1, {QStringLiteral("AP"), year, QStringLiteral("000041"), QVariant(), 0, 1}, &error), qPrintable(error));
        // Type 2 has another Sigla and counter; its 000900 must be untouched at the end.
        QVERIFY2(insertType(db, 2, {QStringLiteral("CO"), year, QStringLiteral("000900"), QVariant(), 0, 1}, &error), qPrintable(error));

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString ini = dir.filePath(QStringLiteral("vellumar.ini"));
        {
            QFile f(ini);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QString text = fresh.connection().toString();
            // Backslashes are doubled before quotes are escaped. In the other order, the
            // backslashes added for quotes would be doubled too and the quoted value would change.
            text.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
            f.write("[Vellumar]\nMainConnectionString=\"" + text.toUtf8() + "\"\n");
        }

        // Both processes start while this connection holds the counter row, so
        // they meet at the row instead of running one after the other.
        const SqlDialect dialect = Database::dialectOf(db);
        QVERIFY2(exec(db, dialect.beginWriteTransaction(), {}, &error), qPrintable(error));
        // A no-op update, setting the year to itself, takes the write lock on row 1 without
        // changing data.
        QVERIFY2(exec(db, QStringLiteral("UPDATE Exame_Tipo SET Ano_Atual = Ano_Atual WHERE Código_Tipo = 1"), {}, &error),
                 qPrintable(error));
        QProcess a, b;
        for (QProcess *p : {&a, &b}) {
            // VELLUMAR_ADMIN names the admin executable. The type is given as lowercase "ap" while
            // the stored Sigla is "AP", so the command is expected to match it without regard to
            // case.
            p->start(QStringLiteral(VELLUMAR_ADMIN), {QStringLiteral("next-number"), QStringLiteral("--type"), QStringLiteral("ap"),
                                                      QStringLiteral("--count"), QStringLiteral("200"), QStringLiteral("--config"), ini});
            QVERIFY(p->waitForStarted());
        }
        // 700 ms lets both processes start and block on the held row, so they contend once the
        // COMMIT below frees it.
        QThread::msleep(700);
        QVERIFY2(exec(db, QStringLiteral("COMMIT"), {}, &error), qPrintable(error));
        QStringList numbers;
        int runs = 0;
        for (QProcess *p : {&a, &b}) {
            // Each process gets up to 120 s. A non-zero exit fails the test with the process's
            // standard error.
            QVERIFY(p->waitForFinished(120000));
            QVERIFY2(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0, p->readAllStandardError().constData());
            const QStringList lines = QString::fromUtf8(p->readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            QCOMPARE(lines.size(), 200);
            // How often the other process got in between (shown, not required).
            for (int i = 1; i < lines.size(); ++i)
                runs += lines.at(i).mid(2, 6).toInt() != lines.at(i - 1).mid(2, 6).toInt() + 1;
            numbers << lines;
        }
        qInfo("%s: the processes interleaved %d times", qPrintable(engine), runs);

        // Every number must be the current two-digit year, six digits and "AP".
        const QRegularExpression shape(QStringLiteral("^%1\\d{6}AP$").arg(today.toString(QStringLiteral("yy"))));
        QSet<int> counters;
        for (const QString &n : std::as_const(numbers)) {
            QVERIFY2(shape.match(n).hasMatch(), qPrintable(n));
            counters.insert(n.mid(2, 6).toInt());
        }
        // 400 distinct values that include every value from 42 to 441 (41 + 400) means no
        // duplicates and no gaps.
        QCOMPARE(counters.size(), 400);
        for (int c = 42; c <= 441; ++c)
            QVERIFY2(counters.contains(c), qPrintable(QString::number(c)));
        // The counter ends at the last number handed out, 000441, and its year is unchanged.
        QCOMPARE(stored(db, 1), (QStringList{QStringLiteral("AP"), year, QStringLiteral("000441")}));
        QCOMPARE(stored(db, 2), (QStringList{QStringLiteral("CO"), year, QStringLiteral("000900")}));
    }

    // A bad --count exits with 2; the other refusals exit with 1.
    void adminMessages_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("errorText");
        QTest::newRow("unknown sigla") << QStringList{QStringLiteral("--type"), QStringLiteral("ZZ")} << 1
                                       << QStringLiteral("no exam type has the sigla 'ZZ'");
        QTest::newRow("typed numbers") << QStringList{QStringLiteral("--type"), QStringLiteral("TY")} << 1
                                       << QStringLiteral("the exam type with the sigla 'TY' has no automatic numbering: its numbers are typed");
        QTest::newRow("removed type") << QStringList{QStringLiteral("--type"), QStringLiteral("RM")} << 1
                                      << QStringLiteral("the exam type with the sigla 'RM' was removed");
        QTest::newRow("bad count") << QStringList{QStringLiteral("--type"), QStringLiteral("AP"), QStringLiteral("--count"), QStringLiteral("0")}
                                   << 2 << QStringLiteral("--count needs a whole number of at least 1, not '0'");
        // "--unopenable" is a marker for this test only; it is removed before the arguments reach
        // the command.
        QTest::newRow("database missing") << QStringList{QStringLiteral("--type"), QStringLiteral("AP"), QStringLiteral("--unopenable")} << 1
                                          << QStringLiteral("cannot open the shared database Provider=SQLite;Data Source=");
    }
    // What the admin command says when it cannot hand out numbers; nothing
    // goes to standard output then.
    void adminMessages()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, errorText);
        // SQLite only, since the messages do not depend on the engine.
        VL_COUNTER_DB(fresh, QStringLiteral("sqlite"));
        QSqlDatabase db = fresh.db();
        QString error;
        QVERIFY2(insertType(db, 1, {QStringLiteral("AP"), QStringLiteral("2024"), QStringLiteral("000041"), QVariant(), 0, 1}, &error),
                 qPrintable(error));
        // TY has automatic numbering off. RM is inserted with it on and is then marked removed,
        // because insertType always writes Removido 0.
        QVERIFY2(insertType(db, 2, {QStringLiteral("TY"), QVariant(), QVariant(), QVariant(), 0, 0}, &error), qPrintable(error));
        QVERIFY2(insertType(db, 3, {QStringLiteral("RM"), QVariant(), QVariant(), QVariant(), 0, 1}, &error), qPrintable(error));
        QVERIFY(exec(db, QStringLiteral("UPDATE Exame_Tipo SET Removido = 1 WHERE Código_Tipo = 3")));

        QTemporaryDir dir;
        QString connection = fresh.connection().toString();
        // removeAll returns how many markers it removed. A non-zero count points the connection at
        // a file in a folder that does not exist, so the open fails.
        if (arguments.removeAll(QStringLiteral("--unopenable")))
            connection = QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath(QStringLiteral("no/such/folder/c.db"));
        const QString ini = dir.filePath(QStringLiteral("vellumar.ini"));
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("MainConnectionString=\"" + connection.toUtf8() + "\"\n");
        f.close();

        QProcess p;
        p.start(QStringLiteral(VELLUMAR_ADMIN), QStringList{QStringLiteral("next-number")} + arguments
                                                    + QStringList{QStringLiteral("--config"), ini});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), exitCode);
        QVERIFY(p.readAllStandardOutput().isEmpty());
        const QString err = QString::fromUtf8(p.readAllStandardError());
        // startsWith, because the database-missing message goes on to name the data source path.
        QVERIFY2(err.startsWith(errorText), qPrintable(err));
        // After any refusal, including a bad count, the AP counter is still 000041.
        QCOMPARE(stored(db, 1).at(2), QStringLiteral("000041"));
    }
};

// Runs the tests under a QCoreApplication. The moc include is needed because the Q_OBJECT class is
// defined in this .cpp file.
QTEST_GUILESS_MAIN(TestExamCounter)
#include "tst_examcounter.moc"
