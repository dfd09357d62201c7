#pragma once

#include "app/ClinicFolders.h"

#include "media/images/ExamImageOperations.h"
#include "media/images/frmImagem.h"
#include "media/view/ExamPageCanvas.h"
#include "media/view/ExamStripImages.h"
#include "printing/ExamPrinting.h"
#include "printing/PdfDigitalSignature.h"
#include "printing/signing/ExamSigning.h"

#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class CaptureBoard;
class CaptureController;
class CapturePanel;
class ExamFrameSink;
class QToolButton;
class ReportDelivery;
class ReportView;
class SettingsStore;
class StripSelection;
class StripSelectionView;
class clsLaudo;

// The media work area of the main window for the current exam: the report
// tab (the page canvas and the clsLaudo that drives it, whose events are
// handled here), the image strip with its size buttons and image menu, and the
// capture tab whose stills go into the exam. The main window places the three
// widgets, tells it which exam is open and which tab shows, and reacts to the
// signals.
class ExamMediaArea : public QObject
{
    Q_OBJECT
public:
    struct Setup {
        QSqlDatabase db;
        SettingsStore *settings = nullptr;      // not owned; nullptr: the user's store
        ClinicFolders folders;
        int resolutionType = 1;                 // the workstation's screen-layout type
        ExamPrinting::Context printing;
        ExamSigning::Context signing;
        // Verifica_Permissão and ProfileAreaAllowed; unset: the session profile's.
        std::function<int(const QString &item)> permission;
        std::function<bool(int area)> areaAllowed;

        // The configured folders, the session's user, clinic and profile.
        static Setup fromSession(const QSqlDatabase &db);
    };

    // `workspace` is the window the live picture is shown in (the main window).
    ExamMediaArea(Setup setup, QWidget *workspace, QObject *parent = nullptr);
    ~ExamMediaArea() override;

    // Not parented: the main window takes them into its tabs and its strip area.
    QWidget *reportWidget() const { return m_reportTab; }
    QWidget *stripWidget() const { return m_stripTab; }
    QWidget *captureWidget() const { return m_captureTab; }

    // After a login: the page canvas's may-remove-page flag from "RemoverPagina".
    void applyLoginFlags();

    // Opening an exam, after its row was read: the strip, the report view's
    // exam state and its pages, the first image selected. False after the
    // failure was shown.
    bool openExam(const QString &examNumber, bool examSigned, bool examReady);
    // The report view's stage grid from the exam's stages (again after the
    // stage window changed them).
    void fillStageGrid();
    // Leaving the exam before any switch: false while a still is pending or
    // when its pages could not be saved, and the workspace stays on it.
    bool leaveExam(bool addingNewExam = false);
    // No exam shown (an empty list, a new exam being added).
    void closeExam();
    QString examNumber() const { return m_exam; }
    bool examSigned() const { return m_signed; }
    bool examReady() const { return m_ready; }

    // A still is on its way into the exam: exam switching and log-off wait.
    bool isStillPending() const;
    // Log-off: the held certificate password is dropped and the live view stops.
    void logOff();

    // The tabs of the main window.
    void reportTabShown();
    void reportTabHidden();
    void captureTabShown();
    void captureTabHidden();
    bool isReportTabShown() const { return m_reportShown; }

    // The main window's keys: F10/F11 and the arrows move in the strip, F12
    // and the colour keys act on the live view. True when taken.
    bool keyPressed(int key);
    bool keyReleased(int key);

    // Another visual style: its name for the report view, its pictures folder
    // (InterfacePicturesFolder) for the capture tab and the strip's placeholder.
    void applyStyle(const QString &name, const QString &picturesFolder);

    // The strip size 0, 1 or 2 ("CONFIGURAÇÕES"/"IMGVisualiza").
    void setStripSize(int size);
    int stripSize() const { return m_stripSize; }

    // The report view's print, PDF and preview of a page of the current exam.
    void printPage(int page);
    void producePdf(int page);
    void previewPage(int page);
    // The tag the deferred report action (Timer5) will run; empty when none.
    QString deferredAction() const { return m_timer5Tag; }

    // The image menu of a strip slot, ready to pop up or to run its items.
    frmImagem *imageMenu(int slot);

    // The print run asks before printing ("Tem certeza que deseja imprimir?").
    void setPrintConfirmation(bool on) { m_confirmPrint = on; }
    // Where a signed report goes beyond this database; none by default.
    void setDelivery(ReportDelivery *delivery);
    // The certificate password prompt of the digital signature of PDFs.
    void setPasswordPrompt(PdfDigitalSignature::PasswordPrompt prompt);
    // The printers set-up; unset: the dialog of the user's print settings.
    void setPrinterSetup(std::function<void()> setup) { m_printerSetup = std::move(setup); }
    // The image menu's file dialogs (tests, tools).
    void setFileChooser(frmImagem::FileChooser chooser) { m_fileChooser = std::move(chooser); }

    clsLaudo *laudo() const { return m_laudo; }
    ReportView *reportView() const { return m_view; }
    StripSelection *strip() const { return m_strip; }
    StripSelectionView *stripView() const { return m_stripView; }
    ExamPageCanvas *pageCanvas() const { return m_pages; }
    ExamPrinting &printing() { return *m_printing; }
    CaptureController *captureController() const { return m_capture; }
    CapturePanel *capturePanel() const { return m_capturePanel; }
    QToolButton *pdfButton() const { return m_pdfButton; }

Q_SIGNALS:
    void stillPendingChanged(bool pending);
    // EtapaAbrir: the stage window on that stage.
    void stageRequested(int stageId);
    // The signature changed: the main window applies Habilitar_Alteração_Exame.
    void signedStateChanged(bool examSigned);
    // The exam's row changed (signed, ready, printed): re-query it and select it again.
    void examReopenRequested(const QString &examNumber);
    // "Especiais" of the image menu: the exam type's reference images.
    void specialImagesRequested();

private:
    class Host;

    int permission(const QString &item) const;
    void startCanvas();
    ExamPageCanvas::Setup canvasSetup() const;
    std::unique_ptr<ExamPrinting> makePrinting();
    void buildReportTab();
    void buildStripTab();
    void buildCaptureTab();
    void setExamContext();
    ExamImageOperations::Context imageContext() const;

    void onImprimir(int page);
    void onAssinar(bool *assinado);
    void onLaudoPronto(bool *pronto);
    void onLogo(bool descriptive, bool on);
    void onFormatacaoEtapaTitulo(int kind);
    void onTimer5();
    void runPrint(int page, int action);
    void showPrintError(int result, const QString &examNumber);
    void openPrinterSetup();

    void onStripMenu(int slot, const QPoint &globalPos);
    void onImageInserted(const ExamImageOperations::Inserted &inserted, bool intoFirstEmptySlot);
    void onImagesRemoved(const ExamImageOperations::Removal &removal);
    void onStillStored(const QString &tag, const QString &fullPath, bool replaced, const QString &replacedPath);
    int firstEmptySlot();
    QImage thumbnail(const QString &file) const;
    void selectFirstImage();
    void updateLiveRect();

    Setup m_setup;
    SettingsStore *m_settings = nullptr;
    std::unique_ptr<SettingsStore> m_ownSettings;
    QPointer<QWidget> m_workspace;

    QString m_exam;
    bool m_signed = false;
    bool m_ready = false;
    bool m_reportShown = false;
    bool m_captureShown = false;
    int m_stripSize = 2;
    bool m_confirmPrint = false;

    clsLaudo *m_laudo = nullptr;
    ReportView *m_view = nullptr;
    QPointer<QWidget> m_reportTab;
    QToolButton *m_pdfButton = nullptr;
    StripSelection *m_strip = nullptr;
    StripSelectionView *m_stripView = nullptr;
    QPointer<QWidget> m_stripTab;
    ExamPageCanvas *m_pages = nullptr;

    std::unique_ptr<ExamPrinting> m_printing;
    std::unique_ptr<ExamSigning> m_signing;
    std::unique_ptr<ExamPdfSigning> m_pdfSigning;
    PdfDigitalSignature::PasswordPrompt m_passwordPrompt;
    ReportDelivery *m_delivery = nullptr;
    std::function<void()> m_printerSetup;

    QTimer m_timer5;
    QString m_timer5Tag;

    std::unique_ptr<ExamImageOperations> m_menuImages;
    QPointer<frmImagem> m_menu;
    frmImagem::FileChooser m_fileChooser;

    std::unique_ptr<Host> m_host;
    std::unique_ptr<ExamFrameSink> m_sink;
    CaptureBoard *m_board = nullptr;
    CaptureController *m_capture = nullptr;
    CapturePanel *m_capturePanel = nullptr;
    QPointer<QWidget> m_captureTab;
    QWidget *m_livePlace = nullptr;
};
