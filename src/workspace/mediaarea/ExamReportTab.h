#pragma once

#include "app/ClinicFolders.h"
#include "printing/ExamPrinting.h"
#include "printing/PdfDigitalSignature.h"
#include "printing/signing/ExamSigning.h"

#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QTimer>

#include <functional>
#include <memory>

class CurrentExam;
class ExamPageCanvas;
class QToolButton;
class QWidget;
class ReportDelivery;
class ReportView;
class SettingsStore;
class clsLaudo;
class clsLayouts;

// The "Laudo" tab of the current exam: the page canvas with the clsLaudo that
// drives it, and what its buttons do (print, PDF, preview, printer set-up,
// sign, ready, logos, stage-title format, record to CD). Printing and signing are the
// printing library's; this tab only starts them and shows their outcome.
class ExamReportTab : public QObject
{
    Q_OBJECT
public:
    struct Setup {
        QSqlDatabase db;
        SettingsStore *settings = nullptr;   // not owned
        ClinicFolders folders;               // page layouts, the layouts collection, program files, server programs
        QString userName;                    // handed to the CD recorder with the login
        int resolutionType = 1;
        ExamPrinting::Context printing;
        ExamSigning::Context signing;
        std::function<int(const QString &item)> permission;
    };

    // `workspace` parents the dialogs (the main window).
    ExamReportTab(const Setup &setup, CurrentExam *exam, QWidget *workspace, QObject *parent = nullptr);
    ~ExamReportTab() override;

    // Not parented: the main window takes it into its tab.
    QWidget *widget() const { return m_tab; }
    clsLaudo *laudo() const { return m_laudo; }
    // The user's preferred layouts, which the canvas offers.
    clsLayouts &preferredLayouts() { return *m_layouts; }
    ReportView *view() const { return m_view; }
    QToolButton *pdfButton() const { return m_pdfButton; }
    ExamPrinting &printing() { return *m_printing; }
    // The signing of the tab's exam, with the delivery and hooks it was given.
    ExamSigning &signing() { return *m_signing; }

    // The canvas whose pages signing and printing save first.
    void setPageCanvas(ExamPageCanvas *pages);
    // ZazudUroduIniciar: the layout collection, the user's print defaults and permissions.
    void startCanvas();
    // After a login: the may-remove-page flag from "RemoverPagina".
    void applyLoginFlags();

    // The current exam was opened, or its signed or ready state changed.
    void examOpened();
    void examStateChanged();
    // The report view's stage grid from the exam's stages.
    void fillStageGrid();

    // The report view's print, PDF and preview of a page of the current exam.
    void printPage(int page);
    void producePdf(int page);
    void previewPage(int page);
    // A preview or printer set-up asked from the view runs a moment later,
    // outside the view's event.
    bool deferredActionPending() const { return m_deferred.isActive(); }

    // The print run asks before printing ("Tem certeza que deseja imprimir?").
    void setPrintConfirmation(bool on) { m_confirmPrint = on; }
    // Where a signed report goes beyond this database; none by default.
    void setDelivery(ReportDelivery *delivery);
    // The certificate password prompt of the digital signature of PDFs.
    void setPasswordPrompt(PdfDigitalSignature::PasswordPrompt prompt);
    // The printers set-up; unset: the dialog of the user's printers.
    void setPrinterSetup(std::function<void()> setup) { m_printerSetup = std::move(setup); }
    // The style's name for the report view.
    void applyStyle(const QString &name);
    // The image strip's thumbnail tags: crops for the printed pages, videos
    // for the CD.
    void setStripTags(std::function<QStringList()> tags);

    // cmdLaudo_GravarCD: the exam's PDF set and the recording program; true
    // when the program was started.
    bool recordCd();

Q_SIGNALS:
    // EtapaAbrir: the stage window on that stage.
    void stageRequested(int stageId);
    // A page is about to be printed: the strip goes back to its first image.
    void aboutToPrint();

private:
    int permission(const QString &item) const;
    bool maySign() const;
    void makePrinting();
    void runPrint(int page, ExamPrinting::Action action);
    void defer(std::function<void()> action);
    void onAssinar(bool *assinado);
    void onLaudoPronto(bool *pronto);
    void onLogo(bool descriptive, bool on);
    void onFormatacaoEtapaTitulo(int kind);
    void openPrinterSetup();
    void onPreferredLayout(int layout, bool preferred);
    void offerPreferredLayouts();

    Setup m_setup;
    QPointer<CurrentExam> m_exam;
    QPointer<QWidget> m_workspace;
    QPointer<ExamPageCanvas> m_pages;
    bool m_confirmPrint = false;

    clsLaudo *m_laudo = nullptr;
    std::unique_ptr<clsLayouts> m_layouts;
    ReportView *m_view = nullptr;
    QPointer<QWidget> m_tab;
    QToolButton *m_pdfButton = nullptr;

    std::unique_ptr<ExamPrinting> m_printing;
    std::unique_ptr<ExamSigning> m_signing;
    PdfDigitalSignature::PasswordPrompt m_passwordPrompt;
    ReportDelivery *m_delivery = nullptr;
    std::function<void()> m_printerSetup;
    std::function<QStringList()> m_stripTags;

    QTimer m_deferred;
    std::function<void()> m_deferredAction;
};
