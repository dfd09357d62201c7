/*
 * Runs the vellumar-admin executable as a child process against a demo installation built in a
 * temporary directory. It then checks carla's Padrão_Internet row directly through SQLite, along
 * with whatever mail an SmtpSink on loopback received. initTestCase builds the config, database,
 * demo data and certificates that every later slot shares. Qt Test runs slots in declaration
 * order, so demoAccount sees the seeded row before accountThenTest overwrites it once per data
 * row. Passwords reach the tool only through standard input and must never appear in its output.
 */
#include "SmtpSink.h"

#include "app/SecretStore.h"

#include <QJsonArray>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

namespace {
// Same text MailAccount's test expects, here printed on stderr by mail-test for a user with no
// account.
const QString kMissing = QStringLiteral("Cadastre os dados da Internet na tela principal em 'PADRÃO/INTERNET' e tente outra vez.");
const QString kLogon = QStringLiteral("carla@clinica.example");
}

// vellumar-admin mail-account and mail-test, run as the real executable on a
// demo installation, sending to an SMTP server on loopback.
class tst_MailCommands : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Folder of the certificates SmtpSink makes; its ca.pem is passed to mail-test for the TLS
    // rows.
    QString m_certificates;

    QString config() const { return m_dir.filePath(QStringLiteral("vellumar.ini")); }
    QString keyFile() const { return m_dir.filePath(QStringLiteral("segredo.key")); }

    // Runs the tool with args, writes input to its stdin, and returns its exit code, or -1 when
    // the process did not exit normally.
    static int admin(const QStringList &args, const QByteArray &input = QByteArray(), QString *out = nullptr,
                     QString *err = nullptr)
    {
        QProcess p;
        p.start(QStringLiteral(VELLUMAR_ADMIN), args);
        p.waitForStarted();
        if (!input.isEmpty())
            p.write(input);
        // Closing the write channel gives a command that reads a password end-of-file after the
        // single line, or at once when no input is sent.
        p.closeWriteChannel();
        // Allows each command up to 120000 ms, two minutes, which also covers mail-test's SMTP
        // exchange.
        p.waitForFinished(120000);
        if (out)
            *out = QString::fromUtf8(p.readAllStandardOutput());
        if (err)
            *err = QString::fromUtf8(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    // carla's stored account: host, port, SSL and the sealed password.
    QVariantList storedAccount()
    {
        QVariantList values;
        {
            // The inner block destroys this QSqlDatabase handle before removeDatabase, which Qt
            // needs to drop the named connection cleanly.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("mail"));
            db.setDatabaseName(m_dir.filePath(QStringLiteral("clinica.db")));
            if (db.open()) {
                QSqlQuery q(db);
                // COUNT(*) OVER () repeats the number of matching rows on each row, so callers can
                // check that carla has exactly one account; a duplicate would give 2.
                q.exec(QStringLiteral("SELECT i.SMTPHost, i.Porta, i.SSLHabilitar, i.POPPassword, i.POPUsername, COUNT(*) OVER () "
                                      "FROM Padrão_Internet i JOIN Usuário u ON u.ID_Usuário = i.ID_Usuário WHERE u.Usuário = 'carla'"));
                // Only the first row is taken; with no row, or a file that fails to open, the list
                // stays empty, and refusals still compares it consistently.
                if (q.next())
                    values = {q.value(0), q.value(1), q.value(2), q.value(3), q.value(4), q.value(5)};
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("mail"));
        return values;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Child processes inherit this environment, so any per-user configuration the tool looks
        // up resolves inside the temporary directory.
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toLocal8Bit());
        QString err;
        QCOMPARE(admin({QStringLiteral("demo-config"), m_dir.path()}, {}, nullptr, &err), 0);
        QCOMPARE(admin({QStringLiteral("init-db"), QStringLiteral("--config"), config()}, {}, nullptr, &err), 0);
        QVERIFY2(admin({QStringLiteral("seed-demo"), QStringLiteral("--config"), config()}, {}, nullptr, &err) == 0, qPrintable(err));
        m_certificates = m_dir.filePath(QStringLiteral("certificados"));
        QVERIFY(QDir().mkpath(m_certificates));
        // Makes the certificates SmtpSink uses for TLS and the ca.pem that mail-test is told to
        // trust.
        QVERIFY2(SmtpSink::makeCertificates(m_certificates, &err), qPrintable(err));
    }

    // The demo physician sends to a server on this computer, port 1025.
    void demoAccount()
    {
        // Relies on running before accountThenTest, which replaces this row.
        const QVariantList row = storedAccount();
        QCOMPARE(row.size(), 6);
        QCOMPARE(row.at(0).toString(), QStringLiteral("localhost"));
        QCOMPARE(row.at(1).toInt(), 1025);
        QCOMPARE(row.at(2).toInt(), 0);
        // The seeded password must be stored sealed and must open with the installation's
        // segredo.key.
        QVERIFY(SecretStore::looksSealed(row.at(3).toString()));
        SecretStore secrets(keyFile());
        QString password;
        QVERIFY2(secrets.decrypt(row.at(3).toString(), &password), qPrintable(secrets.errorText()));
        QVERIFY(!password.isEmpty());
    }

    void accountThenTest_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("ssl");
        QTest::addColumn<QByteArray>("serverPassword");
        QTest::addColumn<QByteArray>("storedPassword");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("printed");
        // Plain mode: the sink gets no logon, so any stored password works and mail-test prints "0
        // - " on stdout.
        QTest::newRow("plain server") << int(SmtpSink::Plain) << false << QByteArray() << QByteArrayLiteral("Qualquer-Senha")
                                      << 0 << QStringLiteral("0 - \n");
        QTest::newRow("STARTTLS, authenticated") << int(SmtpSink::StartTls) << true << QByteArrayLiteral("Senha-Ção-8841")
                                                 << QByteArrayLiteral("Senha-Ção-8841") << 0 << QStringLiteral("0 - \n");
        // Server and stored passwords differ, so mail-test exits 1, stderr begins with the
        // server's 535 reply (SMTP's code for refused authentication), and the sink keeps nothing.
        QTest::newRow("wrong password") << int(SmtpSink::StartTls) << true << QByteArrayLiteral("Senha-Certa-1")
                                        << QByteArrayLiteral("Senha-Errada-2") << 1 << QStringLiteral("535 - ");
    }
    void accountThenTest()
    {
        QFETCH(int, mode);
        QFETCH(bool, ssl);
        QFETCH(QByteArray, serverPassword);
        QFETCH(QByteArray, storedPassword);
        QFETCH(int, status);
        QFETCH(QString, printed);
        // The sink is given a logon only in the TLS modes, so the plain row sends without
        // authentication.
        SmtpSink sink(SmtpSink::Mode(mode), m_certificates, mode == SmtpSink::Plain ? QString() : kLogon, serverPassword);
        QVERIFY2(sink.isListening(), qPrintable(sink.error()));

        QStringList account{QStringLiteral("mail-account"), QStringLiteral("carla"), QStringLiteral("--host"),
                            QStringLiteral("127.0.0.1"), QStringLiteral("--port"), QString::number(sink.port()),
                            QStringLiteral("--from"), kLogon, QStringLiteral("--name"), QStringLiteral("Dra. Carla Ribeiro"),
                            QStringLiteral("--password-stdin"), QStringLiteral("--config"), config()};
        if (ssl)
            account << QStringLiteral("--ssl");
        QString out, err;
        // The password is written through --password-stdin, ended by a newline.
        QCOMPARE(admin(account, storedPassword + '\n', &out, &err), 0);
        QVERIFY2(out.startsWith(QStringLiteral("mail account of 'carla' set: smtp://127.0.0.1:%1").arg(sink.port())), qPrintable(out + err));
        const QString password = QString::fromUtf8(storedPassword);
        QVERIFY(!out.contains(password) && !err.contains(password));
        const QVariantList row = storedAccount();
        // Every data row rewrites the same account, so the count stays 1 instead of growing across
        // rows.
        QCOMPARE(row.at(5).toInt(), 1);
        // The --from address is expected to be stored as the logon name.
        QCOMPARE(row.at(4).toString(), kLogon);
        QCOMPARE(row.at(2).toInt(), ssl ? 1 : 0);
        QVERIFY(SecretStore::looksSealed(row.at(3).toString()));
        QVERIFY(!row.at(3).toString().contains(password));

        QStringList test{QStringLiteral("mail-test"), QStringLiteral("carla"), QStringLiteral("--to"),
                         QStringLiteral("medico@hospital.example"), QStringLiteral("--config"), config()};
        // Only the TLS modes need the sink's CA so that mail-test trusts its certificate.
        if (mode != SmtpSink::Plain)
            test << QStringLiteral("--ca-file") << m_certificates + QStringLiteral("/ca.pem");
        QCOMPARE(admin(test, {}, &out, &err), status);
        // Success is reported on stdout and failure on stderr; printed must be a prefix of the
        // matching stream.
        QVERIFY2((status == 0 ? out : err).startsWith(printed), qPrintable(out + err));
        QVERIFY(!out.contains(password) && !err.contains(password));
        const QList<QJsonObject> kept = sink.messages();
        // A success delivers exactly one message and a failure delivers none.
        QCOMPARE(kept.size(), status == 0 ? 1 : 0);
        if (status == 0) {
            QCOMPARE(kept.first().value(QStringLiteral("to")).toArray().toVariantList(),
                     QVariantList{QStringLiteral("medico@hospital.example")});
            QCOMPARE(kept.first().value(QStringLiteral("from")).toString(), kLogon);
            QCOMPARE(kept.first().value(QStringLiteral("authenticated")).toBool(), mode != SmtpSink::Plain);
            QCOMPARE(kept.first().value(QStringLiteral("subject")).toString(), QStringLiteral("Mensagem de teste do Vellumar"));
        }
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        const QStringList host{QStringLiteral("--host"), QStringLiteral("127.0.0.1")};
        const QStringList from{QStringLiteral("--from"), kLogon};
        const QString stdinFlag = QStringLiteral("--password-stdin");
        // Exit 1 means a refused request (unknown user, empty password, no account) and 2 a usage
        // error, such as a missing flag or a malformed sender.
        QTest::newRow("unknown user") << (QStringList{QStringLiteral("mail-account"), QStringLiteral("ninguem")} + host + from
                                          + QStringList{stdinFlag})
                                      << QByteArray("x\n") << 1 << QStringLiteral("no user 'ninguem'");
        // Without --password-stdin the command is a usage error, even though input is supplied.
        QTest::newRow("password not from standard input")
            << (QStringList{QStringLiteral("mail-account"), QStringLiteral("carla")} + host + from) << QByteArray("x\n") << 2
            << QStringLiteral("usage: vellumar-admin mail-account");
        QTest::newRow("sender not an address")
            << (QStringList{QStringLiteral("mail-account"), QStringLiteral("carla")} + host
                + QStringList{QStringLiteral("--from"), QStringLiteral("carla clinica"), stdinFlag})
            << QByteArray("x\n") << 2 << QStringLiteral("O endereço de e-mail 'carla clinica' não é válido.");
        QTest::newRow("empty password") << (QStringList{QStringLiteral("mail-account"), QStringLiteral("carla")} + host + from
                                            + QStringList{stdinFlag})
                                        << QByteArray("\n") << 1 << QStringLiteral("the logon password cannot be empty");
        // admin is expected to have no mail account, so mail-test gives the missing-account text.
        QTest::newRow("user without an account")
            << QStringList{QStringLiteral("mail-test"), QStringLiteral("admin"), QStringLiteral("--to"), QStringLiteral("a@b.example")}
            << QByteArray() << 1 << kMissing;
        QTest::newRow("no recipient") << QStringList{QStringLiteral("mail-test"), QStringLiteral("carla")} << QByteArray() << 2
                                      << QStringLiteral("usage: vellumar-admin mail-test");
    }
    void refusals()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        QFETCH(int, status);
        QFETCH(QString, error);
        const QVariantList before = storedAccount();
        QString out, err;
        // --config is appended to every case, so each command acts on the test installation.
        QCOMPARE(admin(args + QStringList{QStringLiteral("--config"), config()}, input, &out, &err), status);
        QVERIFY2(err.startsWith(error), qPrintable(err));
        // No refused command may change carla's row; the snapshot was taken before the run.
        QCOMPARE(storedAccount(), before);
    }
};

QTEST_GUILESS_MAIN(tst_MailCommands)
#include "tst_mailcommands.moc"
