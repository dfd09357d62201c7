/*
 * Checks the Money value type against table-driven cases. An amount is a whole count of units with
 * four implied decimals, so 10000 units make 1,00. text() rounds to cents and uses '.' for
 * thousands and ',' for decimals, while storageText() uses '.' and keeps all four decimals.
 * Parsing, conversion from QVariant and multiplication all return std::optional, and these tests
 * expect it empty on bad text, null values and overflow.
 */
#include "components/fieldpanel/Money.h"

#include <QtTest>

// Money stays exact through sums and whole products, reads what the panel and
// the drivers give, and shows the Brazilian form.
class tst_Money : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void text_data();
    void text();
    void parse_data();
    void parse();
    void arithmetic();
    void quantities_data();
    void quantities();
};

// Each row pairs a unit count with its display text and its storage text. For example, 12345000
// units is 1234,5, so text is "1.234,50" and storage is "1234.5000". Rows 1005 and 1004 both show
// "0,10" because their last two digits, 5 and 4, are below half a cent (50 units).
void tst_Money::text_data()
{
    QTest::addColumn<qint64>("units");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("storage");
    QTest::newRow("zero") << qint64(0) << "0,00" << "0.0000";
    QTest::newRow("thousands") << qint64(12345000) << "1.234,50" << "1234.5000";
    QTest::newRow("millions") << qint64(12345678900000) << "1.234.567.890,00" << "1234567890.0000";
    QTest::newRow("rounds half up") << qint64(1005) << "0,10" << "0.1005";
    QTest::newRow("rounds down") << qint64(1004) << "0,10" << "0.1004";
    QTest::newRow("negative") << qint64(-12345000) << "-1.234,50" << "-1234.5000";
    // An amount that rounds to zero cents shows "0,00" with no minus sign, while storage keeps the
    // sign and all four decimals.
    QTest::newRow("negative below a cent") << qint64(-40) << "0,00" << "-0.0040";
    QTest::newRow("negative fraction") << qint64(-5) << "0,00" << "-0.0005";
}

void tst_Money::text()
{
    QFETCH(qint64, units);
    QFETCH(QString, text);
    QFETCH(QString, storage);
    QCOMPARE(Money::fromUnits(units).text(), text);
    QCOMPARE(Money::fromUnits(units).storageText(), storage);
    // Reading the storage text back must give the exact unit count, so storage loses nothing where
    // text rounds.
    QCOMPARE(Money::fromValue(storage)->units(), units);
}

// Typed text uses ',' for decimals and '.' only for thousands groups. "10.5" fails, a fifth
// decimal fails instead of rounding, and blank text fails.
void tst_Money::parse_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("units");
    QTest::newRow("grouped") << "1.234,50" << true << qint64(12345000);
    QTest::newRow("plain") << "10" << true << qint64(100000);
    QTest::newRow("comma") << "0,1" << true << qint64(1000);
    QTest::newRow("four decimals") << "0,0001" << true << qint64(1);
    QTest::newRow("five decimals") << "0,00001" << false << qint64(0);
    QTest::newRow("point decimal") << "10.5" << false << qint64(0);
    QTest::newRow("letters") << "12a" << false << qint64(0);
    QTest::newRow("empty") << "  " << false << qint64(0);
}

void tst_Money::parse()
{
    QFETCH(QString, typed);
    QFETCH(bool, ok);
    QFETCH(qint64, units);
    const std::optional<Money> money = Money::parse(typed);
    QCOMPARE(money.has_value(), ok);
    // units() is read only on success, since dereferencing an empty optional is undefined.
    if (ok)
        QCOMPARE(money->units(), units);
}

void tst_Money::arithmetic()
{
    // The classic double trap: 0,10 three times is 0,30 exactly.
    const Money dime = *Money::parse(QStringLiteral("0,10"));
    QCOMPARE(dime.times(3)->text(), QStringLiteral("0,30"));
    QCOMPARE((dime + dime + dime).units(), qint64(3000));
    // The double 0.1 converts to exactly 1000 units, so times(3) gives 3000 with no binary
    // rounding error.
    QCOMPARE(Money::fromValue(0.1)->times(3)->units(), qint64(3000));
    // A driver's double from a NUMERIC column is taken at four decimals.
    QCOMPARE(Money::fromValue(45.5)->units(), qint64(455000));
    QCOMPARE((*Money::parse(QStringLiteral("30,00")) + *Money::parse(QStringLiteral("45,50"))).text(), QStringLiteral("75,50"));
    // (max / 2) * 3 exceeds the qint64 range, so times reports the overflow as an empty optional.
    QVERIFY(!Money::fromUnits(std::numeric_limits<qint64>::max() / 2).times(3));
    QVERIFY(!Money::fromValue(QVariant()));
    QVERIFY(!Money::fromValue(QStringLiteral("abc")));
}

// wholeQuantity accepts trimmed digit strings, ints, stored numerics like "3.0000" and whole
// doubles, and it keeps negative counts. It rejects any fraction, letters, an empty string and a
// null QVariant.
void tst_Money::quantities_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<qint64>("quantity");
    QTest::newRow("typed") << QVariant(QStringLiteral(" 3 ")) << true << qint64(3);
    QTest::newRow("int") << QVariant(2) << true << qint64(2);
    QTest::newRow("stored numeric") << QVariant(QStringLiteral("3.0000")) << true << qint64(3);
    QTest::newRow("double whole") << QVariant(4.0) << true << qint64(4);
    QTest::newRow("comma fraction") << QVariant(QStringLiteral("2,5")) << false << qint64(0);
    QTest::newRow("point fraction") << QVariant(QStringLiteral("2.5")) << false << qint64(0);
    QTest::newRow("double fraction") << QVariant(2.5) << false << qint64(0);
    QTest::newRow("letters") << QVariant(QStringLiteral("abc")) << false << qint64(0);
    QTest::newRow("empty") << QVariant(QString()) << false << qint64(0);
    QTest::newRow("null") << QVariant() << false << qint64(0);
    QTest::newRow("negative") << QVariant(QStringLiteral("-1")) << true << qint64(-1);
}

void tst_Money::quantities()
{
    QFETCH(QVariant, value);
    QFETCH(bool, whole);
    QFETCH(qint64, quantity);
    const std::optional<qint64> q = wholeQuantity(value);
    QCOMPARE(q.has_value(), whole);
    if (whole)
        QCOMPARE(*q, quantity);
}

QTEST_GUILESS_MAIN(tst_Money)
#include "tst_money.moc"
