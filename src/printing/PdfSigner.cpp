/*
 * Signs a PDF by appending an incremental update: a signature dictionary with a zero-filled
 * /Contents hole, a widget field, a form, a rewritten catalog, a new cross-reference section and
 * trailer, and then fills the hole with a detached CMS signature over every byte outside it. Each
 * public sign method first runs checkFiles, then gets a key and certificate in its own way: a
 * PKCS#12 file read directly, an NSS database exported through pk12util into an in-memory PKCS#12,
 * or a Pkcs11Key opened on a token. All three paths end in signPdf. Each failure goes through
 * fail, which records the number and text and returns false; WrongPasswordError marks a rejected
 * password or PIN.
 */
#include "printing/PdfSigner.h"

#include "printing/Pkcs11Key.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/rand.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace {

constexpr quint32 GeneralError = 0x80004005;
// Room for the DER signature: a certificate chain of a few certificates fits.
constexpr int ContentsBytes = 16384;
// Its length fixes the room the real /ByteRange takes: the computed array is padded with spaces to
// this size, so writing it in place moves no later byte offset; each of the last three numbers has
// room for ten digits.
const QByteArray ByteRangePlaceholder = "[0 0000000000 0000000000 0000000000]";

// Adapts an OpenSSL free function to unique_ptr, so each handle below is released on every return
// path of the signing code.
template <typename T, void (*F)(T *)>
struct Deleter
{
    void operator()(T *p) const { F(p); }
};
using Bio = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;
using Pkcs12 = std::unique_ptr<PKCS12, Deleter<PKCS12, PKCS12_free>>;
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using Cms = std::unique_ptr<CMS_ContentInfo, Deleter<CMS_ContentInfo, CMS_ContentInfo_free>>;
// Frees the certificates the stack holds as well as the stack itself.
void freeChain(STACK_OF(X509) *s) { sk_X509_pop_free(s, X509_free); }
using Chain = std::unique_ptr<STACK_OF(X509), Deleter<STACK_OF(X509), freeChain>>;

// Drains OpenSSL's error queue for this thread, joining each message with "; "; the result is
// empty when the queue holds nothing, and the queue is left clear.
QString opensslError()
{
    QStringList parts;
    while (const unsigned long e = ERR_get_error()) {
        char buf[256];
        ERR_error_string_n(e, buf, sizeof buf);
        parts.append(QString::fromLatin1(buf));
    }
    return parts.join(QStringLiteral("; "));
}

QByteArray pdfText(const QString &s)
{
    // UTF-16BE with its byte-order mark, as a hex string: no escaping to get wrong.
    QByteArray out = "<FEFF";
    // Each UTF-16 code unit becomes four uppercase hex digits, e.g. "Aé" gives <FEFF004100E9>.
    for (QChar c : s)
        out += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return out + '>';
}

// The dictionary "<< ... >>" starting at from; -1 when it is not closed.
qsizetype dictionaryEnd(const QByteArray &pdf, qsizetype from)
{
    // `from` must point at the opening "<<"; nesting of "<<" and ">>" is counted, and the index
    // just past the ">>" that brings the depth back to zero is returned. The loop stops one byte
    // before the end so that pdf[i + 1] stays in range.
    int depth = 0;
    for (qsizetype i = from; i + 1 < pdf.size(); ++i) {
        if (pdf[i] == '(') {
            // Skip a literal string, which may hold unbalanced brackets.
            int nest = 1;
            for (++i; i < pdf.size() && nest > 0; ++i) {
                // A backslash skips the next byte, so escaped brackets do not change the nesting.
                if (pdf[i] == '\\')
                    ++i;
                else if (pdf[i] == '(')
                    ++nest;
                else if (pdf[i] == ')')
                    --nest;
            }
            // The inner loop leaves i one past the closing ')'; stepping back lets the outer ++i
            // land there instead of skipping a byte.
            --i;
        } else if (pdf[i] == '<' && pdf[i + 1] == '<') {
            ++depth;
            // Steps over the second bracket so that it is not read again as the start of another
            // pair.
            ++i;
        } else if (pdf[i] == '>' && pdf[i + 1] == '>') {
            --depth;
            ++i;
            if (depth == 0)
                return i + 1;
        }
    }
    return -1;
}

} // namespace

PdfSigner::~PdfSigner()
{
    // The password and PIN bytes are overwritten before the object goes away.
    clearPassword();
}

void PdfSigner::setPfxPassword(const QString &password)
{
    // clearPassword forgets the PIN too, so setting a password drops any PIN set before it.
    clearPassword();
    m_password = password.toUtf8();
}

void PdfSigner::setPinCode(const QString &pin)
{
    // Only the previous PIN is overwritten here; the password stays.
    if (!m_pin.isEmpty())
        OPENSSL_cleanse(m_pin.data(), size_t(m_pin.size()));
    m_pin = pin.toUtf8();
}

void PdfSigner::clearPassword()
{
    // The bytes are overwritten before clear() releases the buffer.
    if (!m_password.isEmpty())
        OPENSSL_cleanse(m_password.data(), size_t(m_password.size()));
    m_password.clear();
    if (!m_pin.isEmpty())
        OPENSSL_cleanse(m_pin.data(), size_t(m_pin.size()));
    m_pin.clear();
}

bool PdfSigner::fail(quint32 number, const QString &text)
{
    // Always returns false, so callers can write `return fail(...)`.
    m_errorNumber = number;
    m_error = text;
    return false;
}

bool PdfSigner::checkFiles()
{
    // Resets the error state and the OpenSSL error queue, so that text from an earlier attempt
    // cannot show up in this attempt's opensslError(). Visible signatures are refused outright.
    m_errorNumber = 0;
    m_error.clear();
    ERR_clear_error();
    if (m_source.isEmpty() || m_dest.isEmpty())
        return fail(GeneralError, QStringLiteral("Arquivo PDF de origem ou de destino não informado."));
    if (m_visible)
        return fail(GeneralError, QStringLiteral("A assinatura visível não é oferecida; use a assinatura invisível."));
    return true;
}

bool PdfSigner::signWithCertificateInFile()
{
    if (!checkFiles())
        return false;
    QFile pfxFile(m_pfx);
    if (!pfxFile.open(QIODevice::ReadOnly))
        return fail(GeneralError, QStringLiteral("Não foi possível abrir o certificado '%1': %2").arg(m_pfx, pfxFile.errorString()));
    // The whole file is read into memory; an empty password is handled in signFromPkcs12.
    return signFromPkcs12(pfxFile.readAll(), m_password, m_pfx);
}

bool PdfSigner::signWithCertificateInStore()
{
    if (!checkFiles())
        return false;
    if (m_certificateName.isEmpty())
        return fail(GeneralError, QStringLiteral("O nome do certificado não foi informado."));
    // An empty store means the user's default NSS database; the "sql:" prefix in the call below
    // selects NSS's SQLite database format.
    const QString folder = m_store.isEmpty() ? QDir::homePath() + QStringLiteral("/.pki/nssdb") : m_store;
    // The key leaves the database only as a PKCS#12 blob in memory, sealed with
    // a one-time password; the database password goes through stdin and the
    // one-time password through an inherited pipe, never the command line.
    unsigned char random[24];
    // 24 random bytes give a 48-character hex password for the exported PKCS#12. Being hex, it is
    // plain ASCII, so pk12util and signFromPkcs12 see the same bytes.
    if (RAND_bytes(random, sizeof random) != 1)
        return fail(GeneralError, QStringLiteral("Falha do gerador de números aleatórios: %1").arg(opensslError()));
    QByteArray transport = QByteArray(reinterpret_cast<const char *>(random), sizeof random).toHex();
    OPENSSL_cleanse(random, sizeof random);
    int pipeFds[2] = {-1, -1};
    // O_CLOEXEC keeps both ends out of any other child process; the child modifier below clears
    // the flag on the read end in pk12util only.
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return fail(GeneralError, QStringLiteral("Não foi possível preparar pk12util: %1").arg(QString::fromLocal8Bit(strerror(errno))));
    // The pipe holds the whole line before pk12util starts reading it.
    QByteArray line = transport + '\n';
    // A short write counts as a failure.
    const bool written = ::write(pipeFds[1], line.constData(), size_t(line.size())) == line.size();
    // errno is saved before OPENSSL_cleanse and close can change it. Closing the write end lets
    // pk12util reach end-of-file after the line.
    const int writeError = errno;
    OPENSSL_cleanse(line.data(), size_t(line.size()));
    ::close(pipeFds[1]);
    if (!written) {
        ::close(pipeFds[0]);
        OPENSSL_cleanse(transport.data(), size_t(transport.size()));
        return fail(GeneralError, QStringLiteral("Não foi possível preparar pk12util: %1").arg(QString::fromLocal8Bit(strerror(writeError))));
    }
    const int readFd = pipeFds[0];
    QProcess tool;
    // Only pk12util inherits the read end.
    tool.setChildProcessModifier([readFd] { ::fcntl(readFd, F_SETFD, 0); });
    // pk12util writes the PKCS#12 to stdout, reads the database password from stdin (-k) and the
    // export password from the inherited descriptor, named as /dev/fd/N (-w).
    tool.start(QStringLiteral("pk12util"), {QStringLiteral("-o"), QStringLiteral("/dev/stdout"), QStringLiteral("-n"), m_certificateName,
                                            QStringLiteral("-d"), QStringLiteral("sql:") + folder, QStringLiteral("-k"),
                                            QStringLiteral("/dev/stdin"), QStringLiteral("-w"),
                                            QStringLiteral("/dev/fd/") + QString::number(readFd)});
    // The parent closes its read end whether or not the start succeeded; a started child already
    // holds its own copy.
    const bool started = tool.waitForStarted(30000);
    ::close(readFd);
    if (!started) {
        OPENSSL_cleanse(transport.data(), size_t(transport.size()));
        return fail(GeneralError, QStringLiteral("Não foi possível executar pk12util (libnss3-tools): %1").arg(tool.errorString()));
    }
    // m_password is the database password here; closing the write channel marks its end. The exit
    // status and exit code below decide success.
    tool.write(m_password);
    tool.closeWriteChannel();
    tool.waitForFinished(60000);
    QByteArray blob = tool.readAllStandardOutput();
    const QString messages = QString::fromLocal8Bit(tool.readAllStandardError()).trimmed();
    const bool ok = tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    if (!ok) {
        OPENSSL_cleanse(blob.data(), size_t(blob.size()));
        OPENSSL_cleanse(transport.data(), size_t(transport.size()));
        // Only pk12util's bad-password message maps to WrongPasswordError, so that the caller can
        // ask again; any other failure carries pk12util's own messages.
        if (messages.contains(QStringLiteral("SEC_ERROR_BAD_PASSWORD")))
            return fail(WrongPasswordError, QStringLiteral("Senha do certificado inválida."));
        return fail(GeneralError, QStringLiteral("O certificado '%1' não foi obtido de '%2': %3").arg(m_certificateName, folder, messages));
    }
    // The blob is opened with the one-time password, and both are overwritten whatever the
    // outcome.
    const bool signedOk = signFromPkcs12(blob, transport, m_certificateName);
    OPENSSL_cleanse(blob.data(), size_t(blob.size()));
    OPENSSL_cleanse(transport.data(), size_t(transport.size()));
    return signedOk;
}

bool PdfSigner::signWithCertificateInToken()
{
    if (!checkFiles())
        return false;
    if (m_container.isEmpty())
        return fail(GeneralError, QStringLiteral("O rótulo da chave do token não foi informado."));
    Pkcs11Key token;
    // A PIN that was set is used; without one, the password serves as the PIN.
    switch (token.open(m_provider, m_container, m_pin.isEmpty() ? m_password : m_pin)) {
    case Pkcs11Key::Ok:
        // The key and certificate stay owned by `token`, which lives until signPdf returns. No
        // chain is passed, so the signature carries no further certificates.
        return signPdf(token.key(), token.certificate(), nullptr);
    case Pkcs11Key::WrongPin:
        return fail(WrongPasswordError, token.errorString());
    // NotFound and Failed both become GeneralError.
    default:
        return fail(GeneralError, token.errorString());
    }
}

bool PdfSigner::signFromPkcs12(const QByteArray &pfxBytes, const QByteArray &password, const QString &origin)
{
    Bio pfxBio(BIO_new_mem_buf(pfxBytes.constData(), int(pfxBytes.size())));
    Pkcs12 p12(d2i_PKCS12_bio(pfxBio.get(), nullptr));
    if (!p12)
        return fail(GeneralError, QStringLiteral("O arquivo '%1' não é um certificado PKCS#12: %2").arg(origin, opensslError()));
    const char *pass = password.constData();
    // A MAC mismatch means a wrong password. An empty password is tried both as the empty string
    // and as a null password, since PKCS#12 files accept one form or the other.
    if (!PKCS12_verify_mac(p12.get(), pass, int(password.size()))
        && !(password.isEmpty() && PKCS12_verify_mac(p12.get(), nullptr, 0)))
        return fail(WrongPasswordError, QStringLiteral("Senha do certificado inválida."));
    // When only the null form verified, PKCS12_parse needs the null password too.
    if (password.isEmpty() && !PKCS12_verify_mac(p12.get(), pass, 0))
        pass = nullptr;
    EVP_PKEY *rawKey = nullptr;
    X509 *rawCert = nullptr;
    STACK_OF(X509) *rawChain = nullptr;
    if (!PKCS12_parse(p12.get(), pass, &rawKey, &rawCert, &rawChain))
        return fail(WrongPasswordError, QStringLiteral("Senha do certificado inválida: %1").arg(opensslError()));
    // Ownership is taken at once, so every later return frees what was parsed.
    Key key(rawKey);
    Cert cert(rawCert);
    Chain chain(rawChain);
    // A PKCS#12 may hold certificates only; without both a key and a certificate there is nothing
    // to sign with.
    if (!key || !cert)
        return fail(GeneralError, QStringLiteral("O certificado '%1' não tem chave privada.").arg(origin));
    return signPdf(key.get(), cert.get(), chain.get());
}

bool PdfSigner::signPdf(EVP_PKEY *key, X509 *cert, STACK_OF(X509) *chain)
{
    QFile in(m_source);
    if (!in.open(QIODevice::ReadOnly))
        return fail(GeneralError, QStringLiteral("Não foi possível abrir '%1': %2").arg(m_source, in.errorString()));
    QByteArray pdf = in.readAll();
    in.close();

    // Both keywords are searched from the end, so they belong to the latest revision. Only a
    // classic trailer dictionary before the final startxref is understood; anything else is
    // refused as a compressed cross-reference.
    const qsizetype startxref = pdf.lastIndexOf("startxref");
    const qsizetype trailerAt = pdf.lastIndexOf("trailer");
    if (!pdf.startsWith("%PDF-") || startxref < 0)
        return fail(GeneralError, QStringLiteral("'%1' não é um arquivo PDF.").arg(m_source));
    if (trailerAt < 0 || trailerAt > startxref)
        return fail(GeneralError, QStringLiteral("'%1' usa uma tabela de referências comprimida, que não é suportada.").arg(m_source));
    // The patterns run on the text from the last trailer onwards, so /Root, /Size and the offset
    // after startxref come from the latest trailer.
    const QString tail = QString::fromLatin1(pdf.mid(trailerAt));
    const auto trailer = QRegularExpression(QStringLiteral("/Root\\s+(\\d+)\\s+(\\d+)\\s+R")).match(tail);
    const auto size = QRegularExpression(QStringLiteral("/Size\\s+(\\d+)")).match(tail);
    // This offset becomes /Prev of the new trailer, chaining the new cross-reference section to
    // the previous one.
    const auto prev = QRegularExpression(QStringLiteral("startxref\\s+(\\d+)")).match(tail);
    const auto info = QRegularExpression(QStringLiteral("/Info\\s+\\d+\\s+\\d+\\s+R")).match(tail);
    // /Info and /ID are copied verbatim into the new trailer when present.
    const auto id = QRegularExpression(QStringLiteral("/ID\\s*\\[[^\\]]*\\]")).match(tail);
    if (!trailer.hasMatch() || !size.hasMatch() || !prev.hasMatch())
        return fail(GeneralError, QStringLiteral("O trailer de '%1' não foi reconhecido.").arg(m_source));
    const QByteArray rootNum = trailer.captured(1).toLatin1(), rootGen = trailer.captured(2).toLatin1();

    // Every definition of the root object is matched and the last one is kept, since a later
    // update overrides earlier ones. Latin-1 maps each byte to one character, so the match
    // positions are byte offsets into pdf.
    const QRegularExpression objStart(QStringLiteral("(^|[\\r\\n\\s])%1\\s+%2\\s+obj").arg(QString::fromLatin1(rootNum), QString::fromLatin1(rootGen)));
    qsizetype catalogAt = -1;
    for (auto it = objStart.globalMatch(QString::fromLatin1(pdf)); it.hasNext();)
        catalogAt = it.next().capturedEnd();
    const qsizetype dictAt = catalogAt < 0 ? -1 : pdf.indexOf("<<", catalogAt);
    const qsizetype dictEnd = dictAt < 0 ? -1 : dictionaryEnd(pdf, dictAt);
    if (dictEnd < 0)
        return fail(GeneralError, QStringLiteral("O catálogo de '%1' não foi encontrado.").arg(m_source));
    const QByteArray catalog = pdf.mid(dictAt, dictEnd - dictAt);
    // A catalog that already has /AcroForm is refused rather than merged.
    if (catalog.contains("/AcroForm"))
        return fail(GeneralError, QStringLiteral("'%1' já tem um formulário ou assinatura; não pode ser assinado de novo.").arg(m_source));

    // The new objects take the numbers from /Size onwards: e.g. /Size 12 gives signature 12, field
    // 13 and form 14, and the new trailer gets /Size 15.
    const int firstNew = size.captured(1).toInt();
    const int sigNum = firstNew, fieldNum = firstNew + 1, formNum = firstNew + 2;
    QList<std::pair<int, qsizetype>> offsets;
    QByteArray out = pdf;
    // The newline keeps the first new object from starting on the old %%EOF line.
    if (!out.endsWith('\n'))
        out += '\n';

    // The byte offset of each new object is recorded for the cross-reference section.
    offsets.append({sigNum, out.size()});
    const QByteArray when = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
    out += QByteArray::number(sigNum) + " 0 obj\n<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached /ByteRange ";
    // The positions of the placeholder and of the hex string are kept so that both can be
    // overwritten in place later.
    const qsizetype byteRangeAt = out.size();
    out += ByteRangePlaceholder + " /Contents ";
    const qsizetype contentsAt = out.size();
    // 2 × ContentsBytes zeros, since each signature byte takes two hex digits; contentsAt points
    // at '<', and contentsEnd points just past '>'.
    out += '<' + QByteArray(ContentsBytes * 2, '0') + '>';
    const qsizetype contentsEnd = out.size();
    out += " /M (D:" + when + "Z)";
    if (!m_reason.isEmpty())
        out += " /Reason " + pdfText(m_reason);
    out += " >>\nendobj\n";

    offsets.append({fieldNum, out.size()});
    out += QByteArray::number(fieldNum) + " 0 obj\n<< /Type /Annot /Subtype /Widget /FT /Sig /T " + pdfText(QStringLiteral("Assinatura"))
           + " /V " + QByteArray::number(sigNum) + " 0 R /F 132 /Rect [0 0 0 0] >>\nendobj\n";
    offsets.append({formNum, out.size()});
    out += QByteArray::number(formNum) + " 0 obj\n<< /Fields [" + QByteArray::number(fieldNum) + " 0 R] /SigFlags 3 >>\nendobj\n";
    // The catalog is written again under its own number and generation: its dictionary without the
    // closing ">>", plus /AcroForm. This copy overrides the old one.
    const qsizetype catalogOffset = out.size();
    out += rootNum + ' ' + rootGen + " obj\n" + catalog.left(catalog.size() - 2) + " /AcroForm " + QByteArray::number(formNum)
           + " 0 R >>\nendobj\n";

    const qsizetype xrefAt = out.size();
    auto entry = [](qsizetype offset, int gen) {
        // Each entry is 20 bytes: a ten-digit offset, a space, a five-digit generation and " n
        // \n".
        return QByteArray::number(offset).rightJustified(10, '0') + ' ' + QByteArray::number(gen).rightJustified(5, '0') + " n \n";
    };
    // Two subsections follow: one entry for the rewritten catalog, and three entries from sigNum
    // onwards in the order the objects were appended.
    out += "xref\n" + rootNum + " 1\n" + entry(catalogOffset, rootGen.toInt());
    out += QByteArray::number(sigNum) + " 3\n";
    for (const auto &[num, offset] : offsets)
        out += entry(offset, 0);
    out += "trailer\n<< /Size " + QByteArray::number(formNum + 1) + " /Root " + rootNum + ' ' + rootGen + " R";
    if (info.hasMatch())
        out += ' ' + info.captured(0).toLatin1();
    if (id.hasMatch())
        out += ' ' + id.captured(0).toLatin1();
    out += " /Prev " + prev.captured(1).toLatin1() + " >>\nstartxref\n" + QByteArray::number(xrefAt) + "\n%%EOF\n";

    // The range covers [0, contentsAt) and [contentsEnd, end of file), i.e. everything but the hex
    // string and its brackets. E.g. with contentsAt 1000, contentsEnd is 1000 + 32770 = 33770, and
    // a 34500-byte file gives [0 1000 33770 730], padded with spaces to the placeholder's length.
    const QByteArray range = ("[0 " + QByteArray::number(contentsAt) + ' ' + QByteArray::number(contentsEnd) + ' '
                              + QByteArray::number(out.size() - contentsEnd) + ']')
                                 .leftJustified(ByteRangePlaceholder.size(), ' ');
    out.replace(byteRangeAt, range.size(), range);

    // The byte range is written before these bytes are taken, so the signature covers the final
    // /ByteRange.
    const QByteArray signedBytes = out.left(contentsAt) + out.mid(contentsEnd);
    Bio data(BIO_new_mem_buf(signedBytes.constData(), int(signedBytes.size())));
    // CMS_DETACHED leaves the data out of the signature; CMS_BINARY signs the bytes without
    // line-ending translation.
    Cms cms(CMS_sign(cert, key, chain, data.get(), CMS_DETACHED | CMS_BINARY));
    if (!cms)
        return fail(GeneralError, QStringLiteral("Falha ao criar a assinatura: %1").arg(opensslError()));
    unsigned char *der = nullptr;
    const int derSize = i2d_CMS_ContentInfo(cms.get(), &der);
    if (derSize <= 0)
        return fail(GeneralError, QStringLiteral("Falha ao codificar a assinatura: %1").arg(opensslError()));
    const QByteArray hex = QByteArray(reinterpret_cast<const char *>(der), derSize).toHex().toUpper();
    OPENSSL_free(der);
    if (hex.size() > ContentsBytes * 2)
        return fail(GeneralError, QStringLiteral("A assinatura (%1 bytes) não cabe no espaço reservado.").arg(derSize));
    // The hex is written after '<'; unused room stays as trailing zeros. The file length does not
    // change, so the byte range stays valid.
    out.replace(contentsAt + 1, hex.size(), hex);

    // QSaveFile writes to a temporary file and renames it on commit, so the destination is either
    // complete or left as it was.
    QSaveFile dest(m_dest);
    if (!dest.open(QIODevice::WriteOnly) || dest.write(out) != out.size() || !dest.commit())
        return fail(GeneralError, QStringLiteral("Não foi possível gravar '%1': %2").arg(m_dest, dest.errorString()));
    return true;
}
