/*
 * Validates a message before any connection and then sends it through MailTool. SendMessage
 * checks, in this order, the required fields, every address and each attachment path. The first
 * failure ends the send, with its code and text stored through fail. A MailTool failure stores
 * that tool's number and description instead.
 */
#include "delivery/clsSMTP.h"

#include "components/mail/MailTool.h"

#include <QFileInfo>

// Replaces the list rather than adding to it. An empty value leaves no attachments, and "a,,b"
// keeps an empty middle path that SendMessage then refuses with "-2".
void clsSMTP::setAttachFileMSG(const QString &value)
{
    m_attachments.clear();
    if (value.isEmpty())
        return;
    for (const QString &path : value.split(QLatin1Char(',')))
        m_attachments << path;
}

bool clsSMTP::fail(const QString &code, const QString &text)
{
    m_errorCode = code;
    m_errorText = text;
    return false;
}

bool clsSMTP::SendMessage()
{
    QStringList recipients;
    // Blank entries are dropped, so " a@x; ;b@y" gives two recipients.
    for (const QString &part : m_to.split(QLatin1Char(';'))) {
        if (!part.trimmed().isEmpty())
            recipients << part.trimmed();
    }
    if (recipients.isEmpty() || m_fromAddress.trimmed().isEmpty() || m_host.trimmed().isEmpty())
        return fail(QStringLiteral("-1"), QStringLiteral("Preencha os campos obrigatórios TO, FROM, HOST"));
    // An address with a line break, a comma or a blank would change the
    // message's envelope or headers.
    for (const QString &address : recipients + QStringList{m_fromAddress.trimmed()}) {
        if (!MailTool::isPlainAddress(address))
            return fail(QStringLiteral("-3"), QStringLiteral("O endereço de e-mail '%1' não é válido.")
                                                  .arg(QString(address).replace(QLatin1Char('\r'), QLatin1Char(' '))
                                                           .replace(QLatin1Char('\n'), QLatin1Char(' '))));
    }
    for (const QString &path : std::as_const(m_attachments)) {
        if (!QFileInfo(path).isFile())
            return fail(QStringLiteral("-2"), QStringLiteral("Não foi localizado o arquivo '") + path + QLatin1Char('\''));
    }

    // Reset before the send, so a success leaves no earlier error behind.
    m_errorCode = QStringLiteral("0");
    m_errorText.clear();
    MailTool tool;
    tool.setCaFile(m_caFile);
    if (tool.EnviarEmail(m_host, m_logonName, m_logonPassword, m_fromAddress.trimmed(), m_fromName, recipients,
                         m_subject, m_body, m_attachments, m_port, m_ssl, m_html))
        return true;
    return fail(QString::number(tool.errorNumber()), tool.errorDescription());
}
