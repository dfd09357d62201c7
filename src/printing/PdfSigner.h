#pragma once

#include <QByteArray>
#include <QString>

// Signs a PDF file with a certificate and its key: an incremental update adds
// an invisible signature field whose /Contents holds a detached CMS signature
// (adbe.pkcs7.detached) over the /ByteRange. The key comes from a PKCS#12
// file, from an NSS certificate database (the platform's certificate store,
// read through pk12util) or from a PKCS#11 token (among the modules p11-kit
// registers on the workstation).
class PdfSigner
{
public:
    // The error number a wrong certificate password gives, so that callers can ask again.
    static constexpr quint32 WrongPasswordError = 0x80131500;

    PdfSigner() = default;
    ~PdfSigner();
    PdfSigner(const PdfSigner &) = delete;
    PdfSigner &operator=(const PdfSigner &) = delete;

    void setSourcePdfFileName(const QString &path) { m_source = path; }
    void setDestPdfFileName(const QString &path) { m_dest = path; }
    void setVisibleSign(bool visible) { m_visible = visible; }
    void setPfxFileName(const QString &path) { m_pfx = path; }
    void setPfxPassword(const QString &password);
    void setReason(const QString &reason) { m_reason = reason; }
    // Certificate store: the certificate's nickname, and the NSS database
    // folder (empty: the user's ~/.pki/nssdb). PfxPassword opens the database.
    void setCertificateName(const QString &name) { m_certificateName = name; }
    void setCertificateStore(const QString &folder) { m_store = folder; }
    // Token: the token's label (ProviderName; empty: any token), the label
    // of the key and its certificate on the token (KeyContainerName) and the
    // PIN. A ProviderName that names a file is refused: no module is loaded
    // from it.
    void setProviderName(const QString &token) { m_provider = token; }
    void setKeyContainerName(const QString &label) { m_container = label; }
    void setPinCode(const QString &pin);

    QString sourcePdfFileName() const { return m_source; }
    QString destPdfFileName() const { return m_dest; }
    bool visibleSign() const { return m_visible; }

    // Writes the signed copy of the source to the destination. False on failure,
    // with errorNumber() and errorString() telling why.
    bool signWithCertificateInFile();
    bool signWithCertificateInStore();
    bool signWithCertificateInToken();

    quint32 errorNumber() const { return m_errorNumber; }
    QString errorString() const { return m_error; }

    // Forgets the password, overwriting the memory that held it.
    void clearPassword();

private:
    bool fail(quint32 number, const QString &text);
    bool signFromPkcs12(const QByteArray &pfxBytes, const QByteArray &password, const QString &origin);
    bool signPdf(struct evp_pkey_st *key, struct x509_st *cert, struct stack_st_X509 *chain);
    bool checkFiles();

    QString m_source, m_dest, m_pfx, m_reason;
    QString m_certificateName, m_store, m_provider, m_container;
    QByteArray m_password, m_pin;
    bool m_visible = false;
    quint32 m_errorNumber = 0;
    QString m_error;
};
