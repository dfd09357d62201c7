#pragma once

#include "app/ClinicFolders.h"
#include "app/exam/CurrentExam.h"
#include "components/fieldpanel/Money.h"
#include "printing/PdfDigitalSignature.h"

#include <QPointer>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

class CurrentExam;
class ExamPrinting;
class ReportDelivery;

// A user's digital-signature settings as stored (Usuario_Assinatura_Digital).
struct StoredSignatureSettings
{
    bool found = false;
    bool inUse = false;
    bool allowWithdrawal = false;   // the master may also withdraw this signer's signatures
    DigitalSignatureSettings settings;

    static StoredSignatureSettings load(const QSqlDatabase &db, int userId, QString *error = nullptr);
};

// Signing and withdrawing the signature of an exam, and the digital signature
// of the PDFs of a signed exam.
class ExamSigning
{
public:
    struct Context {
        int userId = 0;
        QString userLogin;
        bool master = false;
        int clinicId = 0;
        ClinicFolders folders;      // signatures and PDFs
    };

    // What the window does around a signing; every hook may stay unset.
    struct Hooks {
        // Verifica_Permissão; unset: the session profile's permission.
        std::function<int(const QString &item)> permission;
        // Saves the exam's report pages before signing.
        std::function<bool()> savePages;
        // The stored exam's value; empty when it could not be computed (the
        // calculation said why). Unset: the value is left alone.
        std::function<std::optional<Money>(const QString &examNumber)> examValue;
    };

    // The session's user and clinic with the configured folders.
    static Context sessionContext();

    // No delivery: nothing beyond this database is told (the integration and
    // the publication are not configured). `printing` writes the PDFs a
    // clinic wants at signing (none without it). When `exam` is the signed
    // exam, it reads its row again after each toggle, so its observers follow.
    ExamSigning(const QSqlDatabase &db, Context context, ReportDelivery *delivery, ExamPrinting *printing,
                CurrentExam *exam, Hooks hooks = {});

    // Signs an unsigned exam or withdraws the signature of a signed one; true
    // when the toggle took place.
    bool Exame_Assinar(const QString &examNumber);
    // The user is a physician whose signature picture, if any, is in place.
    bool ImagemdaAssinaturaOK(int userId);
    // Whether the session's user may withdraw the signature of the signed
    // exam and sign it again: the signing permission, the right to withdraw
    // that signer's signature, the signature picture and, when the clinic
    // recalculates at signing, the exam's value. Each refusal is shown. The
    // value computed here is the one the next signing of that exam stores.
    bool mayWithdrawAndSign(const QString &examNumber);

    // The publication of the signed exam already rendered its PDF.
    void setPdfAlreadyMade(bool made) { m_pdfAlreadyMade = made; }
    bool pdfAlreadyMade() const { return m_pdfAlreadyMade; }

    // The page PDFs of an exam: exactly exam + "_" + two digits + ".pdf".
    static bool isPagePdfOf(const QString &fileName, const QString &examNumber);
    // Deletes them from the PDF folder; false after reporting a file that could not go.
    bool deletePagePdfs(const QString &examNumber);

private:
    bool withdraw(const QString &examNumber, const QVariant &signerId);
    bool sign(const QString &examNumber);
    bool setSigned(const QString &examNumber, bool isSigned, bool stamp);
    bool clinicFlag(const QString &sql, bool *value);
    bool mayWithdraw(int signerId);
    void reportDeliveryFailure(const QString &context);

    QSqlDatabase m_db;
    Context m_context;
    void examChanged(const QString &examNumber);

    ReportDelivery *m_delivery;
    ExamPrinting *m_printing;
    QPointer<CurrentExam> m_exam;
    Hooks m_hooks;
    bool m_pdfAlreadyMade = false;
    // The value a re-sign check computed, for that exam's next signing.
    std::optional<std::pair<QString, Money>> m_checkedValue;
};

// Signs the PDF of a signed exam with its signer's certificate, after the
// print run wrote it.
class ExamPdfSigning
{
public:
    // `certificateFolder`: where the certificate files and databases the
    // signers' settings name must lie (SignaturesFolder).
    ExamPdfSigning(const QSqlDatabase &db, SignaturePasswordHolder &holder, PdfDigitalSignature::PasswordPrompt prompt,
                   const QString &certificateFolder);

    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    // False when the PDF stays as it was: not a signed exam, no signature in
    // use, cancelled or failed (the failure is shown).
    bool sign(const QString &pdfPath, const QString &examNumber);

    // The password held for the session's signer: dropped at log-off (call
    // logOff()) and at exit.
    static SignaturePasswordHolder &sessionHolder();
    static void logOff() { sessionHolder().clear(); }

private:
    QSqlDatabase m_db;
    SignaturePasswordHolder &m_holder;
    PdfDigitalSignature::PasswordPrompt m_prompt;
    QString m_certificateFolder;
    std::function<QDateTime()> m_clock;
};
