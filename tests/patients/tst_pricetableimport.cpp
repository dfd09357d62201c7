/*
 * Tests PriceTableImport directly at three levels. parsePrice is checked on single price texts,
 * and parse on whole CSV buffers together with the refusals it records. run is checked against a
 * billing fixture on each configured engine. parse returns no line list whenever a refusal was
 * recorded, and run writes every line or none, which loads and allOrNone check through row counts.
 * The engine tests build their data through BillingFixture and VL_BILLING_FIXTURE, using the
 * engine name that addEngineColumn and addEngineRows put in each data row.
 */
#include "patients/billing/PriceTableImport.h"
#include "BillingFixture.h"

#include <QtTest>

// Loading a plan's price table from a CSV file: the lines it refuses (with
// their numbers), exact prices, and all lines or none on both engines.
class tst_PriceTableImport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void prices_data();
    void prices();
    void refusedLines_data();
    void refusedLines();
    void loads_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void loads();
    void allOrNone_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void allOrNone();
};

void tst_PriceTableImport::prices_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");  // empty: refused
    // storageText shows four decimals, so 1.234,50 (dot thousands, comma decimal) is stored as
    // 1234.5000.
    QTest::newRow("brazilian") << QStringLiteral("1.234,50") << QStringLiteral("1234.5000");
    QTest::newRow("brazilian plain") << QStringLiteral("45,5") << QStringLiteral("45.5000");
    QTest::newRow("plain") << QStringLiteral("1234.50") << QStringLiteral("1234.5000");
    QTest::newRow("whole") << QStringLiteral("80") << QStringLiteral("80.0000");
    QTest::newRow("four decimals") << QStringLiteral("0.1234") << QStringLiteral("0.1234");
    // A dot followed by exactly three digits and no comma could be a thousands mark or a decimal
    // point, so the text is refused instead of being read as 1.234 or as 1234.
    QTest::newRow("ambiguous thousands") << QStringLiteral("1.234") << QString();
    // Five decimals are more than the four places that storage keeps, so the text is refused
    // instead of rounded.
    QTest::newRow("five decimals") << QStringLiteral("0,12345") << QString();
    // Comma thousands with a dot decimal is not one of the accepted forms, so this text is
    // refused.
    QTest::newRow("both marks plain") << QStringLiteral("1,234.50") << QString();
    QTest::newRow("currency sign") << QStringLiteral("R$ 10,00") << QString();
    QTest::newRow("exponent") << QStringLiteral("1e3") << QString();
    QTest::newRow("empty") << QString() << QString();
}

void tst_PriceTableImport::prices()
{
    QFETCH(QString, text);
    QFETCH(QString, stored);
    // A refused text gives no Money, which is compared as an empty string against the empty stored
    // column.
    const std::optional<Money> price = PriceTableImport::parsePrice(text);
    QCOMPARE(price ? price->storageText() : QString(), stored);
}

void tst_PriceTableImport::refusedLines_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("refusals");
    // good is a valid line that several rows put ahead of the bad one, so the reported number
    // shows that counting goes past it.
    const QByteArray good = "10101012;Consulta;1;80,00\n";
    // A header line and blank lines produce no refusal.
    QTest::newRow("header and blank lines") << QByteArray("codigo;descricao;quantidade;valor\n\n") + good + "\n" << QStringList();
    // Comma separator, quoted fields and CRLF endings: the quoted comma stays in the description,
    // and the quoted '1.234,50' stays one price field.
    QTest::newRow("comma separated with quotes")
        << QByteArray("10101012,\"Consulta, retorno\",1,\"1.234,50\"\r\n40202038,Biópsia,2,45.50\r\n") << QStringList();
    QTest::newRow("three columns") << good + "40202038;Biópsia;2\n" << QStringList{QStringLiteral("2: a linha deve ter 4 colunas "
                                                                                                "(código, descrição, quantidade e preço unitário), tem 3.")};
    // A decimal quantity is refused; quantities must be whole numbers from 1 to 999999, so 0 fails
    // as well.
    QTest::newRow("quantity") << QByteArray("40202038;Biópsia;2,5;45,50\n") + good
                              << QStringList{QStringLiteral("1: quantidade inválida '2,5', digite apenas números (de 1 a 999999).")};
    QTest::newRow("zero quantity") << QByteArray("40202038;Biópsia;0;45,50\n")
                                   << QStringList{QStringLiteral("1: quantidade inválida '0', digite apenas números (de 1 a 999999).")};
    QTest::newRow("price") << good + "40202038;Biópsia;1;1.234\n"
                           << QStringList{QStringLiteral("2: preço unitário inválido '1.234' (use 1.234,50 ou 1234.50).")};
    QTest::newRow("negative") << good + "40202038;Biópsia;1;-3,00\n"
                              << QStringList{QStringLiteral("2: o preço unitário não pode ser negativo.")};
    QTest::newRow("duplicate code") << good + "\n10101012;Consulta outra;1;90,00\n"
                                    << QStringList{QStringLiteral("3: o código '10101012' já está na linha 1.")};
    QTest::newRow("blank code and open quote")
        << QByteArray(";Sem código;1;1,00\n\"40202038;Biópsia;1;1,00\n")
        << QStringList{QStringLiteral("1: o código está em branco."), QStringLiteral("2: aspas não fechadas.")};
}

void tst_PriceTableImport::refusedLines()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, refusals);
    PriceTableImport import;
    // parse only reads the buffer; refusals() holds every bad line that the same call found.
    const std::optional<QList<PriceTableImport::Line>> lines = import.parse(file);
    QStringList found;
    for (const PriceTableImport::Refusal &r : import.refusals())
        found << QStringLiteral("%1: %2").arg(r.line).arg(r.reason);
    QCOMPARE(found, refusals);
    // A line list comes back exactly when nothing was refused.
    QCOMPARE(bool(lines), refusals.isEmpty());
    // Only the quoted comma-separated row also checks the parsed values: 1.234,50 becomes 123450
    // cents and 45.50 becomes 4550.
    if (lines && QTest::currentDataTag() == QLatin1String("comma separated with quotes")) {
        QCOMPARE(lines->size(), 2);
        QCOMPARE(lines->at(0).description, QStringLiteral("Consulta, retorno"));
        QCOMPARE(lines->at(0).unitPrice, Money::fromCents(123450));
        QCOMPARE(lines->at(1).quantity, qint64(2));
        QCOMPARE(lines->at(1).unitPrice, Money::fromCents(4550));
    }
}

void tst_PriceTableImport::loads()
{
    QFETCH(QString, engine);
    VL_BILLING_FIXTURE(fx, engine);
    // Type 10 belongs to the fixture's clinic, which is also the clinic of the plan created below.
    fx.addExamType(10, QStringLiteral("Endoscopia"), fx.clinicId);
    const int vida = fx.addOperator(QStringLiteral("Vida Saúde S.A."), QStringLiteral("Vida"));
    QVERIFY(fx.exec(QStringLiteral("INSERT INTO OperadoraPlano (IdOperadora, IdClinica, Nome) VALUES (?, ?, 'Apartamento')"),
                    {vida, fx.clinicId}));
    const int plan = fx.lastId(QStringLiteral("OperadoraPlano"), QStringLiteral("IdOperadoraPlano"));
    // The clinic's line for the code already exists and is shared.
    QVERIFY(fx.exec(QStringLiteral("INSERT INTO TabelaValor (IdClinica, IdExameTipo, Codigo, Descricao, Removido) "
                                   "VALUES (?, 10, '10101012', 'Consulta em consultório', 0)"),
                    {fx.clinicId}));
    // consulta is the existing TabelaValor row for code 10101012; the import must link the plan to
    // it rather than create a second row.
    const int consulta = fx.lastId(QStringLiteral("TabelaValor"), QStringLiteral("IdTabela"));

    PriceTableImport import;
    // The header is skipped, so 2 lines are read. Only 40202038 needs a new table line, so 1 line
    // is created and 2 prices are added.
    QVERIFY2(import.run(plan, 10, "codigo;descricao;qtde;valor\n10101012;Consulta;1;80,00\n40202038;Biópsia;2;1.234,56\n"),
             qPrintable(import.lastErrorText()));
    QCOMPARE(import.linesRead(), 2);
    QCOMPARE(import.tableLinesCreated(), 1);
    QCOMPARE(import.pricesAdded(), 2);
    // The first import for this operator also creates its default table, counted below as one
    // OperadoraDMTabelas row with Padrao = 1.
    QVERIFY(import.defaultTableCreated());
    QCOMPARE(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM TabelaValor")).toInt(), 2);
    QCOMPARE(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM OperadoraDMTabelas WHERE IdOperadora = ? AND IdClinica = ? AND Padrao = 1"),
                       {vida, fx.clinicId})
                 .toInt(),
             1);
    // 1.234,56 must be stored as exactly 1234.5600, with quantity 2, on the table line that the
    // import created.
    const QVariant biopsia = fx.scalar(QStringLiteral("SELECT IdTabela FROM TabelaValor WHERE Codigo = '40202038'"));
    QCOMPARE(Money::fromValue(fx.scalar(QStringLiteral("SELECT Valor FROM OperadoraPlanoTabelaValor WHERE IdTabela = ?"), {biopsia}))
                 ->storageText(),
             QStringLiteral("1234.5600"));
    QCOMPARE(fx.scalar(QStringLiteral("SELECT QTDE FROM OperadoraPlanoTabelaValor WHERE IdTabela = ?"), {biopsia}).toInt(), 2);
    // The plan's first price row by id points at the shared consulta line, which shows that the
    // existing line was reused.
    QCOMPARE(fx.scalar(QStringLiteral("SELECT IdTabela FROM OperadoraPlanoTabelaValor WHERE IdOperadoraPlano = ? "
                                      "ORDER BY IdOperadoraPlanoTabelaValor"),
                       {plan})
                 .toInt(),
             consulta);

    // Loading again updates the plan's prices instead of repeating them.
    PriceTableImport again;
    // A second run over a code that the plan already prices updates that row: one update, no add
    // and no second default table.
    QVERIFY(again.run(plan, 10, "10101012;Consulta;1;85.00\n"));
    QCOMPARE(again.pricesUpdated(), 1);
    QCOMPARE(again.pricesAdded(), 0);
    QVERIFY(!again.defaultTableCreated());
    QCOMPARE(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM OperadoraPlanoTabelaValor")).toInt(), 2);
    // The row count stays 2, and text() formats with a comma decimal, so the new 85.00 reads back
    // as 85,00.
    QCOMPARE(Money::fromValue(fx.scalar(QStringLiteral("SELECT Valor FROM OperadoraPlanoTabelaValor WHERE IdTabela = ?"), {consulta}))
                 ->text(),
             QStringLiteral("85,00"));
}

void tst_PriceTableImport::allOrNone()
{
    QFETCH(QString, engine);
    VL_BILLING_FIXTURE(fx, engine);
    fx.addExamType(10, QStringLiteral("Endoscopia"), fx.clinicId);
    fx.addExamType(20, QStringLiteral("Tomografia"), fx.otherClinicId);
    const int plan = fx.addPlan(fx.addOperator(QStringLiteral("Vida"), QStringLiteral("Vida")), QStringLiteral("Apartamento"), fx.clinicId);
    // Joins both counts into one number, TabelaValor × 100 plus price rows, so one comparison
    // shows whether either table changed; e.g. 1 table line and 0 price rows gives 100.
    auto counts = [&] {
        return fx.scalar(QStringLiteral("SELECT COUNT(*) FROM TabelaValor")).toInt() * 100
               + fx.scalar(QStringLiteral("SELECT COUNT(*) FROM OperadoraPlanoTabelaValor")).toInt();
    };
    const int before = counts();

    PriceTableImport import;
    QVERIFY(!import.run(plan, 10, "10101012;Consulta;1;80,00\n40202038;Biópsia;x;45,50\n31602231;Sedação;1;10\n"));
    QCOMPARE(import.refusals().size(), 1);
    QCOMPARE(import.refusals().first().line, 2);
    QCOMPARE(counts(), before);

    // A type of another clinic, an unknown plan and an empty file: refused whole.
    QVERIFY(!import.run(plan, 20, "10101012;Consulta;1;80,00\n"));
    // Type 20 was added under the other clinic, so it is not found in the plan's clinic.
    QCOMPARE(import.lastErrorText(), QStringLiteral("O tipo de exame 20 não foi localizado na clínica do plano %1.").arg(plan));
    // plan + 100 names an id that the fixture did not create.
    QVERIFY(!import.run(plan + 100, 10, "10101012;Consulta;1;80,00\n"));
    QCOMPARE(import.lastErrorText(), QStringLiteral("O plano %1 não foi localizado.").arg(plan + 100));
    // Blank lines alone leave no procedure, and run reports this as an error of its own.
    QVERIFY(!import.run(plan, 10, "\n\n"));
    QCOMPARE(import.lastErrorText(), QStringLiteral("O arquivo não tem procedimentos."));
    // Refusals of the whole file write nothing either.
    QCOMPARE(counts(), before);

    // A failure on the last line takes back the lines written before it.
    QVERIFY(fx.exec(fx.isPostgres() ? QStringLiteral("ALTER TABLE OperadoraPlanoTabelaValor ADD CONSTRAINT teste CHECK (Valor < 1000)")
                                    : QStringLiteral("CREATE TRIGGER teste BEFORE INSERT ON OperadoraPlanoTabelaValor "
                                                     "WHEN NEW.Valor >= 1000 BEGIN SELECT RAISE(ABORT, 'teste'); END")));
    QVERIFY(!import.run(plan, 10, "10101012;Consulta;1;80,00\n40202038;Biópsia;1;1.500,00\n"));
    // The database failure shows through hasError, while the count comparison shows that nothing
    // stayed.
    QVERIFY(import.hasError());
    QCOMPARE(counts(), before);
}

QTEST_GUILESS_MAIN(tst_PriceTableImport)
#include "tst_pricetableimport.moc"
