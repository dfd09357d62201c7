/*
 * Checks Soundex::code against fixed codes, and checks that spellings a clinic treats as one name
 * get one code. code_data lists names with their expected four-character codes; sameCode_data
 * lists pairs with whether their codes should match, and sameCode compares only that equality, not
 * the codes themselves.
 */
#include "data/Soundex.h"

#include <QtTest>

class tst_Soundex : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void code_data();
    void code();
    void sameCode_data();
    void sameCode();
};

void tst_Soundex::code_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    // Robert: R is kept, o and e are dropped, and b, r, t give 1, 6, 3.
    QTest::newRow("plain") << QStringLiteral("Robert") << QStringLiteral("R163");
    // Fewer than three coded letters are padded with zeros.
    QTest::newRow("short name padded") << QStringLiteral("Ana") << QStringLiteral("A500");
    QTest::newRow("lower case") << QStringLiteral("souza") << QStringLiteral("S200");
    // P and f share code 1, so the f right after the first letter adds nothing: P, then s, t, r
    // give 2, 3, 6.
    QTest::newRow("first letter's code not repeated") << QStringLiteral("Pfister") << QStringLiteral("P236");
    // s and c both code 2 with h between them, so they count once: A, then 2, 6 from r, 1 from f.
    QTest::newRow("h between equal codes is transparent") << QStringLiteral("Ashcraft") << QStringLiteral("A261");
    // The a between z and k lets k's 2 be written again after the 5 and the merged c z 2.
    QTest::newRow("vowel separates equal codes") << QStringLiteral("Tymczak") << QStringLiteral("T522");
    QTest::newRow("accents folded") << QStringLiteral("Conceição") << QStringLiteral("C522");
    QTest::newRow("accented first letter") << QStringLiteral("Ávila") << QStringLiteral("A140");
    QTest::newRow("apostrophe skipped") << QStringLiteral("D'Ávila") << QStringLiteral("D140");
    QTest::newRow("blanks skipped") << QStringLiteral("São João") << QStringLiteral("S200");
    QTest::newRow("cut at four") << QStringLiteral("Nascimento") << QStringLiteral("N255");
    QTest::newRow("empty") << QString() << QString();
    // A name with no letters gives an empty code, not a padded one.
    QTest::newRow("no letters") << QStringLiteral("123 -") << QString();
}

void tst_Soundex::code()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(Soundex::code(name), expected);
}

// Names a clinic writes in different ways must meet in the similar search.
void tst_Soundex::sameCode_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    QTest::newRow("Souza / Sousa") << QStringLiteral("Souza") << QStringLiteral("Sousa") << true;
    QTest::newRow("Luiz / Luis") << QStringLiteral("Luiz") << QStringLiteral("Luis") << true;
    QTest::newRow("Conceição / CONCEICAO") << QStringLiteral("Conceição") << QStringLiteral("CONCEICAO") << true;
    QTest::newRow("Thaís / Thais") << QStringLiteral("Thaís") << QStringLiteral("Thais") << true;
    QTest::newRow("Mello / Melo") << QStringLiteral("Mello") << QStringLiteral("Melo") << true;
    QTest::newRow("Silva / Souza differ") << QStringLiteral("Silva") << QStringLiteral("Souza") << false;
    QTest::newRow("Maria / Mário differ only by the vowels") << QStringLiteral("Maria") << QStringLiteral("Mário") << true;
    QTest::newRow("Pereira / Ferreira differ") << QStringLiteral("Pereira") << QStringLiteral("Ferreira") << false;
}

void tst_Soundex::sameCode()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    QCOMPARE(Soundex::code(a) == Soundex::code(b), same);
}

QTEST_GUILESS_MAIN(tst_Soundex)
#include "tst_soundex.moc"
