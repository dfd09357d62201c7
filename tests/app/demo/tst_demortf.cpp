#include "demo/DemoRtf.h"

#include <QTest>

class TestDemoRtf : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void emptyDocumentIsTheProgramsOwn()
    {
        const QString expected = QStringLiteral(
            "{\\rtf1\\ansi\\deff0\\deftab720{\\fonttbl{\\f0\\fswiss MS Sans Serif;}{\\f1\\froman\\fcharset2 Symbol;}{\\f2\\fswiss Arial;}}\r\n"
            "{\\colortbl\\red0\\green0\\blue0;}\r\n"
            "\\deflang1046\\pard\\tx0\\tx720\\tx1440\\tx2160\\tx2880\\tx3600\\tx4320\\tx5040\\tx5760\\tx6480\\tx7200\\tx7920\\tx8640"
            "\\tx9360\\tx10080\\tx10800\\tx11520\\tx12240\\tx12960\\tx13680\\plain\\f2\\fs20\r\n"
            "\\par }\r\n");
        QCOMPARE(DemoRtf::empty(), expected);
        QCOMPARE(DemoRtf::document({}), expected);
    }

    void escaped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("rtf");
        QTest::newRow("plain") << QStringLiteral("Laudo 1") << QStringLiteral("Laudo 1");
        QTest::newRow("accents") << QStringLiteral("Conceição") << QStringLiteral("Concei\\'e7\\'e3o");
        QTest::newRow("capital with accent") << QStringLiteral("Úlcera") << QStringLiteral("\\'dalcera");
        QTest::newRow("control words") << QStringLiteral("a\\b{c}") << QStringLiteral("a\\\\b\\{c\\}");
        QTest::newRow("cp1252 above Latin-1") << QStringLiteral("€ – “x”") << QStringLiteral("\\'80 \\'96 \\'93x\\'94");
        QTest::newRow("outside cp1252") << QStringLiteral("ő") << QStringLiteral("\\u337?");
        QTest::newRow("tab") << QStringLiteral("a\tb") << QStringLiteral("a\\tab b");
    }
    void escaped()
    {
        QFETCH(QString, text);
        QFETCH(QString, rtf);
        QCOMPARE(DemoRtf::escaped(text), rtf);
    }

    void paragraphs()
    {
        const QString doc = DemoRtf::document({QStringLiteral("Macroscopia:"), QStringLiteral("Fragmento {único}")}, true);
        QVERIFY(doc.startsWith(QStringLiteral("{\\rtf1\\ansi\\deff0")));
        QVERIFY(doc.contains(QStringLiteral("\\fs20\\b Macroscopia:\r\n\\par Fragmento \\{\\'fanico\\}\\b0\r\n\\par }")));
        // Braces balance: the document is one group.
        int depth = 0;
        for (qsizetype i = 0; i < doc.size(); ++i) {
            if (doc.at(i) == QLatin1Char('\\')) {
                ++i;
                continue;
            }
            if (doc.at(i) == QLatin1Char('{'))
                ++depth;
            if (doc.at(i) == QLatin1Char('}'))
                QVERIFY(--depth >= 0 && (depth > 0 || i >= doc.size() - 3));
        }
        QCOMPARE(depth, 0);
        for (const QChar c : doc)
            QVERIFY(c.unicode() < 0x80);
    }
};

QTEST_GUILESS_MAIN(TestDemoRtf)
#include "tst_demortf.moc"
