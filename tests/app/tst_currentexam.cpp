#include "app/exam/CurrentExam.h"
#include "components/datalibrary/Recordset.h"
#include "data/schema/SchemaBuilder.h"
#include "TestDatabases.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

#include <memory>

// The one current exam: what it reads, what its observers hear, and that a
// read that fails or finds nothing never leaves a stale exam behind.
class tst_CurrentExam : public QObject
{
    Q_OBJECT

private:
    // Two exams: A unsigned, B signed and ready.
    static bool seed(const QSqlDatabase &db)
    {
        QString error;
        if (!SchemaBuilder::apply(db, SchemaTarget::Shared, &error))
            return false;
        return TestDatabases::exec(db, QStringLiteral("INSERT INTO Exame (Número_Exame, Tipo_Exame, Paciente, ID_Paciente, "
                                                      "Data_Exame, Assinatura, Pronto, Convênio, ID_Convenio_Plano) "
                                                      "VALUES (?, 1, ?, 7, ?, 0, 0, ?, 3)"),
                                   {QStringLiteral("24000001AP"), QStringLiteral("Maria"), QDate(2024, 5, 2), QStringLiteral("Unimed")})
            && TestDatabases::exec(db, QStringLiteral("INSERT INTO Exame (Número_Exame, Tipo_Exame, Paciente, Assinatura, Pronto, "
                                                      "ID_Usuário_Assinatura) VALUES (?, 2, ?, 1, 1, 5)"),
                                   {QStringLiteral("24000002CP"), QStringLiteral("Ana")});
    }

    static ExamChanges last(const QSignalSpy &spy) { return spy.last().first().value<ExamChanges>(); }

private Q_SLOTS:
    void follows_data()
    {
        TestDatabases::addEngineColumn();
        TestDatabases::addEngineRows();
    }

    // Open, open again, reload after a change and after none, another
    // exam, a missing one and a close: each told once, with what changed.
    void follows()
    {
        QFETCH(QString, engine);
        VL_FRESH_DB(fresh, engine);
        QVERIFY(seed(fresh.db()));
        CurrentExam exam(fresh.db());
        QSignalSpy spy(&exam, &CurrentExam::changed);

        QVERIFY(exam.open(QStringLiteral("24000001AP")));
        QCOMPARE(spy.size(), 1);
        QCOMPARE(last(spy), ExamChanges(ExamChange::Opened));
        const ExamState &s = exam.state();
        QCOMPARE(s.number, QStringLiteral("24000001AP"));
        QCOMPARE(s.typeCode, 1);
        QCOMPARE(s.patientId, 7);
        QCOMPARE(s.patient, QStringLiteral("Maria"));
        QCOMPARE(s.date, QDate(2024, 5, 2));
        QCOMPARE(s.healthPlan, QStringLiteral("Unimed"));
        QCOMPARE(s.healthPlanPlanId, 3);
        QVERIFY(!s.isSigned && !s.ready);

        // Opening the open exam again is an open: its observers read it anew.
        QVERIFY(exam.open(QStringLiteral("24000001AP")));
        QCOMPARE(spy.size(), 2);
        QVERIFY(last(spy).testFlag(ExamChange::Opened));

        // A reload with nothing changed tells nobody.
        QVERIFY(exam.reload());
        QCOMPARE(spy.size(), 2);

        QVERIFY(TestDatabases::exec(fresh.db(), QStringLiteral("UPDATE Exame SET Assinatura = 1, ID_Usuário_Assinatura = 4 "
                                                               "WHERE Número_Exame = ?"),
                                    {QStringLiteral("24000001AP")}));
        QVERIFY(exam.reload());
        QCOMPARE(spy.size(), 3);
        QVERIFY(last(spy).testFlag(ExamChange::Signature));
        QVERIFY(!last(spy).testFlag(ExamChange::Ready));
        QVERIFY(!last(spy).testFlag(ExamChange::Opened));
        QVERIFY(exam.isSigned());
        QCOMPARE(exam.state().signerId.toInt(), 4);

        QVERIFY(TestDatabases::exec(fresh.db(), QStringLiteral("UPDATE Exame SET Pronto = 1 WHERE Número_Exame = ?"),
                                    {QStringLiteral("24000001AP")}));
        QVERIFY(exam.reload());
        QCOMPARE(last(spy), ExamChanges(ExamChange::Ready | ExamChange::Values));

        QVERIFY(exam.open(QStringLiteral("24000002CP")));
        QCOMPARE(last(spy), ExamChanges(ExamChange::Opened));
        QVERIFY(exam.isSigned() && exam.isReady());
        QCOMPARE(exam.typeCode(), 2);

        // Another workstation removed it: no exam is open, and that is told.
        const int before = int(spy.size());
        QVERIFY(!exam.open(QStringLiteral("24009999AP")));
        QVERIFY(!exam.found());
        QVERIFY(!exam.lastError().isValid());
        QVERIFY(!exam.isOpen());
        QCOMPARE(spy.size(), before + 1);
        QVERIFY(last(spy).testFlag(ExamChange::Opened));
        QVERIFY(!exam.reload());

        QVERIFY(exam.open(QStringLiteral("24000002CP")));
        exam.close();
        QVERIFY(!exam.isOpen());
        QVERIFY(exam.number().isEmpty());
    }

    void failedRead_data()
    {
        TestDatabases::addEngineColumn();
        TestDatabases::addEngineRows();
    }

    // A read that fails says why and leaves the open exam as it was.
    void failedRead()
    {
        QFETCH(QString, engine);
        VL_FRESH_DB(fresh, engine);
        QVERIFY(seed(fresh.db()));
        CurrentExam exam(fresh.db());
        QVERIFY(exam.open(QStringLiteral("24000001AP")));
        QSignalSpy spy(&exam, &CurrentExam::changed);
        QSqlDatabase lost = fresh.db();
        lost.close();

        QVERIFY(!exam.open(QStringLiteral("24000002CP")));
        QVERIFY(exam.lastError().isValid());
        QCOMPARE(exam.number(), QStringLiteral("24000001AP"));
        QVERIFY(!exam.reload());
        QCOMPARE(exam.number(), QStringLiteral("24000001AP"));
        QVERIFY(spy.isEmpty());
    }

    void throughTheRecordset_data()
    {
        TestDatabases::addEngineColumn();
        TestDatabases::addEngineRows();
    }

    // Read through the main window's recordset: the panel bound to it shows
    // the same row; clearing leaves its columns and no row.
    void throughTheRecordset()
    {
        QFETCH(QString, engine);
        VL_FRESH_DB(fresh, engine);
        QVERIFY(seed(fresh.db()));
        Recordset row;
        row.setConnection(fresh.db().connectionName());
        CurrentExam exam(&row);
        QSignalSpy reads(&row, &Recordset::opened);

        QVERIFY(exam.open(QStringLiteral("24000002CP")));
        QCOMPARE(reads.size(), 1);
        QCOMPARE(row.recordCount(), 1);
        QCOMPARE(row.value(QStringLiteral("Paciente")).toString(), QStringLiteral("Ana"));
        QCOMPARE(exam.state().value(QStringLiteral("Paciente")).toString(), QStringLiteral("Ana"));
        QVERIFY(exam.isSigned());

        exam.clear();
        QVERIFY(!exam.isOpen());
        QVERIFY(row.isOpen());
        QCOMPARE(row.recordCount(), 0);
        QVERIFY(row.hasField(QStringLiteral("Número_Exame")));
    }
};

QTEST_GUILESS_MAIN(tst_CurrentExam)
#include "tst_currentexam.moc"
