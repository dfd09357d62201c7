/*
 * Tests the demo's RTF writer against the program's RTF helpers in RtfDocuments: empty input must
 * match the stored empty documents, escaped() must give the expected RTF escapes, and a written
 * document must hold only ASCII and read back through plainText as the same paragraphs.
 */
#include "app/demo/DemoRtf.h"
#include "components/text/RtfDocuments.h"

#include <QTest>

class TestDemoRtf : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void emptyDocumentsAreTheProgramsOwn()
    {
        // Input with nothing in it must give the stored empty documents character for character; a
        // non-empty comment lands after \f2\fs17 and before the closing \par }.
        QCOMPARE(DemoRtf::document({}), RtfDocuments::emptyReport());
        QCOMPARE(DemoRtf::imageComment(QString()), RtfDocuments::emptyImageComment());
        QVERIFY(DemoRtf::imageComment(QStringLiteral("HE, 40x")).contains(QStringLiteral("\\f2\\fs17 HE, 40x\r\n\\par }")));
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

    // What is written reads back as the same paragraphs, which is what the
    // plain-text column beside it holds.
    void readsBack_data()
    {
        QTest::addColumn<QStringList>("paragraphs");
        QTest::addColumn<bool>("bold");
        QTest::newRow("one") << QStringList{QStringLiteral("Esôfago de calibre normal.")} << false;
        QTest::newRow("title") << QStringList{QStringLiteral("Citologia oncótica (Bethesda 2006)")} << true;
        QTest::newRow("several") << QStringList{QStringLiteral("Pele (dorso) - biópsia:"), QStringLiteral("Nevo {intradérmico}."),
                                                QStringLiteral("Margens livres – 2 mm; ½ lâmina \\ 3")}
                                 << false;
    }
    void readsBack()
    {
        QFETCH(QStringList, paragraphs);
        QFETCH(bool, bold);
        const QString rtf = DemoRtf::document(paragraphs, bold);
        // Every character must be below 0x80, so all non-ASCII text comes out as escapes.
        for (const QChar c : rtf)
            QVERIFY(c.unicode() < 0x80);
        // The rows include braces, a backslash, an en dash and ½, each of which must survive
        // writing and reading back.
        QCOMPARE(RtfDocuments::plainText(rtf), paragraphs.join(QStringLiteral("\r\n")));
    }
};

QTEST_MAIN(TestDemoRtf)
#include "tst_demortf.moc"
