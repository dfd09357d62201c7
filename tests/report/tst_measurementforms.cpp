/*
 * Checks the echo measurement helpers and the exam form values against hand-worked figures. Each
 * weight row in echoRanges_data is parsed with readNumber and looked up for every measured field,
 * so moving a band edge means changing the tables here as well. The body-mass-index and
 * responsible-row tests run once per database engine listed by TestDatabases. They build an exam
 * through the fixture, write through ExamFormValues or ExamResponsible, and read the columns back
 * with plain SELECTs. That way the stored values are checked apart from the classes' own loaders.
 */
#include "components/datalibrary/ExamResponsible.h"
#include "report/forms/EchoReport.h"
#include "report/forms/ExamFormValues.h"
#include "report/text/RichText.h"
#include "ReportFixture.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

// The arithmetic of the measurement stages with values worked out by hand:
// the echo's reference range at, around and between every band edge, the
// body surface area and the body-mass index from values typed with the
// decimal comma, stored in the exam row and read back on both engines.
class tst_MeasurementForms : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void echoRanges_data();
    void echoRanges();
    void bodySurfaceArea_data();
    void bodySurfaceArea();
    void echoText();
    void bodyMassIndex_data();
    void bodyMassIndex();
    // Runs the test once per engine row from TestDatabases; the test fetches only the engine
    // column.
    void responsibleRowAdded_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void responsibleRowAdded();
};

using namespace EchoReport;

void tst_MeasurementForms::echoRanges_data()
{
    QTest::addColumn<QString>("weight");
    QTest::addColumn<QString>("ao");
    QTest::addColumn<QString>("ae");
    QTest::addColumn<QString>("vd");
    QTest::addColumn<QString>("ddfve");
    QTest::addColumn<QString>("dsfve");
    QTest::addColumn<QString>("septum");

    // Expected range texts per weight band, in column order ao, ae, vd, ddfve, dsfve, septum. The
    // dsfve text is the same in all four bands, so only the gap rows show whether that lookup
    // honours the bands at all.
    const QStringList band0{"(7 a 17 mm)", "(7 a 23 mm)", "(3 a 15 mm)", "(13 a 32 mm)", "(25 a 40 mm)", "(4 a 6 mm)"};
    const QStringList band1{"(13 a 22 mm)", "(17a 27 mm)", "(4 a 15 mm)", "(24 a 38 mm)", "(25 a 40 mm)", "(5 a 7 mm)"};
    const QStringList band2{"(17 a 23 mm)", "(19 a 28 mm)", "(7 a 16 mm)", "(32 a 45 mm)", "(25 a 40 mm)", "(6 a 7 mm)"};
    const QStringList band3{"(19 a 27 mm)", "(20 a 30 mm)", "(7 a 18 mm)", "(35 a 47 mm)", "(25 a 40 mm)", "(7 a 8 mm)"};
    // Gap and out-of-range weights expect an empty string for every field, not the nearest band.
    const QStringList none{"", "", "", "", "", ""};
    // Builds one row from a name, a weight typed with the decimal comma and one band, spreading
    // the six band texts over the six columns.
    const auto row = [](const char *name, const char *weight, const QStringList &r) {
        QTest::newRow(name) << QString::fromUtf8(weight) << r.at(0) << r.at(1) << r.at(2) << r.at(3) << r.at(4) << r.at(5);
    };
    // The rows probe each band edge from both sides: 10,99 is still in band0 and 11 opens band1,
    // 23 and 24 are both inside bands while 23,01 to 23,99 fall between them, and 45,01 is above
    // the last band.
    row("0 kg", "0", band0);
    row("10,99 kg", "10,99", band0);
    row("11 kg (edge in)", "11", band1);
    row("23 kg (edge in)", "23", band1);
    row("23,01 kg (gap)", "23,01", none);
    row("23,5 kg (gap)", "23,5", none);
    row("23,99 kg (gap)", "23,99", none);
    row("24 kg (edge in)", "24", band2);
    row("30 kg", "30", band2);
    row("34 kg (edge in)", "34", band2);
    row("34,5 kg (gap)", "34,5", none);
    row("35 kg (edge in)", "35", band3);
    row("45 kg (edge in)", "45", band3);
    row("45,01 kg (above)", "45,01", none);
    // 70 kg lies above the heaviest band, so it expects no range for any field.
    row("70 kg (default)", "70", none);
}

void tst_MeasurementForms::echoRanges()
{
    QFETCH(QString, weight);
    // readNumber gives an empty optional for text that does not parse; every row here must parse,
    // "0" included.
    const std::optional<double> w = readNumber(weight);
    QVERIFY(w.has_value());
    QTEST(referenceRange(AO, *w), "ao");
    QTEST(referenceRange(AE, *w), "ae");
    QTEST(referenceRange(VD, *w), "vd");
    QTEST(referenceRange(DDFVE, *w), "ddfve");
    QTEST(referenceRange(DSFVE, *w), "dsfve");
    // EDSVE and EDPPVE share one expected column, so both must follow the same bands.
    QTEST(referenceRange(EDSVE, *w), "septum");
    QTEST(referenceRange(EDPPVE, *w), "septum");
    // Height and weight have no range.
    QCOMPARE(referenceRange(Height, *w), QString());
    QCOMPARE(referenceRange(Weight, *w), QString());
}

void tst_MeasurementForms::bodySurfaceArea_data()
{
    QTest::addColumn<QString>("height");
    QTest::addColumn<QString>("weight");
    QTest::addColumn<QString>("area");
    // 71.84 × W^0.425 × H^0.725 / 10000, rounded to two decimals.
    QTest::newRow("defaults 183 cm 70 kg: 1,9090") << "183" << "70" << "1,91";
    QTest::newRow("130 cm 30 kg: 1,0393") << "130" << "30" << "1,04";
    QTest::newRow("175,5 cm 70,5 kg: 1,8576") << "175,5" << "70,5" << "1,86";
    // 0,2008 rounds down to 0,20, so formatArea must keep the trailing zero.
    QTest::newRow("50 cm 3,2 kg: 0,2008") << "50" << "3,2" << "0,20";
    QTest::newRow("200 cm 100 kg: 2,3693") << "200" << "100" << "2,37";
}

void tst_MeasurementForms::bodySurfaceArea()
{
    QFETCH(QString, height);
    QFETCH(QString, weight);
    // bodySurfaceArea takes weight first and height second, the reverse of the column order;
    // readNumber is dereferenced unchecked because every row holds a valid number.
    QTEST(formatArea(EchoReport::bodySurfaceArea(*readNumber(weight), *readNumber(height))), "area");
}

void tst_MeasurementForms::echoText()
{
    QStringList values;
    // Starts from every field's default, then puts the weight at 30 kg, inside band2, so the
    // expected ranges below are band2's texts.
    for (int i = 0; i < FieldCount; ++i)
        values << defaultValue(i);
    values[Weight] = QStringLiteral("30");
    QTextDocument document;
    // The description is built as RTF and loaded into a document, so the check covers the text as
    // it reads from the RTF; 1,04 is passed in as the already formatted area.
    RichText::load(&document, descriptionRtf(values, QStringLiteral("1,04")));
    const QString t(QLatin1Char('\t'));
    // Each line is the label, tab padding that varies with the label's length, the value, and for
    // measured fields two tabs and the range. Height, weight and area end with a single tab and no
    // range.
    const QStringList expected{
        "Descrição" + t.repeated(5) + "Valor" + t.repeated(2) + "Valor Padrão",
        "Altura cm:" + t.repeated(5) + "183" + t,
        "Peso KG:" + t.repeated(5) + "30" + t,
        "Superfície Corpórea:" + t.repeated(4) + "1,04" + t,
        "Aorta (AO):" + t.repeated(5) + "28" + t + t + "(17 a 23 mm)",
        "Átrio Esquerdo (AE):" + t.repeated(4) + "30" + t + t + "(19 a 28 mm)",
        "Diâm. Ventricular Direito (VD):" + t.repeated(3) + "16" + t + t + "(7 a 16 mm)",
        "Diâm. Diast. Final do Ventric. Esq (DDFVE):" + t + "46" + t + t + "(32 a 45 mm)",
        "Diâm. Sistólico Final do VE (DSFVE):" + t.repeated(2) + "32" + t + t + "(25 a 40 mm)",
        "Espessura Diastólica do Septo 07-11 (EDSVE):" + t + "9" + t + t + "(6 a 7 mm)",
        "Esp. Diast. Parede Posterior do VE (EDPPVE):" + t + "9" + t + t + "(6 a 7 mm)",
    };
    QCOMPARE(document.toPlainText().split(QLatin1Char('\n')), expected);
    // The header alone is bold.
    QTextCursor at(&document);
    // Position 3 lies in the header word and block 4 plus 3 lies in the Aorta label, so one probe
    // checks the bold header and the other the plain body.
    at.setPosition(3);
    QVERIFY(at.charFormat().fontWeight() >= QFont::Bold);
    QVERIFY(!at.charFormat().fontUnderline());
    at.setPosition(document.findBlockByNumber(4).position() + 3);
    QVERIFY(at.charFormat().fontWeight() < QFont::DemiBold);
    // Every band in the label's tooltip, heaviest first.
    QCOMPARE(rangeTip(AO), QStringLiteral(">35 a 45KG -> (19 a 27 mm)  >24 a 34KG -> (17 a 23 mm)  >11 a 23KG -> (13 a 22 mm)  "
                                          ">11KG -> (7 a 17 mm)"));
    // firstBlank gives -1 when no value is blank and otherwise the index of the first blank one; a
    // value of spaces only counts as blank.
    QCOMPARE(firstBlank(values), -1);
    values[DDFVE] = QStringLiteral("  ");
    QCOMPARE(firstBlank(values), int(DDFVE));
    QCOMPARE(shortName(DDFVE), QStringLiteral("DDFVE"));
}

void tst_MeasurementForms::bodyMassIndex_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("weight");
    QTest::addColumn<QString>("height");
    QTest::addColumn<QString>("bmi");
    QTest::addColumn<double>("storedWeight");
    QTest::addColumn<double>("storedHeight");
    for (const QString &engine : TestDatabases::engines()) {
        // Each row name is prefixed with its engine so the rows stay distinct across engines; the
        // new row is returned by pointer so the values below can be streamed into it.
        const auto row = [&](const char *name) { return &QTest::newRow(qPrintable(engine + QStringLiteral(": ") + QString::fromUtf8(name))); };
        // 70,5 / 1,75² = 23,0204
        *row("comma weight and height") << engine << "70,5" << "1,75" << "23,02" << 70.5 << 1.75;
        // 70 / 1,83² = 20,9024
        *row("whole weight") << engine << "70" << "1,83" << "20,90" << 70.0 << 1.83;
        // 80 / 1,8² = 24,6914
        *row("one decimal") << engine << "80" << "1,8" << "24,69" << 80.0 << 1.8;
        *row("no height") << engine << "80" << "0" << "0,00" << 80.0 << 0.0;
        *row("blank weight") << engine << "" << "1,8" << "0,00" << 0.0 << 1.8;
        *row("two commas count as 0") << engine << "7,0,5" << "1,75" << "0,00" << 0.0 << 1.75;
    }
}

void tst_MeasurementForms::bodyMassIndex()
{
    QFETCH(QString, engine);
    QFETCH(QString, weight);
    QFETCH(QString, height);
    QFETCH(QString, bmi);
    QFETCH(double, storedWeight);
    QFETCH(double, storedHeight);
    VL_REPORT_FIXTURE(fx, engine);
    fx.addStageGroup({{QStringLiteral("Dados"), 3}});
    // The exam number and the responsible's name carry apostrophes, so the save must pass them
    // through intact.
    const QString number = QStringLiteral("24'000001AP");
    fx.addExam(number);
    // The index is computed and formatted from the typed texts before any database access.
    QCOMPARE(ExamFormValues::format(ExamFormValues::bodyMassIndex(weight, height)), bmi);

    ExamFormValues values(fx.connectionName());
    // The final false means the exam was read unsigned; save then refuses to write if it has been
    // signed since.
    QVERIFY(values.save(number, weight, height, bmi, QStringLiteral("Dr. D'Ávila"), false));
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Peso FROM Exame WHERE Número_Exame = ?"), {number}).toDouble(), storedWeight);
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Altura FROM Exame WHERE Número_Exame = ?"), {number}).toDouble(), storedHeight);
    // The stored index is the numeric value of the formatted text, so 23,02 is stored, not
    // 23,0204.
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Massa_Corpórea FROM Exame WHERE Número_Exame = ?"), {number}).toDouble(),
             *EchoReport::readNumber(bmi));
    // The name as it is, never quoted for SQL.
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Patologista_Responsável FROM Exame WHERE Número_Exame = ?"), {number}).toString(),
             QStringLiteral("Dr. D'Ávila"));

    // Weight and height are compared after parsing, so the reloaded text need not match the typed
    // text character by character.
    QVERIFY(values.load(number));
    QCOMPARE(values.bodyMassIndex(), bmi);
    QCOMPARE(*EchoReport::readNumber(values.weight()), storedWeight);
    QCOMPARE(*EchoReport::readNumber(values.height()), storedHeight);

    // Signed on another workstation meanwhile: nothing is written.
    QVERIFY(fx.exec(QStringLiteral("UPDATE Exame SET Assinatura = 1 WHERE Número_Exame = ?"), {number}));
    // This save fails with SignedMeanwhile, and the stored weight keeps its earlier value.
    QVERIFY(!values.save(number, QStringLiteral("99"), QStringLiteral("2"), QStringLiteral("24,75"), QVariant(), false));
    QCOMPARE(values.lastErrorNumber(), int(ExamFormValues::SignedMeanwhile));
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Peso FROM Exame WHERE Número_Exame = ?"), {number}).toDouble(), storedWeight);
    // Read signed by one who may alter signed reports: written.
    QVERIFY(values.save(number, QStringLiteral("99"), QStringLiteral("2"), QStringLiteral("24,75"), QVariant(), true));
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Peso FROM Exame WHERE Número_Exame = ?"), {number}).toDouble(), 99.0);
    QCOMPARE(fx.scalar(QStringLiteral("SELECT Patologista_Responsável FROM Exame WHERE Número_Exame = ?"), {number}).toString(),
             QStringLiteral("Dr. D'Ávila"));
    // A removed exam is told apart.
    QVERIFY(!values.save(QStringLiteral("24999999AP"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"), QVariant(), true));
    QCOMPARE(values.lastErrorNumber(), int(ExamFormValues::ExamGone));
}

void tst_MeasurementForms::responsibleRowAdded()
{
    QFETCH(QString, engine);
    VL_REPORT_FIXTURE(fx, engine);
    fx.addStageGroup({{QStringLiteral("Dados"), 3}});
    fx.addExam(QStringLiteral("24000001AP"));
    ExamResponsible responsible(fx.connectionName());
    // A fresh exam has no responsible row, so load fails; loadOrAdd then creates one with a
    // positive id.
    QVERIFY(!responsible.load(QStringLiteral("24000001AP")));
    QVERIFY(responsible.loadOrAdd(QStringLiteral("24000001AP")));
    QVERIFY(responsible.id() > 0);
    // Only the trainee is chosen, so the responsible column must stay null.
    QVERIFY(responsible.setChosen(ExamResponsible::Trainee, 42));
    ExamResponsible again(fx.connectionName());
    // A second instance must find the same row rather than add another, which the count of 1 below
    // confirms.
    QVERIFY(again.loadOrAdd(QStringLiteral("24000001AP")));
    QCOMPARE(again.id(), responsible.id());
    QCOMPARE(again.traineeId().toInt(), 42);
    QVERIFY(again.responsibleId().isNull());
    QCOMPARE(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM Exame_Responsável")).toInt(), 1);
}

QTEST_MAIN(tst_MeasurementForms)
#include "tst_measurementforms.moc"
