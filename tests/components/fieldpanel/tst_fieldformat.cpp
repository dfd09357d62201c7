/*
 * Checks FieldFormat's conversions between typed text and stored values for number, integer and
 * date fields. Typed numbers use "." between thousands groups and "," before decimals, and parse
 * into a canonical text with "." as the decimal point and no trailing zeros; formatNumber turns
 * stored values back into grouped text, and numberRoundTrip checks that the two undo each other.
 * Dates parse day first or month first by a language index and format from QDate, QDateTime or ISO
 * text. Each parse test preloads its output with a sentinel, so a valid parse that yields an empty
 * value still has to overwrite it.
 */
#include "components/fieldpanel/FieldFormat.h"

#include <QDateTime>
#include <QTest>

class TestFieldFormat : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parseNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("canonical");
        // "1.234,56" gives "1234.56"; a decimals argument of 0 sets no field limit, leaving only
        // the general maximum of four decimals.
        QTest::newRow("grouped with decimals") << "1.234,56" << 0 << true << "1234.56";
        QTest::newRow("ungrouped") << "1234,56" << 2 << true << "1234.56";
        QTest::newRow("whole") << "1234" << 0 << true << "1234";
        QTest::newRow("negative") << "-1.234,5" << 0 << true << "-1234.5";
        QTest::newRow("plus sign") << "+5" << 0 << true << "5";
        // Blanks are trimmed and trailing zeros dropped, so "12,30" becomes "12.3".
        QTest::newRow("blanks around, trailing zero") << "  12,30 " << 0 << true << "12.3";
        QTest::newRow("millions, four decimals") << "1.234.567,1234" << 0 << true << "1234567.1234";
        // A dot followed by three digits is a group separator, never a decimal point, so "1.000"
        // is one thousand.
        QTest::newRow("dot is a thousands group") << "1.000" << 0 << true << "1000";
        // Empty text is valid and gives an empty canonical value.
        QTest::newRow("empty is no value") << "" << 0 << true << "";
        // A dot must be followed by exactly three digits, so "12.34" and "1.23,4" are both
        // refused.
        QTest::newRow("C decimal point refused") << "12.34" << 0 << false << "";
        QTest::newRow("group of two refused") << "1.23,4" << 0 << false << "";
        QTest::newRow("two commas") << "1,2,3" << 0 << false << "";
        QTest::newRow("comma first") << ",5" << 0 << false << "";
        QTest::newRow("letters") << "abc" << 0 << false << "";
        // With decimals 2 the field takes at most two decimals, so "1,234" is refused.
        QTest::newRow("more decimals than the field") << "1,234" << 2 << false << "";
        QTest::newRow("more than four decimals") << "1,23456" << 0 << false << "";
        // A fifteen-digit whole number is over the accepted size.
        QTest::newRow("too large") << "123456789012345" << 0 << false << "";
    }
    void parseNumber()
    {
        QFETCH(QString, text);
        QFETCH(int, decimals);
        QFETCH(bool, valid);
        QFETCH(QString, canonical);
        QString out = QStringLiteral("untouched");
        QCOMPARE(FieldFormat::parseNumber(text, decimals, &out), valid);
        if (valid)
            QCOMPARE(out, canonical);
    }

    void formatNumber_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("expected");
        // With decimals 2 the value is rounded or padded to two places and grouped, so 1234.56
        // shows as "1.234,56".
        QTest::newRow("double, money") << QVariant(1234.56) << 2 << "1.234,56";
        // Text as a driver returns it for a four-decimal numeric column is accepted and shown with
        // the field's two decimals.
        QTest::newRow("driver text of a numeric") << QVariant(QStringLiteral("1234.5600")) << 2 << "1.234,56";
        // With decimals 0 the value keeps the decimals it has, so "1234.5" shows one.
        QTest::newRow("decimals as the value has") << QVariant(QStringLiteral("1234.5")) << 0 << "1.234,5";
        QTest::newRow("integer grouped") << QVariant(1234567) << 0 << "1.234.567";
        QTest::newRow("padded") << QVariant(-1234.5) << 2 << "-1.234,50";
        // Half rounds up: 0.125 shows as "0,13".
        QTest::newRow("rounded half up") << QVariant(QStringLiteral("0.125")) << 2 << "0,13";
        // -0.004 rounds to zero and is shown without a minus sign.
        QTest::newRow("tiny negative rounds to zero") << QVariant(-0.004) << 2 << "0,00";
        QTest::newRow("null") << QVariant() << 2 << "";
        // Text that is not a number is shown unchanged rather than refused.
        QTest::newRow("junk shown as it is") << QVariant(QStringLiteral("abc")) << 2 << "abc";
    }
    void formatNumber()
    {
        QFETCH(QVariant, value);
        QFETCH(int, decimals);
        QFETCH(QString, expected);
        QCOMPARE(FieldFormat::formatNumber(value, decimals), expected);
    }

    // What is shown reads back as the same exact value.
    void numberRoundTrip()
    {
        // Each text is parsed with no decimal limit and formatted with decimals 0, which keeps the
        // parsed decimals: "0,01" becomes "0.01" and then "0,01" again.
        for (const char *text : {"0,01", "999.999.999,9999", "-0,5", "12.345"}) {
            QString canonical;
            QVERIFY2(FieldFormat::parseNumber(QString::fromLatin1(text), 0, &canonical), text);
            QCOMPARE(FieldFormat::formatNumber(canonical, 0), QString::fromLatin1(text));
        }
    }

    void parseInteger_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QVariant>("expected");
        // The result is a qlonglong QVariant, and grouping dots follow the same three-digit rule
        // as numbers.
        QTest::newRow("plain") << "1234" << true << QVariant(qlonglong(1234));
        QTest::newRow("grouped") << "1.234" << true << QVariant(qlonglong(1234));
        QTest::newRow("negative") << "-12" << true << QVariant(qlonglong(-12));
        // Empty text is valid and gives a null QVariant, replacing the sentinel.
        QTest::newRow("empty") << "" << true << QVariant();
        // A decimal comma is refused in an integer, even though a number field would take it.
        QTest::newRow("decimal comma") << "12,5" << false << QVariant();
        QTest::newRow("bad group") << "12.34" << false << QVariant();
        QTest::newRow("letters") << "12a" << false << QVariant();
    }
    void parseInteger()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QVariant, expected);
        QVariant out(QStringLiteral("untouched"));
        QCOMPARE(FieldFormat::parseInteger(text, &out), valid);
        if (valid)
            QCOMPARE(out, expected);
    }

    void parseDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("language");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QDate>("expected");
        // Language 0 reads day first, so "05/03/2024" is 5 March; language 2 also reads day first,
        // language 1 month first.
        QTest::newRow("day first") << "05/03/2024" << 0 << true << QDate(2024, 3, 5);
        // Day and month may be written with one digit.
        QTest::newRow("short day and month") << "5/3/2024" << 0 << true << QDate(2024, 3, 5);
        QTest::newRow("Spanish is day first") << "05/03/2024" << 2 << true << QDate(2024, 3, 5);
        QTest::newRow("English is month first") << "03/05/2024" << 1 << true << QDate(2024, 3, 5);
        // 29 February is accepted in 2024 and, a few rows down, refused in 2023.
        QTest::newRow("blanks around") << " 29/02/2024 " << 0 << true << QDate(2024, 2, 29);
        QTest::newRow("empty is no date") << "" << 0 << true << QDate();
        // A date that does not exist in the calendar is refused, not rolled over into the next
        // month.
        QTest::newRow("no 31 February") << "31/02/2024" << 0 << false << QDate();
        QTest::newRow("no 29 February in 2023") << "29/02/2023" << 0 << false << QDate();
        QTest::newRow("month 13") << "01/13/2024" << 0 << false << QDate();
        // The year must have four digits; a two-digit year is refused rather than guessed.
        QTest::newRow("two-digit year") << "05/03/24" << 0 << false << QDate();
        // ISO text is refused from typing, although formatDate accepts it from the database.
        QTest::newRow("ISO is not typed") << "2024-03-05" << 0 << false << QDate();
        QTest::newRow("words") << "ontem" << 0 << false << QDate();
    }
    void parseDate()
    {
        QFETCH(QString, text);
        QFETCH(int, language);
        QFETCH(bool, valid);
        QFETCH(QDate, expected);
        // The sentinel date is one no row expects, so an empty input must set a null QDate to
        // pass.
        QDate out(1999, 1, 1);
        QCOMPARE(FieldFormat::parseDate(text, language, &out), valid);
        if (valid)
            QCOMPARE(out, expected);
    }

    void formatDate_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("expected");
        QTest::newRow("date") << QVariant(QDate(2024, 3, 5)) << 0 << "05/03/2024";
        QTest::newRow("English") << QVariant(QDate(2024, 3, 5)) << 1 << "03/05/2024";
        // A date-time shows only its date part.
        QTest::newRow("date-time") << QVariant(QDateTime(QDate(2024, 3, 5), QTime(10, 20))) << 0 << "05/03/2024";
        // ISO text, the form SQLite stores dates in, is parsed and shown in the language's order.
        QTest::newRow("ISO text of SQLite") << QVariant(QStringLiteral("2024-03-05")) << 0 << "05/03/2024";
        // ISO date-time text drops its time, and language 2 shows day first.
        QTest::newRow("ISO date-time text") << QVariant(QStringLiteral("2024-03-05T10:20:00")) << 2 << "05/03/2024";
        // A null value shows as empty text.
        QTest::newRow("null") << QVariant() << 0 << "";
    }
    void formatDate()
    {
        QFETCH(QVariant, value);
        QFETCH(int, language);
        QFETCH(QString, expected);
        QCOMPARE(FieldFormat::formatDate(value, language), expected);
    }
};

QTEST_GUILESS_MAIN(TestFieldFormat)
#include "tst_fieldformat.moc"
