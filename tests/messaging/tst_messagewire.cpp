/*
 * Table-driven checks of the message wire format and the message list file format. Encoding joins
 * type, workstation, login, time and text with bars. Decoding accepts only five fields with a
 * known numeric type. Captions shorten a "time | login" tag. The file functions write entries as
 * CRLF-ended lines whose fields are joined by |#$, and they read them back while skipping lines
 * that do not parse.
 */
#include "messaging/MessageFile.h"
#include "messaging/MessageWire.h"

#include <QTemporaryDir>
#include <QtTest>

// The wire text, the captions of list entries and the message files: exact
// fields and lines, and texts that hold the separators or line breaks.
class tst_MessageWire : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void encode_data();
    void encode();
    void decode_data();
    void decode();
    void caption_data();
    void caption();
    void fileLines();
    void fileRoundTrip();
    void unreadableLinesAndMissingFile();
};

void tst_MessageWire::encode_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("wire");
    // In a chat text each bar is replaced by ###~~~ so it cannot add a field. An acknowledgement
    // keeps its bar, which is why decoding such a wire fails below.
    QTest::newRow("chat with a bar") << 0 << "a|b" << "0|WS1|ana|10:11:12|a###~~~b";
    QTest::newRow("new exam") << 1 << "Novo Exame" << "1|WS1|ana|10:11:12|Novo Exame";
    QTest::newRow("acknowledgement keeps its text") << 2 << "a|b" << "2|WS1|ana|10:11:12|a|b";
}

void tst_MessageWire::encode()
{
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(QString, wire);
    QCOMPARE(MessageWire::encode({type, QStringLiteral("WS1"), QStringLiteral("ana"), QStringLiteral("10:11:12"), text}), wire);
}

void tst_MessageWire::decode_data()
{
    QTest::addColumn<QString>("wire");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("text");
    // Decoding needs exactly five bar-separated fields and a known numeric type, and it turns the
    // escape back into a bar.
    QTest::newRow("bar restored") << "0|WS1|ana|10:11:12|a###~~~b" << true << "a|b";
    QTest::newRow("signal") << "1|WS1|ana|10:11:12|Novo Exame" << true << "Novo Exame";
    QTest::newRow("four fields") << "0|WS1|ana|10:11:12" << false << "";
    QTest::newRow("six fields") << "0|WS1|ana|10:11:12|a|b" << false << "";
    QTest::newRow("acknowledgement of a text with a bar") << "2|WS1|ana|10:11:12|a|b" << false << "";
    QTest::newRow("unknown type") << "7|WS1|ana|10:11:12|x" << false << "";
    QTest::newRow("no type") << "x|WS1|ana|10:11:12|x" << false << "";
}

void tst_MessageWire::decode()
{
    QFETCH(QString, wire);
    QFETCH(bool, taken);
    QFETCH(QString, text);
    const auto m = MessageWire::decode(wire);
    QCOMPARE(m.has_value(), taken);
    if (m) {
        QCOMPARE(m->text, text);
        QCOMPARE(m->workstation, QStringLiteral("WS1"));
        QCOMPARE(m->login, QStringLiteral("ana"));
        QCOMPARE(m->time, QStringLiteral("10:11:12"));
    }
}

void tst_MessageWire::caption_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("caption");
    // The caption keeps the time down to minutes, then " |  " with two spaces, then at most four
    // characters of the login, so "Rarerov" becomes "Rare". A tag with no bar, or with two, gives
    // an empty caption.
    QTest::newRow("long login cut") << "12:30:45 | Rarerov" << "12:30 |  Rare";
    QTest::newRow("short login") << "10:11:12 | ana" << "10:11 |  ana";
    QTest::newRow("no bar") << "10:11:12 ana" << "";
    QTest::newRow("two bars") << "10:11:12 | a | b" << "";
}

void tst_MessageWire::caption()
{
    QFETCH(QString, tag);
    QFETCH(QString, caption);
    QCOMPARE(MessageWire::caption(tag), caption);
}

void tst_MessageWire::fileLines()
{
    const MessageEntry e{QStringLiteral("10:11 |  ana"), QStringLiteral("10:11:12 | ana"), MessageEntry::Unread, QStringLiteral("a|b")};
    // The fields come in the order caption, tag, colour as an integer, then text, and each line
    // ends in CRLF. A bar in the text is written as is.
    QCOMPARE(MessageFile::toBytes({e}), QByteArray("10:11 |  ana|#$10:11:12 | ana|#$255|#$a|b\r\n"));
    const MessageEntry read{QString(), QStringLiteral("x"), MessageEntry::Read, QStringLiteral("ok")};
    // An empty caption still leaves its separator, so the line begins with |#$.
    QCOMPARE(MessageFile::toBytes({read}), QByteArray("|#$x|#$12632064|#$ok\r\n"));
}

void tst_MessageWire::fileRoundTrip()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("7R.txt"));
    // The first text holds a line break and the field separator itself, yet it must load back
    // equal.
    const QList<MessageEntry> entries{
        {QStringLiteral("10:11 |  ana"), QStringLiteral("10:11:12 | ana"), MessageEntry::Unread,
         QStringLiteral("primeira linha\r\nsegunda |#$ com separador")},
        {QStringLiteral("09:00 |  joão"), QStringLiteral("09:00:01 | joão"), MessageEntry::Read, QStringLiteral("Olá, ação!")},
    };
    QVERIFY(MessageFile::save(path, entries));
    QCOMPARE(MessageFile::load(path), entries);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Two entries give exactly two CRLF, so the line break inside the first text was not written
    // raw.
    QCOMPARE(file.readAll().count("\r\n"), 2);
}

void tst_MessageWire::unreadableLinesAndMissingFile()
{
    // A file that cannot be opened gives an empty list.
    QVERIFY(MessageFile::load(QStringLiteral("/nonexistent/folder/1R.txt")).isEmpty());
    // The first line has no separators, and the second has a colour that is not a number. Both are
    // skipped, so only the third line is kept.
    const QByteArray bytes("sem separadores\r\na|#$b|#$vermelho|#$c\r\nx|#$y|#$255|#$z\r\n");
    const QList<MessageEntry> entries = MessageFile::fromBytes(bytes);
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first().text, QStringLiteral("z"));
}

QTEST_GUILESS_MAIN(tst_MessageWire)
#include "tst_messagewire.moc"
