/*
 * Checks TextCorrector: splitting text into words with their positions, dictionary look-ups and
 * suggestions from the installed pt_BR hunspell dictionary, stepping from one misspelt word to the
 * next, and behaviour when the dictionary files are missing. Every test except words() and
 * missingDictionary() needs the pt_BR dictionary to be installed.
 */
#include "report/text/TextCorrector.h"

#include <QtTest>

// The hunspell corrector with the Brazilian Portuguese dictionary.
class tst_TextCorrector : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void words_data();
    void words();
    void dictionary();
    void suggests_data();
    void suggests();
    void walksAText();
    void missingDictionary();
};

void tst_TextCorrector::words_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("words");
    // Punctuation is not part of a word, and accented letters are word letters.
    QTest::newRow("accents and punctuation") << QStringLiteral("Biópsia gástrica, sem lesões.")
                                             << QStringList{QStringLiteral("Biópsia"), QStringLiteral("gástrica"),
                                                            QStringLiteral("sem"), QStringLiteral("lesões")};
    // An inner hyphen keeps both halves as one word, while "-x" yields no word at all.
    QTest::newRow("hyphen inside a word") << QStringLiteral("guarda-chuva -x")
                                          << QStringList{QStringLiteral("guarda-chuva")};
    // Tokens with digits, @-markers, bare numbers and single letters are all skipped; only "cm" is
    // left to be checked.
    QTest::newRow("numbers, markers and single letters") << QStringLiteral("pT2 @007 3 cm e a")
                                                         << QStringList{QStringLiteral("cm")};
}

void tst_TextCorrector::words()
{
    QFETCH(QString, text);
    QFETCH(QStringList, words);
    QStringList found;
    for (const TextCorrector::Word &w : TextCorrector::words(text)) {
        // Each word's position must point at exactly its text in the original string, since the
        // walk and the dialog replace text by position.
        QCOMPARE(text.mid(w.position, w.text.size()), w.text);
        found << w.text;
    }
    QCOMPARE(found, words);
}

void tst_TextCorrector::dictionary()
{
    TextCorrector corrector;
    QVERIFY2(corrector.isAvailable(), "the pt_BR hunspell dictionary is not installed");
    QVERIFY(corrector.dictionaryPath().endsWith(QStringLiteral("pt_BR.dic")));
    QVERIFY(corrector.isCorrect(QStringLiteral("biópsia")));
    QVERIFY(corrector.isCorrect(QStringLiteral("gástrica")));
    // A capitalised dictionary word counts as correct.
    QVERIFY(corrector.isCorrect(QStringLiteral("Inflamação")));
    QVERIFY(!corrector.isCorrect(QStringLiteral("inflamassão")));
}

void tst_TextCorrector::suggests_data()
{
    QTest::addColumn<QString>("misspelt");
    QTest::addColumn<QString>("expected");
    QTest::newRow("missing accent") << QStringLiteral("citologico") << QStringLiteral("citológico");
    QTest::newRow("ss for ç") << QStringLiteral("inflamassão") << QStringLiteral("inflamação");
    QTest::newRow("swapped letters") << QStringLiteral("exmae") << QStringLiteral("exame");
}

void tst_TextCorrector::suggests()
{
    QFETCH(QString, misspelt);
    QFETCH(QString, expected);
    TextCorrector corrector;
    QVERIFY(corrector.isAvailable());
    QVERIFY(!corrector.isCorrect(misspelt));
    const QStringList suggestions = corrector.suggestions(misspelt);
    QVERIFY2(suggestions.contains(expected), qPrintable(suggestions.join(QLatin1Char(','))));
}

void tst_TextCorrector::walksAText()
{
    TextCorrector corrector;
    QVERIFY(corrector.isAvailable());
    const QString text = QStringLiteral("Exame citologico com inflamassão crônica.");
    TextCorrector::Word w = corrector.nextMisspelt(text, 0);
    QCOMPARE(w.text, QStringLiteral("citologico"));
    // Position 6 is just past "Exame ", the index of the first misspelt word.
    QCOMPARE(w.position, 6);
    // Restarting just after the previous word moves on to the next misspelt one.
    w = corrector.nextMisspelt(text, w.position + w.text.size());
    QCOMPARE(w.text, QStringLiteral("inflamassão"));
    // ignore() matches regardless of case: the upper-case form makes the walk skip "citologico".
    corrector.ignore(QStringLiteral("CITOLOGICO"));
    QCOMPARE(corrector.nextMisspelt(text, 0).text, QStringLiteral("inflamassão"));
    // Starting one character inside the last misspelt word finds no further misspelt word, and a
    // position of -1 means none was found.
    QCOMPARE(corrector.nextMisspelt(text, w.position + 1).position, -1);
}

void tst_TextCorrector::missingDictionary()
{
    // With unreadable dictionary paths the corrector is unavailable, and it then accepts every
    // word and suggests nothing instead of flagging everything.
    TextCorrector corrector(QStringLiteral("/nonexistent/pt_BR.aff"), QStringLiteral("/nonexistent/pt_BR.dic"));
    QVERIFY(!corrector.isAvailable());
    QVERIFY(corrector.isCorrect(QStringLiteral("qualquer")));
    QVERIFY(corrector.suggestions(QStringLiteral("qualquer")).isEmpty());
}

QTEST_GUILESS_MAIN(tst_TextCorrector)
#include "tst_textcorrector.moc"
