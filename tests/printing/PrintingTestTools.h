/*
 * Helpers that run external command-line programs and build signing material for printing tests.
 * runTool starts a process with stderr merged into stdout and waits up to a minute for it. It
 * returns all of the output as UTF-8 and reports the exit code, or -1 when the process did not
 * exit normally. makeTestPkcs12 chains two openssl runs: one writes a self-signed key and
 * certificate into the folder, the other packs them into a password-protected PKCS#12 file, and
 * then the PEM files are deleted. makeTestNssDatabase needs certutil and pk12util on PATH and
 * passes the database password to both through a temporary file.
 */
#pragma once

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

// Runs one of the poppler or OpenSSL command-line tools and gives its output.
inline QString runTool(const QString &program, const QStringList &args, int *exitCode = nullptr)
{
    QProcess p;
    // With the channels merged, tool errors show up in the returned text, and readAll reads that
    // single channel.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    p.waitForFinished(60000);
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAll());
}

inline bool haveTool(const QString &program)
{
    return !QStandardPaths::findExecutable(program).isEmpty();
}

// A self-signed certificate and its key in a PKCS#12 file, made with the openssl command.
inline bool makeTestPkcs12(const QString &folder, const QString &p12, const QString &password)
{
    int rc = 0;
    runTool(QStringLiteral("openssl"),
            {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"), QStringLiteral("-nodes"),
             QStringLiteral("-keyout"), folder + QStringLiteral("/key.pem"), QStringLiteral("-out"), folder + QStringLiteral("/cert.pem"),
             QStringLiteral("-subj"), QStringLiteral("/CN=Dr Assinante"), QStringLiteral("-days"), QStringLiteral("2")},
            &rc);
    // The export step is skipped when the request step fails, because the key and certificate
    // files it reads may not exist.
    if (rc != 0)
        return false;
    runTool(QStringLiteral("openssl"),
            {QStringLiteral("pkcs12"), QStringLiteral("-export"), QStringLiteral("-inkey"), folder + QStringLiteral("/key.pem"),
             QStringLiteral("-in"), folder + QStringLiteral("/cert.pem"), QStringLiteral("-out"), p12, QStringLiteral("-passout"),
             QStringLiteral("pass:") + password},
            &rc);
    QFile::remove(folder + QStringLiteral("/key.pem"));
    QFile::remove(folder + QStringLiteral("/cert.pem"));
    return rc == 0;
}

// An NSS certificate database in `folder`, locked by `dbPassword`, holding the
// key and certificate of a PKCS#12 file under `nickname` (certutil and pk12util).
inline bool makeTestNssDatabase(const QString &folder, const QString &p12, const QString &p12Password, const QString &dbPassword)
{
    if (!haveTool(QStringLiteral("certutil")) || !haveTool(QStringLiteral("pk12util")))
        return false;
    const QString passwordFile = folder + QStringLiteral("/.nss-senha");
    QFile pw(passwordFile);
    if (!pw.open(QIODevice::WriteOnly))
        return false;
    // The trailing newline ends the password line in the file that is handed to certutil with -f
    // and to pk12util with -k.
    pw.write(dbPassword.toUtf8() + '\n');
    pw.close();
    int rc = 0;
    runTool(QStringLiteral("certutil"), {QStringLiteral("-N"), QStringLiteral("-d"), QStringLiteral("sql:") + folder, QStringLiteral("-f"), passwordFile}, &rc);
    if (rc == 0)
        runTool(QStringLiteral("pk12util"), {QStringLiteral("-i"), p12, QStringLiteral("-d"), QStringLiteral("sql:") + folder, QStringLiteral("-k"),
                                             passwordFile, QStringLiteral("-W"), p12Password},
                &rc);
    // The file is removed whatever rc says, so the database password does not stay on disk.
    QFile::remove(passwordFile);
    return rc == 0;
}
