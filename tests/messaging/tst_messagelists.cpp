#include "messaging/MessageLists.h"

#include <QTemporaryDir>
#include <QtTest>

// A user's two lists in their files: received and sent entries, the read
// acknowledgement that turns a sent entry read (only the first that matches),
// reading and unreading a received one, removal and clearing.
class tst_MessageLists : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTrip();
    void acknowledgement_data();
    void acknowledgement();
};

namespace {

WireMessage chat(const QString &login, const QString &time, const QString &text)
{
    return WireMessage{WireMessage::Chat, QStringLiteral("WS"), login, time, text};
}

} // namespace

void tst_MessageLists::roundTrip()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    {
        MessageLists lists(folder, 7);
        lists.load();
        QVERIFY(!lists.hasUnread());
        lists.addReceived(chat(QStringLiteral("ana"), QStringLiteral("10:11:12"), QStringLiteral("primeira")));
        lists.addReceived(chat(QStringLiteral("Rarerov"), QStringLiteral("12:30:45"), QStringLiteral("segunda")));
        lists.addSent(QStringLiteral("13:00:00"), QStringLiteral("joao"), QStringLiteral("resposta"));
        QVERIFY(lists.hasUnread());
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("7R.txt"))));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("7E.txt"))));
    }
    MessageLists lists(folder, 7);
    lists.load();
    QCOMPARE(lists.entries(MessageLists::Received).size(), 2);
    QCOMPARE(lists.entries(MessageLists::Received).first().caption, QStringLiteral("12:30 |  Rare"));
    const auto ack = lists.markRead(1);
    QVERIFY(ack);
    QCOMPARE(ack->login, QStringLiteral("ana"));
    QCOMPARE(ack->time, QStringLiteral("10:11:12"));
    QCOMPARE(ack->text, QStringLiteral("primeira"));
    QVERIFY(!lists.markRead(1));   // already read: nothing to acknowledge
    lists.markUnread(1);
    QCOMPARE(lists.entries(MessageLists::Received).at(1).colour, MessageEntry::Unread);
    lists.remove(MessageLists::Received, 0);
    lists.clear(MessageLists::Sent);
    MessageLists again(folder, 7);
    again.load();
    QCOMPARE(again.entries(MessageLists::Received).size(), 1);
    QVERIFY(again.entries(MessageLists::Sent).isEmpty());
}

void tst_MessageLists::acknowledgement_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<qint64>>("colours");
    // Newest first: the first entry that matches is the newer one.
    const QList<qint64> first{MessageEntry::Read, MessageEntry::Unread};
    QTest::newRow("exact") << "joao" << "olá" << first;
    QTest::newRow("case aside") << "JOAO" << "OLÁ" << first;
    QTest::newRow("other text") << "joao" << "oi" << QList<qint64>{MessageEntry::Unread, MessageEntry::Unread};
}

void tst_MessageLists::acknowledgement()
{
    QFETCH(QString, login);
    QFETCH(QString, text);
    QFETCH(QList<qint64>, colours);
    QTemporaryDir dir;
    MessageLists lists(dir.path() + QLatin1Char('/'), 1);
    // The same text sent twice at the same second: only the first match turns.
    lists.addSent(QStringLiteral("09:00:00"), QStringLiteral("joao"), QStringLiteral("olá"));
    lists.addSent(QStringLiteral("09:00:00"), QStringLiteral("joao"), QStringLiteral("olá"));
    lists.applyAcknowledgement({WireMessage::ReadAck, QStringLiteral("WS2"), login, QStringLiteral("09:00:00"), text});
    QList<qint64> shown;
    for (const MessageEntry &e : lists.entries(MessageLists::Sent))
        shown << e.colour;
    QCOMPARE(shown, colours);
}

QTEST_GUILESS_MAIN(tst_MessageLists)
#include "tst_messagelists.moc"
