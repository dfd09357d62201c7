/*
 * Tests the two classes that read and write a stage's special fields. StageStageExtraFieldsRecord
 * loads the Etapa_Campos_Especiais row of a stage configuration and lists the columns flagged 1.
 * ExamStageExtraFields reads and writes the columns of the same names on the Exame row found by
 * exam number. Blank or whitespace values are written as NULL, and a missing exam row is reported
 * as an error.
 */
#include "report/text/StageExtraFields.h"
#include "ReportFixture.h"

#include <QtTest>

// Which special fields a configured stage shows and how they are written
// to the exam row (empty is null), on both engines.
class tst_StageExtraFields : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void stageFlags_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void stageFlags();
    void examValues_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void examValues();
};

void tst_StageExtraFields::stageFlags()
{
    QFETCH(QString, engine);
    VL_REPORT_FIXTURE(fx, engine);
    // addStageGroup returns the configuration ids in the order the stages were given.
    const QList<int> configs = fx.addStageGroup({{QStringLiteral("Macroscopia")}, {QStringLiteral("Conclusão")}});
    QVERIFY(fx.exec(QStringLiteral("INSERT INTO Etapa_Campos_Especiais (ID_Etapa_Configuração, Bloco, CellBlock, Fragmento, "
                                   "Lâmina, FrascoQTDE) VALUES (?, 0, 1, 0, 1, 1)"),
                    {configs.at(0)}));
    StageStageExtraFieldsRecord record;
    QVERIFY(record.load(configs.at(0)));
    // Only columns flagged 1 are listed, in column order: CellBlock, Lâmina, FrascoQTDE.
    QCOMPARE(record.shown(), (QStringList{QStringLiteral("CellBlock"), QStringLiteral("Lâmina"), QStringLiteral("FrascoQTDE")}));
    // A configuration with no special-fields row loads false without an error and lists nothing,
    // so a missing row is not treated as a failure.
    QVERIFY(!record.load(configs.at(1)));
    QVERIFY(!record.hasError());
    QVERIFY(record.shown().isEmpty());
}

void tst_StageExtraFields::examValues()
{
    QFETCH(QString, engine);
    VL_REPORT_FIXTURE(fx, engine);
    fx.addStageGroup({{QStringLiteral("Macroscopia")}});
    fx.addExam(QStringLiteral("24000001AP"));
    QVERIFY(fx.exec(QStringLiteral("UPDATE Exame SET Bloco = 3, Lâmina = 2 WHERE Número_Exame = ?"), {QStringLiteral("24000001AP")}));

    ExamStageExtraFields fields;
    QVERIFY(fields.load(QStringLiteral("24000001AP")));
    QCOMPARE(fields.value(QStringLiteral("Bloco")), QStringLiteral("3"));
    // A NULL column reads back as an empty string.
    QCOMPARE(fields.value(QStringLiteral("CellBlock")), QString());

    // Only the columns named in the map are written: the empty Bloco becomes NULL while the others
    // take their numbers.
    QVERIFY2(fields.write(QStringLiteral("24000001AP"), {{QStringLiteral("Bloco"), QString()},
                                                          {QStringLiteral("CellBlock"), QStringLiteral("12")},
                                                          {QStringLiteral("Fragmento"), QStringLiteral("5")}}),
             qPrintable(fields.lastErrorText()));
    QVERIFY(fx.scalar(QStringLiteral("SELECT Bloco FROM Exame WHERE Número_Exame = ?"), {QStringLiteral("24000001AP")}).isNull());
    QCOMPARE(fx.scalar(QStringLiteral("SELECT CellBlock FROM Exame WHERE Número_Exame = ?"), {QStringLiteral("24000001AP")}).toInt(), 12);
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Fragmento FROM Exame WHERE Número_Exame = ?"), {QStringLiteral("24000001AP")}).toInt(), 5);
    // Untouched columns keep their values.
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Lâmina FROM Exame WHERE Número_Exame = ?"), {QStringLiteral("24000001AP")}).toInt(), 2);

    // A value of only whitespace also counts as empty and is written as NULL.
    QVERIFY(fields.write(QStringLiteral("24000001AP"), {{QStringLiteral("Fragmento"), QStringLiteral(" ")}}));
    QVERIFY(fx.scalar(QStringLiteral("SELECT Fragmento FROM Exame WHERE Número_Exame = ?"), {QStringLiteral("24000001AP")}).isNull());

    // No exam row: nothing written, and the caller is told.
    QVERIFY(!fields.write(QStringLiteral("24999999AP"), {{QStringLiteral("Bloco"), QStringLiteral("1")}}));
    // Unlike a missing configuration row above, a missing exam row sets the error.
    QVERIFY(fields.hasError());
}

QTEST_GUILESS_MAIN(tst_StageExtraFields)
#include "tst_stageextrafields.moc"
