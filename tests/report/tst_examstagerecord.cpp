/*
 * Tests the stage record, its highlight record, the exam summary and the position-ordered stage
 * list against each database engine the fixture offers. Each test builds a fresh fixture with
 * VL_REPORT_FIXTURE, seeds stage configurations with addStageGroup and exam stages with addExam,
 * then drives the class under test. Results are checked both through the class's getters and by
 * reading the tables directly with fx.scalar, so stored values are proven and not only in-memory
 * ones. Most data functions add one row per engine; signedMeanwhile and pageCount multiply those
 * rows by their own cases.
 */
#include "report/stages/ExamStageList.h"
#include "report/stages/ExamStageRecord.h"
#include "report/stages/StageRecords.h"
#include "ReportFixture.h"

#include <QtTest>

// The stage record the stage window holds, its neighbours' records, the
// exam it reads and the stage list by position, on both engines.
class tst_ExamStageRecord : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The shared data function adds only the engine column and its rows, so this slot and the
    // others like it run once per engine.
    void loadAndSave_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void loadAndSave();
    void readyFlag_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void readyFlag();
    void highlight_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void highlight();
    void signedMeanwhile_data();
    void signedMeanwhile();
    void examOfTheWindow_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void examOfTheWindow();
    void orderRule_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void orderRule();
    void pageCount_data();
    void pageCount();
    void listByPosition_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void listByPosition();
};

void tst_ExamStageRecord::loadAndSave()
{
    QFETCH(QString, engine);
    VL_REPORT_FIXTURE(fx, engine);
    // Two configurations are seeded in order; the second passes an extra 2, which comes back as
    // kind(). addExam returns one stage id per configuration in position order, which the size
    // check confirms.
    fx.addStageGroup({{QStringLiteral("Macroscopia")}, {QStringLiteral("Conclusão"), 2}});
    const QList<int> ids = fx.addExam(QStringLiteral("24000001AP"));
    QCOMPARE(ids.size(), 2);

    ExamStageRecord record;
    // Positions count from zero: position 1 loads the second stage, whose order() reads 1 and
    // whose id is ids.at(1).
    QVERIFY(record.loadByPosition(QStringLiteral("24000001AP"), 1));
    QCOMPARE(record.id(), ids.at(1));
    QCOMPARE(record.name(), QStringLiteral("Conclusão"));
    QCOMPARE(record.kind(), 2);
    QCOMPARE(record.order(), 1);
    // A freshly added stage is expected to print and not to be ready.
    QVERIFY(record.print());
    QVERIFY(!record.ready());

    // A missing position is not an error, and leaves the record empty.
    QVERIFY(!record.loadByPosition(QStringLiteral("24000001AP"), 2));
    QVERIFY(!record.hasError());
    QCOMPARE(record.id(), 0);
    // Saving an empty record with id 0 fails instead of inserting a row.
    QVERIFY(!record.save(fx.userId));

    QVERIFY(record.loadById(ids.at(0)));
    // setNow fixes the clock, so changeDate can be compared exactly after the reload below.
    const QDateTime now(QDate(2024, 3, 16), QTime(11, 5));
    record.setNow(now);
    record.setTitle(QStringLiteral("Macro"), QStringLiteral("{\\rtf1 Macro}"));
    record.setText(QStringLiteral("Fragmento único."), QStringLiteral("{\\rtf1 Fragmento \\'fanico.}"));
    record.setPrint(false);
    QVERIFY2(record.save(fx.userId), qPrintable(record.lastErrorText()));

    // A second, separate record reads the row back, so the checks below prove the values reached
    // the database.
    ExamStageRecord again;
    QVERIFY(again.loadById(ids.at(0)));
    QCOMPARE(again.title(), QStringLiteral("Macro"));
    QCOMPARE(again.titleRtf(), QStringLiteral("{\\rtf1 Macro}"));
    QCOMPARE(again.text(), QStringLiteral("Fragmento único."));
    QCOMPARE(again.textRtf(), QStringLiteral("{\\rtf1 Fragmento \\'fanico.}"));
    QVERIFY(!again.print());
    QCOMPARE(again.changeUserId(), fx.userId);
    QCOMPARE(again.changeDate(), now);
    // The configured name stays the list's name whatever the title says.
    QCOMPARE(again.name(), QStringLiteral("Macroscopia"));

    // A stage removed meanwhile by another workstation is an error, not a silent success.
    QVERIFY(fx.exec(QStringLiteral("DELETE FROM Exame_Etapa WHERE ID_Exame_Etapa = ?"), {ids.at(0)}));
    QVERIFY(!again.save(fx.userId));
    QVERIFY(again.hasError());
}

void tst_ExamStageRecord::readyFlag()
{
    QFETCH(QString, engine);
    VL_REPORT_FIXTURE(fx, engine);
    fx.addStageGroup({{QStringLiteral("Macroscopia")}});
    const QList<int> ids = fx.addExam(QStringLiteral("24000001AP"));
    ExamStageRecord record;
    QVERIFY(record.loadById(ids.at(0)));
    const QDateTime when(QDate(2024, 3, 16), QTime(14, 0));
    record.setNow(when);
    // setReady writes at once, with no save() call; the three queries below read the flag, the
    // user and the date straight from the table.
    QVERIFY(record.setReady(true, fx.userId));
    QVERIFY(record.ready());

    QCOMPARE(fx.scalar(QStringLiteral("SELECT Pronto FROM Exame_Etapa WHERE ID_Exame_Etapa = ?"), {ids.at(0)}).toInt(), 1);
    QCOMPARE(fx.scalar(QStringLiteral("SELECT ID_Usuário_Pronto FROM Exame_Etapa WHERE ID_Exame_Etapa = ?"), {ids.at(0)}).toInt(),
             fx.userId);
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Data_Pronto FROM Exame_Etapa WHERE ID_Exame_Etapa = ?"), {ids.at(0)}).toDateTime(),
             when);

    // Clearing the flag with a different user id records that user too, so the user column follows
    // the last change, not the last set.
    QVERIFY(record.setReady(false, fx.userId + 1));
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Pronto FROM Exame_Etapa WHERE ID_Exame_Etapa = ?"), {ids.at(0)}).toInt(), 0);
    QCOMPARE(fx.scalar(QStringLiteral("SELECT ID_Usuário_Pronto FROM Exame_Etapa WHERE ID_Exame_Etapa = ?"), {ids.at(0)}).toInt(),
             fx.userId + 1);
}

void tst_ExamStageRecord::highlight()
{
    QFETCH(QString, engine);
    VL_REPORT_FIXTURE(fx, engine);
    fx.addStageGroup({{QStringLiteral("Macroscopia")}});
    const QList<int> ids = fx.addExam(QStringLiteral("24000001AP"));

    // No row reads as no highlight; setting it creates the one row.
    StageHighlightRecord box;
    QVERIFY(!box.load(ids.at(0)));
    QVERIFY(!box.hasError());
    QVERIFY(!box.box());
    box.setBox(true);
    QVERIFY2(box.save(fx.userId), qPrintable(box.lastErrorText()));
    box.setBox(false);
    QVERIFY(box.save(fx.userId));
    box.setBox(true);
    QVERIFY(box.save(fx.userId));
    // Three saves alternating true, false, true still leave one row, so later saves update the row
    // the first one created.
    QCOMPARE(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM Exame_Etapa_Imprimir WHERE ID_Exame_Etapa = ?"), {ids.at(0)}).toInt(), 1);
    StageHighlightRecord again;
    // Now that the row exists, load returns true and reads the last value saved.
    QVERIFY(again.load(ids.at(0)));
    QVERIFY(again.box());
}

// Another workstation signs the exam after the stage was read: the text,
// the ready flag and the highlight are refused and the stored report stays
// as signed; a stage read while signed (by one who may alter signed
// reports) is still written.
void tst_ExamStageRecord::signedMeanwhile_data()
{
    // Rows are engine times kind of write, named like "sqlite: text".
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("write");
    for (const QString &engine : TestDatabases::engines())
        for (const char *write : {"text", "ready", "highlight"})
            QTest::addRow("%s: %s", qPrintable(engine), write) << engine << QString::fromLatin1(write);
}

void tst_ExamStageRecord::signedMeanwhile()
{
    QFETCH(QString, engine);
    QFETCH(QString, write);
    VL_REPORT_FIXTURE(fx, engine);
    fx.addStageGroup({{QStringLiteral("Macroscopia")}});
    const QList<int> ids = fx.addExam(QStringLiteral("24000001AP"));
    // The stored text and ready flag are set before the stage is read, so the checks below can
    // show they survive each refused write.
    QVERIFY(fx.exec(QStringLiteral("UPDATE Exame_Etapa SET Descritivo = 'Assinado.', Pronto = 1 WHERE ID_Exame_Etapa = ?"), {ids.at(0)}));

    ExamStageRecord stage;
    QVERIFY(stage.loadById(ids.at(0)));
    // The exam is unsigned when the stage is read; the Assinatura update that follows plays the
    // other workstation signing it.
    QVERIFY(!stage.examSigned());
    QVERIFY(fx.exec(QStringLiteral("UPDATE Exame SET Assinatura = 1 WHERE Número_Exame = '24000001AP'")));

    // failed points at whichever object attempted the write, so the error checks below work
    // through the DataObject base for both classes.
    DataObject *failed = &stage;
    StageHighlightRecord box;
    bool written = true;
    if (write == QLatin1String("text")) {
        stage.setText(QStringLiteral("Reescrito."), QStringLiteral("{\\rtf1 Reescrito.}"));
        written = stage.save(fx.userId);
        QCOMPARE(stage.text(), QStringLiteral("Reescrito."));  // kept for the user
    } else if (write == QLatin1String("ready")) {
        written = stage.setReady(false, fx.userId);
        // The refused attempt to clear the flag leaves the in-memory flag set as well as the
        // stored one.
        QVERIFY(stage.ready());
    } else {
        // The result is ignored: no highlight row exists yet, which load reports as false without
        // an error.
        box.load(ids.at(0));
        box.setBox(true);
        written = box.save(fx.userId);
        failed = &box;
    }
    QVERIFY(!written);
    // All three kinds of write fail with the same error number and message.
    QCOMPARE(failed->lastErrorNumber(), ExamStageRecord::SignedMeanwhile);
    QCOMPARE(failed->lastErrorText(), QStringLiteral("Exame está assinado, portanto nenhuma alteração é permitida."));
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Descritivo FROM Exame_Etapa WHERE ID_Exame_Etapa = ?"), {ids.at(0)}).toString(),
             QStringLiteral("Assinado."));
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Pronto FROM Exame_Etapa WHERE ID_Exame_Etapa = ?"), {ids.at(0)}).toInt(), 1);
    // Zero rows proves the refused highlight save inserted nothing.
    QCOMPARE(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM Exame_Etapa_Imprimir WHERE ID_Exame_Etapa = ?"), {ids.at(0)}).toInt(), 0);

    // Read while signed: the caller already decided the user may alter it.
    if (write == QLatin1String("text")) {
        ExamStageRecord reread;
        QVERIFY(reread.loadById(ids.at(0)));
        QVERIFY(reread.examSigned());
        reread.setText(QStringLiteral("Retificado."), QStringLiteral("{\\rtf1 Retificado.}"));
        QVERIFY2(reread.save(fx.userId), qPrintable(reread.lastErrorText()));
        QCOMPARE(fx.scalar(QStringLiteral("SELECT Descritivo FROM Exame_Etapa WHERE ID_Exame_Etapa = ?"), {ids.at(0)}).toString(),
                 QStringLiteral("Retificado."));
    }
}

void tst_ExamStageRecord::examOfTheWindow()
{
    QFETCH(QString, engine);
    VL_REPORT_FIXTURE(fx, engine);
    fx.addStageGroup({{QStringLiteral("Macroscopia")}});
    // After the exam number addExam takes the signed flag, the date and a health plan's name; the
    // second exam passes a null QDate and no plan.
    fx.addExam(QStringLiteral("24000001AP"), true, QDate(2024, 3, 15), QStringLiteral("Unimed"));
    fx.addExam(QStringLiteral("24000002AP"), false, QVariant(QMetaType(QMetaType::QDate)));

    StageExam exam;
    QVERIFY(exam.load(QStringLiteral("24000001AP")));
    QCOMPARE(exam.examType, fx.examType);
    QCOMPARE(exam.patientId, 7);
    QVERIFY(exam.healthPlanId > 0);
    QCOMPARE(exam.healthPlanPlanId, 3);
    QVERIFY(exam.isSigned);
    QCOMPARE(exam.date, QDate(2024, 3, 15));

    StageExam other;
    QVERIFY(other.load(QStringLiteral("24000002AP")));
    QVERIFY(!other.isSigned);
    QCOMPARE(other.healthPlanId, 0);
    // A null stored date reads back as today's date, and a missing plan as id 0.
    QCOMPARE(other.date, QDate::currentDate());

    StageExam missing;
    // An unknown exam number loads nothing yet sets no error.
    QVERIFY(!missing.load(QStringLiteral("24999999AP")));
    QVERIFY(!missing.hasError());
}

void tst_ExamStageRecord::orderRule()
{
    QFETCH(QString, engine);
    VL_REPORT_FIXTURE(fx, engine);
    // With the trailing true passed to addStageGroup, obeyOrder reads true for an exam of this
    // group; obeyOrder is static and takes only the exam number.
    fx.addStageGroup({{QStringLiteral("Macroscopia")}, {QStringLiteral("Conclusão")}}, true);
    const QList<int> ids = fx.addExam(QStringLiteral("24000001AP"));
    QVERIFY(StageExam::obeyOrder(QStringLiteral("24000001AP")));
    // Without stages, or when the first stage's configuration is gone, the rule is off.
    QVERIFY(!StageExam::obeyOrder(QStringLiteral("24999999AP")));
    // Pointing the first stage at configuration 999, which no seeding created, turns the rule off.
    QVERIFY(fx.setStage(ids.at(0), QStringLiteral("ID_Etapa_Configuração"), 999));
    QVERIFY(!StageExam::obeyOrder(QStringLiteral("24000001AP")));
}

void tst_ExamStageRecord::pageCount_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QList<int>>("pages");
    QTest::addColumn<int>("expected");
    for (const QString &engine : TestDatabases::engines()) {
        // Page -1 is not counted and the result never drops below 1: no rows give 1, -1 alone
        // gives 1, and -1, 1, 2, 3 give 3.
        QTest::addRow("%s: no pages", qPrintable(engine)) << engine << QList<int>{} << 1;
        QTest::addRow("%s: only the general page", qPrintable(engine)) << engine << QList<int>{-1} << 1;
        QTest::addRow("%s: three pages", qPrintable(engine)) << engine << QList<int>{-1, 1, 2, 3} << 3;
        QTest::addRow("%s: nine pages", qPrintable(engine)) << engine << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9} << 9;
    }
}

void tst_ExamStageRecord::pageCount()
{
    QFETCH(QString, engine);
    QFETCH(QList<int>, pages);
    QFETCH(int, expected);
    VL_REPORT_FIXTURE(fx, engine);
    // Page rows go straight into Exame_Página for the exam number; no exam or stage is added for
    // this test.
    for (int page : pages)
        QVERIFY(fx.exec(QStringLiteral("INSERT INTO Exame_Página (Número_Exame, Num_Página, Num_Layout) VALUES (?, ?, 11)"),
                        {QStringLiteral("24000001AP"), page}));
    QCOMPARE(StageExam::pageCount(QStringLiteral("24000001AP")), expected);
}

void tst_ExamStageRecord::listByPosition()
{
    QFETCH(QString, engine);
    VL_REPORT_FIXTURE(fx, engine);
    // Four configurations; the fourth carries 13, read back later as listed.at(2).kind.
    const QList<int> configs = fx.addStageGroup({{QStringLiteral("Macroscopia")}, {QStringLiteral("Microscopia")},
                                                 {QStringLiteral("Conclusão")}, {QStringLiteral("Protocolo"), 13}});
    const QList<int> ids = fx.addExam(QStringLiteral("24000001AP"));
    // Access 0 hides Microscopia from listed() while all() keeps it, giving four loaded and three
    // listed; Conclusão gets access 1 and Macroscopia, left alone, is expected with 2.
    QVERIFY(fx.setStageAccess(configs.at(1), 0));
    QVERIFY(fx.setStageAccess(configs.at(2), 1));
    // ids.at(2) is Conclusão's stage, which becomes listed.at(1) once Microscopia is hidden.
    QVERIFY(fx.setStage(ids.at(2), QStringLiteral("Pronto"), 1));

    ExamStageList list;
    QVERIFY(list.load(QStringLiteral("24000001AP")));
    QCOMPARE(list.all().size(), 4);
    const QList<ExamStageList::Item> listed = list.listed();
    QCOMPARE(listed.size(), 3);
    QCOMPARE(listed.at(0).name, QStringLiteral("Macroscopia"));
    QCOMPARE(listed.at(0).access, 2);
    QCOMPARE(listed.at(1).name, QStringLiteral("Conclusão"));
    QCOMPARE(listed.at(1).access, 1);
    QVERIFY(listed.at(1).ready);
    QCOMPARE(listed.at(2).kind, 13);

    // Positions are read up to the first gap: a stage beyond it is not listed.
    QVERIFY(fx.setStage(ids.at(2), QStringLiteral("Ordem"), 7));
    QVERIFY(list.load(QStringLiteral("24000001AP")));
    QCOMPARE(list.all().size(), 2);
}

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(tst_ExamStageRecord)
#include "tst_examstagerecord.moc"
