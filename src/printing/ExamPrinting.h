#pragma once

#include "app/ClinicFolders.h"
#include "printing/PdfDigitalSignature.h"
#include "printing/PrintJob.h"
#include "printing/pdf/PdfPrinterClock.h"

#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class ExamStatus;
class clsPadrao_PDF995;

// Prints an exam's report pages from the database: each report page becomes
// one PrintJob filled with the exam's header, stage texts, diagnosis, the
// responsible and signer blocks and the page's images, then goes to a preview,
// a printer or a PDF file in the PDF folder.
class ExamPrinting
{
public:
    enum class Action { Preview, Print, Pdf };
    enum class Result { Ok = 0, NoPages = -1, PageBeyondLast = -2, PageFailed = -3 };

    struct Context {
        int userId = 0;
        bool userIsMaster = false;
        int clinicId = 0;
        int workstationId = 0;            // whose PDF printer setting applies
        ClinicFolders folders;            // pdf, page layouts, report files and templates, images, signatures
        QString logoPath;                 // the clinic logo picture; empty: none
    };

    // The session's user and clinic with the configured folders.
    static Context sessionContext();

    ExamPrinting(const QSqlDatabase &db, Context context);
    ~ExamPrinting();

    // Shows the preview of a page; true when the user printed from it. The
    // windows set PrintPreview::show; unset, a preview shows nothing.
    void setPreview(std::function<bool(PrintJob &job)> preview) { m_preview = std::move(preview); }
    // Every PDF of a signed exam the run writes is signed digitally with its
    // signer's certificate; the password is asked through `prompt` and held
    // for the session (dropped at log-off). A failed signature does not
    // change the run's result.
    void setDigitalSignature(PdfDigitalSignature::PasswordPrompt prompt);
    // The image strip's thumbnail tags: each page image prints cut to the
    // crop (CORTE) of the tag whose PATH names its stored file. Unset, or
    // without a matching tag, pictures print whole.
    void setStripTags(std::function<QStringList()> tags) { m_stripTags = std::move(tags); }

    // Page 0: every page. 0 on success, NoPages, PageBeyondLast, or PageFailed
    // when any page of the run failed (after showing why).
    Result Exame_Imprimir(const QString &examNumber, int page, Action action, int tableKind, bool abbreviatePatient);
    // One page; true when it was handed to its output.
    bool LaudoRPT(const QString &examNumber, int page, Action action, int tableKind, bool abbreviatePatient);
    // Imprimiu and its user; then the ready mark when asked for.
    bool Exame_Imprimir_Atualizar(const QString &examNumber, int tableKind, bool markReady);
    // The print run of the print buttons and of batch regeneration: prints and,
    // only when every page succeeded, marks the exam printed.
    Result printAndMark(const QString &examNumber, int page, Action action);
    // Exame_ImprimirMSG: what the user is told of a run without pages or past
    // the last page (a failed page already said why).
    static void showResult(Result result, const QString &examNumber);

    // The numbers of the exam's report pages, in order.
    QList<int> reportPages(const QString &examNumber, int tableKind, bool *ok = nullptr);

    // Builds the PrintJob of one page without output; null after showing why.
    // *printer receives the printer the page's layout goes to.
    std::unique_ptr<PrintJob> preparePage(const QString &examNumber, int page, int tableKind, bool abbreviatePatient,
                                          QString *printer = nullptr);

    // Configura_Layout_Printer: the clinic's report options, its Padrão_Laudo
    // row added with the defaults when missing.
    ReportOptions Configura_Layout_Printer(bool *ok = nullptr);
    // Retorna_Padrão_Impressão: a column of the user's print settings, with the
    // value a missing one stands for; "" on a read error.
    QString Retorna_Padrao_Impressao(const QString &column);
    // The logo choice of the page canvas; the user's row is added when missing.
    // False after showing the failure: the canvas puts its flag back.
    bool setLogoOption(bool descriptive, bool on);
    // The user's print settings are read again at the next page (after the
    // printers were set up).
    void reloadPrintSettings() { m_printSettingsRead = false; }

    // The waits of a PDF printed through the PDF995 printer; unset, the
    // program's clock.
    void setPdfPrinterClock(std::shared_ptr<PdfPrinterClock> clock) { m_pdfClock = std::move(clock); }

    // Where a PDF run writes (the PDF folder unless changed, e.g. by --out).
    void setPdfFolder(const QString &folder) { m_context.folders.pdf = folder; }
    QString pdfFolder() const { return m_context.folders.pdf; }
    // The PDFs the last run wrote (a PDF printer that wrote nothing adds none).
    QStringList writtenPdfs() const { return m_written; }

    ExamStatus &status() { return *m_status; }

private:
    bool loadPrintSettings();
    // The page printed to the PDF995 queue, which writes `path`; *written
    // tells whether the file was (re)written.
    bool printToPdfPrinter(PrintJob &job, const clsPadrao_PDF995 &setting, const QString &path, bool *written);

    QSqlDatabase m_db;
    Context m_context;
    std::unique_ptr<ExamStatus> m_status;
    std::function<bool(PrintJob &)> m_preview;
    std::function<QStringList()> m_stripTags;
    std::unique_ptr<class ExamPdfSigning> m_pdfSigning;
    std::shared_ptr<PdfPrinterClock> m_pdfClock;
    bool m_pdfLogo = false;   // the clinic prints the logo on every PDF page
    QSqlRecord m_printSettings;
    bool m_printSettingsRead = false;
    QStringList m_written;
};
