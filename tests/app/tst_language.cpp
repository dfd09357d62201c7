/*
 * Checks how Language reads the interface language index from a Lingua.txt file in a folder, and
 * that number parsing follows the program's own locale rather than the machine's.
 */
#include "app/Language.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestLanguage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void languageIndex_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("expected");
        // Rows show the fallback to 0 for a missing file, non-numeric text, an empty file, an
        // out-of-range number and a number placed only on the second line, while blanks and a CR
        // around the first line are tolerated.
        QTest::newRow("missing") << false << QByteArray() << 0;
        QTest::newRow("english") << true << QByteArray("1\n") << 1;
        QTest::newRow("spanish with blanks") << true << QByteArray("  2  \r\nresto") << 2;
        QTest::newRow("not numeric") << true << QByteArray("Português") << 0;
        QTest::newRow("empty") << true << QByteArray() << 0;
        QTest::newRow("out of range") << true << QByteArray("7") << 0;
        QTest::newRow("second line ignored") << true << QByteArray("\n1") << 0;
    }
    void languageIndex()
    {
        QFETCH(bool, exists);
        QFETCH(QByteArray, content);
        QFETCH(int, expected);
        QTemporaryDir dir;
        if (exists) {
            QFile f(dir.filePath(QStringLiteral("Lingua.txt")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        QCOMPARE(Language::readLanguageIndex(dir.path()), expected);
        // The folder is given with and without a trailing slash; both forms must find the same
        // file.
        QCOMPARE(Language::readLanguageIndex(dir.path() + QLatin1Char('/')), expected);
    }

    // The check uses the program's own locale, so it passes on any machine.
    void regionalCheckIndependentOfMachine()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QVERIFY(Language::decimalCommaOk(0));
        QVERIFY(Language::decimalCommaOk(1));
        // Language 0 reads "1.234,5" as 1234.5, with a dot for thousands and a comma for decimals,
        // despite the US English default set above; language 1 uses a dot as decimal point.
        QCOMPARE(Language::localeFor(0).toDouble(QStringLiteral("1.234,5")), 1234.5);
        QCOMPARE(Language::localeFor(1).decimalPoint(), QStringLiteral("."));
    }
};

QTEST_GUILESS_MAIN(TestLanguage)
#include "tst_language.moc"
