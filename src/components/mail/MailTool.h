#pragma once

#include <QString>
#include <QStringList>

// Hands one message to an SMTP server (libcurl). Implicit TLS ("smtps") on
// port 465 or when the host is written "smtps://host"; otherwise plain SMTP
// that switches to TLS whenever the server offers STARTTLS, and refuses to go
// on without it when `ssl` is set. Server certificates are always verified.
//
// A failure leaves errorNumber(): the server's reply code when the server
// refused (535 for a wrong password), else the libcurl code; and
// errorDescription(), which never holds the logon password.
class MailTool
{
public:
    MailTool();
    ~MailTool();
    MailTool(const MailTool &) = delete;
    MailTool &operator=(const MailTool &) = delete;

    // Certificates of the authorities to trust instead of the system's.
    void setCaFile(const QString &path) { m_caFile = path; }
    QString caFile() const { return m_caFile; }
    // Seconds to wait for the connection (30 unless set).
    void setConnectTimeout(int seconds) { m_connectTimeout = seconds; }

    // The component's one operation, with its arguments in their order.
    // Recipients and attachment paths are ";"-separated; the two texts left
    // empty are unused. True when the server accepted the message.
    bool EnviarEmail(const QString &host, const QString &logonName, const QString &logonPassword,
                     const QString &fromAddress, const QString &fromName, const QString &to,
                     const QString &unused1, const QString &subject, const QString &body,
                     const QString &attachments, int port, const QString &unused2, bool ssl, bool html);

    // The same with the recipients and the attachments as lists, so a ";"
    // inside a path never splits it.
    bool EnviarEmail(const QString &host, const QString &logonName, const QString &logonPassword,
                     const QString &fromAddress, const QString &fromName, const QStringList &to,
                     const QString &subject, const QString &body, const QStringList &attachments, int port,
                     bool ssl, bool html);

    long errorNumber() const { return m_errorNumber; }
    QString errorDescription() const { return m_errorDescription; }

    // The URL the message goes to ("smtp://host:25", "smtps://host:465").
    static QString serverUrl(const QString &host, int port, bool ssl);
    // A header value as an RFC 2047 encoded word when it is not plain ASCII.
    static QByteArray encodedWord(const QString &text);
    // "Name <address>", the name encoded when needed.
    static QByteArray mailbox(const QString &name, const QString &address);
    // A plain address: not empty, no blank, control character, comma,
    // semicolon or angle bracket, one "@" with text on both sides.
    static bool isPlainAddress(const QString &address);

    // Failure numbers of checks made before any connection.
    enum LocalError { BadAddress = 3 /* CURLE_URL_MALFORMAT */ };

private:
    void fail(long number, const QString &description, const QString &password);

    QString m_caFile;
    int m_connectTimeout = 30;
    long m_errorNumber = 0;
    QString m_errorDescription;
};
