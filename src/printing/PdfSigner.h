#pragma once

#include <QByteArray>
#include <QString>

// Signs a PDF file with a certificate and its key from a PKCS#12 file: an
// incremental update adds an invisible signature field whose /Contents holds a
// detached CMS signature (adbe.pkcs7.detached) over the /ByteRange.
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

    QString sourcePdfFileName() const { return m_source; }
    QString destPdfFileName() const { return m_dest; }
    bool visibleSign() const { return m_visible; }

    // Writes the signed copy of the source to the destination. False on failure,
    // with errorNumber() and errorString() telling why.
    bool signWithCertificateInFile();

    quint32 errorNumber() const { return m_errorNumber; }
    QString errorString() const { return m_error; }

    // Forgets the password, overwriting the memory that held it.
    void clearPassword();

private:
    bool fail(quint32 number, const QString &text);

    QString m_source, m_dest, m_pfx, m_reason;
    QByteArray m_password;
    bool m_visible = false;
    quint32 m_errorNumber = 0;
    QString m_error;
};
