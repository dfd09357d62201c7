/*
 * Builds and sends one mail message through libcurl's SMTP support. EnviarEmail checks the server
 * name, the sender, the recipients and the attachment files before any connection, then sets up an
 * easy handle with verified TLS, the envelope addresses, the header lines and a MIME body of one
 * text part plus one part per attachment, and runs the transfer in one call. Header values pass
 * through oneLine, encodedWord and mailbox so a name or subject can neither break a header nor
 * carry raw non-ASCII. Failures are recorded through fail, which masks the password.
 */
#include "components/mail/MailTool.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace {

// Global setup runs once for the whole process, however many MailTool objects are made, before any
// easy handle is created.
void initCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter { void operator()(CURL *c) const { curl_easy_cleanup(c); } };
struct MimeDeleter { void operator()(curl_mime *m) const { curl_mime_free(m); } };
struct ListDeleter { void operator()(curl_slist *l) const { curl_slist_free_all(l); } };
using ListPtr = std::unique_ptr<curl_slist, ListDeleter>;

// curl_slist_append returns the list head, or null leaving the list untouched. The old pointer is
// released before reset because from the second line on the returned head is the same pointer, and
// resetting without release would free the list just grown. On failure the line is dropped and the
// list kept.
void append(ListPtr &list, const QByteArray &line)
{
    curl_slist *grown = curl_slist_append(list.get(), line.constData());
    if (grown) {
        (void)list.release();
        list.reset(grown);
    }
}

// Header values are one line: a CR or LF in a subject or a name would start
// a header of its own.
QString oneLine(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

// Only printable ASCII, 32 to 126, passes; a tab or any control character makes the text be
// encoded.
bool isAscii(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() > 126 || c.unicode() < 32)
            return false;
    }
    return true;
}

// Every line break as CR LF, which is what the wire carries.
QByteArray crlfUtf8(QString text)
{
    // Order matters: CR LF and lone CR are first folded to LF so the last replace cannot double
    // them, e.g. "a\r\nb" becomes "a\nb" and then "a\r\nb" again.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text.toUtf8();
}

// Empty items from doubled or trailing separators are dropped, e.g. "a@x; ;b@y;" gives two items.
QStringList splitList(const QString &text)
{
    QStringList items;
    for (const QString &part : text.split(QLatin1Char(';'))) {
        const QString item = part.trimmed();
        if (!item.isEmpty())
            items << item;
    }
    return items;
}

// Two system-random 64-bit values in hex, joined by a dot, form the unique part; the domain is
// whatever follows the sender's last "@", with a fixed name when that is empty.
QByteArray messageId(const QString &fromAddress)
{
    const QString domain = fromAddress.section(QLatin1Char('@'), -1);
    const quint64 a = QRandomGenerator::system()->generate64();
    const quint64 b = QRandomGenerator::system()->generate64();
    return "<" + QByteArray::number(a, 16) + "." + QByteArray::number(b, 16) + "@"
        + (domain.isEmpty() ? QByteArray("vellumar") : domain.toUtf8()) + ">";
}

} // namespace

MailTool::MailTool()
{
    initCurl();
}

MailTool::~MailTool() = default;

QString MailTool::serverUrl(const QString &host, int port, bool ssl)
{
    QString name = host.trimmed();
    bool implicitTls = false;
    // An explicit scheme is stripped and only decides implicit TLS; trailing slashes go so the
    // port can be appended.
    if (name.startsWith(QLatin1String("smtps://"), Qt::CaseInsensitive)) {
        implicitTls = true;
        name = name.mid(8);
    } else if (name.startsWith(QLatin1String("smtp://"), Qt::CaseInsensitive)) {
        name = name.mid(7);
    }
    while (name.endsWith(QLatin1Char('/')))
        name.chop(1);
    const int effective = port > 0 ? port : (ssl || implicitTls ? 465 : 25);
    if (effective == 465)
        implicitTls = true;
    return (implicitTls ? QStringLiteral("smtps://") : QStringLiteral("smtp://")) + name + QLatin1Char(':')
        + QString::number(effective);
}

QByteArray MailTool::encodedWord(const QString &text)
{
    // Plain ASCII returns unchanged, so "Exame" stays as it is.
    if (isAscii(text))
        return text.toLatin1();
    // Each encoded word stays within 75 characters: at most 45 bytes of
    // UTF-8, never cutting a character in two.
    QByteArray out;
    QByteArray chunk;
    // 45 bytes encode to 60 Base64 characters, plus 12 for the "=?UTF-8?B?" and "?=" frame: 72,
    // within the limit. Consecutive words are separated by one space.
    const auto flush = [&] {
        if (chunk.isEmpty())
            return;
        if (!out.isEmpty())
            out += ' ';
        out += "=?UTF-8?B?" + chunk.toBase64() + "?=";
        chunk.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair is taken whole so its four UTF-8 bytes land in one word; a lone high
        // surrogate at the end is taken alone.
        qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray bytes = text.mid(i, length).toUtf8();
        if (chunk.size() + bytes.size() > 45)
            flush();
        chunk += bytes;
        i += length - 1;
    }
    flush();
    return out;
}

QByteArray MailTool::mailbox(const QString &name, const QString &address)
{
    // An empty name gives only "<address>"; a non-ASCII name is encoded; an ASCII name is put in
    // quotes with backslashes and quotes escaped, so Ana "B" is written as "Ana \"B\"".
    const QString display = oneLine(name).trimmed();
    const QByteArray at = "<" + address.trimmed().toUtf8() + ">";
    if (display.isEmpty())
        return at;
    if (!isAscii(display))
        return encodedWord(display) + " " + at;
    QString quoted = display;
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    quoted.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return "\"" + quoted.toLatin1() + "\" " + at;
}

bool MailTool::isPlainAddress(const QString &address)
{
    // Exactly one "@", neither first nor last: "a@b" passes, while "@b", "a@" and "a@b@c" do not.
    if (address.isEmpty() || address.count(QLatin1Char('@')) != 1)
        return false;
    for (const QChar c : address) {
        if (c.isSpace() || c.unicode() < 32 || c.unicode() == 127 || QStringLiteral(",;<>\"()[]\\").contains(c))
            return false;
    }
    const qsizetype at = address.indexOf(QLatin1Char('@'));
    return at > 0 && at < address.size() - 1;
}

void MailTool::fail(long number, const QString &description, const QString &password)
{
    m_errorNumber = number;
    QString text = description;
    // The server's or the library's words never repeat the password, but
    // this text is shown and may be copied: make sure.
    if (!password.isEmpty())
        text.replace(password, QStringLiteral("***"));
    m_errorDescription = text;
}

bool MailTool::EnviarEmail(const QString &host, const QString &logonName, const QString &logonPassword,
                           const QString &fromAddress, const QString &fromName, const QString &to,
                           const QString &unused1, const QString &subject, const QString &body,
                           const QString &attachments, int port, const QString &unused2, bool ssl, bool html)
{
    // The two unused texts are taken only to keep the argument order and are ignored.
    Q_UNUSED(unused1);
    Q_UNUSED(unused2);
    return EnviarEmail(host, logonName, logonPassword, fromAddress, fromName, splitList(to), subject, body,
                       splitList(attachments), port, ssl, html);
}

bool MailTool::EnviarEmail(const QString &host, const QString &logonName, const QString &logonPassword,
                           const QString &fromAddress, const QString &fromName, const QStringList &to,
                           const QString &subject, const QString &body, const QStringList &attachmentList, int port,
                           bool ssl, bool html)
{
    // Reset first so a success after an earlier failure reports no stale error.
    m_errorNumber = 0;
    m_errorDescription.clear();

    const QString server = host.trimmed();
    // Whitespace, "@", backslash, "?" and "#" are refused since they would change the URL built
    // from the host.
    if (server.isEmpty() || server.contains(QRegularExpression(QStringLiteral("[\\s@\\\\?#]")))) {
        fail(BadAddress, QStringLiteral("O servidor '%1' não é válido.").arg(oneLine(server)), logonPassword);
        return false;
    }
    const QString from = fromAddress.trimmed();
    if (!isPlainAddress(from)) {
        fail(BadAddress, QStringLiteral("O endereço do remetente '%1' não é válido.").arg(oneLine(from)), logonPassword);
        return false;
    }
    QStringList recipients;
    // Blank recipients are dropped; only a list left empty after that is an error.
    for (const QString &r : to) {
        if (!r.trimmed().isEmpty())
            recipients << r.trimmed();
    }
    if (recipients.isEmpty()) {
        fail(BadAddress, QStringLiteral("Nenhum destinatário foi informado."), logonPassword);
        return false;
    }
    for (const QString &r : recipients) {
        if (!isPlainAddress(r)) {
            fail(BadAddress, QStringLiteral("O endereço do destinatário '%1' não é válido.").arg(oneLine(r)), logonPassword);
            return false;
        }
    }
    QStringList files;
    for (const QString &f : attachmentList) {
        if (!f.isEmpty())
            files << f;
    }
    // Every attachment must exist before connecting, so a missing file fails with nothing sent;
    // its number is libcurl's read error.
    for (const QString &f : files) {
        if (!QFileInfo(f).isFile()) {
            fail(CURLE_READ_ERROR, QStringLiteral("Não foi localizado o arquivo '%1'").arg(f), logonPassword);
            return false;
        }
    }

    std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
    if (!curl) {
        fail(CURLE_FAILED_INIT, QString::fromLatin1(curl_easy_strerror(CURLE_FAILED_INIT)), logonPassword);
        return false;
    }
    CURL *c = curl.get();
    // The buffer receives libcurl's detailed message and stays in scope until perform has
    // returned.
    char errorBuffer[CURL_ERROR_SIZE] = {0};

    const QByteArray url = serverUrl(server, port, ssl).toUtf8();
    const QByteArray user = logonName.toUtf8();
    QByteArray password = logonPassword.toUtf8();
    const QByteArray mailFrom = "<" + from.toUtf8() + ">";
    const QByteArray ca = QFile::encodeName(m_caFile);

    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // With ssl, STARTTLS is required and a server without it fails the send; without ssl, TLS is
    // used when offered. An smtps URL is TLS from the first byte either way.
    curl_easy_setopt(c, CURLOPT_USE_SSL, long(ssl ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!ca.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, ca.constData());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(m_connectTimeout));
    // A server that stops answering ends the send instead of holding it.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 120L);
    // Without a user name no login is attempted and the password is never handed to libcurl.
    if (!user.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    }
    // The envelope sender; the envelope recipients follow as "<address>" lines.
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, mailFrom.constData());

    ListPtr rcpt;
    QByteArrayList toHeader;
    for (const QString &r : recipients) {
        append(rcpt, "<" + r.toUtf8() + ">");
        // The To header lists the bare addresses joined by ", ".
        toHeader << r.toUtf8();
    }
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());

    ListPtr headers;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The C locale gives English day and month names whatever the system language; the time is
    // UTC, hence the fixed "+0000" offset.
    append(headers, "Date: " + QLocale::c().toString(now, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss")).toLatin1() + " +0000");
    append(headers, "From: " + mailbox(fromName, from));
    append(headers, "To: " + toHeader.join(", "));
    append(headers, "Subject: " + encodedWord(oneLine(subject)));
    append(headers, "Message-ID: " + messageId(from));
    // For an SMTP transfer libcurl sends these lines as the message headers.
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

    // The first part is the body as UTF-8 with CR LF lines, quoted-printable so long lines and
    // non-ASCII survive transport.
    std::unique_ptr<curl_mime, MimeDeleter> mime(curl_mime_init(c));
    const QByteArray text = crlfUtf8(body);
    curl_mimepart *part = curl_mime_addpart(mime.get());
    curl_mime_data(part, text.constData(), size_t(text.size()));
    curl_mime_type(part, html ? "text/html; charset=UTF-8" : "text/plain; charset=UTF-8");
    curl_mime_encoder(part, "quoted-printable");
    for (const QString &f : files) {
        curl_mimepart *file = curl_mime_addpart(mime.get());
        curl_mime_filedata(file, QFile::encodeName(f).constData());
        const QString name = QFileInfo(f).fileName();
        // The file name goes through encodedWord so a non-ASCII name is legal in the part's
        // header.
        curl_mime_filename(file, encodedWord(name).constData());
        curl_mime_encoder(file, "base64");
        if (html) {
            // An HTML body shows its pictures through "cid:" + the file name.
            ListPtr id;
            append(id, "Content-ID: <" + name.toUtf8() + ">");
            // The list is handed over with ownership, hence release: freeing it here as well would
            // free it twice.
            curl_mime_headers(file, id.release(), 1);
        }
    }
    curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());

    const CURLcode result = curl_easy_perform(c);
    // The UTF-8 copy of the password is wiped as soon as the transfer is over, whatever its
    // outcome.
    password.fill('\0');
    if (result == CURLE_OK)
        return true;

    long reply = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply);
    QString description = QString::fromUtf8(errorBuffer).trimmed();
    if (description.isEmpty())
        description = QString::fromLatin1(curl_easy_strerror(result));
    // A server reply of 400 or more, such as 535 for a refused login, is reported as such;
    // otherwise the libcurl code, as when the connection never opened.
    fail(reply >= 400 ? reply : long(result), description, logonPassword);
    return false;
}
