#pragma once

#include <QString>
#include <QStringList>

// The one small mail client every sending goes through: it checks the
// message and its attachments before any connection, then hands the message
// to MailTool. The last error tells why a send failed: "-1" a required field
// is missing, "-2" an attachment is missing, "-3" an address is not a plain
// address, otherwise the mail layer's number.
class clsSMTP
{
public:
    QString HostSMTP() const { return m_host; }
    void setHostSMTP(const QString &value) { m_host = value; }
    int Porta() const { return m_port; }
    void setPorta(int value) { m_port = value; }
    bool SSL() const { return m_ssl; }
    void setSSL(bool value) { m_ssl = value; }
    bool eHtml() const { return m_html; }
    void seteHtml(bool value) { m_html = value; }
    // Kept for the callers that hand it over; the sending never uses it.
    int ConnectionType() const { return m_connectionType; }
    void setConnectionType(int value) { m_connectionType = value; }
    QString LogonName() const { return m_logonName; }
    void setLogonName(const QString &value) { m_logonName = value; }
    QString LogonPassWord() const { return m_logonPassword; }
    void setLogonPassWord(const QString &value) { m_logonPassword = value; }
    QString FromNameMSG() const { return m_fromName; }
    void setFromNameMSG(const QString &value) { m_fromName = value; }
    QString FromAdressMSG() const { return m_fromAddress; }
    void setFromAdressMSG(const QString &value) { m_fromAddress = value; }
    // Addresses separated by ";".
    QString ToAdressMSG() const { return m_to; }
    void setToAdressMSG(const QString &value) { m_to = value; }
    QString SubjectMSG() const { return m_subject; }
    void setSubjectMSG(const QString &value) { m_subject = value; }
    QString BodyMSG() const { return m_body; }
    void setBodyMSG(const QString &value) { m_body = value; }

    // The attachments' full paths joined by ","; setting it splits at ",".
    // Paths that may hold a comma go through setAttachments.
    QString AttachFileMSG() const { return m_attachments.join(QLatin1Char(',')); }
    void setAttachFileMSG(const QString &value);
    QStringList attachments() const { return m_attachments; }
    void setAttachments(const QStringList &paths) { m_attachments = paths; }

    // Certificates of the authorities to trust instead of the system's.
    void setCaFile(const QString &path) { m_caFile = path; }

    QString LastErrorCodeMSG() const { return m_errorCode; }
    QString LastErrorStringMSG() const { return m_errorText; }

    // True when the server took the message; otherwise the last error says why.
    bool SendMessage();
    // The old backup route: does nothing.
    bool SendMessageBK() { return false; }

private:
    bool fail(const QString &code, const QString &text);

    QString m_host;
    int m_port = 0;
    bool m_ssl = false;
    bool m_html = false;
    int m_connectionType = 0;
    QString m_logonName;
    QString m_logonPassword;
    QString m_fromName;
    QString m_fromAddress;
    QString m_to;
    QString m_subject;
    QString m_body;
    QStringList m_attachments;
    QString m_caFile;
    QString m_errorCode;
    QString m_errorText;
};
