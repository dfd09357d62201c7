#pragma once

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

// An SMTP server on loopback for the mail tests (smtp_sink.py over aiosmtpd),
// started by the test and stopped with it. It keeps each message it accepts,
// read back through Python's mail parser, and counts the connections.
class SmtpSink
{
public:
    enum Mode { Plain, StartTls, Tls };

    // A CA and a server certificate for 127.0.0.1 and localhost signed by
    // it, made with openssl in `dir`; false with the reason.
    static bool makeCertificates(const QString &dir, QString *error)
    {
        const auto run = [&](const QStringList &args) {
            QProcess p;
            p.setWorkingDirectory(dir);
            p.start(QStringLiteral("openssl"), args);
            if (!p.waitForFinished(60000) || p.exitCode() != 0) {
                *error = QStringLiteral("openssl %1: %2").arg(args.join(QLatin1Char(' ')), QString::fromLocal8Bit(p.readAllStandardError()));
                return false;
            }
            return true;
        };
        QFile ext(dir + QStringLiteral("/server.ext"));
        if (!ext.open(QIODevice::WriteOnly) || ext.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n") < 0)
            return false;
        ext.close();
        return run({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                    QStringLiteral("-nodes"), QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"),
                    QStringLiteral("ca.pem"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                    QStringLiteral("/CN=Vellumar test CA")})
            && run({QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"), QStringLiteral("-nodes"),
                    QStringLiteral("-keyout"), QStringLiteral("server.key"), QStringLiteral("-out"), QStringLiteral("server.csr"),
                    QStringLiteral("-subj"), QStringLiteral("/CN=localhost")})
            && run({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), QStringLiteral("server.csr"),
                    QStringLiteral("-CA"), QStringLiteral("ca.pem"), QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
                    QStringLiteral("-CAcreateserial"), QStringLiteral("-out"), QStringLiteral("server.pem"),
                    QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"), QStringLiteral("server.ext")});
    }

    // `certificates`: a folder prepared by makeCertificates (TLS modes).
    SmtpSink(Mode mode, const QString &certificates = QString(), const QString &user = QString(),
             const QByteArray &password = QByteArray())
    {
        // The Debian package's module is installed for the system's Python.
        QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
        if (python.isEmpty())
            python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        QStringList args{QStringLiteral(SMTP_SINK), QStringLiteral("--folder"), folder(), QStringLiteral("--mode"),
                         mode == Plain ? QStringLiteral("plain") : mode == StartTls ? QStringLiteral("starttls") : QStringLiteral("tls")};
        if (mode != Plain)
            args << QStringLiteral("--cert") << certificates + QStringLiteral("/server.pem") << QStringLiteral("--key")
                 << certificates + QStringLiteral("/server.key");
        if (!user.isEmpty()) {
            const QString file = m_dir.filePath(QStringLiteral("password"));
            QFile f(file);
            if (f.open(QIODevice::WriteOnly))
                f.write(password);
            f.close();
            args << QStringLiteral("--user") << user << QStringLiteral("--password-file") << file;
        }
        m_process.start(python, args);
        while (m_port == 0 && (m_process.canReadLine() || m_process.waitForReadyRead(30000))) {
            if (!m_process.canReadLine())
                continue;
            const QByteArray line = m_process.readLine().trimmed();
            if (line.startsWith("PORT "))
                m_port = line.mid(5).toInt();
        }
        if (m_port == 0)
            m_error = QString::fromLocal8Bit(m_process.readAllStandardError());
    }

    ~SmtpSink()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    bool isListening() const { return m_port > 0; }
    QString error() const { return m_error; }
    int port() const { return m_port; }
    QString folder() const { return m_dir.filePath(QStringLiteral("kept")); }

    // Client connections so far (the server's own start-up probe included).
    int connections() const
    {
        QFile f(folder() + QStringLiteral("/connections.log"));
        return f.open(QIODevice::ReadOnly) ? int(f.readAll().count('\n')) : 0;
    }

    // The messages kept, in order: envelope ("from", "to"), "authenticated",
    // "tls", the decoded "subject", "fromHeader", "toHeader", "bodyType",
    // "body" and "attachments" (name, type, bytes in base64).
    QList<QJsonObject> messages() const
    {
        QList<QJsonObject> list;
        const QStringList names = QDir(folder()).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
        for (const QString &name : names) {
            QFile f(folder() + QLatin1Char('/') + name);
            if (f.open(QIODevice::ReadOnly))
                list << QJsonDocument::fromJson(f.readAll()).object();
        }
        return list;
    }

    // The bytes of message `index` as they came over the wire.
    QByteArray raw(int index) const
    {
        QFile f(folder() + QStringLiteral("/%1.eml").arg(index + 1, 3, 10, QLatin1Char('0')));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
    QString m_error;
};
