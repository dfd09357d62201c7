/*
 * Drives clsSMTP against an in-process SmtpSink on loopback in plain, STARTTLS and implicit-TLS
 * modes. initTestCase makes a test CA, a server certificate and two binary attachments. message()
 * then builds a complete clsSMTP for a sink port, and each case changes the host, TLS flag or
 * login before SendMessage. Successful sends are checked through the JSON summary and raw bytes
 * the sink kept. Failures are checked through LastErrorCodeMSG and LastErrorStringMSG, whose codes
 * are negative for local refusals, an SMTP reply number, or compared with curl result codes.
 */
#include "SmtpSink.h"

#include "delivery/clsSMTP.h"

#include <QJsonArray>
#include <QTcpServer>
#include <QtTest>

#include <curl/curl.h>

namespace {

const QString kUser = QStringLiteral("carla@clinica.example");
// Serves as the sink's expected password and, converted from UTF-8, as the client's; delivers also
// checks that these bytes never appear in the raw message.
const QByteArray kPassword = QByteArrayLiteral("Pa$$-Secreta-9731");
// Accents, a dash, a micro sign, a check mark and CR LF in the body make the sink's decoded text
// show that non-ASCII text survives the encoding of headers and body.
const QString kSubject = QStringLiteral("Relação de exames — ação");
const QString kBody = QStringLiteral("At.: Dr. João Araújo\r\nSegue anexo exame concluído.\r\nÍndice: 5 µg — ✓");

// Each byte is (i * 7 + seed) & 0xff; seed 1 begins 1, 8, 15, 22, and seed 2 begins 2, 9, 16.
// Since 7 is odd, every 256 bytes in a row cover all byte values, so 3000 bytes include zero
// bytes, CR and LF.
QByteArray binary(int seed)
{
    QByteArray bytes;
    for (int i = 0; i < 3000; ++i)
        bytes.append(char((i * 7 + seed) & 0xff));
    return bytes;
}

// A short write counts as failure, as does a file that will not open.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

// The mail client against a real SMTP server on loopback: plain, STARTTLS and
// implicit TLS with authentication only over TLS.
class tst_clsSMTP : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Folder where SmtpSink::makeCertificates writes the CA and the server certificate; ca() names
    // the CA file that clients are told to trust.
    QString m_certificates;
    // m_a sits in a folder whose name holds a comma and a blank; m_b sits directly in the
    // temporary folder.
    QString m_a, m_b;

    QString ca() const { return m_certificates + QStringLiteral("/ca.pem"); }

    // A complete message to `port`, with two attachments (one in a folder
    // whose name holds a comma).
    clsSMTP message(int port) const
    {
        clsSMTP smtp;
        smtp.setHostSMTP(QStringLiteral("127.0.0.1"));
        smtp.setPorta(port);
        smtp.setFromNameMSG(QStringLiteral("Clínica São Lucas"));
        smtp.setFromAdressMSG(kUser);
        // Two recipients separated by "; "; delivers expects the sink to see two envelope
        // addresses.
        smtp.setToAdressMSG(QStringLiteral("medico@hospital.example; secretaria@hospital.example"));
        smtp.setSubjectMSG(kSubject);
        smtp.setBodyMSG(kBody);
        smtp.setAttachments({m_a, m_b});
        // The test CA lets the TLS modes verify the sink's certificate; untrustedCertificate
        // clears it.
        smtp.setCaFile(ca());
        return smtp;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_certificates = m_dir.filePath(QStringLiteral("certificados"));
        QVERIFY(QDir().mkpath(m_certificates));
        QString error;
        QVERIFY2(SmtpSink::makeCertificates(m_certificates, &error), qPrintable(error));
        // setAttachments must keep this comma in the path, even though AttachFileMSG joins paths
        // with commas.
        const QString folder = m_dir.filePath(QStringLiteral("Laudos, 2026"));
        QVERIFY(QDir().mkpath(folder));
        m_a = folder + QStringLiteral("/a.pdf");
        m_b = m_dir.filePath(QStringLiteral("b.pdf"));
        QVERIFY(writeFile(m_a, binary(1)));
        QVERIFY(writeFile(m_b, binary(2)));
    }

    void delivers_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("ssl");
        QTest::addColumn<bool>("html");
        QTest::addColumn<bool>("tls");
        QTest::newRow("plain") << int(SmtpSink::Plain) << QStringLiteral("127.0.0.1") << false << false << false;
        QTest::newRow("STARTTLS offered") << int(SmtpSink::StartTls) << QStringLiteral("127.0.0.1") << false << false << true;
        QTest::newRow("STARTTLS required") << int(SmtpSink::StartTls) << QStringLiteral("localhost") << true << false << true;
        QTest::newRow("implicit TLS, HTML") << int(SmtpSink::Tls) << QStringLiteral("smtps://127.0.0.1") << true << true << true;
    }
    void delivers()
    {
        QFETCH(int, mode);
        QFETCH(QString, host);
        QFETCH(bool, ssl);
        QFETCH(bool, html);
        QFETCH(bool, tls);
        // Only the TLS modes log in: the plain sink gets an empty user, and the client gets no
        // login name or password.
        const bool auth = mode != SmtpSink::Plain;
        SmtpSink sink(SmtpSink::Mode(mode), m_certificates, auth ? kUser : QString(), kPassword);
        QVERIFY2(sink.isListening(), qPrintable(sink.error()));

        clsSMTP smtp = message(sink.port());
        smtp.setHostSMTP(host);
        smtp.setSSL(ssl);
        smtp.seteHtml(html);
        if (auth) {
            smtp.setLogonName(kUser);
            smtp.setLogonPassWord(QString::fromUtf8(kPassword));
        }
        // On failure the message shows the code and text the client recorded.
        QVERIFY2(smtp.SendMessage(), qPrintable(smtp.LastErrorCodeMSG() + QStringLiteral(" - ") + smtp.LastErrorStringMSG()));
        // A successful send leaves the code "0" and an empty text.
        QCOMPARE(smtp.LastErrorCodeMSG(), QStringLiteral("0"));
        QCOMPARE(smtp.LastErrorStringMSG(), QString());

        const QList<QJsonObject> kept = sink.messages();
        QCOMPARE(kept.size(), 1);
        const QJsonObject m = kept.first();
        QCOMPARE(m.value(QStringLiteral("from")).toString(), kUser);
        // The sink reports envelope recipients, so the "; " list must arrive as two bare
        // addresses.
        QCOMPARE(m.value(QStringLiteral("to")).toArray().toVariantList(),
                 (QVariantList{QStringLiteral("medico@hospital.example"), QStringLiteral("secretaria@hospital.example")}));
        QCOMPARE(m.value(QStringLiteral("authenticated")).toBool(), auth);
        QCOMPARE(m.value(QStringLiteral("tls")).toBool(), tls);
        QCOMPARE(m.value(QStringLiteral("subject")).toString(), kSubject);
        // The display name goes into the From header as "name <address>" with its accents kept.
        QCOMPARE(m.value(QStringLiteral("fromHeader")).toString(), QStringLiteral("Clínica São Lucas <%1>").arg(kUser));
        QCOMPARE(m.value(QStringLiteral("bodyType")).toString(), html ? QStringLiteral("text/html") : QStringLiteral("text/plain"));
        QCOMPARE(m.value(QStringLiteral("body")).toString(), kBody);
        const QJsonArray files = m.value(QStringLiteral("attachments")).toArray();
        QCOMPARE(files.size(), 2);
        // Attachments arrive in setAttachments order, named by file name without folder, so the
        // comma folder does not leak into the name.
        QCOMPARE(files.at(0).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("a.pdf"));
        QCOMPARE(files.at(0).toObject().value(QStringLiteral("type")).toString(), QStringLiteral("application/pdf"));
        // The sink keeps attachment bytes as base64 text; decoding them must give back exactly
        // what binary() wrote.
        QCOMPARE(QByteArray::fromBase64(files.at(0).toObject().value(QStringLiteral("bytes")).toString().toLatin1()), binary(1));
        QCOMPARE(files.at(1).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("b.pdf"));
        QCOMPARE(QByteArray::fromBase64(files.at(1).toObject().value(QStringLiteral("bytes")).toString().toLatin1()), binary(2));
        // An HTML body finds its pictures by "cid:" + file name.
        QCOMPARE(sink.raw(0).contains("Content-ID: <b.pdf>"), html);
        // Holds for every mode, including the TLS modes that authenticate.
        QVERIFY(!sink.raw(0).contains(kPassword));
    }

    // AttachFileMSG joins the attachment paths with commas, and setAttachFileMSG splits such text
    // back into paths; an empty text gives no attachments.
    void attachmentText()
    {
        clsSMTP smtp;
        smtp.setAttachments({m_a, m_b});
        QCOMPARE(smtp.AttachFileMSG(), m_a + QLatin1Char(',') + m_b);
        smtp.setAttachFileMSG(QStringLiteral("/x/a.pdf,/y/b.pdf"));
        QCOMPARE(smtp.attachments(), (QStringList{QStringLiteral("/x/a.pdf"), QStringLiteral("/y/b.pdf")}));
        smtp.setAttachFileMSG(QString());
        QVERIFY(smtp.attachments().isEmpty());
        QVERIFY(!smtp.SendMessageBK());
    }

    // Each row changes one field of a good message. Code -1 means a required field is empty, -2 an
    // attachment file is missing, and -3 an address was rejected. In the error text a CR LF shows
    // as two blanks and a lone LF as one.
    void refusedBeforeConnecting_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        const QString required = QStringLiteral("Preencha os campos obrigatórios TO, FROM, HOST");
        QTest::newRow("no recipient") << "to" << QString() << "-1" << required;
        // Blanks and separators alone count as no recipient, so the code is -1 rather than -3.
        QTest::newRow("only separators") << "to" << QStringLiteral(" ; ;") << "-1" << required;
        QTest::newRow("no sender") << "from" << QString() << "-1" << required;
        QTest::newRow("no host") << "host" << QString() << "-1" << required;
        // The text holds %1; the case fills in the full missing path.
        QTest::newRow("b.pdf missing") << "attach" << QStringLiteral("b.pdf") << "-2"
                                       << QStringLiteral("Não foi localizado o arquivo '%1'");
        QTest::newRow("header in a recipient") << "to" << QStringLiteral("a@x.example\r\nBcc: c@x.example") << "-3"
                                               << QStringLiteral("O endereço de e-mail 'a@x.example  Bcc: c@x.example' não é válido.");
        // A comma does not separate recipients, so the whole text is one bad address.
        QTest::newRow("comma between recipients") << "to" << QStringLiteral("a@x.example, b@x.example") << "-3"
                                                  << QStringLiteral("O endereço de e-mail 'a@x.example, b@x.example' não é válido.");
        // Within a ";" list only the bad address is named.
        QTest::newRow("blank in a recipient") << "to" << QStringLiteral("ok@x.example;jo ao@x.example") << "-3"
                                              << QStringLiteral("O endereço de e-mail 'jo ao@x.example' não é válido.");
        QTest::newRow("sender with a line break") << "from" << QStringLiteral("carla@x.example\nBcc: y@x.example") << "-3"
                                                  << QStringLiteral("O endereço de e-mail 'carla@x.example Bcc: y@x.example' não é válido.");
    }
    void refusedBeforeConnecting()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, code);
        QFETCH(QString, text);
        SmtpSink sink(SmtpSink::Plain);
        QVERIFY2(sink.isListening(), qPrintable(sink.error()));
        // The count must be unchanged after the send, which shows that checks run before any
        // connection opens.
        const int before = sink.connections();

        clsSMTP smtp = message(sink.port());
        if (field == QLatin1String("to"))
            smtp.setToAdressMSG(value);
        else if (field == QLatin1String("from"))
            smtp.setFromAdressMSG(value);
        else if (field == QLatin1String("host"))
            smtp.setHostSMTP(value);
        const QString missing = m_dir.filePath(QStringLiteral("falta/b.pdf"));
        if (field == QLatin1String("attach")) {
            // m_b exists; the second path lies in a folder never created, so the error names the
            // second path.
            smtp.setAttachFileMSG(m_b + QLatin1Char(',') + missing);
            text = text.arg(missing);
        }
        QVERIFY(!smtp.SendMessage());
        QCOMPARE(smtp.LastErrorCodeMSG(), code);
        QCOMPARE(smtp.LastErrorStringMSG(), text);
        QCOMPARE(sink.connections(), before);
        QVERIFY(sink.messages().isEmpty());
    }

    // Binds a loopback port and closes it, leaving a port with nothing listening; the send fails
    // with curl's could-not-connect code and a non-empty text.
    void closedPort()
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const int port = probe.serverPort();
        probe.close();
        clsSMTP smtp = message(port);
        QVERIFY(!smtp.SendMessage());
        QCOMPARE(smtp.LastErrorCodeMSG(), QString::number(CURLE_COULDNT_CONNECT));
        QVERIFY(!smtp.LastErrorStringMSG().isEmpty());
    }

    void wrongPassword_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("host");
        QTest::newRow("STARTTLS") << int(SmtpSink::StartTls) << QStringLiteral("127.0.0.1");
        QTest::newRow("implicit TLS") << int(SmtpSink::Tls) << QStringLiteral("smtps://127.0.0.1");
    }
    // The sink refuses the login; its 535 reply becomes the error code, and the error text
    // contains neither the wrong password nor the right one.
    void wrongPassword()
    {
        QFETCH(int, mode);
        QFETCH(QString, host);
        SmtpSink sink(SmtpSink::Mode(mode), m_certificates, kUser, kPassword);
        QVERIFY2(sink.isListening(), qPrintable(sink.error()));
        const QString wrong = QStringLiteral("Errada-Senha-4411");
        clsSMTP smtp = message(sink.port());
        smtp.setHostSMTP(host);
        smtp.setLogonName(kUser);
        smtp.setLogonPassWord(wrong);
        QVERIFY(!smtp.SendMessage());
        QCOMPARE(smtp.LastErrorCodeMSG(), QStringLiteral("535"));
        QVERIFY(!smtp.LastErrorStringMSG().isEmpty());
        QVERIFY(!smtp.LastErrorStringMSG().contains(wrong));
        QVERIFY(!smtp.LastErrorStringMSG().contains(QString::fromUtf8(kPassword)));
        QVERIFY(sink.messages().isEmpty());
    }

    // SSL set: a server that offers no STARTTLS gets nothing, not even the
    // password in the clear.
    void tlsRequiredButNotOffered()
    {
        SmtpSink sink(SmtpSink::Plain);
        QVERIFY2(sink.isListening(), qPrintable(sink.error()));
        clsSMTP smtp = message(sink.port());
        smtp.setSSL(true);
        smtp.setLogonName(kUser);
        smtp.setLogonPassWord(QString::fromUtf8(kPassword));
        QVERIFY(!smtp.SendMessage());
        // With SSL set and no STARTTLS offered, the send stops with curl's use-SSL-failed code
        // before logging in.
        QCOMPARE(smtp.LastErrorCodeMSG(), QString::number(CURLE_USE_SSL_FAILED));
        QVERIFY(sink.messages().isEmpty());
    }

    // Certificates are verified: without the test CA the server is not trusted.
    void untrustedCertificate()
    {
        SmtpSink sink(SmtpSink::StartTls, m_certificates, kUser, kPassword);
        QVERIFY2(sink.isListening(), qPrintable(sink.error()));
        clsSMTP smtp = message(sink.port());
        smtp.setCaFile(QString());
        smtp.setLogonName(kUser);
        smtp.setLogonPassWord(QString::fromUtf8(kPassword));
        QVERIFY(!smtp.SendMessage());
        // The failed check shows as curl's peer-verification code, and nothing is delivered.
        QCOMPARE(smtp.LastErrorCodeMSG(), QString::number(CURLE_PEER_FAILED_VERIFICATION));
        QVERIFY(sink.messages().isEmpty());
    }
};

// A console application is enough: no widgets are made.
QTEST_GUILESS_MAIN(tst_clsSMTP)
#include "tst_clssmtp.moc"
