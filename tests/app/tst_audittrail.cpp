/*
 * Tests the audit trail's hash chain and the code that writes to it, on each engine TestDatabases
 * offers. Each test builds the Shared schema on a fresh database and appends rows through
 * AuditTrail::appendAlone. It then either damages rows with raw SQL and checks that
 * AuditTrail::verify names the first broken id, or drives ExamStatus and UserStore and checks the
 * rows they leave. The concurrency test reruns this same executable twice as children, and main
 * tells the two modes apart by the VELLUMAR_AUDIT_CHILD variable before QTest starts. initTestCase
 * fills Session::current() first, because later tests compare the workstation and user columns
 * against those values.
 */
#include "app/Session.h"
#include "app/audit/AuditTrail.h"
#include "app/users/UserStore.h"
#include "data/ConnectionString.h"
#include "data/Database.h"
#include "data/schema/SchemaBuilder.h"
#include "printing/signing/ExamStatus.h"
#include "TestDatabases.h"

#include <QBuffer>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

// The tamper-evident trail: tampering of each kind is found at the row where
// it happened, two processes appending at once keep one chain, the server
// refuses to change a row, the export covers the asked days, and the ready
// mark writes its row with the change.
class tst_AuditTrail : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before any test; readyMarkRecorded expects "carla/ESTACAO-01" and exportRange
    // expects ESTACAO-01, both taken from these session values.
    void initTestCase();
    void tampering_data();
    void tampering();
    // One data row per configured engine, using the column and rows TestDatabases supplies.
    void twoProcessesAtOnce_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void twoProcessesAtOnce();
    void serverRefusesChanges();
    void exportRange();
    void readyMarkRecorded_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void readyMarkRecorded();
    void permissionRecorded_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void permissionRecorded();
};

namespace {

// Applies the Shared schema and warns with the builder's error text, so a failing
// QVERIFY(prepare(...)) still shows why it failed.
bool prepare(TestDatabases::Fresh &fresh)
{
    QString error;
    if (!SchemaBuilder::apply(fresh.db(), SchemaTarget::Shared, &error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    return true;
}

// Stops at the first failed append and returns false, leaving the rows already written in place;
// user may be empty, as in tampering().
bool appendMany(QSqlDatabase db, int count, const QString &user)
{
    for (int i = 0; i < count; ++i) {
        QString error;
        // Each entry is a MarkedReady change of Pronto from 0 to 1; the exam number is i padded to
        // six digits, so i = 1 gives "26000001AP", the number exportRange finds on row 2.
        if (!AuditTrail::appendAlone(db,
                                     {AuditTrail::MarkedReady, QStringLiteral("26%1AP").arg(i, 6, 10, QLatin1Char('0')),
                                      {{QStringLiteral("Pronto"), 0}}, {{QStringLiteral("Pronto"), 1}}},
                                     user, &error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
    }
    return true;
}

// The server's trigger stands in the way of the tampering the test plays.
void allowTampering(const QSqlDatabase &db)
{
    // Only server engines get this; the result is not checked, and SQLite runs the tampering with
    // no trigger disabled.
    if (Database::isServer(db))
        QSqlQuery(db).exec(QStringLiteral("ALTER TABLE Auditoria DISABLE TRIGGER USER"));
}

} // namespace

void tst_AuditTrail::initTestCase()
{
    Session::current().workstationName = QStringLiteral("ESTACAO-01");
    Session::current().currentUserLogin = QStringLiteral("carla");
}

void tst_AuditTrail::tampering_data()
{
    // brokenAt 0 means the chain must verify intact; any other value is the id verify must report.
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("tamper");
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<qint64>("brokenAt");
    for (const QString &engine : TestDatabases::engines()) {
        // Names the row "engine: tamper" and fills the first two columns; each caller then streams
        // the statements and brokenAt.
        auto row = [&](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(engine + QStringLiteral(": ") + QLatin1String(name))) << engine << QString::fromLatin1(name);
        };
        row("intact") << QStringList() << qint64(0);
        row("a row edited") << QStringList{QStringLiteral("UPDATE Auditoria SET Usuario = 'admin' WHERE ID_Auditoria = 3")} << qint64(3);
        // The ? is bound in tampering() to the current time minus one day.
        row("a row's time moved") << QStringList{QStringLiteral("UPDATE Auditoria SET Data_Hora = ? WHERE ID_Auditoria = 5")} << qint64(5);
        // The expected break is 4, the first row after the gap, because the deleted id itself no
        // longer exists.
        row("a row deleted") << QStringList{QStringLiteral("DELETE FROM Auditoria WHERE ID_Auditoria = 3")} << qint64(4);
        // The copy of row 6 takes row 6's Hash both as its Hash_Anterior, so the link to row 6
        // still matches, and as its own Hash; only its changed contents can reveal it, so the
        // break is at 7.
        row("a row inserted") << QStringList{QStringLiteral(
            "INSERT INTO Auditoria (ID_Auditoria, Data_Hora, Estacao, Usuario, Acao, Numero_Exame, Resumo, Hash_Anterior, Hash) "
            "SELECT 7, Data_Hora, Estacao, 'admin', 'assinatura', '26000009AP', Resumo, Hash, Hash FROM Auditoria "
            "WHERE ID_Auditoria = 6")}
                               << qint64(7);
        // "swap 2 4" is a marker that tampering() handles itself rather than SQL; the expected
        // break is 2, the lower of the two ids.
        row("two rows swapped") << QStringList{QStringLiteral("swap 2 4")} << qint64(2);
    }
}

void tst_AuditTrail::tampering()
{
    QFETCH(QString, engine);
    QFETCH(QStringList, statements);
    QFETCH(qint64, brokenAt);
    VL_FRESH_DB(fresh, engine);
    QVERIFY(prepare(fresh));
    // Six rows with an empty user; the statements above refer to ids 3, 5 and 6 among them.
    QVERIFY(appendMany(fresh.db(), 6, QString()));
    allowTampering(fresh.db());
    for (const QString &sql : statements) {
        // The swap marker is handled here and never reaches the SQL path below.
        if (sql == QLatin1String("swap 2 4")) {
            // Every column but the id, each row taking the other's.
            const QString columns = QStringLiteral("Data_Hora, Estacao, Usuario, Acao, Numero_Exame, Resumo, Hash_Anterior, Hash");
            QSqlQuery read(fresh.db());
            // Ordering by id makes rows[0] the row with id 2 and rows[1] the row with id 4.
            QVERIFY(read.exec(QStringLiteral("SELECT ID_Auditoria, ") + columns
                              + QStringLiteral(" FROM Auditoria WHERE ID_Auditoria IN (2, 4) ORDER BY ID_Auditoria")));
            QList<QVariantList> rows;
            while (read.next()) {
                QVariantList values;
                // Columns 1 to 8 skip the id at index 0, so each row's id stays where it is while
                // everything else moves.
                for (int c = 1; c <= 8; ++c)
                    values << read.value(c);
                rows << values;
            }
            QCOMPARE(rows.size(), 2);
            for (int i = 0; i < 2; ++i) {
                // For i = 0, row 4's values go into id 2; for i = 1, row 2's values go into id 4.
                QVariantList values = rows.at(1 - i);
                // The id appended last binds the WHERE placeholder after the eight column values.
                values << (i == 0 ? 2 : 4);
                QVERIFY(TestDatabases::exec(fresh.db(),
                                            QStringLiteral("UPDATE Auditoria SET Data_Hora = ?, Estacao = ?, Usuario = ?, Acao = ?, "
                                                           "Numero_Exame = ?, Resumo = ?, Hash_Anterior = ?, Hash = ? WHERE ID_Auditoria = ?"),
                                            values));
            }
            continue;
        }
        QSqlQuery q(fresh.db());
        q.prepare(sql);
        // Only the time-moving statement contains a placeholder, and it receives yesterday's date.
        if (sql.contains(QLatin1Char('?')))
            q.addBindValue(QDateTime::currentDateTime().addDays(-1));
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }
    const AuditTrail::Verification v = AuditTrail::verify(fresh.db());
    // brokenId must be 0 exactly when the chain is intact.
    QCOMPARE(v.intact, brokenAt == 0);
    QCOMPARE(v.brokenId, brokenAt);
    // On a break the reason text must name the id; when intact, all six rows must have been
    // checked.
    if (brokenAt)
        QVERIFY(v.reason.contains(QString::number(brokenAt)));
    else
        QCOMPARE(v.rows, qint64(6));
}

// Two programs appending at once: every append waits for the other's
// commit, so the chain holds both processes' rows in one line.
void tst_AuditTrail::twoProcessesAtOnce()
{
    QFETCH(QString, engine);
    VL_FRESH_DB(fresh, engine);
    QVERIFY(prepare(fresh));
    QList<QProcess *> children;
    for (const char *name : {"primeira", "segunda"}) {
        auto *child = new QProcess(this);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Each child receives the fresh database's connection string, so both write into the same
        // Auditoria table.
        env.insert(QStringLiteral("VELLUMAR_AUDIT_CHILD"), fresh.connection().toString());
        env.insert(QStringLiteral("VELLUMAR_AUDIT_USER"), QString::fromLatin1(name));
        child->setProcessEnvironment(env);
        // Runs this same binary with no arguments; main sees the variable and runs auditChild
        // instead of the tests.
        child->start(QCoreApplication::applicationFilePath(), {});
        children << child;
    }
    for (QProcess *child : children) {
        // Up to 240 seconds per child; the children are waited on in order and deleted once
        // checked.
        QVERIFY(child->waitForFinished(240000));
        // On failure, the child's stderr, where auditChild prints its open error, becomes the
        // message.
        QVERIFY2(child->exitCode() == 0, child->readAllStandardError().constData());
        delete child;
    }
    const AuditTrail::Verification v = AuditTrail::verify(fresh.db());
    QVERIFY2(v.intact, qPrintable(v.reason));
    // Two children times 500 appends gives 1000 rows, and the two names show up as two distinct
    // users.
    QCOMPARE(v.rows, qint64(1000));
    QCOMPARE(TestDatabases::scalar(fresh.db(), QStringLiteral("SELECT COUNT(DISTINCT Usuario) FROM Auditoria")).toInt(), 2);
}

void tst_AuditTrail::serverRefusesChanges()
{
    if (!TestDatabases::engines().contains(QStringLiteral("postgresql")))
        QSKIP("PostgreSQL not configured");
    VL_FRESH_DB(fresh, QStringLiteral("postgresql"));
    // The first build creates the schema and its trigger on PostgreSQL.
    QVERIFY(prepare(fresh));
    // Built twice: the trigger is there once.
    QVERIFY(prepare(fresh));
    QVERIFY(appendMany(fresh.db(), 2, QString()));
    // None of the three statements may succeed, not even TRUNCATE, and each must fail with the
    // trigger's message.
    for (const char *sql : {"UPDATE Auditoria SET Usuario = 'admin'", "DELETE FROM Auditoria", "TRUNCATE Auditoria"}) {
        QSqlQuery q(fresh.db());
        QVERIFY2(!q.exec(QString::fromLatin1(sql)), sql);
        QVERIFY2(q.lastError().text().contains(QStringLiteral("só aceita inclusões")), qPrintable(q.lastError().text()));
    }
    // The two appended rows survive every refused statement.
    QCOMPARE(TestDatabases::scalar(fresh.db(), QStringLiteral("SELECT COUNT(*) FROM Auditoria")).toInt(), 2);
    QVERIFY(AuditTrail::verify(fresh.db()).intact);
}

void tst_AuditTrail::exportRange()
{
    VL_FRESH_DB(fresh, QStringLiteral("sqlite"));
    QVERIFY(prepare(fresh));
    // The user contains the CSV separator, which exportCsv must quote in its output.
    QVERIFY(appendMany(fresh.db(), 3, QStringLiteral("ana;maria")));
    allowTampering(fresh.db());
    // Only row 1 is moved back to 10 January 2026 at 09:30; rows 2 and 3 keep their append time.
    QVERIFY(TestDatabases::exec(fresh.db(), QStringLiteral("UPDATE Auditoria SET Data_Hora = ? WHERE ID_Auditoria = 1"),
                                {QDateTime(QDate(2026, 1, 10), QTime(9, 30))}));
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    // A null end leaves the range open, so only rows from 11 January onward are written.
    QVERIFY(AuditTrail::exportCsv(fresh.db(), QDateTime(QDate(2026, 1, 11), QTime(0, 0)), QDateTime(), &out));
    // Lines end in CRLF, so each piece after splitting keeps a trailing \r and the last piece is
    // empty.
    const QList<QByteArray> lines = out.data().split('\n');
    QCOMPARE(lines.first(), QByteArray("ID_Auditoria;Data_Hora;Estacao;Usuario;Acao;Numero_Exame;Resumo;Hash_Anterior;Hash\r"));
    QCOMPARE(lines.size(), 4);   // header, rows 2 and 3, the empty end
    QVERIFY(lines.at(1).startsWith("2;"));
    // The quoted user and the lowercase action text appear as they are written to the file.
    QVERIFY(lines.at(1).contains(";ESTACAO-01;\"ana;maria\";pronto;26000001AP;"));
    out.close();
    // Empties the buffer so the second export is counted on its own.
    out.setData(QByteArray());
    out.open(QIODevice::WriteOnly);
    // A window covering only 10 January yields the header and row 1, which makes two newlines.
    QVERIFY(AuditTrail::exportCsv(fresh.db(), QDateTime(QDate(2026, 1, 10), QTime(0, 0)), QDateTime(QDate(2026, 1, 10), QTime(23, 59)),
                                  &out));
    QCOMPARE(out.data().count('\n'), 2);
}

void tst_AuditTrail::readyMarkRecorded()
{
    QFETCH(QString, engine);
    VL_FRESH_DB(fresh, engine);
    QVERIFY(prepare(fresh));
    // The exam starts not ready, so the first call below is a real change.
    QVERIFY(TestDatabases::exec(fresh.db(), QStringLiteral("INSERT INTO Exame (Número_Exame, Pronto, Assinatura) VALUES ('26000001AP', 0, 1)")));
    ExamStatus status(fresh.db(), ExamStatus::User{7, false});
    // The first call marks the exam ready and writes one row.
    QVERIFY(status.Exame_Pronto_Atualizar(QStringLiteral("26000001AP"), true, 0));
    // Already ready: nothing changes and nothing is recorded.
    QVERIFY(status.Exame_Pronto_Atualizar(QStringLiteral("26000001AP"), true, 0));
    // Unmarking is a real change again, so the trail ends up with MarkedReady then UnmarkedReady.
    QVERIFY(status.Exame_Pronto_Atualizar(QStringLiteral("26000001AP"), false, 0));
    QCOMPARE(TestDatabases::column(fresh.db(), QStringLiteral("SELECT Acao FROM Auditoria ORDER BY ID_Auditoria")),
             (QStringList{AuditTrail::MarkedReady, AuditTrail::UnmarkedReady}));
    // The login and workstation come from the session set in initTestCase, and both rows carry
    // them.
    QCOMPARE(TestDatabases::column(fresh.db(), QStringLiteral("SELECT Numero_Exame || '/' || Usuario || '/' || Estacao FROM Auditoria")),
             (QStringList{QStringLiteral("26000001AP/carla/ESTACAO-01"), QStringLiteral("26000001AP/carla/ESTACAO-01")}));
    QVERIFY(AuditTrail::verify(fresh.db()).intact);
}

// A user given a profile gains its rights: recorded once, with the link.
void tst_AuditTrail::permissionRecorded()
{
    QFETCH(QString, engine);
    VL_FRESH_DB(fresh, engine);
    QVERIFY(prepare(fresh));
    // Only the capitalised 'Médicos' profile exists.
    QVERIFY(TestDatabases::exec(fresh.db(), QStringLiteral("INSERT INTO Perfil (Perfil, ID_Clinica) VALUES ('Médicos', 0)")));
    UserStore users(fresh.db());
    // The lowercase name still finds the profile; the second call with the exact name adds no
    // second link and no second audit row.
    QVERIFY(users.addToProfile(41, QStringLiteral("médicos")));
    QVERIFY(users.addToProfile(41, QStringLiteral("Médicos")));
    QCOMPARE(TestDatabases::column(fresh.db(), QStringLiteral("SELECT Acao FROM Auditoria")), QStringList{AuditTrail::PermissionChanged});
    // Exactly one link row remains for user 41.
    QCOMPARE(TestDatabases::scalar(fresh.db(), QStringLiteral("SELECT COUNT(*) FROM Usuario_Perfil WHERE ID_Usuario = 41")).toInt(), 1);
    QVERIFY(AuditTrail::verify(fresh.db()).intact);
}

// A child process of twoProcessesAtOnce: 500 appends on the given database.
static int auditChild(const QString &connection, const QString &user)
{
    // The workstation column is set to the child's name, so each process's rows can be told apart.
    Session::current().workstationName = user;
    Database::Error error;
    // Opens a connection named "child" from the string it was passed; failure goes to stderr with
    // exit code 1, which the parent reports.
    if (!Database::open(QStringLiteral("child"), ConnectionString(connection), &error)) {
        fprintf(stderr, "%s\n", qPrintable(error.text));
        return 1;
    }
    // Exit code 0 only if all 500 appends succeeded.
    return appendMany(QSqlDatabase::database(QStringLiteral("child")), 500, user) ? 0 : 1;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // A custom main replaces QTEST_MAIN so that this variable can switch the process into child
    // mode before any test runs.
    const QString child = qEnvironmentVariable("VELLUMAR_AUDIT_CHILD");
    if (!child.isEmpty())
        return auditChild(child, qEnvironmentVariable("VELLUMAR_AUDIT_USER"));
    tst_AuditTrail test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_audittrail.moc"
