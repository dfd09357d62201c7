/*
 * Signs a PDF that is already written, using the signer's certificate file, certificate store or
 * token. The password is asked through a prompt and kept between calls in a
 * SignaturePasswordHolder. sign checks the stored settings against the certificate folder, then
 * takes the held password or prompts for one, signs into a copy named with the time, and on
 * success renames that copy over the original. A typed password that works is held with the moment
 * it worked, and mustAsk uses that moment and the password mode to decide when to ask again.
 */
#include "printing/PdfDigitalSignature.h"

#include "app/MessageService.h"
#include "printing/PdfSigner.h"
#include "printing/Pkcs11Key.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <filesystem>
#include <system_error>

const QString PdfDigitalSignature::AskText =
    QStringLiteral("Por favor, digite a senha da assinatura digital e clique em 'OK'.\n"
                   "Clicando em 'Cancelar' o exame continuará assinado porém sem a assinatura digital.");
const QString PdfDigitalSignature::RetryText =
    QStringLiteral("Senha inválida!! Por favor, digite a senha da assinatura digital e clique em 'OK'.\n"
                   "Clicando em 'Cancelar' o exame continuará assinado porém sem a assinatura digital..");

namespace {

// Overwrites the text with NUL characters, then empties it.
void wipe(QString &s)
{
    s.fill(QLatin1Char('\0'));
    s.clear();
}

} // namespace

void SignaturePasswordHolder::hold(int signerId, const QString &password, const QDateTime &typedAt)
{
    // Clearing first wipes any earlier password, since only one signer's password is held at a
    // time.
    clear();
    m_signerId = signerId;
    m_password = password;
    m_typedAt = typedAt;
    m_held = true;
}

std::optional<QString> SignaturePasswordHolder::password(int signerId) const
{
    // A password held for a different signer counts as none.
    if (!m_held || signerId != m_signerId)
        return std::nullopt;
    return m_password;
}

bool SignaturePasswordHolder::mustAsk(int signerId, int passwordMode, const QDateTime &now) const
{
    if (!password(signerId))
        return true;
    int hours = -1;
    switch (passwordMode) {
    // Mode 1 asks on every signature. Mode 2 asks once any time has passed, because zero hours is
    // reached at once. Modes 3 and 4 keep the password for an hour, and any other mode keeps it
    // until it is cleared.
    case 1:
        return true;
    case 2:
        hours = 0;
        break;
    case 3:
    case 4:
        hours = 1;
        break;
    default:
        return false;
    }
    // Example: in mode 3, typed at 10:00 and checked at 10:59 gives 3540 seconds, which is under
    // 3600, so the held password is used.
    return m_typedAt.secsTo(now) >= qint64(hours) * 3600;
}

void SignaturePasswordHolder::clear()
{
    wipe(m_password);
    m_held = false;
    m_signerId = 0;
    m_typedAt = {};
}

PdfDigitalSignature::PdfDigitalSignature(SignaturePasswordHolder &holder, PasswordPrompt prompt, const QString &certificateFolder)
    : m_holder(holder), m_prompt(std::move(prompt)), m_certificateFolder(certificateFolder),
      m_clock([] { return QDateTime::currentDateTime(); }) {}

std::optional<DigitalSignatureSettings> PdfDigitalSignature::checkedSettings(const DigitalSignatureSettings &stored,
                                                                             const QString &certificateFolder, QString *refusal)
{
    auto refuse = [&](const QString &text) {
        if (refusal)
            *refusal = text;
        return std::nullopt;
    };
    // A path from the database, as a path inside the certificate folder.
    auto inside = [&](const QString &value, QString *path) {
        // The lambda writes either the refusal text or the checked path into the same out
        // parameter, and each caller uses it accordingly.
        if (certificateFolder.trimmed().isEmpty()) {
            *path = QStringLiteral("A pasta das assinaturas (SignaturesFolder) não está configurada nesta estação: o certificado digital "
                                   "'%1' não pode ser usado.")
                        .arg(value);
            return false;
        }
        const QString root = QDir::cleanPath(certificateFolder);
        const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
        const QString trimmed = value.trimmed();
        // Backslashes and any '..' segment are refused, and the cleaned path must also start with
        // the folder plus a separator. For the folder '/certs', 'a/b.pfx' becomes
        // '/certs/a/b.pfx', while '/etc/b.pfx' and '/certsx/b.pfx' are refused.
        const bool plain = !trimmed.isEmpty() && !trimmed.contains(QLatin1Char('\\'))
                           && !trimmed.split(QLatin1Char('/')).contains(QStringLiteral(".."));
        const QString full = QDir::cleanPath(QDir::isAbsolutePath(trimmed) ? trimmed : prefix + trimmed);
        if (!plain || !full.startsWith(prefix)) {
            *path = QStringLiteral("O certificado digital indica '%1', fora da pasta das assinaturas '%2': o caminho não é usado.")
                        .arg(value, certificateFolder);
            return false;
        }
        *path = full;
        return true;
    };

    DigitalSignatureSettings s = stored;
    QString checked;
    switch (s.certificateKind) {
    case DigitalSignatureSettings::CertificateFile:
        if (!inside(s.certificate, &checked))
            return refuse(checked);
        s.certificate = checked;
        break;
    case DigitalSignatureSettings::CertificateStore:
        // Without a folder the signer's own database (~/.pki/nssdb) is meant.
        if (!s.keyContainer.trimmed().isEmpty()) {
            if (!inside(s.keyContainer, &checked))
                return refuse(checked);
            s.keyContainer = checked;
        }
        break;
    case DigitalSignatureSettings::Token:
        // A token is named by its provider; a name that points at a file is refused.
        if (Pkcs11Key::namesAFile(s.certificate))
            return refuse(Pkcs11Key::fileRefusal(s.certificate));
        break;
    default:
        break;
    }
    return s;
}

QString PdfDigitalSignature::timedName(const QString &pdfPath, const QString &suffix)
{
    QString name = pdfPath;
    // Only a trailing .pdf in any case is replaced: 'exam.PDF' with the suffix '143005' becomes
    // 'exam_143005.pdf'. A path without that ending comes back unchanged.
    return name.replace(QRegularExpression(QStringLiteral("\\.pdf$"), QRegularExpression::CaseInsensitiveOption),
                        QLatin1Char('_') + suffix + QStringLiteral(".pdf"));
}

bool PdfDigitalSignature::sign(const QString &pdfPath, int signerId, const DigitalSignatureSettings &stored)
{
    // These early returns leave m_error empty, so a missing file, an unsupported kind or a
    // cancelled prompt are not reported as errors.
    m_error.clear();
    if (!QFile::exists(pdfPath))
        return false;
    const int kind = stored.certificateKind;
    if (kind != DigitalSignatureSettings::CertificateFile && kind != DigitalSignatureSettings::CertificateStore
        && kind != DigitalSignatureSettings::Token)
        return false;

    // Refused settings are told before any password is asked.
    const std::optional<DigitalSignatureSettings> checked = checkedSettings(stored, m_certificateFolder, &m_error);
    if (!checked)
        return false;
    const DigitalSignatureSettings &settings = *checked;

    QString password;
    bool typed = false;
    if (m_holder.mustAsk(signerId, settings.passwordMode, m_clock())) {
        const std::optional<QString> answer = m_prompt(AskText);
        if (!answer)
            return false;
        password = *answer;
        typed = true;
    } else {
        password = *m_holder.password(signerId);
    }

    QString signedPath;
    // The loop runs at most twice, because one retry is offered only when a just-typed password is
    // wrong.
    for (bool retried = false;;) {
        PdfSigner signer;
        // Each attempt names the copy from the time at that attempt.
        signedPath = timedName(pdfPath, m_clock().toString(QStringLiteral("hhmmss")));
        signer.setSourcePdfFileName(pdfPath);
        signer.setDestPdfFileName(signedPath);
        signer.setVisibleSign(false);
        signer.setPfxPassword(password);
        bool done = false;
        if (kind == DigitalSignatureSettings::CertificateFile) {
            signer.setPfxFileName(settings.certificate);
            done = signer.signWithCertificateInFile();
        } else if (kind == DigitalSignatureSettings::CertificateStore) {
            signer.setCertificateName(settings.certificate);
            signer.setCertificateStore(settings.keyContainer);
            done = signer.signWithCertificateInStore();
        } else {
            signer.setProviderName(settings.certificate);
            signer.setKeyContainerName(settings.keyContainer);
            // For a token, the same password also serves as the PIN.
            signer.setPinCode(password);
            done = signer.signWithCertificateInToken();
        }
        if (done) {
            // Only a typed password is held, stamped with the time it worked. A held password that
            // works keeps its first stamp, so its hour runs from the first typing.
            if (typed)
                m_holder.hold(signerId, password, m_clock());
            wipe(password);
            break;
        }
        // No new prompt follows in this run: the error below is reported, and the next signature
        // asks again.
        if (signer.errorNumber() == PdfSigner::WrongPasswordError && !typed)
            m_holder.clear();   // a held password that no longer opens the certificate is useless
        if (signer.errorNumber() == PdfSigner::WrongPasswordError && typed && !retried) {
            retried = true;
            wipe(password);
            const std::optional<QString> answer = m_prompt(RetryText);
            // Cancelling the retry returns false with no error text.
            if (!answer)
                return false;
            password = *answer;
            continue;
        }
        wipe(password);
        m_error = QStringLiteral("Ao assinar o PDF digitalmente, ocorreu o seguinte erro:\n\n") + signer.errorString();
        return false;
    }

    // The signed copy takes the original's place in one rename, so the page
    // PDF is never missing: a failure leaves the unsigned one.
    std::error_code renamed;
    // The error_code form reports a failed rename without throwing.
    std::filesystem::rename(std::filesystem::path(signedPath.toStdU16String()), std::filesystem::path(pdfPath.toStdU16String()), renamed);
    if (renamed) {
        m_error = Messages::failedWhile(QStringLiteral("renomear '") + signedPath + QStringLiteral("' para '") + pdfPath + QStringLiteral("'"))
                  + QStringLiteral("\r\n\r\n") + QString::number(renamed.value()) + QStringLiteral(" - ")
                  + QString::fromLocal8Bit(renamed.message());
        // The signed copy is deleted, so only the unsigned original remains.
        QFile::remove(signedPath);
        return false;
    }
    return true;
}
