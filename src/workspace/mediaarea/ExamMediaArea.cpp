#include "workspace/mediaarea/ExamMediaArea.h"

#include "app/ConfigReader.h"
#include "app/login/Permissions.h"
#include "app/MessageService.h"
#include "app/Session.h"
#include "app/SettingsStore.h"
#include "app/StringTable.h"
#include "printing/PrintPreview.h"
#include "printing/signing/PasswordDialog.h"
#include "media/CaptureBoard.h"
#include "media/CaptureController.h"
#include "media/CaptureHost.h"
#include "media/CapturePanel.h"
#include "media/images/ExamFrameSink.h"
#include "media/pages/clsLaudo.h"
#include "media/pages/PageLayout.h"
#include "media/view/ExamPageCanvas.h"
#include "media/view/ReportView.h"
#include "media/view/StripSelectionView.h"
#include "media/view/ThumbnailLoader.h"
#include "printing/signing/ExamStatus.h"
#include "workspace/mediaarea/ExamPrintKind.h"
#include "workspace/mediaarea/ExamStageGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrinterInfo>
#include <QSqlQuery>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString Attention = QStringLiteral("Atenção!");
const QString PreviewTag = QStringLiteral("PREVISUALIZAR");
const QString PrinterSetupTag = QStringLiteral("IMPRESSORA_CONFIGURAR");
constexpr int DeferredActionMs = 100;

// The busy pointer for the length of a handler.
class BusyPointer
{
public:
    BusyPointer() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyPointer() { QGuiApplication::restoreOverrideCursor(); }
    BusyPointer(const BusyPointer &) = delete;
    BusyPointer &operator=(const BusyPointer &) = delete;
};

} // namespace

// The capture flow's view of the current exam and the strip.
class ExamMediaArea::Host : public CaptureHost
{
public:
    explicit Host(ExamMediaArea *area)
        : m_area(area)
    {
    }

    bool hasExam() const override { return !m_area->m_exam.isEmpty(); }
    bool examSigned() const override { return m_area->m_signed; }
    bool selectFirstEmptySlot() override { return m_area->firstEmptySlot() >= 0; }
    FrameSink *examSink() override;
    int permission(const QString &item) const override { return m_area->permission(item); }
    bool areaAllowed(int area) const override
    {
        return m_area->m_setup.areaAllowed ? m_area->m_setup.areaAllowed(area) : Permissions::ProfileAreaAllowed(area);
    }

private:
    ExamMediaArea *m_area;
};

FrameSink *ExamMediaArea::Host::examSink()
{
    return hasExam() ? m_area->m_sink.get() : nullptr;
}

ExamMediaArea::Setup ExamMediaArea::Setup::fromSession(const QSqlDatabase &db)
{
    Setup s;
    s.db = db;
    s.folders = ClinicFolders::current();
    s.printing = ExamPrinting::sessionContext();
    s.signing = ExamSigning::sessionContext();
    return s;
}

ExamMediaArea::ExamMediaArea(Setup setup, QWidget *workspace, QObject *parent)
    : QObject(parent)
    , m_setup(std::move(setup))
    , m_workspace(workspace)
{
    m_settings = m_setup.settings;
    if (!m_settings) {
        m_ownSettings = std::make_unique<SettingsStore>();
        m_settings = m_ownSettings.get();
    }
    m_stripSize = m_settings->number(SettingKeys::ThumbnailSize, 2);
    if (m_stripSize < 0 || m_stripSize > 2)
        m_stripSize = 2;

    m_passwordPrompt = CertificatePassword::passwordDialog(workspace);
    m_pdfSigning = std::make_unique<ExamPdfSigning>(m_setup.db, ExamPdfSigning::sessionHolder(),
                                                    [this](const QString &text) { return m_passwordPrompt(text); });
    m_printing = makePrinting();
    setDelivery(nullptr);

    m_timer5.setSingleShot(true);
    m_timer5.setInterval(DeferredActionMs);
    connect(&m_timer5, &QTimer::timeout, this, &ExamMediaArea::onTimer5);

    m_laudo = new clsLaudo(m_settings, this);
    buildReportTab();
    buildStripTab();
    m_pages = new ExamPageCanvas(m_laudo, m_view, m_strip, this);
    m_pages->setSetup(canvasSetup());
    startCanvas();
    buildCaptureTab();
}

ExamMediaArea::~ExamMediaArea()
{
    if (m_menu)
        delete m_menu;
    if (m_capture)
        m_capture->stopLive();
    // The widgets go before the objects they point to.
    delete m_captureTab;
    delete m_capture;
    delete m_reportTab;
    delete m_stripTab;
}

std::unique_ptr<ExamPrinting> ExamMediaArea::makePrinting()
{
    auto printing = std::make_unique<ExamPrinting>(m_setup.db, m_setup.printing);
    printing->setPreview([this](PrintJob &job) { return PrintPreview::show(job, m_workspace, m_settings); });
    // Every PDF the area writes is signed digitally when its exam is signed.
    printing->setAfterPdf([this](const QString &path, const QString &exam) { m_pdfSigning->sign(path, exam); });
    return printing;
}

ExamPageCanvas::Setup ExamMediaArea::canvasSetup() const
{
    ExamPageCanvas::Setup canvas;
    canvas.db = m_setup.db;
    canvas.folders = m_setup.folders;
    canvas.folders.localVideo = m_setup.folders.localVideo;
    canvas.userId = m_setup.signing.userId;
    canvas.resolutionType = m_setup.resolutionType;
    canvas.stripSize = m_stripSize;
    return canvas;
}

void ExamMediaArea::applyStyle(const QString &name, const QString &picturesFolder)
{
    m_setup.folders.interfacePictures = picturesFolder;
    m_pages->setSetup(canvasSetup());
    m_capturePanel->loadPictures(picturesFolder);
    m_laudo->setEstilo(name);
}

int ExamMediaArea::permission(const QString &item) const
{
    return m_setup.permission ? m_setup.permission(item) : Permissions::Verifica_Permissão(item);
}

void ExamMediaArea::setDelivery(ReportDelivery *delivery)
{
    m_delivery = delivery;
    ExamSigning::Hooks hooks;
    hooks.permission = [this](const QString &item) { return permission(item); };
    // A report whose arrangement could not be stored is not signed.
    hooks.savePages = [this] { return m_pages->savePages(); };
    hooks.applyEditable = [this](bool editable) {
        m_signed = !editable;
        setExamContext();
        Q_EMIT signedStateChanged(m_signed);
    };
    hooks.reopenExam = [this](const QString &exam) { Q_EMIT examReopenRequested(exam); };
    hooks.producePdf = [this](const QString &exam) { return m_printing->printAndMark(exam, 0, ExamPrinting::Pdf); };
    hooks.showPrintError = [this](int result) { showPrintError(result, m_exam); };
    m_signing = std::make_unique<ExamSigning>(m_setup.db, m_setup.signing, delivery, std::move(hooks));
}

void ExamMediaArea::setPasswordPrompt(PdfDigitalSignature::PasswordPrompt prompt)
{
    m_passwordPrompt = std::move(prompt);
}

// ZazudUroduIniciar: the layout collection, the user's print defaults and permissions.
void ExamMediaArea::startCanvas()
{
    const QString style = m_settings->text(SettingKeys::DisplayStyle);
    const QString collectionPath = m_setup.folders.printLayoutsXml + PrintLayoutCollection::fileName();
    QString collection;
    if (QFile::exists(collectionPath))
        collection = PrintLayoutCollection::collectionText(collectionPath);
    else
        Messages::show(QStringLiteral("Não foi localizado o arquivo '") + collectionPath
                           + QStringLiteral("', serão carregados os layouts padrão."),
                       Attention);
    const bool descriptiveLogo = m_printing->Retorna_Padrao_Impressao(QStringLiteral("Descritivo_com_Logotipo")) == QLatin1String("1");
    const bool imageLogo = m_printing->Retorna_Padrao_Impressao(QStringLiteral("Imagem_com_Logotipo")) == QLatin1String("1");
    auto allowed = [this](const char *item) { return permission(QLatin1String(item)) != 0; };
    m_laudo->Iniciar(collection, QStringLiteral("ZazudUrodu"), m_setup.signing.userId, true, descriptiveLogo, imageLogo,
                     allowed("configuracaodaimpressora"), allowed("gravarcdrom"), allowed("imprimirlaudos"),
                     allowed("selecionarlayoutspreferidos"), allowed("visualizarPaineldasEtapas"), style,
                     m_setup.resolutionType);
    if (m_setup.resolutionType > 0)
        m_laudo->setResolucao(m_setup.resolutionType);
    applyLoginFlags();
}

void ExamMediaArea::applyLoginFlags()
{
    // CD recording is not offered on this platform yet: the button stays off.
    m_laudo->setPermissaoparaGravarCD(false);
    m_laudo->setUsuarioPodeRemoverPagina(permission(QStringLiteral("RemoverPagina")) != 0);
    if (QAbstractButton *cd = m_view->button(ReportView::Action::RecordCd))
        cd->setToolTip(st(4941));
}

void ExamMediaArea::buildReportTab()
{
    m_reportTab = new QWidget;
    m_reportTab->setObjectName(QStringLiteral("ExamReportTab"));
    m_view = new ReportView(m_reportTab);
    m_view->setLayoutsFolder(m_setup.folders.pageLayouts);
    m_view->attach(m_laudo);
    m_pdfButton = new QToolButton(m_reportTab);
    m_pdfButton->setObjectName(QStringLiteral("cmdLaudo_PDF"));
    m_pdfButton->setText(st(4940));
    m_pdfButton->setToolTip(st(4940));
    connect(m_pdfButton, &QToolButton::clicked, this, [this] { producePdf(std::max(m_view->currentPage(), 1)); });
    auto *tools = new QHBoxLayout;
    tools->addStretch();
    tools->addWidget(m_pdfButton);
    auto *layout = new QVBoxLayout(m_reportTab);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(tools);
    layout->addWidget(m_view, 1);

    connect(m_laudo, &clsLaudo::Imprimir, this, &ExamMediaArea::onImprimir);
    connect(m_laudo, &clsLaudo::Assinar, this, &ExamMediaArea::onAssinar);
    connect(m_laudo, &clsLaudo::LaudoPronto, this, &ExamMediaArea::onLaudoPronto);
    connect(m_laudo, &clsLaudo::PreVisualizar, this, [this](int page) {
        m_timer5Tag = PreviewTag + QLatin1Char('|') + QString::number(page);
        m_timer5.start();
    });
    connect(m_laudo, &clsLaudo::ImpressoraConfigurar, this, [this] {
        m_timer5Tag = PrinterSetupTag;
        m_timer5.start();
    });
    connect(m_laudo, &clsLaudo::ImprimircomLogotipoDescritivo, this, [this](bool on) { onLogo(true, on); });
    connect(m_laudo, &clsLaudo::ImprimircomLogotipoFotografico, this, [this](bool on) { onLogo(false, on); });
    connect(m_laudo, &clsLaudo::FormatacaoEtapaTitulo, this, &ExamMediaArea::onFormatacaoEtapaTitulo);
    connect(m_laudo, &clsLaudo::EtapaAbrir, this, &ExamMediaArea::stageRequested);
}

void ExamMediaArea::buildStripTab()
{
    m_stripTab = new QWidget;
    m_stripTab->setObjectName(QStringLiteral("ExamStripArea"));
    m_strip = new StripSelection(m_stripTab);
    m_stripView = new StripSelectionView(m_strip, m_stripTab);
    m_stripView->setImagesFolder(m_setup.folders.images);
    m_stripView->setDragEnabled(false);
    auto *sizes = new QVBoxLayout;
    for (int size = 0; size < 3; ++size) {
        auto *button = new QToolButton(m_stripTab);
        button->setObjectName(QStringLiteral("cmdTamanho%1").arg(size));
        button->setText(QString::number(size + 1));
        button->setToolTip(st(4942 + size));
        connect(button, &QToolButton::clicked, this, [this, size] { setStripSize(size); });
        sizes->addWidget(button);
    }
    sizes->addStretch();
    auto *layout = new QHBoxLayout(m_stripTab);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stripView, 1);
    layout->addLayout(sizes);

    // Drags and double clicks reach the pages only while the report tab shows.
    connect(m_stripView, &StripSelectionView::dragStarted, this, [this](int slot) { m_pages->startDrag(slot); });
    connect(m_stripView, &StripSelectionView::dragFinished, this, [this] { m_laudo->setDragando(false); });
    connect(m_stripView, &StripSelectionView::doubleClicked, this, [this](int slot) {
        if (m_reportShown)
            m_pages->placeInNextSlot(slot);
    });
    connect(m_stripView, &StripSelectionView::menuRequested, this, &ExamMediaArea::onStripMenu);
}

void ExamMediaArea::buildCaptureTab()
{
    m_host = std::make_unique<Host>(this);
    m_sink = std::make_unique<ExamFrameSink>(m_setup.db, imageContext());
    m_sink->setActiveTag([this] { return m_strip->tag(m_strip->active()); });
    m_sink->setStoredHandler([this](const ExamFrameSink::Stored &s) {
        onStillStored(s.tag, s.fullPath, s.replaced, s.replacedPath);
    });

    m_captureTab = new QWidget;
    m_captureTab->setObjectName(QStringLiteral("ExamCaptureTab"));
    m_board = CaptureBoards::createFromSettings(*m_settings, m_captureTab);
    m_capture = new CaptureController(m_board, m_host.get(), m_settings, m_workspace);
    m_capturePanel = new CapturePanel(m_capture, m_settings, m_captureTab);
    m_capturePanel->loadPictures(m_setup.folders.interfacePictures);
    // The live picture is shown over this place of the tab, in the workspace window.
    m_livePlace = new QLabel(m_captureTab);
    m_livePlace->setObjectName(QStringLiteral("picCaptura"));
    m_livePlace->setMinimumSize(320, 240);
    auto *layout = new QHBoxLayout(m_captureTab);
    layout->addWidget(m_livePlace, 1);
    layout->addWidget(m_capturePanel);
    connect(m_capture, &CaptureController::stillPendingChanged, this, &ExamMediaArea::stillPendingChanged);
    connect(m_capture, &CaptureController::liveChanged, this, [this](bool on) { m_stripView->setLiveView(on); });
}

ExamImageOperations::Context ExamMediaArea::imageContext() const
{
    ExamImageOperations::Context c;
    c.examNumber = m_exam;
    c.examSigned = m_signed;
    c.userId = m_setup.signing.userId;
    c.folders.images = m_setup.folders.images;
    c.folders.uneditedImages = m_setup.folders.uneditedImages;
    c.folders.localVideo = m_setup.folders.localVideo;
    c.folders.video = m_setup.folders.video;
    c.permission = [this](const QString &item) { return permission(item); };
    return c;
}

void ExamMediaArea::setExamContext()
{
    m_sink->setContext(imageContext());
}

// --- The exam ------------------------------------------------------------------

bool ExamMediaArea::openExam(const QString &examNumber, bool examSigned, bool examReady)
{
    m_exam = examNumber;
    m_signed = examSigned;
    m_ready = examReady;
    setExamContext();

    ExamPrintKind kind(m_setup.db);
    if (kind.load(examNumber) && kind.found())
        m_laudo->setConfigurarFormatacaoEtapaTitulo(kind.kind());

    fillStageGrid();
    m_strip->setActive(-1);
    m_laudo->IniciarExame(examReady, examSigned);
    const bool mayChange = permission(QStringLiteral("AlterarLaudoAposAssinado")) != 0;
    const bool opened = m_pages->openExam(examNumber, examSigned, mayChange);
    selectFirstImage();
    return opened;
}

void ExamMediaArea::fillStageGrid()
{
    const QString text = ExamStageGrid::text(m_setup.db, m_exam);
    if (!text.isEmpty())
        m_laudo->GridEtapas(text);
}

bool ExamMediaArea::leaveExam(bool addingNewExam)
{
    // The pending still would land in whatever exam is current when it is stored.
    if (isStillPending())
        return false;
    return m_pages->leaveExam(addingNewExam);
}

void ExamMediaArea::closeExam()
{
    m_pages->closeExam();
    m_exam.clear();
    m_signed = false;
    m_ready = false;
    m_laudo->IniciarExame(false, false);
    setExamContext();
}

bool ExamMediaArea::isStillPending() const
{
    return m_capture && m_capture->stillPending();
}

void ExamMediaArea::logOff()
{
    ExamPdfSigning::logOff();
    if (m_capture)
        m_capture->stopLive();
}

void ExamMediaArea::selectFirstImage()
{
    const int first = m_strip->nextPicture(-1);
    m_strip->setActive(first >= 0 ? first : 0);
}

// --- Tabs and keys ---------------------------------------------------------------

void ExamMediaArea::reportTabShown()
{
    m_reportShown = true;
    m_stripView->setDragEnabled(true);
    m_view->show();
}

void ExamMediaArea::reportTabHidden()
{
    m_reportShown = false;
    m_stripView->setDragEnabled(false);
}

void ExamMediaArea::captureTabShown()
{
    m_captureShown = true;
    m_capturePanel->Placa_Controles();
    updateLiveRect();
    m_capture->startLive();
}

void ExamMediaArea::captureTabHidden()
{
    m_captureShown = false;
    m_capture->stopLive();
}

void ExamMediaArea::updateLiveRect()
{
    if (!m_workspace || !m_livePlace)
        return;
    QRect place(m_livePlace->mapTo(m_workspace, QPoint(0, 0)), m_livePlace->size());
    if (!m_livePlace->isVisible() || place.width() < 16 || place.height() < 16)
        place = QRect(QPoint(0, 0), QSize(320, 240));
    m_capture->setLiveRect(place);
}

bool ExamMediaArea::keyPressed(int key)
{
    return m_capture->isLive() && m_capture->keyPressed(key);
}

bool ExamMediaArea::keyReleased(int key)
{
    if (m_capture->keyReleased(key))
        return true;
    switch (key) {
    case Qt::Key_Right:
    case Qt::Key_F11:
        m_strip->advance(m_capture->isLive());
        return true;
    case Qt::Key_Left:
    case Qt::Key_F10:
        m_strip->back(m_capture->isLive());
        return true;
    default:
        return false;
    }
}

void ExamMediaArea::setStripSize(int size)
{
    if (size < 0 || size > 2)
        return;
    m_stripSize = size;
    m_settings->setNumber(SettingKeys::ThumbnailSize, size);
    m_strip->adjust(size, m_setup.resolutionType);
    m_pages->setSetup(canvasSetup());
    m_stripView->updateGeometry();
    m_stripView->update();
}

// --- Report events -------------------------------------------------------------

void ExamMediaArea::showPrintError(int result, const QString &examNumber)
{
    // Exame_ImprimirMSG; a failed page already said why.
    if (result == ExamPrinting::NoPages)
        Messages::show(QStringLiteral("Não foi associado nenhum layout de impressão ao exame '") + examNumber + QLatin1Char('.'),
                       Attention);
    else if (result == ExamPrinting::PageBeyondLast)
        Messages::show(QStringLiteral("Página que deseja imprimir não existe, é maior que o total de páginas do exame '")
                           + examNumber + QStringLiteral("'."),
                       Attention);
}

void ExamMediaArea::runPrint(int page, int action)
{
    if (m_exam.isEmpty()) {
        Messages::show(st(158), st(100));
        return;
    }
    // A report whose arrangement could not be stored is not printed.
    if (!m_pages->savePages())
        return;
    if (action == ExamPrinting::Print) {
        selectFirstImage();
        if (m_confirmPrint
            && Messages::show(st(2653), st(100), MessageService::Ok | MessageService::Cancel, MessageService::Icon::Question)
                   != MessageService::Ok)
            return;
    }
    const QString exam = m_exam;
    int result = 0;
    {
        BusyPointer busy;
        result = m_printing->printAndMark(exam, page, action);
    }
    if (result != ExamPrinting::Ok) {
        showPrintError(result, exam);
        return;
    }
    if (action != ExamPrinting::Preview)
        Q_EMIT examReopenRequested(exam);
}

void ExamMediaArea::printPage(int page)
{
    runPrint(page, ExamPrinting::Print);
}

void ExamMediaArea::producePdf(int page)
{
    runPrint(page, ExamPrinting::Pdf);
}

void ExamMediaArea::previewPage(int page)
{
    runPrint(page, ExamPrinting::Preview);
}

void ExamMediaArea::onImprimir(int page)
{
    printPage(page);
}

void ExamMediaArea::onTimer5()
{
    const QString tag = m_timer5Tag;
    m_timer5Tag.clear();
    if (tag.startsWith(PreviewTag + QLatin1Char('|')))
        previewPage(tag.section(QLatin1Char('|'), 1).toInt());
    else if (tag == PrinterSetupTag)
        openPrinterSetup();
}

void ExamMediaArea::onAssinar(bool *assinado)
{
    if (m_exam.isEmpty()) {
        *assinado = !*assinado;
        return;
    }
    BusyPointer busy;
    if (!m_signing->Exame_Assinar(m_exam))
        *assinado = !*assinado;
}

void ExamMediaArea::onLaudoPronto(bool *pronto)
{
    BusyPointer busy;
    if (!m_printing->status().LaudoPronto(m_exam, *pronto)) {
        *pronto = !*pronto;
        return;
    }
    m_ready = *pronto;
    Q_EMIT examReopenRequested(m_exam);
}

void ExamMediaArea::onLogo(bool descriptive, bool on)
{
    if (m_printing->setLogoOption(descriptive, on))
        return;
    // The canvas shows the stored choice again.
    if (descriptive)
        m_laudo->setImprimirLaudoComLogotipoDescritivo(!on);
    else
        m_laudo->setImprimirLaudoComLogotipoFotografico(!on);
}

void ExamMediaArea::onFormatacaoEtapaTitulo(int kind)
{
    if (m_exam.isEmpty())
        return;
    BusyPointer busy;
    ExamPrintKind record(m_setup.db);
    bool ok = record.load(m_exam);
    if (ok) {
        record.setKind(kind);
        ok = record.save();
    }
    if (!ok)
        Messages::show(Messages::errorText(QStringLiteral("Ao atualizar a forma como o título das etapas serão impressas, "
                                                          "ocorreu o seguinte erro:"),
                                           record.lastError().nativeErrorCode().toLongLong(), record.lastError().text()),
                       Attention);
}

// The printers of the user's image and descriptive layouts (Padrão_Impressão).
void ExamMediaArea::openPrinterSetup()
{
    if (m_printerSetup) {
        m_printerSetup();
        return;
    }
    QDialog dialog(m_workspace);
    dialog.setWindowTitle(st(4946));
    auto *form = new QFormLayout(&dialog);
    const QStringList printers = QStringList{PrintJob::DefaultPrinterName} + QPrinterInfo::availablePrinterNames();
    QSqlQuery read(m_setup.db);
    read.prepare(QStringLiteral("SELECT Imagem_Impressora, Descritivo_Impressora FROM Padrão_Impressão WHERE ID_Usuário = ?"));
    read.addBindValue(m_setup.printing.userId);
    const bool hasRow = read.exec() && read.next();
    QComboBox *combos[2];
    for (int i = 0; i < 2; ++i) {
        combos[i] = new QComboBox(&dialog);
        combos[i]->addItems(printers);
        const QString stored = hasRow ? read.value(i).toString() : QString();
        const int index = combos[i]->findText(stored, Qt::MatchFixedString);
        combos[i]->setCurrentIndex(std::max(index, 0));
        form->addRow(st(4947 + i), combos[i]);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QSqlQuery write(m_setup.db);
    write.prepare(hasRow ? QStringLiteral("UPDATE Padrão_Impressão SET Imagem_Impressora = ?, Descritivo_Impressora = ? WHERE ID_Usuário = ?")
                         : QStringLiteral("INSERT INTO Padrão_Impressão (Imagem_Impressora, Descritivo_Impressora, ID_Usuário) VALUES (?, ?, ?)"));
    write.addBindValue(combos[0]->currentText());
    write.addBindValue(combos[1]->currentText());
    write.addBindValue(m_setup.printing.userId);
    if (!write.exec()) {
        Messages::show(Messages::errorText(QStringLiteral("Ao configurar as impressoras, ocorreu o seguinte erro:"),
                                           write.lastError().nativeErrorCode().toLongLong(), write.lastError().text()),
                       Attention);
        return;
    }
    // The print run reads the user's settings once: a new one reads the change.
    m_printing = makePrinting();
}

// --- The strip -----------------------------------------------------------------

QImage ExamMediaArea::thumbnail(const QString &file) const
{
    const StripSelection::Grid grid = StripSelection::grid(m_stripSize, m_setup.resolutionType);
    return ThumbnailLoader::decode(file, grid.thumbnail.isValid() ? grid.thumbnail : QSize(100, 75));
}

int ExamMediaArea::firstEmptySlot()
{
    int slot = 0;
    while (slot < m_strip->count() && m_strip->hasPicture(slot))
        ++slot;
    if (slot == m_strip->count())
        m_strip->setThumbnail(slot, QImage(), QString());
    m_strip->setActive(slot);
    return slot;
}

frmImagem *ExamMediaArea::imageMenu(int slot)
{
    if (m_menu)
        delete m_menu;
    m_strip->setActive(slot);
    frmImagem::Target target;
    target.activeIndex = slot;
    target.activeTag = m_strip->tag(slot);
    target.activePicture = m_strip->picture(slot);
    for (int selected : m_strip->selectedSlots())
        if (selected != slot)
            target.selected.append({selected, m_strip->tag(selected)});
    target.insertionAvailable = m_capture->board() && m_capture->board()->isPresent();
    m_menuImages = std::make_unique<ExamImageOperations>(m_setup.db, imageContext(), m_settings);
    m_menu = new frmImagem(m_menuImages.get(), m_settings, target, m_stripView);
    if (m_fileChooser)
        m_menu->setFileChooser(m_fileChooser);
    connect(m_menu, &frmImagem::imageInserted, this, &ExamMediaArea::onImageInserted);
    connect(m_menu, &frmImagem::imagesRemoved, this, &ExamMediaArea::onImagesRemoved);
    connect(m_menu, &frmImagem::specialImagesRequested, this, &ExamMediaArea::specialImagesRequested);
    return m_menu;
}

void ExamMediaArea::onStripMenu(int slot, const QPoint &globalPos)
{
    frmImagem *menu = imageMenu(slot);
    menu->popup(globalPos);
    menu->deleteLater();
}

void ExamMediaArea::onImageInserted(const ExamImageOperations::Inserted &inserted, bool intoFirstEmptySlot)
{
    const int slot = intoFirstEmptySlot ? firstEmptySlot() : std::max(m_strip->active(), 0);
    m_strip->setThumbnail(slot, thumbnail(inserted.fullPath), inserted.tag);
    if (inserted.replaced)
        m_laudo->atualizarImagemdoLayout(inserted.replacedPath, inserted.fullPath);
}

void ExamMediaArea::onImagesRemoved(const ExamImageOperations::Removal &removal)
{
    for (int slot : removal.cleared)
        m_strip->clearSlot(slot);
    for (const QString &name : removal.removedNames)
        m_laudo->removerImagemdoLayout(name);
    m_strip->compact();
    selectFirstImage();
}

void ExamMediaArea::onStillStored(const QString &tag, const QString &fullPath, bool replaced, const QString &replacedPath)
{
    const int slot = std::max(m_strip->active(), 0);
    m_strip->setThumbnail(slot, thumbnail(fullPath), tag);
    if (replaced)
        m_laudo->atualizarImagemdoLayout(replacedPath, fullPath);
    // Repeated captures fill the strip in order.
    firstEmptySlot();
}
