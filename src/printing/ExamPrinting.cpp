/*
 * Previews or prints an exam's report pages, or exports them to PDF. Exame_Imprimir reads the
 * exam's page numbers, saves the exit date for print and PDF, and runs LaudoRPT for each chosen
 * page. LaudoRPT gets a PrintJob from preparePage, which gathers the exam row, the signer and the
 * responsible physician, header fields, stage texts, the layout and images, the clinic's report
 * options and the user's print settings. The user's Padrão_Impressão row is read once and cached
 * until setLogoOption changes it. A PDF goes through the PDF995 queue or a direct export, and each
 * written path is kept in m_written and signed when signing is set.
 */
#include "printing/ExamPrinting.h"

#include "printing/ListReport.h"

#include "app/BasVellumar.h"
#include "app/ConfigReader.h"
#include "app/MessageService.h"
#include "app/Session.h"
#include "app/StringTable.h"
#include "printing/ExamPrintKind.h"
#include "printing/pdf/clsPDF995.h"
#include "printing/pdf/clsPadrao_PDF995.h"
#include "printing/signing/ExamSigning.h"
#include "printing/signing/ExamStatus.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinterInfo>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QRegularExpression>
#include <QTextDocument>

namespace {

// The native error code is parsed as a number and shown with the error text under the attention
// title.
void showSqlError(const QString &context, const QSqlError &error)
{
    Messages::show(Messages::errorText(context, error.nativeErrorCode().toLongLong(), error.text()), Messages::attentionTitle());
}

// A column of a record by name without regard to case; null when absent.
QVariant column(const QSqlRecord &r, const QString &name)
{
    for (int i = 0; i < r.count(); ++i)
        if (r.fieldName(i).compare(name, Qt::CaseInsensitive) == 0)
            return r.value(i);
    return {};
}

// Null falls back to whenNull; otherwise only 1 counts as yes. Example: a null Titulo_Imprimir
// gives true, but a null Diagnóstico gives false, and 2 gives false.
bool yes(const QVariant &v, bool whenNull)
{
    return v.isNull() ? whenNull : v.toInt() == 1;
}

// Rejects empty names, names with a slash or backslash, and "." or "..", so a name appended to a
// folder stays one entry inside that folder.
bool isPlainName(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && name != QLatin1String("..")
           && name != QLatin1String(".");
}

// The thumbnail tag whose PATH names a stored image, compared in upper case
// as the strip matches its thumbnails.
QString tagOf(const QStringList &tags, const QString &stored)
{
    for (const QString &tag : tags) {
        const QString path = BasVellumar::ImageTagField(tag, QStringLiteral("PATH"));
        // The file name is what follows the last slash or backslash; with neither, both searches
        // give -1 and mid(0) keeps the whole path. Example: "C:\img\a.jpg" gives "a.jpg".
        const QString name = path.mid(std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))) + 1);
        if (!name.isEmpty() && name.toUpper() == stored.trimmed().toUpper())
            return tag;
    }
    return {};
}

} // namespace

// Takes the current session's user, master flag, clinic, workstation and folders into a Context
// that the printer then holds.
ExamPrinting::Context ExamPrinting::sessionContext()
{
    const Session &session = Session::current();
    Context c;
    c.userId = session.currentUserId;
    c.userIsMaster = session.userIsMaster;
    c.clinicId = session.currentClinicId;
    c.workstationId = session.currentWorkstationId;
    c.folders = ClinicFolders::current();
    return c;
}

// ExamStatus gets the same database and the context's user and master flag; it saves the exit date
// and the print status.
ExamPrinting::ExamPrinting(const QSqlDatabase &db, Context context)
    : m_db(db), m_context(std::move(context)), m_status(std::make_unique<ExamStatus>(db, ExamStatus::User{m_context.userId, m_context.userIsMaster}))
{
}

ExamPrinting::~ExamPrinting() = default;

// The query drops pages 0 and below and sorts them; repeats are skipped, so the order stays
// ascending. ok tells a failed query apart from an exam without pages, since both return an empty
// list.
QList<int> ExamPrinting::reportPages(const QString &examNumber, int tableKind, bool *ok)
{
    QList<int> pages;
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT Num_Página FROM ") + ExamStatus::tableOf(QStringLiteral("Exame_Página"), tableKind)
              + QStringLiteral(" WHERE Número_Exame = ? AND Num_Página > 0 ORDER BY Num_Página"));
    q.addBindValue(examNumber);
    if (!q.exec()) {
        showSqlError(Messages::failedWhile(QStringLiteral("ler as páginas do exame '") + examNumber + QStringLiteral("'")),
                     q.lastError());
        if (ok)
            *ok = false;
        return pages;
    }
    while (q.next())
        if (!pages.contains(q.value(0).toInt()))
            pages.append(q.value(0).toInt());
    if (ok)
        *ok = true;
    return pages;
}

ExamPrinting::Result ExamPrinting::Exame_Imprimir(const QString &examNumber, int page, Action action, int tableKind,
                                                  bool abbreviatePatient)
{
    m_written.clear();
    bool ok = false;
    const QList<int> pages = reportPages(examNumber, tableKind, &ok);
    if (!ok)
        return Result::PageFailed;
    if (pages.isEmpty())
        return Result::NoPages;
    // page is a 1-based position in the list of existing page numbers, not a page number. Example:
    // with pages {1, 3, 4}, page 2 prints page 3, page 4 is beyond the last, and page 0 or below
    // prints all three.
    if (page > pages.size())
        return Result::PageBeyondLast;
    // For print and PDF the exit date is saved once, before any page runs, even if pages then
    // fail. Preview saves it inside LaudoRPT, and only when the preview window reports success.
    if (action == Action::Print || action == Action::Pdf)
        m_status->Exame_Data_Saida_Salvar(examNumber, tableKind);
    bool allDone = true;
    const QList<int> run = page <= 0 ? pages : QList<int>{pages.at(page - 1)};
    for (int p : run)
        if (!LaudoRPT(examNumber, p, action, tableKind, abbreviatePatient))
            allDone = false;
    // Each job chose its own printer; the workstation's default was never changed.
    return allDone ? Result::Ok : Result::PageFailed;
}

bool ExamPrinting::Exame_Imprimir_Atualizar(const QString &examNumber, int tableKind, bool markReady)
{
    return m_status->Exame_Imprimir_Atualizar(examNumber, tableKind, markReady);
}

// Always uses the working table (kind 0) and never abbreviates the patient. The print status is
// updated only when every page succeeded and the action was not a preview.
ExamPrinting::Result ExamPrinting::printAndMark(const QString &examNumber, int page, Action action)
{
    const Result result = Exame_Imprimir(examNumber, page, action, 0, false);
    if (result == Result::Ok && action != Action::Preview)
        Exame_Imprimir_Atualizar(examNumber, 0, false);
    return result;
}

// Only these two results get a message here; failures inside a page's run have already shown their
// own.
void ExamPrinting::showResult(Result result, const QString &examNumber)
{
    if (result == Result::NoPages)
        Messages::show(QStringLiteral("Não foi associado nenhum layout de impressão ao exame '") + examNumber + QLatin1Char('.'),
                       Messages::attentionTitle());
    else if (result == Result::PageBeyondLast)
        Messages::show(QStringLiteral("Página que deseja imprimir não existe, é maior que o total de páginas do exame '")
                           + examNumber + QStringLiteral("'."),
                       Messages::attentionTitle());
}

// Each PDF that LaudoRPT writes afterwards is signed with this, using the session holder and the
// signatures folder.
void ExamPrinting::setDigitalSignature(PdfDigitalSignature::PasswordPrompt prompt)
{
    m_pdfSigning = std::make_unique<ExamPdfSigning>(m_db, ExamPdfSigning::sessionHolder(), std::move(prompt), m_context.folders.signatures);
}

// Reads the clinic's Padrão_Laudo row. When the clinic has none, it adds one with diagnosis,
// responsible, responsible line and page number turned on, and reads again. On any failure ok
// stays false and the default options are returned.
ReportOptions ExamPrinting::Configura_Layout_Printer(bool *ok)
{
    ReportOptions options;
    if (ok)
        *ok = false;
    auto read = [&](QSqlQuery &q) {
        q.prepare(QStringLiteral("SELECT * FROM Padrão_Laudo WHERE ID_Clinica = ?"));
        q.addBindValue(m_context.clinicId);
        return q.exec();
    };
    QSqlQuery q(m_db);
    if (!read(q)) {
        showSqlError(Messages::failedWhile(QStringLiteral("ler as opções de laudo da clínica")), q.lastError());
        return options;
    }
    if (!q.next()) {
        QSqlQuery add(m_db);
        add.prepare(QStringLiteral("INSERT INTO Padrão_Laudo (ID_Clinica, Diagnóstico, Responsável, Responsável_Linha, Número_Página) "
                                   "VALUES (?, 1, 1, 1, 1)"));
        add.addBindValue(m_context.clinicId);
        if (!add.exec() || !read(q) || !q.next()) {
            showSqlError(Messages::failedWhile(QStringLiteral("ler as opções de laudo da clínica")),
                         add.lastError().isValid() ? add.lastError() : q.lastError());
            return options;
        }
    }
    const QSqlRecord r = q.record();
    options.printDiagnosis = yes(column(r, QStringLiteral("Diagnóstico")), false);
    options.printResponsible = yes(column(r, QStringLiteral("Responsável")), false);
    options.printResponsibleLine = yes(column(r, QStringLiteral("Responsável_Linha")), false);
    options.printPageNumber = yes(column(r, QStringLiteral("Número_Página")), false);
    options.imageBorder = yes(column(r, QStringLiteral("Imagem_Borda")), false);
    options.diagnosisPageBreak = yes(column(r, QStringLiteral("Diagnóstico_PageBreak")), false);
    options.printStageTitles = yes(column(r, QStringLiteral("Titulo_Imprimir")), true);
    // Both flags must be 1. The result is kept on the object for LaudoRPT's PDF branch, which runs
    // after preparePage has called this.
    m_pdfLogo = yes(column(r, QStringLiteral("PDF_Logotipo_Habilitar")), false) && yes(column(r, QStringLiteral("PDF_Logotipo")), false);
    const QVariant border = column(r, QStringLiteral("Titulo_ID_Borda"));
    // A null border id gives 3.
    options.stageTitleBorder = border.isNull() ? 3 : border.toInt();
    if (ok)
        *ok = true;
    return options;
}

// A missing row is cached as an empty record, so every column then reads as null. A failed query
// is not cached, and the next call tries again.
bool ExamPrinting::loadPrintSettings()
{
    if (m_printSettingsRead)
        return true;
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT * FROM Padrão_Impressão WHERE ID_Usuário = ?"));
    q.addBindValue(m_context.userId);
    if (!q.exec())
        return false;
    m_printSettings = q.next() ? q.record() : QSqlRecord();
    m_printSettingsRead = true;
    return true;
}

// Printer columns fall back to the system default when empty or equal to
// PrintJob::DefaultPrinterName. EsquerdaAssinatura gives "0" when null. Logo columns give "1" for
// null or 1 and "0" otherwise. Example: a null Imagem_com_Logotipo gives "1". The result is empty
// when the settings cannot be read.
QString ExamPrinting::Retorna_Padrao_Impressao(const QString &name)
{
    if (!loadPrintSettings())
        return {};
    const QVariant v = column(m_printSettings, name);
    const bool printerColumn = name.compare(QStringLiteral("Imagem_Impressora"), Qt::CaseInsensitive) == 0
                               || name.compare(QStringLiteral("Descritivo_Impressora"), Qt::CaseInsensitive) == 0;
    if (printerColumn) {
        const QString printer = v.toString();
        if (printer.isEmpty() || printer.compare(PrintJob::DefaultPrinterName, Qt::CaseInsensitive) == 0)
            return QPrinterInfo::defaultPrinterName();
        return printer;
    }
    if (name.compare(QStringLiteral("EsquerdaAssinatura"), Qt::CaseInsensitive) == 0)
        return v.isNull() ? QStringLiteral("0") : v.toString();
    if (name.endsWith(QStringLiteral("_com_Logotipo"), Qt::CaseInsensitive))
        return yes(v, true) ? QStringLiteral("1") : QStringLiteral("0");
    return v.toString();
}

bool ExamPrinting::setLogoOption(bool descriptive, bool on)
{
    const QString col = descriptive ? QStringLiteral("Descritivo_com_Logotipo") : QStringLiteral("Imagem_com_Logotipo");
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("UPDATE Padrão_Impressão SET ") + col + QStringLiteral(" = ? WHERE ID_Usuário = ?"));
    q.addBindValue(on ? 1 : 0);
    q.addBindValue(m_context.userId);
    bool ok = q.exec();
    if (ok && q.numRowsAffected() == 0) {
        // Without the user's row the choice would be lost: the row is added.
        QSqlQuery add(m_db);
        add.prepare(QStringLiteral("INSERT INTO Padrão_Impressão (ID_Usuário, ") + col + QStringLiteral(") VALUES (?, ?)"));
        add.addBindValue(m_context.userId);
        add.addBindValue(on ? 1 : 0);
        ok = add.exec();
        // The failed insert replaces q so that the message below shows the insert's error.
        if (!ok)
            q = add;
    }
    if (!ok) {
        showSqlError(Messages::failedWhile(QStringLiteral("configurar impressão de layout descritivo com logotipo")), q.lastError());
        return false;
    }
    // Clears the cache so that the next read sees the new value.
    m_printSettingsRead = false;
    return true;
}

// Builds one page's PrintJob, or returns null after a message; an exam number with no row returns
// null silently. printer receives the printer set for the page's layout, descriptive or image.
std::unique_ptr<PrintJob> ExamPrinting::preparePage(const QString &examNumber, int page, int tableKind, bool abbreviatePatient,
                                                    QString *printer)
{
    // The header names what the exam row holds as codes: the exam type, the
    // system, the category, the origin and the patient's parents.
    QSqlQuery exam(m_db);
    exam.prepare(QStringLiteral("SELECT E.*, Exame_Tipo.Exame_Tipo AS Tipo_Exame_Nome, Sistema.Sistema AS Sistema, "
                                "Categoria.Nome AS Categoria_Nome, Procedência.Nome AS Procedência_Nome, "
                                "Exame_Tipo.Título AS Tipo_Exame_Título, Paciente.MaeNome, Paciente.PaiNome FROM ")
                 + ExamStatus::examTable(tableKind)
                 + QStringLiteral(" E LEFT JOIN Paciente ON E.ID_Paciente = Paciente.ID_Paciente "
                                  "LEFT JOIN Categoria ON E.Categoria = Categoria.Categoria_Código "
                                  "LEFT JOIN Procedência ON E.Procedência = Procedência.Procedência_Código "
                                  "LEFT JOIN Sistema ON E.ID_Sistema = Sistema.Id_Sistema "
                                  "LEFT JOIN Exame_Tipo ON E.Tipo_Exame = Exame_Tipo.Código_Tipo "
                                  "WHERE E.Número_Exame = ?"));
    exam.addBindValue(examNumber);
    if (!exam.exec()) {
        showSqlError(Messages::failedWhile(QStringLiteral("ler o exame '") + examNumber + QStringLiteral("'")), exam.lastError());
        return nullptr;
    }
    // A code held by two rows of a registry joins twice: the first row counts.
    if (!exam.next())
        return nullptr;
    const QSqlRecord e = exam.record();
    // Ends this query's result set before the other queries run on the same connection.
    exam.finish();

    auto job = std::make_unique<PrintJob>();
    bool ok = false;
    job->setOptions(Configura_Layout_Printer(&ok));
    if (!ok)
        return nullptr;
    job->setAbbreviatePatient(abbreviatePatient);
    job->setExamNumber(examNumber);
    job->setClientId(column(e, QStringLiteral("ID_Cliente")).toInt());
    job->setDiagnosis(column(e, QStringLiteral("Diagnóstico")).toString());

    // Signer and responsible physician.
    const bool isSigned = column(e, QStringLiteral("Assinatura")).toInt() == 1;
    // Stays 0 unless the exam is signed and the signing user is marked as pathologist, in which
    // case it holds that user's physician id.
    int signerPhysician = 0;
    if (isSigned) {
        QSqlQuery u(m_db);
        u.prepare(QStringLiteral("SELECT ÉPatologista, ID_Patologista FROM Usuário WHERE ID_Usuário = ?"));
        u.addBindValue(column(e, QStringLiteral("ID_Usuário_Assinatura")).toInt());
        if (u.exec() && u.next() && u.value(0).toInt() == 1)
            signerPhysician = u.value(1).toInt();
    }
    const QString responsibleName = column(e, QStringLiteral("Patologista_Responsável")).toString();
    QSqlQuery ph(m_db);
    ph.prepare(QStringLiteral("SELECT ID_Patologista, Patologista_Nome, CRM, Path_Assinatura FROM Patologista "
                              "WHERE Patologista_Nome = ? OR ID_Patologista = ?"));
    ph.addBindValue(responsibleName);
    // -1 matches no id, so without a signer physician only the responsible's name finds rows.
    ph.addBindValue(signerPhysician > 0 ? signerPhysician : -1);
    if (!ph.exec()) {
        showSqlError(Messages::failedWhile(QStringLiteral("ler o médico responsável do exame '") + examNumber + QStringLiteral("'")),
                     ph.lastError());
        return nullptr;
    }
    QString signaturePicture;
    bool responsibleIsSigner = false;
    QString signerPicture;
    // The first row whose name equals the responsible's fills the responsible block, and if it is
    // also the signer, its signature picture is taken. Any row with the signer's id gives
    // signerPicture.
    while (ph.next()) {
        const int id = ph.value(0).toInt();
        if (!responsibleName.isEmpty() && ph.value(1).toString() == responsibleName && job->responsibleBlock() == nullptr) {
            job->setResponsibleBlock(PrintJob::responsibleBlockRtf(ph.value(1).toString(), ph.value(2).toString()));
            if (id == signerPhysician) {
                responsibleIsSigner = true;
                signaturePicture = ph.value(3).toString();
            }
        }
        if (id == signerPhysician)
            signerPicture = ph.value(3).toString();
    }
    // When the signer is not the responsible, the job is marked as signed by another pathologist
    // and the signer's picture is used. Example: responsible 4, signer 7, gives picture of 7.
    if (isSigned && signerPhysician > 0) {
        if (!responsibleIsSigner) {
            job->setSignedByAnotherPathologist(true);
            signaturePicture = signerPicture;
        }
        // An empty or path-like picture name leaves the job without a signature picture.
        if (isPlainName(signaturePicture))
            job->setSignaturePicturePath(m_context.folders.signatures + signaturePicture);
    }
    job->setCodingText(PrintJob::codingText(column(e, QStringLiteral("Num_Morfologia")).toString(),
                                            column(e, QStringLiteral("Num_Topografia")).toString()));

    // Header values of the template and of the client's header layout.
    for (int i = 0; i < e.count(); ++i)
        job->setHeaderField(e.fieldName(i).toUpper(), ListReport::displayValue(e.value(i)));
    // Every exam column was first set under its upper-case name; PACIENTE_MÉDICO is then
    // overwritten. Example: title "Dra." with doctor "Ana" gives "Dra. Ana"; an empty doctor gives
    // an empty field even with a title.
    const QString doctor = column(e, QStringLiteral("Paciente_Médico")).toString();
    const QString title = column(e, QStringLiteral("Paciente_Médico_DR_DRA")).toString();
    job->setHeaderField(QStringLiteral("PACIENTE_MÉDICO"), doctor.isEmpty() ? QString() : (title.isEmpty() ? doctor : title + QLatin1Char(' ') + doctor));
    QSqlQuery header(m_db);
    header.prepare(QStringLiteral("SELECT * FROM Cliente_Cabeçalho WHERE Número_Cliente = ? ORDER BY ID_Cliente_Cabeçalho"));
    header.addBindValue(job->clientId());
    // A failed header query shows nothing, and the page is built without the client's header rows.
    if (header.exec()) {
        while (header.next()) {
            const QSqlRecord row = header.record();
            const QString field = column(row, QStringLiteral("FieldName")).toString().toUpper();
            job->addHeaderLayoutRow(row, job->headerField(field));
        }
    }

    // The stage-title format chosen in the report tab.
    ExamPrintKind titles(m_db);
    // An exam with no record is not a failure; its kind stays 0.
    if (!titles.load(examNumber, tableKind)) {
        showSqlError(Messages::failedWhile(QStringLiteral("ler a forma de imprimir o título das etapas do exame '") + examNumber
                                           + QStringLiteral("'")),
                     titles.lastError());
        return nullptr;
    }
    job->setStageTitles(PrintJob::stageTitlesOf(titles.kind()));

    // Stage texts, from their RTF, in print order.
    QSqlQuery stages(m_db);
    stages.prepare(QStringLiteral("SELECT Título, Descritivo_RTF, Descritivo FROM ") + ExamStatus::tableOf(QStringLiteral("Exame_Etapa"), tableKind)
                   + QStringLiteral(" WHERE Número_Exame = ? AND Imprimir = 1 ORDER BY Ordem"));
    stages.addBindValue(examNumber);
    if (stages.exec()) {
        while (stages.next()) {
            const QString rtf = stages.value(1).toString();
            // When the RTF is empty or addStageText refuses it, the stage's plain Descritivo text
            // is used instead.
            if (rtf.isEmpty() || !job->addStageText(stages.value(0).toString(), rtf)) {
                QTextDocument plain;
                plain.setPlainText(stages.value(2).toString());
                job->addStageDocument(stages.value(0).toString(), plain);
            }
        }
    }

    // The page and its images in order.
    QSqlQuery pageQuery(m_db);
    pageQuery.prepare(QStringLiteral("SELECT P.Num_Layout, I.Imagem_Descritivo, I.Imagem_Path FROM ")
                      + ExamStatus::tableOf(QStringLiteral("Exame_Página"), tableKind) + QStringLiteral(" P LEFT JOIN ")
                      + ExamStatus::tableOf(QStringLiteral("Exame_Imagem"), tableKind)
                      + QStringLiteral(" I ON P.ID_Página = I.ID_Página WHERE P.Número_Exame = ? AND P.Num_Página = ? ORDER BY I.ID_Imagem"));
    pageQuery.addBindValue(examNumber);
    pageQuery.addBindValue(page);
    if (!pageQuery.exec()) {
        showSqlError(Messages::failedWhile(QStringLiteral("ler a página do exame '") + examNumber + QStringLiteral("'")),
                     pageQuery.lastError());
        return nullptr;
    }
    // Without a strip callback no tags are found, and each image gets the crop of an empty tag.
    const QStringList tags = m_stripTags ? m_stripTags() : QStringList();
    int layout = -1;
    // With the LEFT JOIN, a page without images still yields one row whose image path is null.
    // That row sets the layout, and isPlainName drops the empty path. layout stays -1 only when
    // the page number has no row.
    while (pageQuery.next()) {
        layout = pageQuery.value(0).toInt();
        const QString stored = pageQuery.value(2).toString();
        if (isPlainName(stored))
            job->addImage({pageQuery.value(1).toString(), m_context.folders.images + stored, PrintJob::cropFromTag(tagOf(tags, stored))});
    }
    if (layout < 0) {
        Messages::show(QStringLiteral("Este exame não tem página."), Messages::attentionTitle());
        return nullptr;
    }
    const bool descriptive = layout == PrintJob::DescriptiveLayout;
    job->setPageLayout(m_context.folders.pageLayouts, layout);
    job->setSignatureLeft(Retorna_Padrao_Impressao(QStringLiteral("EsquerdaAssinatura")));
    // The logo is printed unless the setting reads "0".
    job->setPrintLogo(Retorna_Padrao_Impressao(descriptive ? QStringLiteral("Descritivo_com_Logotipo")
                                                           : QStringLiteral("Imagem_com_Logotipo")) != QLatin1String("0"));
    job->setLogoPath(m_context.logoPath);
    if (printer)
        *printer = Retorna_Padrao_Impressao(descriptive ? QStringLiteral("Descritivo_Impressora") : QStringLiteral("Imagem_Impressora"));

    QString error;
    if (!job->loadTemplate(m_context.folders.reportFiles, m_context.folders.reportPrintTemplates, &error)) {
        Messages::show(error, Messages::attentionTitle());
        return nullptr;
    }
    return job;
}

// Returns true for a preview whether or not a window showed it; the exit date is saved only when
// the preview callback returns true.
bool ExamPrinting::LaudoRPT(const QString &examNumber, int page, Action action, int tableKind, bool abbreviatePatient)
{
    QString printer;
    std::unique_ptr<PrintJob> job = preparePage(examNumber, page, tableKind, abbreviatePatient, &printer);
    if (!job)
        return false;
    QString error;
    switch (action) {
    case Action::Preview:
        // Only a window can preview; without one there is nothing to show.
        if (m_preview && m_preview(*job))
            m_status->Exame_Data_Saida_Salvar(examNumber, tableKind);
        return true;
    case Action::Print:
        if (!job->print(printer, &error)) {
            Messages::show(error, Messages::attentionTitle());
            return false;
        }
        return true;
    case Action::Pdf: {
        if (!QDir().mkpath(m_context.folders.pdf)) {
            Messages::show(QStringLiteral("Não foi possível criar a pasta '") + m_context.folders.pdf + QStringLiteral("'."), Messages::attentionTitle());
            return false;
        }
        // The clinic's PDF logo can only turn the logo on, never off, over the user's setting.
        if (m_pdfLogo)
            job->setPrintLogo(true);
        const QString path = PrintJob::pdfFileName(m_context.folders.pdf, examNumber, page);
        // This computer may print its PDFs through the PDF995 printer.
        clsPadrao_PDF995 pdfPrinter(m_db);
        pdfPrinter.Localizar(m_context.workstationId);
        if (pdfPrinter.failed())
            return false;
        bool written = true;
        if (pdfPrinter.UtilizarPDF995) {
            if (!printToPdfPrinter(*job, pdfPrinter, path, &written))
                return false;
        } else if (!job->exportPdf(path, &error)) {
            Messages::show(error, Messages::attentionTitle());
            return false;
        }
        // When the PDF995 run left no new or changed file, the page counts as done but is neither
        // listed nor signed.
        if (!written)
            return true;
        m_written.append(path);
        if (m_pdfSigning)
            m_pdfSigning->sign(path, examNumber);
        return true;
    }
    }
    // Reached only for an action value outside the three cases.
    return false;
}

// The order is to validate the setting, find the queue, record the file's state, prepare the
// settings file, print, wait, reset the settings file, then compare. written stays false on every
// early return.
bool ExamPrinting::printToPdfPrinter(PrintJob &job, const clsPadrao_PDF995 &setting, const QString &path, bool *written)
{
    *written = false;
    if (!setting.Validar())
        return false;
    QString queue;
    if (!clsPDF995::ImpressoaPadraoConfigurar(clsPDF995::QueueName, &queue)) {
        Messages::show(QStringLiteral("Impressora PDF995 não localizada."), Messages::attentionTitle());
        return false;
    }
    // A file left from an earlier run is not taken for this one's.
    const QFileInfo before(path);
    const bool existed = before.exists();
    const QDateTime modified = existed ? before.lastModified() : QDateTime();
    // -1 marks a file that did not exist before.
    const qint64 size = existed ? before.size() : -1;

    clsPDF995 printer(m_pdfClock);
    if (!printer.PDFAntesImprimir(setting.PDF995Ini, path))
        return false;
    QString error;
    const bool printed = job.print(queue, &error);
    if (printed)
        printer.clock().sleep(2000);
    // The settings file is reset whether the page went out or not.
    const bool reset = printer.PDFDepoisImprimir(setting.PDF995Ini, setting.PDF995SyncINI, path);
    if (!printed) {
        Messages::show(error, Messages::attentionTitle());
        return false;
    }
    if (!reset)
        return false;
    const QFileInfo after(path);
    *written = after.exists() && (!existed || after.lastModified() != modified || after.size() != size);
    return true;
}
