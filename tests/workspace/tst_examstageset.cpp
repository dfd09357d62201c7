/*
 * Tests ExamStageSet and ExamResponsible on each engine in TestDatabases, through VL_WORKSPACE,
 * which builds a fixture and binds the shared connection. addStages creates an exam's stages from
 * its type's configuration, and hasStages, load and stages read them back; a second addStages on
 * the same exam is refused. remove deletes the exam's stage rows and those of two related tables,
 * inside any transaction the caller already has open. titleDocument checks the RTF text written
 * for a stage title.
 */
#include "components/datalibrary/ConnectionHolder.h"
#include "components/datalibrary/ExamResponsible.h"
#include "components/datalibrary/ExamStageSet.h"
#include "TestDatabases.h"
#include "WorkspaceFixture.h"

#include <QSqlQuery>
#include <QtTest>

// The stage set and the responsible row of an exam, on both engines.
class tst_ExamStageSet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { ConnectionHolder::release(); }
    void addStages_data();
    void addStages();
    void titleDocument();
    void removeStages_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void removeStages();
    void responsible_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void responsible();
};

// Declares the fixture under the given name in the caller's scope. A PostgreSQL fixture that is
// not ready skips the test unless PostgreSQL is required; any other failure to get ready fails the
// test.
#define VL_WORKSPACE(fixture, engine)                                                              \
    WorkspaceFixture fixture(engine);                                                              \
    if (!fixture.isReady() && engine == QLatin1String("postgresql") && !TestDatabases::postgresRequired()) \
        QSKIP("PostgreSQL not configured");                                                        \
    QVERIFY2(fixture.isReady(), qPrintable(fixture.error()));                                      \
    QVERIFY(ConnectionHolder::setConnection(fixture.sharedDb().connectionName()))

void tst_ExamStageSet::addStages_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QList<int>>("kinds");
    for (const QString &engine : TestDatabases::engines()) {
        // Configuration order, without the removed stage and the other group.
        QTest::addRow("%s: default group in order", qPrintable(engine))
            << engine << 1 << QStringList{QStringLiteral("Macroscopia"), QStringLiteral("Microscopia"), QStringLiteral("Conclusão")}
            << QList<int>{1, 1, 1};
        QTest::addRow("%s: kinds of the configuration", qPrintable(engine))
            << engine << 2 << QStringList{QStringLiteral("Avaliação"), QStringLiteral("Diagnóstico")} << QList<int>{3, 1};
        // A type with no stage group still lets addStages succeed, and it writes nothing.
        QTest::addRow("%s: type without stage group", qPrintable(engine)) << engine << 3 << QStringList{} << QList<int>{};
    }
}

void tst_ExamStageSet::addStages()
{
    QFETCH(QString, engine);
    QFETCH(int, type);
    QFETCH(QStringList, titles);
    QFETCH(QList<int>, kinds);
    VL_WORKSPACE(fixture, engine);
    WorkspaceFixture::Exam exam;
    exam.number = QStringLiteral("24000001AP");
    exam.type = type;
    exam.stages = false;
    QVERIFY(fixture.addExam(exam));

    ExamStageSet set;
    QVERIFY(!set.hasStages(exam.number));
    QVERIFY(!set.hasError());
    // setNow gives the set a fixed time to use instead of the current one.
    set.setNow(QDateTime(QDate(2024, 3, 15), QTime(10, 30)));
    QVERIFY2(set.addStages(exam.number, type, fixture.userId()), qPrintable(set.lastErrorText()));
    // hasStages and load are true only when the type has stages; type 3 has none.
    QCOMPARE(set.hasStages(exam.number), !titles.isEmpty());
    QCOMPARE(set.load(exam.number), !titles.isEmpty());

    QStringList loaded;
    QList<int> loadedKinds, orders;
    for (const ExamStageSet::Stage &s : set.stages()) {
        loaded << s.title;
        loadedKinds << s.kind;
        orders << s.order;
        QVERIFY(!s.ready);
    }
    QCOMPARE(loaded, titles);
    QCOMPARE(loadedKinds, kinds);
    // Orders count up from 0 in configuration order, so type 1 gives 0, 1, 2.
    QList<int> expectedOrders;
    for (int i = 0; i < titles.size(); ++i)
        expectedOrders << i;
    QCOMPARE(orders, expectedOrders);

    if (!titles.isEmpty()) {
        QSqlQuery row(fixture.sharedDb());
        QVERIFY(row.exec(QStringLiteral("SELECT Título_RTF, Descritivo_RTF, Imprimir, ID_Usuário_Alteração FROM Exame_Etapa "
                                        "WHERE Número_Exame = '24000001AP' ORDER BY Ordem")));
        QVERIFY(row.next());
        // Only the first stage by Ordem is checked: its title as RTF, an empty descriptive
        // document, Imprimir set to 1 and the user who created it.
        QCOMPARE(row.value(0).toString(), ExamStageSet::titleDocument(titles.first()));
        QCOMPARE(row.value(1).toString(), ExamStageSet::emptyDocument());
        QCOMPARE(row.value(2).toInt(), 1);
        QCOMPARE(row.value(3).toInt(), fixture.userId());
        // finish() ends the open read on the shared connection before the second set writes
        // through it.
        row.finish();
        // A second workstation opening the exam does not double its stages.
        ExamStageSet again;
        QVERIFY(!again.addStages(exam.number, type, fixture.userId()));
        QCOMPARE(again.lastErrorText(), QStringLiteral("O exame '24000001AP' já tem etapas."));
        // The refused call leaves exactly the rows written by the first one.
        QCOMPARE(fixture.rowsOf(QStringLiteral("Exame_Etapa"), exam.number), titles.size());
    }
}

void tst_ExamStageSet::titleDocument()
{
    const QString empty = ExamStageSet::emptyDocument();
    QVERIFY(empty.startsWith(QStringLiteral("{\\rtf1\\ansi\\deff0\\deftab720{\\fonttbl{\\f0\\fswiss MS Sans Serif;}")));
    QVERIFY(empty.endsWith(QStringLiteral("\\plain\\f2\\fs20\r\n\\par }\r\n")));
    QCOMPARE(empty.count(QStringLiteral("\r\n")), 4);
    // Braces and backslashes escaped, accents as code-page escapes.
    QCOMPARE(ExamStageSet::titleDocument(QStringLiteral("Conclusão {a\\b}")),
             empty.left(empty.size() - int(QStringLiteral("\r\n\\par }\r\n").size()))
                 + QStringLiteral(" Conclus\\'e3o \\{a\\\\b\\}\r\n\\par }\r\n"));
}

void tst_ExamStageSet::removeStages()
{
    QFETCH(QString, engine);
    VL_WORKSPACE(fixture, engine);
    WorkspaceFixture::Exam first;
    first.number = QStringLiteral("24000001AP");
    QVERIFY(fixture.addExam(first));
    WorkspaceFixture::Exam second = first;
    second.number = QStringLiteral("24000002AP");
    QVERIFY(fixture.addExam(second));

    ExamStageSet unloaded;
    // remove on a set that was never loaded fails, because it has no exam to act on.
    QVERIFY(!unloaded.remove(fixture.userId()));

    // Inside a transaction that is rolled back nothing is lost.
    {
        QSqlDatabase db = fixture.sharedDb();
        QVERIFY(db.transaction());
        ExamStageSet set;
        QVERIFY(set.load(first.number));
        QVERIFY2(set.remove(fixture.userId()), qPrintable(set.lastErrorText()));
        QCOMPARE(fixture.rowsOf(QStringLiteral("Exame_Etapa"), first.number), 0);
        // remove does not commit on its own: the 3 rows it deleted inside the caller's transaction
        // come back on rollback.
        QVERIFY(db.rollback());
    }
    QCOMPARE(fixture.rowsOf(QStringLiteral("Exame_Etapa"), first.number), 3);

    ExamStageSet set;
    QVERIFY(set.load(first.number));
    QVERIFY(set.remove(fixture.userId()));
    // Print and history rows are deleted for the first exam only; the second keeps its 3 of each.
    for (const QString &table : {QStringLiteral("Exame_Etapa_Imprimir"), QStringLiteral("Exame_Etapa_Histórico")}) {
        QCOMPARE(fixture.stageRowsOf(table, first.number), 0);
        QCOMPARE(fixture.stageRowsOf(table, second.number), 3);
    }
    QCOMPARE(fixture.rowsOf(QStringLiteral("Exame_Etapa"), first.number), 0);
    QCOMPARE(fixture.rowsOf(QStringLiteral("Exame_Etapa"), second.number), 3);
    // After the removal, load finds nothing, and that does not count as an error.
    QVERIFY(!set.load(first.number));
    QVERIFY(!set.hasError());
}

void tst_ExamStageSet::responsible()
{
    QFETCH(QString, engine);
    VL_WORKSPACE(fixture, engine);
    WorkspaceFixture::Exam first;
    first.number = QStringLiteral("24000001AP");
    QVERIFY(fixture.addExam(first));
    WorkspaceFixture::Exam second = first;
    second.number = QStringLiteral("24000002AP");
    QVERIFY(fixture.addExam(second));

    ExamResponsible none;
    // An unknown exam loads nothing without setting an error, and remove on it fails.
    QVERIFY(!none.load(QStringLiteral("99999999XX")));
    QVERIFY(!none.hasError());
    QVERIFY(!none.remove(fixture.userId()));

    ExamResponsible responsible;
    QVERIFY(responsible.load(first.number));
    // The fixture's default responsible is user 1, with no assistant.
    QCOMPARE(responsible.responsibleId().toInt(), 1);
    QVERIFY(responsible.assistantId().isNull());
    QVERIFY(responsible.remove(fixture.userId()));
    // Only the first exam's responsible row is deleted.
    QCOMPARE(fixture.rowsOf(QStringLiteral("Exame_Responsável"), first.number), 0);
    QCOMPARE(fixture.rowsOf(QStringLiteral("Exame_Responsável"), second.number), 1);
    QVERIFY(!responsible.load(first.number));
}

QTEST_GUILESS_MAIN(tst_ExamStageSet)
#include "tst_examstageset.moc"
