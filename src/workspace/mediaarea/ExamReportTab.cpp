/*
 * Runs the report tab of the current exam. The constructor creates the laudo, the layouts, the
 * report view with its PDF button, the print run and the signing, then connects each laudo signal
 * to a handler. Printing, PDF and preview share runPrint, which first saves the canvas pages.
 * Signing, ready, logo and printer set-up report their outcome back to the laudo, and a refused
 * change is reverted on its display. Preview and printer set-up requests wait on a single-shot
 * timer, so they run outside the view's event. The canvas is set later through setPageCanvas;
 * until then the save hooks treat the pages as saved. startCanvas must run once after construction
 * to load layouts, print defaults and permissions into the laudo.
 */
#include "workspace/mediaarea/ExamReportTab.h"

#include "app/exam/CurrentExam.h"
#include "app/login/Permissions.h"
#include "app/MessageService.h"
#include "app/SettingsStore.h"
#include "app/StringTable.h"
#include "media/pages/clsLaudo.h"
#include "media/pages/clsLayouts.h"
#include "media/pages/PageLayout.h"
#include "media/view/ExamPageCanvas.h"
#include "media/view/ReportView.h"
#include "printing/ExamPrintKind.h"
#include "printing/PrinterSetupDialog.h"
#include "printing/PrintPreview.h"
#include "printing/pdf/ExamCdRecording.h"
#include "printing/pdf/ExamCdSet.h"
#include "printing/signing/ExamStatus.h"
#include "printing/signing/PasswordDialog.h"
#include "workspace/ExamValue.h"
#include "workspace/mediaarea/ExamStageGrid.h"

#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The delay, in milliseconds, between a deferred request from the view and the point where it
// runs.
constexpr int DeferredActionMs = 100;

// The busy pointer for the length of a handler.
class BusyPointer
{
public:
    // The cursor is set when the object is made and restored when it is destroyed, so every return
    // path of a handler restores it. Copying is deleted, so each set is matched by exactly one
    // restore.
    BusyPointer() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyPointer() { QGuiApplication::restoreOverrideCursor(); }
    BusyPointer(const BusyPointer &) = delete;
    BusyPointer &operator=(const BusyPointer &) = delete;
};

} // namespace

ExamReportTab::ExamReportTab(const Setup &setup, CurrentExam *exam, QWidget *workspace, QObject *parent)
    : QObject(parent)
    , m_setup(setup)
    , m_exam(exam)
    , m_workspace(workspace)
{
    m_passwordPrompt = CertificatePassword::passwordDialog(workspace);
    // makePrinting must come before setDelivery, which gives the signing a pointer to m_printing.
    makePrinting();
    setDelivery(nullptr);

    // A second request within 100 ms replaces the pending action and restarts the timer, so only
    // the latest one runs.
    m_deferred.setSingleShot(true);
    m_deferred.setInterval(DeferredActionMs);
    connect(&m_deferred, &QTimer::timeout, this, [this] {
        // The action is moved out and cleared before it runs. That way, an action that defers
        // another one is not cleared afterwards.
        const std::function<void()> action = std::move(m_deferredAction);
        m_deferredAction = nullptr;
        if (action)
            action();
    });

    m_laudo = new clsLaudo(m_setup.settings, this);
    m_layouts = std::make_unique<clsLayouts>(m_setup.db, m_setup.folders.pageLayouts);
    m_layouts->setID_Usuario(m_setup.signing.userId);
    // The tab is not parented, so the main window can take it into its tab widget; the destructor
    // deletes it.
    m_tab = new QWidget;
    m_tab->setObjectName(QStringLiteral("ExamReportTab"));
    m_view = new ReportView(m_tab);
    m_view->setLayoutsFolder(m_setup.folders.pageLayouts);
    m_view->attach(m_laudo);
    m_pdfButton = new QToolButton(m_tab);
    m_pdfButton->setObjectName(QStringLiteral("cmdLaudo_PDF"));
    m_pdfButton->setText(st(Str::MakePdf));
    m_pdfButton->setToolTip(st(Str::MakePdf));
    // The PDF is made of the view's current page, never below 1; a current page of 0 gives page 1.
    connect(m_pdfButton, &QToolButton::clicked, this, [this] { producePdf(std::max(m_view->currentPage(), 1)); });
    auto *tools = new QHBoxLayout;
    tools->addStretch();
    tools->addWidget(m_pdfButton);
    auto *layout = new QVBoxLayout(m_tab);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(tools);
    layout->addWidget(m_view, 1);

    connect(m_laudo, &clsLaudo::Imprimir, this, &ExamReportTab::printPage);
    connect(m_laudo, &clsLaudo::Assinar, this, &ExamReportTab::onAssinar);
    connect(m_laudo, &clsLaudo::LaudoPronto, this, &ExamReportTab::onLaudoPronto);
    // Preview and printer set-up are deferred; print, sign, ready and the logo choices run at
    // once.
    connect(m_laudo, &clsLaudo::PreVisualizar, this, [this](int page) { defer([this, page] { previewPage(page); }); });
    connect(m_laudo, &clsLaudo::ImpressoraConfigurar, this, [this] { defer([this] { openPrinterSetup(); }); });
    connect(m_laudo, &clsLaudo::ImprimircomLogotipoDescritivo, this, [this](bool on) { onLogo(true, on); });
    connect(m_laudo, &clsLaudo::ImprimircomLogotipoFotografico, this, [this](bool on) { onLogo(false, on); });
    connect(m_laudo, &clsLaudo::FormatacaoEtapaTitulo, this, &ExamReportTab::onFormatacaoEtapaTitulo);
    connect(m_laudo, &clsLaudo::EtapaAbrir, this, &ExamReportTab::stageRequested);
    connect(m_laudo, &clsLaudo::GravarCD, this, &ExamReportTab::recordCd);
    connect(m_view, &ReportView::LayoutPreferidoAlterado, this, &ExamReportTab::onPreferredLayout);
}

ExamReportTab::~ExamReportTab()
{
    // m_tab is a QPointer, so if the main window already deleted the tab this delete receives null
    // and does nothing.
    delete m_tab;
}

void ExamReportTab::setPageCanvas(ExamPageCanvas *pages)
{
    m_pages = pages;
}

int ExamReportTab::permission(const QString &item) const
{
    return m_setup.permission ? m_setup.permission(item) : Permissions::Verifica_Permissão(item);
}

void ExamReportTab::makePrinting()
{
    m_printing = std::make_unique<ExamPrinting>(m_setup.db, m_setup.printing);
    m_printing->setPreview([this](PrintJob &job) { return PrintPreview::show(job, m_workspace, m_setup.settings); });
    // Every PDF the tab writes is signed digitally when its exam is signed.
    m_printing->setDigitalSignature([this](const QString &text) { return m_passwordPrompt(text); });
}

// Each call builds a new ExamSigning with fresh hooks, replacing the old one and its delivery.
void ExamReportTab::setDelivery(ReportDelivery *delivery)
{
    m_delivery = delivery;
    ExamSigning::Hooks hooks;
    hooks.permission = [this](const QString &item) { return permission(item); };
    // A report whose arrangement could not be stored is not signed.
    hooks.savePages = [this] { return !m_pages || m_pages->savePages(); };
    // A clinic that recalculates at signing bills what the exam is worth now.
    hooks.examValue = [this](const QString &number) {
        return ExamValue::forSigning(number, permission(QStringLiteral("AlterarCadastroAposAssinado")), m_setup.db.connectionName());
    };
    m_signing = std::make_unique<ExamSigning>(m_setup.db, m_setup.signing, delivery, m_printing.get(), m_exam, std::move(hooks));
}

void ExamReportTab::setPasswordPrompt(PdfDigitalSignature::PasswordPrompt prompt)
{
    m_passwordPrompt = std::move(prompt);
}

void ExamReportTab::applyStyle(const QString &name)
{
    m_laudo->setEstilo(name);
}

void ExamReportTab::startCanvas()
{
    // When the collection file is missing, the user is told and Iniciar gets an empty collection
    // text.
    const QString style = m_setup.settings->text(SettingKeys::DisplayStyle);
    const QString collectionPath = m_setup.folders.printLayoutsXml + PrintLayoutCollection::fileName();
    QString collection;
    if (QFile::exists(collectionPath))
        collection = PrintLayoutCollection::collectionText(collectionPath);
    else
        Messages::show(QStringLiteral("Não foi localizado o arquivo '") + collectionPath
                           + QStringLiteral("', serão carregados os layouts padrão."),
                       Messages::attentionTitle());
    // A logo default is on only when the stored value is exactly "1".
    const bool descriptiveLogo = m_printing->Retorna_Padrao_Impressao(QStringLiteral("Descritivo_com_Logotipo")) == QLatin1String("1");
    const bool imageLogo = m_printing->Retorna_Padrao_Impressao(QStringLiteral("Imagem_com_Logotipo")) == QLatin1String("1");
    auto allowed = [this](const char *item) { return permission(QLatin1String(item)) != 0; };
    m_laudo->Iniciar(collection, QStringLiteral("ZazudUrodu"), m_setup.signing.userId, maySign(), descriptiveLogo, imageLogo,
                     allowed("configuracaodaimpressora"), allowed("gravarcdrom"), allowed("imprimirlaudos"),
                     allowed("selecionarlayoutspreferidos"), allowed("visualizarPaineldasEtapas"), style,
                     m_setup.resolutionType);
    // The laudo always receives the type through Iniciar, but setResolucao is called only for
    // positive types.
    if (m_setup.resolutionType > 0)
        m_laudo->setResolucao(m_setup.resolutionType);
    // The login flags and preferred layouts are applied after Iniciar, so they overwrite what it
    // set.
    applyLoginFlags();
    offerPreferredLayouts();
}

void ExamReportTab::offerPreferredLayouts()
{
    m_view->setPreferredLayouts(m_layouts->preferred(), m_layouts->LayoutPreferidoAtivo());
}

void ExamReportTab::onPreferredLayout(int layout, bool preferred)
{
    // Asked each time: the canvas's flag is the one of its start.
    if (permission(QStringLiteral("selecionarlayoutspreferidos")) != 0) {
        if (preferred)
            m_layouts->AddLayoutPreferido(layout);
        else
            m_layouts->RemoveLayoutPreferido(layout);
    }
    // The canvas shows what is stored, whatever happened.
    offerPreferredLayouts();
}

void ExamReportTab::applyLoginFlags()
{
    // Both flags are read again at every call, so a new login's profile takes effect.
    m_laudo->setPermissaoparaGravarCD(permission(ExamCdRecording::Permission) != 0);
    m_laudo->setUsuarioPodeRemoverPagina(permission(QStringLiteral("RemoverPagina")) != 0);
}

void ExamReportTab::setStripTags(std::function<QStringList()> tags)
{
    // One copy is kept for the CD recording and the other is handed to the print run.
    m_stripTags = tags;
    m_printing->setStripTags(std::move(tags));
}

bool ExamReportTab::recordCd()
{
    // The busy cursor spans the whole recording, including the early return when saving fails.
    BusyPointer busy;
    ExamCdSet set(m_setup.db, *m_printing, m_setup.folders.programFiles);
    ExamCdRecording::Setup recording;
    recording.serverProgramFolder = m_setup.folders.serverProgram;
    recording.userLogin = m_setup.signing.userLogin;
    recording.userName = m_setup.userName;
    recording.permission = [this](const QString &item) { return permission(item); };
    // The exam number is read when the recorder asks for it; it is empty when no exam is open.
    recording.examNumber = [this] { return m_exam && m_exam->isOpen() ? m_exam->number() : QString(); };
    recording.stripTags = m_stripTags;
    // The pages print as they stand on the canvas.
    if (m_exam && m_exam->isOpen() && m_pages && !m_pages->savePages())
        return false;
    const bool started = ExamCdRecording(recording, set).cmdLaudo_GravarCD();
    // The PDF run recorded the exam's exit date.
    if (m_exam && m_exam->isOpen())
        m_exam->reload();
    return started;
}

void ExamReportTab::examOpened()
{
    if (m_exam && m_exam->isOpen()) {
        // The stored stage-title format is applied only when a record is found; otherwise the
        // laudo keeps the format it had.
        ExamPrintKind kind(m_setup.db);
        if (kind.load(m_exam->number()) && kind.found())
            m_laudo->setConfigurarFormatacaoEtapaTitulo(kind.kind());
    }
    fillStageGrid();
    examStateChanged();
}

void ExamReportTab::examStateChanged()
{
    const bool open = m_exam && m_exam->isOpen();
    // With no open exam, the laudo starts as neither ready nor signed.
    m_laudo->IniciarExame(open && m_exam->isReady(), open && m_exam->isSigned());
    m_laudo->setUsuarioPodeAssinar(maySign());
}

// The sign button: on an unsigned exam whoever may sign; on a signed one only
// its signer or the master, with full access, may withdraw.
bool ExamReportTab::maySign() const
{
    // Worked example: on a signed exam, access 2 with no stored signer counts the current user as
    // signer, so the result is true. Access 1 on a signed exam gives false even for the signer.
    const int access = permission(QStringLiteral("AssinarLaudo"));
    if (!m_exam || !m_exam->isOpen() || !m_exam->isSigned())
        return access != 0;
    const QVariant signer = m_exam->state().signerId;
    const int signerId = signer.isNull() ? m_setup.signing.userId : signer.toInt();
    return access == 2 && (m_setup.signing.master || signerId == m_setup.signing.userId);
}

void ExamReportTab::fillStageGrid()
{
    if (!m_exam || !m_exam->isOpen())
        return;
    const QString text = ExamStageGrid::text(m_setup.db, m_exam->number());
    // An empty text, whether from no stages or a failed query, leaves the grid as it was.
    if (!text.isEmpty())
        m_laudo->GridEtapas(text);
}

void ExamReportTab::defer(std::function<void()> action)
{
    m_deferredAction = std::move(action);
    m_deferred.start();
}

void ExamReportTab::runPrint(int page, ExamPrinting::Action action)
{
    if (!m_exam || !m_exam->isOpen()) {
        // Every action first needs an open exam; the message is shown once and nothing is saved.
        Messages::show(st(Str::ChooseAnExam), st(Str::Attention));
        return;
    }
    // A report whose arrangement could not be stored is not printed.
    if (m_pages && !m_pages->savePages())
        return;
    if (action == ExamPrinting::Action::Print) {
        // aboutToPrint is emitted before the confirmation, so the comment is committed and the
        // first image selected even if the user then cancels.
        Q_EMIT aboutToPrint();
        if (m_confirmPrint
            && Messages::show(st(Str::ConfirmPrint), st(Str::Attention), MessageService::Ok | MessageService::Cancel, MessageService::Icon::Question)
                   != MessageService::Ok)
            return;
    }
    const QString exam = m_exam->number();
    ExamPrinting::Result result = ExamPrinting::Result::Ok;
    {
        // The busy cursor lasts only for printAndMark and is restored before any result message
        // appears.
        BusyPointer busy;
        result = m_printing->printAndMark(exam, page, action);
    }
    if (result != ExamPrinting::Result::Ok) {
        ExamPrinting::showResult(result, exam);
        return;
    }
    // Printed, with its exit date: the exam's observers follow.
    if (action != ExamPrinting::Action::Preview && m_exam)
        m_exam->reload();
}

void ExamReportTab::printPage(int page)
{
    runPrint(page, ExamPrinting::Action::Print);
}

void ExamReportTab::producePdf(int page)
{
    runPrint(page, ExamPrinting::Action::Pdf);
}

void ExamReportTab::previewPage(int page)
{
    runPrint(page, ExamPrinting::Action::Preview);
}

// The laudo passes its button state by pointer, and flipping it tells the laudo the change did not
// happen. For example, a sign press arrives as true and is turned back to false when Exame_Assinar
// fails.
void ExamReportTab::onAssinar(bool *assinado)
{
    if (!m_exam || !m_exam->isOpen()) {
        *assinado = !*assinado;
        return;
    }
    BusyPointer busy;
    if (!m_signing->Exame_Assinar(m_exam->number()))
        *assinado = !*assinado;
}

void ExamReportTab::onLaudoPronto(bool *pronto)
{
    if (!m_exam || !m_exam->isOpen()) {
        *pronto = !*pronto;
        return;
    }
    BusyPointer busy;
    // A failed store flips the state back. Only a stored change reloads the exam for its
    // observers.
    if (!m_printing->status().LaudoPronto(m_exam->number(), *pronto)) {
        *pronto = !*pronto;
        return;
    }
    m_exam->reload();
}

void ExamReportTab::onLogo(bool descriptive, bool on)
{
    // When the option cannot be stored, the laudo's check is set back to the opposite of the
    // requested value.
    if (m_printing->setLogoOption(descriptive, on))
        return;
    // The canvas shows the stored choice again.
    if (descriptive)
        m_laudo->setImprimirLaudoComLogotipoDescritivo(!on);
    else
        m_laudo->setImprimirLaudoComLogotipoFotografico(!on);
}

void ExamReportTab::onFormatacaoEtapaTitulo(int kind)
{
    if (!m_exam || !m_exam->isOpen())
        return;
    BusyPointer busy;
    ExamPrintKind record(m_setup.db);
    // The record is saved only if it loaded. The error shown comes from the record's last error,
    // whichever of the two steps failed.
    bool ok = record.load(m_exam->number());
    if (ok) {
        record.setKind(kind);
        ok = record.save();
    }
    if (!ok)
        Messages::show(Messages::errorText(QStringLiteral("Ao atualizar a forma como o título das etapas serão impressas, "
                                                          "ocorreu o seguinte erro:"),
                                           record.lastError().nativeErrorCode().toLongLong(), record.lastError().text()),
                       Messages::attentionTitle());
}

void ExamReportTab::openPrinterSetup()
{
    // An injected set-up replaces the dialog entirely, and the print settings are not reloaded
    // then.
    if (m_printerSetup) {
        m_printerSetup();
        return;
    }
    // The print run read the user's printers once: it reads the change.
    if (PrinterSetupDialog::run(m_workspace, m_setup.db, m_setup.printing.userId))
        m_printing->reloadPrintSettings();
}
