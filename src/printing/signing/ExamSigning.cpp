/*
 * Signs and unsigns exams in the database, and digitally signs the PDF of a signed exam.
 * Exame_Assinar reads the exam's flag. To withdraw, it checks the right to do so, clears the flag
 * in an audited transaction, tells the delivery and deletes the page PDFs. To sign, it checks the
 * signature picture, saves the pages, may recalculate the value, sets the flag and signer,
 * delivers and may print a PDF. mayWithdrawAndSign runs the same checks ahead of time and keeps
 * the value it computes. ExamPdfSigning works apart from these and hands the signer's stored
 * certificate settings to PdfDigitalSignature.
 */
#include "printing/signing/ExamSigning.h"

#include "app/ConfigReader.h"
#include "app/audit/AuditTrail.h"
#include "app/login/Permissions.h"
#include "app/MessageService.h"
#include "app/Session.h"
#include "app/StringTable.h"
#include "components/datalibrary/TransactionScope.h"
#include "printing/ExamPrinting.h"
#include "printing/signing/ReportDelivery.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <utility>

namespace {

// Shows the context with the driver's native error code and text, under the attention title.
void showSqlError(const QString &context, const QSqlError &error)
{
    Messages::show(Messages::errorText(context, error.nativeErrorCode().toLongLong(), error.text()), Messages::attentionTitle());
}

} // namespace

// A failed query fills error, when one is given, as "code - text" and returns found false. A user
// without a row also gives found false but leaves error untouched, so callers tell the two cases
// apart only through error. A flag counts as set only when its column holds exactly 1.
StoredSignatureSettings StoredSignatureSettings::load(const QSqlDatabase &db, int userId, QString *error)
{
    StoredSignatureSettings s;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT Em_Uso, Permite_Retirar_Assinatura, Tipo_Certificado, Certificado, Container, Senha_Modo "
                             "FROM Usuario_Assinatura_Digital WHERE ID_Usuario = ?"));
    q.addBindValue(userId);
    if (!q.exec()) {
        if (error)
            *error = QString::number(q.lastError().nativeErrorCode().toLongLong()) + QStringLiteral(" - ") + q.lastError().text();
        return s;
    }
    if (!q.next())
        return s;
    s.found = true;
    s.inUse = q.value(0).toInt() == 1;
    s.allowWithdrawal = q.value(1).toInt() == 1;
    s.settings.certificateKind = q.value(2).toInt();
    s.settings.certificate = q.value(3).toString();
    s.settings.keyContainer = q.value(4).toString();
    s.settings.passwordMode = q.value(5).toInt();
    return s;
}

// Copies the session's values at the time of the call, so a context made earlier does not see
// later changes to the session.
ExamSigning::Context ExamSigning::sessionContext()
{
    const Session &session = Session::current();
    Context c;
    c.userId = session.currentUserId;
    c.userLogin = session.currentUserLogin;
    c.master = session.userIsMaster;
    c.clinicId = session.currentClinicId;
    c.folders = ClinicFolders::current();
    return c;
}

ExamSigning::ExamSigning(const QSqlDatabase &db, Context context, ReportDelivery *delivery, ExamPrinting *printing,
                         CurrentExam *exam, Hooks hooks)
    : m_db(db)
    , m_context(std::move(context))
    , m_delivery(delivery)
    , m_printing(printing)
    , m_exam(exam)
    , m_hooks(std::move(hooks))
{
    // An unset permission hook falls back to the profile check, so every later m_hooks.permission
    // call has a target.
    if (!m_hooks.permission)
        m_hooks.permission = [](const QString &item) { return Permissions::Verifica_Permissão(item); };
}

bool ExamSigning::ImagemdaAssinaturaOK(int userId)
{
    QSqlQuery user(m_db);
    user.prepare(QStringLiteral("SELECT ÉPatologista, ID_Patologista FROM Usuário WHERE ID_Usuário = ?"));
    user.addBindValue(userId);
    // A failed query and a missing user both show the same removed-user message.
    if (!user.exec() || !user.next()) {
        Messages::show(QStringLiteral("Usuário removido."), Messages::attentionTitle());
        return false;
    }
    // Only a value of exactly 1 marks the user as a physician.
    if (user.value(0).toInt() != 1) {
        Messages::show(QStringLiteral("Usuário não está cadastrado como médico responsável. Somente usuários associados a médicos "
                                      "responsáveis podem assinar exames.  Entre em contato com o administrador do sistema."),
                       Messages::attentionTitle());
        return false;
    }
    const int physicianId = user.value(1).toInt();
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT Patologista_Nome, Path_Assinatura FROM Patologista WHERE ID_Patologista = ?"));
    q.addBindValue(physicianId);
    if (!q.exec()) {
        showSqlError(Messages::failedWhile(QStringLiteral("verificar a assinatura")), q.lastError());
        return false;
    }
    if (!q.next()) {
        Messages::show(QStringLiteral("Médico responsável associado ao usuário foi removido. Entre em contato com o administrador do sistema."),
                       Messages::attentionTitle());
        return false;
    }
    const QString picture = q.value(1).toString();
    // A physician with no stored picture passes; only a picture that is named must exist. The path
    // checked is the signatures folder text followed directly by the stored name.
    if (picture.isEmpty())
        return true;
    // A stored name that is not a plain file name never reaches the file system.
    if (!picture.contains(QLatin1Char('/')) && !picture.contains(QLatin1Char('\\')) && picture != QLatin1String("..")
        && QFile::exists(m_context.folders.signatures + picture))
        return true;
    Messages::show(QStringLiteral("O arquivo de assinatura eletrônica '") + picture + QStringLiteral("' do médico responsável '")
                       + q.value(0).toString()
                       + QStringLiteral("' não foi localizado. Entre em contato com o administrador do sistema."),
                   Messages::attentionTitle());
    return false;
}

// A permission result of 0 refuses; any other value lets signing go on. An empty number returns
// false with no message, and so does a number with no row.
bool ExamSigning::Exame_Assinar(const QString &examNumber)
{
    if (m_hooks.permission(QStringLiteral("AssinarLaudo")) == 0) {
        Messages::show(QStringLiteral("Usuário não tem permissão para assinar o laudo."), Messages::attentionTitle());
        return false;
    }
    if (examNumber.isEmpty())
        return false;
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT Assinatura, ID_Usuário_Assinatura FROM Exame WHERE Número_Exame = ?"));
    q.addBindValue(examNumber);
    if (!q.exec()) {
        showSqlError(Messages::failedWhile(QStringLiteral("assinar o laudo")), q.lastError());
        return false;
    }
    if (!q.next())
        return false;
    const bool isSigned = q.value(0).toInt() == 1;
    const QVariant signer = q.value(1);
    // Releases the read's result set before sign or withdraw run their own queries on the same
    // connection.
    q.finish();
    if (!isSigned)
        return sign(examNumber);
    // A withdrawal that is refused or fails drops any value kept by mayWithdrawAndSign, so no
    // later signing can reuse it. A successful withdrawal keeps the value for the signing that
    // follows.
    if (withdraw(examNumber, signer))
        return true;
    m_checkedValue.reset();
    return false;
}

// With stamp, Assinatura is set to 1 whatever isSigned says, and the signing date and user are
// written too; without stamp only Assinatura changes. The audit row records the earlier flag as
// the opposite of the new one.
bool ExamSigning::setSigned(const QString &examNumber, bool isSigned, bool stamp)
{
    // The change and its audit row commit together; a failure is shown only
    // after the rollback, so no message waits while the exam row is locked.
    TransactionScope transaction(m_db);
    QSqlQuery q(m_db);
    const QDate today = QDate::currentDate();
    bool ok = transaction.begin();
    if (ok) {
        if (stamp) {
            q.prepare(QStringLiteral("UPDATE Exame SET Assinatura = 1, Data_Assinatura = ?, ID_Usuário_Assinatura = ? WHERE Número_Exame = ?"));
            q.addBindValue(today);
            q.addBindValue(m_context.userId);
        } else {
            q.prepare(QStringLiteral("UPDATE Exame SET Assinatura = ? WHERE Número_Exame = ?"));
            q.addBindValue(isSigned ? 1 : 0);
        }
        q.addBindValue(examNumber);
        ok = q.exec();
    }
    QString auditError;
    if (ok) {
        QVariantMap after{{QStringLiteral("Assinatura"), isSigned ? 1 : 0}};
        if (stamp) {
            after.insert(QStringLiteral("Data_Assinatura"), today);
            after.insert(QStringLiteral("ID_Usuário_Assinatura"), m_context.userId);
        }
        // append runs only after the update succeeded, and commit runs only after append
        // succeeded, so a failure in either skips the rest.
        ok = AuditTrail::append(m_db,
                                {isSigned ? AuditTrail::Signed : AuditTrail::Withdrawn, examNumber,
                                 {{QStringLiteral("Assinatura"), isSigned ? 0 : 1}}, after},
                                m_context.userLogin, &auditError)
             && transaction.commit();
    }
    if (!ok) {
        // The error shown is picked in order: the audit text, else the update's error when it is
        // valid, else the transaction's error. For example, a failed commit leaves auditError
        // empty and the query error invalid, so the transaction's error is shown.
        const QSqlError error = !auditError.isEmpty() ? QSqlError(auditError, QString(), QSqlError::StatementError)
                                : q.lastError().isValid() ? q.lastError()
                                                          : transaction.lastError();
        transaction.rollback();
        showSqlError(Messages::failedWhile(QStringLiteral("atualizar a assinatura do exame '") + examNumber + QStringLiteral("'")),
                     error);
        return false;
    }
    return true;
}

void ExamSigning::reportDeliveryFailure(const QString &context)
{
    // Without a delivery there is no error to read, so nothing is shown.
    if (m_delivery)
        Messages::error(context, m_delivery->lastErrorNumber(), m_delivery->lastErrorText());
}

bool ExamSigning::withdraw(const QString &examNumber, const QVariant &signerValue)
{
    // A null signer column counts as user 0.
    const int signerId = signerValue.isNull() ? 0 : signerValue.toInt();
    if (!mayWithdraw(signerId))
        return false;
    if (!setSigned(examNumber, false, false))
        return false;
    // What follows does not change the outcome, but every failure is shown.
    if (m_delivery) {
        if (m_delivery->integrationActive() && !m_delivery->deliverToIntegration(examNumber, false))
            reportDeliveryFailure(Messages::failedWhile(QStringLiteral("retirar o laudo do exame '") + examNumber
                                  + QStringLiteral("' do sistema integrado")));
        if (!m_delivery->unpublish(examNumber))
            reportDeliveryFailure(Messages::failedWhile(QStringLiteral("retirar o exame '") + examNumber
                                  + QStringLiteral("' da publicação")));
    }
    deletePagePdfs(examNumber);
    examChanged(examNumber);
    return true;
}

bool ExamSigning::mayWithdraw(int signerId)
{
    const StoredSignatureSettings settings = StoredSignatureSettings::load(m_db, signerId);
    // Withdrawal is allowed when the session user is the signer, or when the user is master and
    // the signer's stored settings allow it. For example, master user 1 withdrawing user 5's
    // signature needs user 5's Usuario_Assinatura_Digital row with Permite_Retirar_Assinatura = 1;
    // without that row, being master is not enough.
    const bool allowed = m_context.userId == signerId || (settings.found && settings.allowWithdrawal && m_context.master);
    if (!allowed)
        Messages::show(st(Str::UserQuoteStart) + m_context.userLogin + st(Str::MayNotWithdrawSignatureEnd), st(Str::Attention));
    return allowed;
}

bool ExamSigning::mayWithdrawAndSign(const QString &examNumber)
{
    // Cleared first, so any refusal below leaves no value from an earlier check.
    m_checkedValue.reset();
    if (m_hooks.permission(QStringLiteral("AssinarLaudo")) == 0) {
        Messages::show(QStringLiteral("Usuário não tem permissão para assinar o laudo."), Messages::attentionTitle());
        return false;
    }
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT Assinatura, ID_Usuário_Assinatura FROM Exame WHERE Número_Exame = ?"));
    q.addBindValue(examNumber);
    if (!q.exec()) {
        showSqlError(Messages::failedWhile(QStringLiteral("assinar o laudo")), q.lastError());
        return false;
    }
    if (!q.next())
        return false;
    const bool isSigned = q.value(0).toInt() == 1;
    const int signerId = q.value(1).isNull() ? 0 : q.value(1).toInt();
    q.finish();
    // The withdrawal right is checked only for an exam that is already signed; an unsigned exam
    // goes straight to the picture check.
    if (isSigned && !mayWithdraw(signerId))
        return false;
    if (!ImagemdaAssinaturaOK(m_context.userId))
        return false;
    bool recalculate = false;
    // A failed flag query leaves recalculate false, so the value is then neither computed nor
    // kept.
    clinicFlag(QStringLiteral("SELECT RecalcularAoAssinar FROM Padrao_RecalcularExame WHERE Id_Clinica = ?"), &recalculate);
    if (recalculate && m_hooks.examValue) {
        const std::optional<Money> value = m_hooks.examValue(examNumber);
        if (!value)
            return false;
        // Kept with its exam number, so sign uses it only for that same exam.
        m_checkedValue = std::make_pair(examNumber, *value);
    }
    return true;
}

void ExamSigning::examChanged(const QString &examNumber)
{
    // One read of the row; every window that shows the exam follows it.
    if (m_exam && m_exam->number() == examNumber)
        m_exam->reload();
}

bool ExamSigning::isPagePdfOf(const QString &fileName, const QString &examNumber)
{
    const qsizetype n = examNumber.size();
    // The name must be exactly n + 7 characters long: "_", two ASCII digits and ".pdf" in any
    // case. For exam "123", "123_01.pdf" (10 characters) matches, while "123_1.pdf" and
    // "1234_01.pdf" do not. An empty exam number matches nothing.
    if (examNumber.isEmpty() || fileName.size() != n + 7 || !fileName.startsWith(examNumber))
        return false;
    // The unicode() < 128 tests reject digits from other scripts that isDigit accepts.
    return fileName.at(n) == QLatin1Char('_') && fileName.at(n + 1).isDigit() && fileName.at(n + 1).unicode() < 128
           && fileName.at(n + 2).isDigit() && fileName.at(n + 2).unicode() < 128
           && fileName.mid(n + 3).compare(QLatin1String(".pdf"), Qt::CaseInsensitive) == 0;
}

bool ExamSigning::deletePagePdfs(const QString &examNumber)
{
    // With no PDF folder configured there is nothing to delete, and that counts as success.
    if (m_context.folders.pdf.isEmpty())
        return true;
    bool ok = true;
    const QDir folder(m_context.folders.pdf);
    // Every entry is compared by its whole name; no pattern is built from the number.
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden)) {
        if (!isPagePdfOf(name, examNumber))
            continue;
        QFile file(folder.filePath(name));
        // A file that cannot be removed is reported and the loop goes on, so every matching file
        // is tried.
        if (!file.remove()) {
            Messages::error(Messages::failedWhile(QStringLiteral("remover o arquivo '") + file.fileName() + QStringLiteral("'")),
                            int(file.error()), file.errorString());
            ok = false;
        }
    }
    return ok;
}

bool ExamSigning::clinicFlag(const QString &sql, bool *value)
{
    QSqlQuery q(m_db);
    q.prepare(sql);
    // Only the clinic id is bound, so sql must hold exactly one placeholder. A failed query
    // returns false and leaves *value untouched, and callers start it at false. A clinic without a
    // row gives false.
    q.addBindValue(m_context.clinicId);
    if (!q.exec())
        return false;
    *value = q.next() && q.value(0).toInt() == 1;
    return true;
}

bool ExamSigning::sign(const QString &examNumber)
{
    // A value the re-sign check just computed is not asked for again.
    const std::optional<std::pair<QString, Money>> checked = std::exchange(m_checkedValue, std::nullopt);
    // Every failed exit also clears m_pdfAlreadyMade, so a flag set for this signing does not
    // carry over to the next one.
    auto fail = [this] {
        m_pdfAlreadyMade = false;
        return false;
    };
    if (!ImagemdaAssinaturaOK(m_context.userId))
        return fail();
    // An unset savePages hook is skipped. A set hook that returns false stops the signing before
    // anything is written.
    if (m_hooks.savePages && !m_hooks.savePages())
        return fail();

    bool recalculate = false;
    clinicFlag(QStringLiteral("SELECT RecalcularAoAssinar FROM Padrao_RecalcularExame WHERE Id_Clinica = ?"), &recalculate);
    if (recalculate && m_hooks.examValue) {
        // The kept value is used only when it was computed for this exam; otherwise the hook is
        // asked now. The kept value was already taken out of m_checkedValue above, so it serves
        // one signing at most.
        const std::optional<Money> value = checked && checked->first == examNumber ? std::optional<Money>(checked->second)
                                                                                   : m_hooks.examValue(examNumber);
        if (!value)
            return fail();
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral("UPDATE Exame SET Valor_Exame = ? WHERE Número_Exame = ?"));
        q.addBindValue(value->toStorage());
        q.addBindValue(examNumber);
        if (!q.exec()) {
            showSqlError(Messages::failedWhile(QStringLiteral("atualizar o valor do exame '") + examNumber + QStringLiteral("'")),
                         q.lastError());
            return fail();
        }
    }

    if (!setSigned(examNumber, true, true))
        return fail();

    bool delivered = true;
    if (m_delivery) {
        // Publication runs unless the integration is active and its delivery failed. publish may
        // set m_pdfAlreadyMade when it rendered the PDF.
        if (m_delivery->integrationActive() && !m_delivery->deliverToIntegration(examNumber, true))
            delivered = false;
        else if (!m_delivery->publish(examNumber, &m_pdfAlreadyMade))
            delivered = false;
    }
    if (!delivered) {
        // The signer and date of the attempt stay; only the flag goes back.
        setSigned(examNumber, false, false);
        return fail();
    }

    bool pdfAtSigning = false;
    clinicFlag(QStringLiteral("SELECT PDF_Ao_Assinar FROM Padrão_Laudo WHERE ID_Clinica = ?"), &pdfAtSigning);
    // A PDF is printed only when the clinic wants one at signing, publication did not already make
    // it, and a printing object was given.
    if (pdfAtSigning && !m_pdfAlreadyMade && m_printing) {
        // A PDF that could not be written is told; the exam stays signed.
        const ExamPrinting::Result result = m_printing->printAndMark(examNumber, 0, ExamPrinting::Action::Pdf);
        ExamPrinting::showResult(result, examNumber);
    }
    // Cleared on success as well, so the flag lasts for one signing only.
    m_pdfAlreadyMade = false;
    examChanged(examNumber);
    return true;
}

// ---------------------------------------------------------------------------

ExamPdfSigning::ExamPdfSigning(const QSqlDatabase &db, SignaturePasswordHolder &holder, PdfDigitalSignature::PasswordPrompt prompt,
                               const QString &certificateFolder)
    : m_db(db), m_holder(holder), m_prompt(std::move(prompt)), m_certificateFolder(certificateFolder),
      m_clock([] { return QDateTime::currentDateTime(); }) {}

SignaturePasswordHolder &ExamPdfSigning::sessionHolder()
{
    // A function-local static: one holder for the whole program, created on first use and shared
    // by every ExamPdfSigning given it.
    static SignaturePasswordHolder holder;
    return holder;
}

bool ExamPdfSigning::sign(const QString &pdfPath, const QString &examNumber)
{
    // A missing file returns false with no message.
    if (!QFile::exists(pdfPath))
        return false;
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT Assinatura, ID_Usuário_Assinatura FROM Exame WHERE Número_Exame = ?"));
    q.addBindValue(examNumber);
    if (!q.exec()) {
        showSqlError(Messages::failedWhile(QStringLiteral("assinar digitalmente")), q.lastError());
        return false;
    }
    // Only an exam whose Assinatura is exactly 1 gets a digital signature, and its stored signer
    // decides the certificate used.
    if (!q.next() || q.value(0).toInt() != 1)
        return false;
    const int signerId = q.value(1).toInt();
    q.finish();
    const StoredSignatureSettings stored = StoredSignatureSettings::load(m_db, signerId);
    // A signer without stored settings, or with settings not in use, leaves the PDF untouched and
    // shows nothing.
    if (!stored.found || !stored.inUse)
        return false;

    PdfDigitalSignature signature(m_holder, m_prompt, m_certificateFolder);
    signature.setClock(m_clock);
    if (signature.sign(pdfPath, signerId, stored.settings))
        return true;
    // The error is shown only when the signing left error text.
    if (!signature.error().isEmpty())
        Messages::show(signature.error(), Messages::attentionTitle());
    return false;
}
