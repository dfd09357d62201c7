/*
 * Checks the MailTool decisions that come before any server contact. Each `_data` slot lists rows,
 * and its twin slot fetches and compares them. The rows cover URLs built from host, port and SSL
 * flag, UTF-8 encoded words for headers, mailbox headers, whether an address is plain, and the
 * messages EnviarEmail gives when it refuses input. The refusal rows point at a port that is never
 * reached, so the suite needs no running mail server.
 */
#include "components/mail/MailTool.h"

#include <QtTest>

// What the mail layer decides before it speaks to a server: where it
// connects, how headers are written, which addresses it takes.
class tst_MailTool : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void serverUrl_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("ssl");
        QTest::addColumn<QString>("url");
        QTest::newRow("port 0") << "mail.example" << 0 << false << "smtp://mail.example:25";
        QTest::newRow("port 0 with SSL") << "mail.example" << 0 << true << "smtps://mail.example:465";
        QTest::newRow("465 is implicit TLS") << "mail.example" << 465 << false << "smtps://mail.example:465";
        QTest::newRow("587 with SSL: STARTTLS") << "mail.example" << 587 << true << "smtp://mail.example:587";
        QTest::newRow("smtps:// on any port") << "smtps://mail.example" << 2465 << false << "smtps://mail.example:2465";
        QTest::newRow("smtp:// written out") << " smtp://mail.example/ " << 0 << false << "smtp://mail.example:25";
    }
    void serverUrl()
    {
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(bool, ssl);
        QFETCH(QString, url);
        QCOMPARE(MailTool::serverUrl(host, port, ssl), url);
    }

    // Last row: 40 × ç (2 UTF-8 bytes each), 10 × ✓ (3 bytes) and one emoji (4 bytes, a surrogate
    // pair in QString) make 80 + 30 + 4 = 114 bytes. That is more than one 75-character word can
    // carry, so the encoder must split. The mixed widths put split points near characters of every
    // length.
    void encodedWord_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii stays") << QStringLiteral("Entrega de exame requisitado");
        QTest::newRow("accents") << QStringLiteral("Relação de exames — ação");
        QTest::newRow("long, split between characters") << QString(40, QChar(0x00E7)) + QString(10, QChar(0x2713))
                                                             + QStringLiteral("\U0001F600");
    }
    void encodedWord()
    {
        QFETCH(QString, text);
        const QByteArray encoded = MailTool::encodedWord(text);
        // Only text made entirely of characters below 127 counts as ASCII. For it the encoder must
        // hand back the Latin-1 bytes unchanged, with no encoded-word wrapping.
        bool ascii = true;
        for (const QChar c : text)
            ascii = ascii && c.unicode() < 127;
        if (ascii) {
            QCOMPARE(encoded, text.toLatin1());
            return;
        }
        // Each word within 75 characters and whole UTF-8 on its own.
        QString decoded;
        // Words are split at single spaces. Each has the 10-byte prefix "=?UTF-8?B?" and the
        // 2-byte suffix "?=", so mid(10, size − 12) is the Base64 payload; a 30-byte word gives 18
        // payload characters.
        for (const QByteArray &word : encoded.split(' ')) {
            QVERIFY(word.size() <= 75);
            QVERIFY(word.startsWith("=?UTF-8?B?") && word.endsWith("?="));
            const QByteArray bytes = QByteArray::fromBase64(word.mid(10, word.size() - 12));
            // Re-encoding the decoded string must give the same bytes. A word cut inside a
            // multi-byte sequence would decode to a replacement character, and the two would
            // differ.
            QCOMPARE(QString::fromUtf8(bytes).toUtf8(), bytes);
            decoded += QString::fromUtf8(bytes);
        }
        // The pieces, joined with nothing between them, must rebuild the whole text, so no
        // character is lost or doubled at a split.
        QCOMPARE(decoded, text);
    }

    // Expected forms: with no name only the angle address is written. Quotes and backslashes in a
    // name are backslash-escaped inside a quoted string. Non-ASCII names become an encoded word.
    // CR LF becomes a single space, so the name stays on one header line.
    void mailbox_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("mailbox");
        QTest::newRow("no name") << QString() << QByteArray("<c@x.example>");
        QTest::newRow("quoted") << QStringLiteral("Clinica \"Sul\"") << QByteArray("\"Clinica \\\"Sul\\\"\" <c@x.example>");
        QTest::newRow("encoded") << QStringLiteral("Clínica") << QByteArray("=?UTF-8?B?Q2zDrW5pY2E=?= <c@x.example>");
        QTest::newRow("line break folded away") << QStringLiteral("Ana\r\nBcc: x@y") << QByteArray("\"Ana Bcc: x@y\" <c@x.example>");
    }
    void mailbox()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, mailbox);
        QCOMPARE(MailTool::mailbox(name, QStringLiteral("c@x.example")), mailbox);
    }

    // Every false row breaks the address in one way: no single @ with text on both sides, or a
    // blank, comma, angle bracket, line feed or tab somewhere in it.
    void plainAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("plain");
        QTest::newRow("ordinary") << "joao.silva+laudos@hospital.example" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("no @") << "joao.hospital.example" << false;
        QTest::newRow("two @") << "a@b@c.example" << false;
        QTest::newRow("nothing before @") << "@c.example" << false;
        QTest::newRow("nothing after @") << "a@" << false;
        QTest::newRow("blank") << "jo ao@c.example" << false;
        QTest::newRow("comma") << "a@c.example,b@c.example" << false;
        QTest::newRow("angle bracket") << "a@c.example>" << false;
        QTest::newRow("line feed") << "a@c.example\nRCPT TO:<x@y>" << false;
        QTest::newRow("tab") << "a@c.\texample" << false;
    }
    void plainAddress()
    {
        QFETCH(QString, address);
        QFETCH(bool, plain);
        QCOMPARE(MailTool::isPlainAddress(address), plain);
    }

    // The ";" text form splits the lists; bad input fails before connecting.
    void refusesBeforeConnecting_data()
    {
        // Each row is wrong in exactly one field, so the expected description shows which check
        // caught it. Descriptions are the user-facing Portuguese messages, compared character for
        // character. In the last row the first attachment is named by VELLUMAR_THIS_FILE, so the
        // reported path must be the second one.
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("attachments");
        QTest::addColumn<QString>("description");
        QTest::newRow("host with a blank") << "mail example" << "a@x.example" << "b@x.example" << ""
                                           << "O servidor 'mail example' não é válido.";
        QTest::newRow("bad sender") << "127.0.0.1" << "a x.example" << "b@x.example" << ""
                                    << "O endereço do remetente 'a x.example' não é válido.";
        QTest::newRow("no recipient") << "127.0.0.1" << "a@x.example" << " ; " << ""
                                      << "Nenhum destinatário foi informado.";
        QTest::newRow("second recipient bad") << "127.0.0.1" << "a@x.example" << "b@x.example;c@" << ""
                                              << "O endereço do destinatário 'c@' não é válido.";
        QTest::newRow("second file missing") << "127.0.0.1" << "a@x.example" << "b@x.example"
                                             << QStringLiteral(VELLUMAR_THIS_FILE ";/nao/existe/b.pdf")
                                             << "Não foi localizado o arquivo '/nao/existe/b.pdf'";
    }
    void refusesBeforeConnecting()
    {
        QFETCH(QString, host);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, attachments);
        QFETCH(QString, description);
        MailTool tool;
        // Port 9 (discard) is never reached: every case stops before.
        QVERIFY(!tool.EnviarEmail(host, QStringLiteral("a@x.example"), QStringLiteral("segredo"), from, QString(), to, QString(),
                                  QStringLiteral("s"), QStringLiteral("b"), attachments, 9, QString(), false, false));
        // A refusal must set a nonzero error number as well as the exact description; a false
        // return on its own does not pass.
        QVERIFY(tool.errorNumber() != 0);
        QCOMPARE(tool.errorDescription(), description);
    }
};

QTEST_GUILESS_MAIN(tst_MailTool)
#include "tst_mailtool.moc"
