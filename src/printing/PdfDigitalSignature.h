#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

// A signer's digital-signature settings, as the shared database holds them.
// Paths in them are used only inside the certificate folder (see
// PdfDigitalSignature::checkedSettings), and no library is named: a token's
// module is one p11-kit registers on the workstation.
struct DigitalSignatureSettings
{
    enum Kind { CertificateStore = 1, CertificateFile = 2, Token = 3 };
    int certificateKind = CertificateFile;
    QString certificate;     // certificate nickname (store), PKCS#12 file, or the token's label (token)
    QString keyContainer;    // store: the NSS database folder (empty: ~/.pki/nssdb); token: the key's label
    int passwordMode = 1;
};

// The certificate password typed last, held for one signer until log-off or exit.
class SignaturePasswordHolder
{
public:
    ~SignaturePasswordHolder() { clear(); }

    void hold(int signerId, const QString &password, const QDateTime &typedAt);
    // The held password of this signer; none for anyone else.
    std::optional<QString> password(int signerId) const;
    // Mode 1 asks every time; modes 2, 3 and 4 once 0, 1 and 1 hours have passed
    // since the password was typed; other modes never ask again.
    bool mustAsk(int signerId, int passwordMode, const QDateTime &now) const;
    // Drops the password, overwriting the memory that held it.
    void clear();

private:
    int m_signerId = 0;
    QString m_password;
    QDateTime m_typedAt;
    bool m_held = false;
};

// Signs the PDF of a signed exam with the signer's certificate: asks for the
// password when needed (one more time after a wrong one), signs into a new file
// and puts it in the place of the original.
class PdfDigitalSignature
{
public:
    static const QString AskText;
    static const QString RetryText;

    // Shows the masked password prompt; no value when the user cancelled.
    using PasswordPrompt = std::function<std::optional<QString>(const QString &text)>;

    // `certificateFolder`: the configured folder that holds the certificate
    // files and databases the settings name (SignaturesFolder).
    PdfDigitalSignature(SignaturePasswordHolder &holder, PasswordPrompt prompt, const QString &certificateFolder);

    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    // False when the PDF stays unsigned; error() then tells why, empty when the
    // user cancelled or there was nothing to sign.
    bool sign(const QString &pdfPath, int signerId, const DigitalSignatureSettings &settings);
    QString error() const { return m_error; }

    static QString timedName(const QString &pdfPath, const QString &suffix);

    // The settings as they may be used: the PKCS#12 file and the NSS database
    // folder as plain paths inside the certificate folder (relative to it, or
    // absolute and inside it), the token named by its label, never by a file.
    // No value, with `refusal` telling why, otherwise.
    static std::optional<DigitalSignatureSettings> checkedSettings(const DigitalSignatureSettings &stored, const QString &certificateFolder,
                                                                   QString *refusal);

private:
    SignaturePasswordHolder &m_holder;
    PasswordPrompt m_prompt;
    QString m_certificateFolder;
    std::function<QDateTime()> m_clock;
    QString m_error;
};
