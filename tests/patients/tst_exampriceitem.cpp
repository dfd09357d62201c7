/*
 * Tests ExamPriceItem against ExameTabelaValor once per engine. Rows are written through the item
 * or directly through fx.addEntry and fx.exec. They are read back with fx.entries as
 * "plan/table/quantity/price" strings, where the price has four decimals, so "7/11/3/10.0000" is
 * plan 7, table 11, quantity 3 at 10. Each test gets a fresh fixture database for its engine.
 */
#include "components/datalibrary/ConnectionHolder.h"
#include "components/datalibrary/TransactionScope.h"
#include "patients/billing/ExamPriceItem.h"
#include "BillingFixture.h"

#include <QtTest>

// ExamPriceItem on both engines: what it stores, the exact total and the
// replacement of another plan's entries.
class tst_ExamPriceItem : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each test runs once for every configured engine.
    void storesExactly_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void storesExactly();
    void total_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void total();
    void replacesOtherPlans_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void replacesOtherPlans();
    void replacementRolledBackWithCaller_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void replacementRolledBackWithCaller();
    void discardsOnlyUnsavedEntries_data() { TestDatabases::addEngineColumn(); TestDatabases::addEngineRows(); }
    void discardsOnlyUnsavedEntries();
};

void tst_ExamPriceItem::storesExactly()
{
    QFETCH(QString, engine);
    VL_BILLING_FIXTURE(fx, engine);
    ExamPriceItem item;
    item.setExamNumber(QStringLiteral("26000001EN"));
    item.setPlanId(7);
    item.setTableId(11);
    item.setQuantity(3);
    // Money::parse reads a comma decimal and returns an optional, which is dereferenced here.
    item.setUnitPrice(*Money::parse(QStringLiteral("10,00")));
    // A false flag keeps other plans' entries, and the user id passed in is stored in ID_Usuário,
    // as checked below.
    QVERIFY2(item.add(0, false, fx.userId), qPrintable(item.lastErrorText()));
    QVERIFY(item.id() > 0);
    QCOMPARE(fx.entries(QStringLiteral("26000001EN")), QStringList{QStringLiteral("7/11/3/10.0000")});
    QCOMPARE(fx.scalar(QStringLiteral("SELECT ID_Usuário FROM ExameTabelaValor WHERE IdExameTabelaValor = ?"), {item.id()}).toInt(),
             fx.userId);

    ExamPriceItem loaded;
    QVERIFY(loaded.load(item.id()));
    QCOMPARE(loaded.quantity(), qint64(3));
    QCOMPARE(loaded.unitPrice(), Money::fromCents(1000));
    // The line total is quantity × unit price: 3 × 10,00 = 30,00.
    QCOMPARE(loaded.lineTotal().text(), QStringLiteral("30,00"));

    // A price with four decimals survives the round trip on both engines.
    loaded.setUnitPrice(*Money::parse(QStringLiteral("0,1234")));
    loaded.setQuantity(7);
    // The argument given to update is stored as IdExameTipo, checked as 5 below.
    QVERIFY(loaded.update(5));
    QCOMPARE(fx.entries(QStringLiteral("26000001EN")), QStringList{QStringLiteral("7/11/7/0.1234")});
    QCOMPARE(fx.scalar(QStringLiteral("SELECT IdExameTipo FROM ExameTabelaValor WHERE IdExameTabelaValor = ?"), {item.id()}).toInt(), 5);

    // After remove the item's id is 0. Loading the deleted row then fails without setting an
    // error, so a missing row does not count as an error.
    QVERIFY(loaded.remove());
    QCOMPARE(loaded.id(), 0);
    QVERIFY(fx.entries(QStringLiteral("26000001EN")).isEmpty());
    QVERIFY(!loaded.load(item.id()));
    QVERIFY(!loaded.hasError());
}

void tst_ExamPriceItem::total()
{
    QFETCH(QString, engine);
    VL_BILLING_FIXTURE(fx, engine);
    const QString number = QStringLiteral("26000002EN");
    fx.addEntry(number, 1, 1, 3, QStringLiteral("10.0000"));
    fx.addEntry(number, 1, 2, 1, QStringLiteral("45.5000"));
    // Tenths of a cent that a double sum would drift on.
    fx.addEntry(QStringLiteral("26000003EN"), 1, 3, 3, QStringLiteral("0.1000"));
    fx.addEntry(QStringLiteral("26000003EN"), 1, 4, 1, QStringLiteral("0.2000"));
    ExamPriceItem item;
    // 3 × 10.00 + 1 × 45.50 = 75.50.
    QCOMPARE(item.examTotal(number)->text(), QStringLiteral("75,50"));
    // 3 × 0.10 + 0.20 = 0.50, exactly 50 cents.
    QCOMPARE(item.examTotal(QStringLiteral("26000003EN")).value(), Money::fromCents(50));
    // An exam without entries gives a zero amount rather than an empty optional.
    QCOMPARE(item.examTotal(QStringLiteral("26999999EN")).value(), Money());
    QCOMPARE(item.hasEntries(number), std::optional<bool>(true));
    QCOMPARE(item.hasEntries(QStringLiteral("26999999EN")), std::optional<bool>(false));
    // Every entry of this exam is plan 1, so asking about a plan other than 1 is false, and asking
    // about one other than 2 is true.
    QCOMPARE(item.hasEntriesOfOtherPlan(number, 1), std::optional<bool>(false));
    QCOMPARE(item.hasEntriesOfOtherPlan(number, 2), std::optional<bool>(true));
}

void tst_ExamPriceItem::replacesOtherPlans()
{
    QFETCH(QString, engine);
    VL_BILLING_FIXTURE(fx, engine);
    const QString number = QStringLiteral("26000004EN");
    fx.addEntry(number, 1, 1, 1, QStringLiteral("10.0000"));
    fx.addEntry(number, 1, 2, 2, QStringLiteral("20.0000"));
    fx.addEntry(number, 2, 3, 1, QStringLiteral("5.0000"));
    fx.addEntry(QStringLiteral("26000005EN"), 1, 1, 1, QStringLiteral("10.0000"));

    ExamPriceItem item;
    item.setExamNumber(number);
    item.setPlanId(2);
    item.setTableId(4);
    item.setUnitPrice(Money::fromCents(700));
    // The true flag removes this exam's plan 1 entries but keeps the plan 2 one. The new entry has
    // no quantity set and is stored with quantity 1, at 700 cents = 7.0000.
    QVERIFY(item.add(0, true, fx.userId));
    QCOMPARE(fx.entries(number), (QStringList{QStringLiteral("2/3/1/5.0000"), QStringLiteral("2/4/1/7.0000")}));
    // Another exam keeps its entries.
    QCOMPARE(fx.entries(QStringLiteral("26000005EN")).size(), 1);

    // Without the flag other plans stay.
    item.clear();
    item.setExamNumber(number);
    item.setPlanId(3);
    item.setTableId(5);
    QVERIFY(item.add(0, false, fx.userId));
    // The two plan 2 entries plus the new plan 3 entry make 3.
    QCOMPARE(fx.entries(number).size(), 3);
}

void tst_ExamPriceItem::replacementRolledBackWithCaller()
{
    QFETCH(QString, engine);
    VL_BILLING_FIXTURE(fx, engine);
    const QString number = QStringLiteral("26000006EN");
    fx.addEntry(number, 1, 1, 1, QStringLiteral("10.0000"));
    {
        // The removal of plan 1's entries and the new entry are one unit: a
        // caller's rollback undoes both.
        TransactionScope scope(ConnectionHolder::database());
        // The outer transaction is opened before add, so add's delete and insert happen inside it.
        QVERIFY(scope.begin());
        ExamPriceItem item;
        item.setExamNumber(number);
        item.setPlanId(2);
        item.setTableId(2);
        QVERIFY(item.add(0, true, fx.userId));
        scope.rollback();
    }
    QCOMPARE(fx.entries(number), QStringList{QStringLiteral("1/1/1/10.0000")});

    ExamPriceItem empty;
    // An item with no exam number is refused with this message.
    QVERIFY(!empty.add(0, true, fx.userId));
    QCOMPARE(empty.lastErrorText(), QStringLiteral("O número do exame não foi informado."));
}

void tst_ExamPriceItem::discardsOnlyUnsavedEntries()
{
    QFETCH(QString, engine);
    VL_BILLING_FIXTURE(fx, engine);
    // 26000007EN is stored as an exam and 26000008EN is not, which is what discardUnsavedEntries
    // tells apart.
    fx.addExamType(10, QStringLiteral("Endoscopia"), fx.clinicId);
    QVERIFY(fx.addExam(QStringLiteral("26000007EN"), 10, QStringLiteral("Ana")));
    fx.addEntry(QStringLiteral("26000007EN"), 1, 1, 1, QStringLiteral("10.0000"));
    fx.addEntry(QStringLiteral("26000008EN"), 1, 1, 1, QStringLiteral("10.0000"));
    // This row is written with a different user's id, so discarding for fx.userId must leave it.
    QVERIFY(fx.exec(QStringLiteral("INSERT INTO ExameTabelaValor (Número_Exame, IdOperadoraPlano, IdTabela, QTDE, Valor, ID_Usuário) "
                                   "VALUES ('26000008EN', 1, 2, 1, 3, ?)"),
                    {fx.userId + 1}));
    ExamPriceItem item;
    QVERIFY(item.discardUnsavedEntries(QStringLiteral("26000007EN"), fx.userId));
    QVERIFY(item.discardUnsavedEntries(QStringLiteral("26000008EN"), fx.userId));
    // The stored exam keeps its entry; of the new one only another user's stays.
    QCOMPARE(fx.entries(QStringLiteral("26000007EN")).size(), 1);
    QCOMPARE(fx.entries(QStringLiteral("26000008EN")), QStringList{QStringLiteral("1/2/1/3.0000")});
}

QTEST_GUILESS_MAIN(tst_ExamPriceItem)
#include "tst_exampriceitem.moc"
