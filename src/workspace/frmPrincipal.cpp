/*
 * Sets up the main window and carries it through each login. The constructor builds the controls,
 * the timer and an application-wide event filter, and refreshes the list or the bound controls
 * when the data environment rebinds "EXAME_LISTA" or "EXAME". Form_Load opens the placeholder
 * recordsets, reads the list options and the single-type setting, binds the panel to rsExame and
 * builds the media area; it must run before any activation, since openPlaceholders creates m_exam
 * and buildMediaArea hands it on. showAfterLogin sets m_logOffTag so that Form_Activate fills the
 * list and opens an exam. CurrentExam::changed drives the signed picture, panel editability and
 * buttons, and the stage window takes the workspace's place in m_stageArea until it is left.
 */
#include "workspace/frmPrincipal.h"

#include "app/BasVellumar.h"
#include "app/BasVellumarWindows.h"
#include "app/ClinicFolders.h"
#include "app/login/Permissions.h"
#include "app/MessageService.h"
#include "app/Session.h"
#include "app/SettingsStore.h"
#include "app/startup/DisplaySettings.h"
#include "app/StringTable.h"
#include "components/datalibrary/ConnectionHolder.h"
#include "components/datalibrary/DataEnvironment.h"
#include "components/datalibrary/Recordset.h"
#include "components/fieldpanel/FieldPanel.h"
#include "report/stages/frmEtapas.h"
#include "report/stages/StageWindow.h"
#include "workspace/ExamChangeRules.h"
#include "workspace/ExamListModel.h"
#include "workspace/ExamListQuery.h"
#include "workspace/ExamRemoval.h"
#include "workspace/mediaarea/ExamCaptureTab.h"
#include "workspace/mediaarea/ExamImagePreview.h"
#include "workspace/mediaarea/ExamMediaArea.h"
#include "workspace/mediaarea/ExamReportTab.h"
#include "workspace/mediaarea/ExamStripArea.h"
#include "workspace/SingleExamType.h"
#include "workspace/WorkspaceData.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QToolButton>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Untranslated name of the standard panel layout; bindPanel translates it, and Form_Activate
// compares it without case to skip a stored preference that names it.
const QString kStandardLayout = QStringLiteral("EXAME PADRAO");
// Period in milliseconds given to Timer1, whose timeout runs onTimer1.
constexpr int kIdleExitInterval = 800;

// Pixel height of the primary screen, or 768 when there is none; together with the layout setting
// it picks the ScreenLayout type.
int screenHeight()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().height() : 768;
}

// Shows the wait cursor for the life of a scope and restores it on every way out; Qt stacks
// override cursors, so nested uses balance.
struct BusyPointer
{
    BusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyPointer() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// A frameless top-level window; m_layout is settled before buildControls runs. The filter on qApp
// makes eventFilter see every event of the application until the destructor removes it.
frmPrincipal::frmPrincipal(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmPrincipal"));
    setWindowTitle(QStringLiteral("Vellumar"));
    SettingsStore store;
    DisplaySettings display(store);
    m_layout = ScreenLayout(ScreenLayout::typeFor(display.layoutTypeSetting(), screenHeight()));
    buildControls();
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kIdleExitInterval);
    connect(Timer1, &QTimer::timeout, this, &frmPrincipal::onTimer1);
    qApp->installEventFilter(this);
    // Only these two names are handled; a rebind of any other recordset is ignored.
    connect(&DataEnvironment::instance(), &DataEnvironment::rebind, this, [this](const QString &name) {
        if (name == QLatin1String("EXAME_LISTA"))
            m_listModel->refresh();
        else if (name == QLatin1String("EXAME"))
            refreshBoundControls();
    });
}

frmPrincipal::~frmPrincipal()
{
    qApp->removeEventFilter(this);
    // The list and the combo lose their model while the children go: none of
    // their handlers may run on a window that is being destroyed.
    ++m_suppressList;
    disconnect(DBList_Exame->selectionModel(), nullptr, this, nullptr);
    disconnect(DBList_Exame, nullptr, this, nullptr);
    disconnect(DBCombo_Exame, nullptr, this, nullptr);
    disconnect(&DataEnvironment::instance(), nullptr, this, nullptr);
    // rsExame() may return nullptr, so its disconnect is guarded.
    if (Recordset *exam = rsExame())
        disconnect(exam, nullptr, this, nullptr);
    if (m_exam)
        disconnect(m_exam, nullptr, this, nullptr);
    // The media area observes the current exam: it goes first.
    delete m_media;
    // Nulled so that code reached later in destruction, such as setMode's check of m_media, sees
    // no media area.
    m_media = nullptr;
}

// --- Load and activation -----------------------------------------------------

void frmPrincipal::Form_Load()
{
    // The wait cursor stays for the whole load.
    BusyPointer busy;
    // The auxiliary folder is created when it is configured but missing; an empty setting is left
    // alone.
    const QString auxiliary = ClinicFolders::current().auxiliary;
    if (!auxiliary.isEmpty() && !QFileInfo::exists(auxiliary))
        QDir().mkpath(auxiliary);

    ctlPreferidos1->setLanguageIndex(Session::current().languageIndex);
    fillCaptions();
    loadPictures();
    showPublicationPanel(false);
    openPlaceholders();
    readListOptions();
    loadSingleExamType();
    bindPanel();
    buildMediaArea();
    {
        // All signals of the tab widget are blocked, so this switch runs no tab-change handler;
        // m_previousTab is set to match by hand.
        QSignalBlocker block(CtlTab1);
        CtlTab1->setCurrentIndex(TabCadastro);
        m_previousTab = TabCadastro;
    }
    // The load starts in the unsigned state: unsigned picture, and an editable panel for full
    // permission.
    Habilitar_Alteração_Exame(true);
}

void frmPrincipal::openPlaceholders()
{
    DataEnvironment &env = DataEnvironment::instance();
    // The update table and its key are set before anything opens rsExame.
    rsExame()->setUpdateTable(QStringLiteral("Exame"), {QStringLiteral("Número_Exame")});
    env.reopen(rsExame_Lista(), ExamListQuery::placeholderSql());
    // The CurrentExam is created once and kept across logins; later loads only clear it.
    if (!m_exam) {
        m_exam = new CurrentExam(rsExame(), this);
        connect(m_exam, &CurrentExam::changed, this, &frmPrincipal::onExamChanged);
    }
    m_exam->clear();
    WorkspaceData::openLoadRecordsets();
    m_listModel->setRecordset(rsExame_Lista());
    // Qt::UniqueConnection keeps a second load from connecting the same handler twice, which would
    // refresh the controls twice per event.
    connect(rsExame(), &Recordset::currentChanged, this, &frmPrincipal::refreshBoundControls, Qt::UniqueConnection);
    connect(rsExame(), &Recordset::opened, this, &frmPrincipal::refreshBoundControls, Qt::UniqueConnection);
    connect(rsExame(), &Recordset::closed, this, &frmPrincipal::refreshBoundControls, Qt::UniqueConnection);
}

void frmPrincipal::readListOptions()
{
    SettingsStore store;
    // Set without running their click handlers.
    const QSignalBlocker a(chkPaciente_Exibir), b(chkOrdenar), c(chkHoje);
    // Each option is stored as a number; any nonzero value means checked.
    chkPaciente_Exibir->setChecked(store.number(SettingKeys::ExamListShowPatient) != 0);
    chkOrdenar->setChecked(store.number(SettingKeys::ExamListOrder) != 0);
    chkHoje->setChecked(store.number(SettingKeys::ExamListToday) != 0);
    m_listModel->setShowPatient(chkPaciente_Exibir->isChecked());
    fillCaptions();
    chkHoje_AlterarCritério(chkHoje->isChecked());
}

void frmPrincipal::loadSingleExamType()
{
    SingleExamType single(ConnectionHolder::database(DataEnvironment::instance().sharedConnectionName()),
                          Session::current().currentUserId);
    // A failed load shows the error with its native code, yet enabled() and type() are still read.
    if (!single.load())
        Messages::error(single.context(), single.lastError().nativeErrorCode().toLongLong(), single.lastError().text());
    m_singleTypeMode = single.enabled();
    m_singleType = single.type();
}

QString frmPrincipal::preferredLayoutPath(const QString &name) const
{
    // Plain concatenation, so panelLayouts must end with a separator; for "EXAME PADRAO" the
    // result is panelLayouts + "cadastro/EXAME PADRAO.pre".
    return ClinicFolders::current().panelLayouts + QStringLiteral("cadastro/") + name + QStringLiteral(".pre");
}

void frmPrincipal::bindPanel()
{
    const QString path = preferredLayoutPath(BasVellumar::Retorna_em_Outra_Língua(kStandardLayout));
    // A failed bind only shows the panel's error text; the list filters below are still set.
    if (!BasVellumar::BindFieldPanel(ctlPreferidos1, path, rsExame(), QStringLiteral("Exame"), QStringLiteral("Número_Exame")))
        Messages::show(ctlPreferidos1->errorText(), Messages::defaultTitle());
    ctlPreferidos1->setListFilter(QStringLiteral("ID_Cliente"), QStringLiteral("Where ") + ExamChangeRules::Cliente_Clinica_Obter_Where());
    ctlPreferidos1->setListFilter(QStringLiteral("Patologista_Responsável"),
                                  QStringLiteral("Where ") + ExamChangeRules::Responsavel_Clinica_Obter_Where());
}

void frmPrincipal::showAfterLogin(const QPoint &position)
{
    setEnabled(true);
    // A nonempty tag makes the next Form_Activate run in full, even though m_activationDone is
    // still true from an earlier login.
    m_logOffTag = QStringLiteral("Se logando");
    if (pos() != position)
        move(position);
    show();
    Botões_Enabled(true);
    lblLogOff->setText(QStringLiteral("Log Off ") + Session::current().currentUserLogin);
    Form_Activate();
}

bool frmPrincipal::event(QEvent *event)
{
    // Every activation calls Form_Activate, which returns at once unless a login has set the tag.
    if (event->type() == QEvent::WindowActivate)
        Form_Activate();
    return QWidget::event(event);
}

void frmPrincipal::Form_Activate()
{
    if (m_activationDone && m_logOffTag.isEmpty())
        return;
    // While an exam is being edited, the activation is only marked done, so the list is not
    // refilled under the edit.
    if (isEditing()) {
        m_logOffTag.clear();
        m_activationDone = true;
        return;
    }
    if (!m_logOffTag.isEmpty()) {
        m_logOffTag.clear();
        lblLogOff->setText(QStringLiteral("Log Off ") + Session::current().currentUserLogin);
    }
    m_activationDone = true;
    SettingsStore store;
    const QString lastExam = store.text(SettingKeys::LastExam);
    const QString layoutName = store.text(SettingKeys::PreferredLayout);
    // A user's own layout of the panel, by its plain name.
    if (!layoutName.isEmpty() && layoutName.compare(kStandardLayout, Qt::CaseInsensitive) != 0
        && ExamRemoval::isPlainFileName(layoutName) && QFileInfo::exists(preferredLayoutPath(layoutName))) {
        if (!ctlPreferidos1->loadLayout(preferredLayoutPath(layoutName)))
            Messages::show(ctlPreferidos1->errorText(), Messages::defaultTitle());
    }

    Exames_com_Critérios(clsCritério::MainListSection, true);
    if (m_listModel->rowCount() > 0) {
        // Falls back when there is no last exam or it is not listed; selectedRow() of -1 becomes
        // row 0 through qMax. The open passes byProgram so the exam is read even if already open.
        if (lastExam.isEmpty() || !selectNumber(lastExam))
            selectRow(qMax(0, selectedRow()));
        DBList_Exame_Click(true);
    } else {
        showEmptyExam();
    }
    Botões_Enabled(true);
}

// --- States ------------------------------------------------------------------

Recordset *frmPrincipal::rsExame() const
{
    return DataEnvironment::instance().recordset(QStringLiteral("rsExame"));
}

Recordset *frmPrincipal::rsExame_Lista() const
{
    return DataEnvironment::instance().recordset(QStringLiteral("rsExame_Lista"));
}

QString frmPrincipal::currentExamNumber() const
{
    return m_exam ? m_exam->number() : QString();
}

bool frmPrincipal::hasExam() const
{
    const Recordset *rs = rsExame();
    // A row being added counts as an exam even while recordCount() is 0.
    return rs && rs->isOpen() && (rs->recordCount() > 0 || rs->editMode() == Recordset::EditMode::AddNew);
}

int frmPrincipal::permission(const QString &item) const
{
    return Permissions::Verifica_Permissão(item);
}

void frmPrincipal::setMode(Mode mode)
{
    m_mode = mode;
    // "Novo" doubles as the save button while editing.
    Novo->setText(st(mode == Mode::Editing ? Str::SaveCaption : Str::NewCaption));
    if (m_media && m_media->strip() && m_media->strip()->preview())
        m_media->strip()->preview()->setEditing(mode == Mode::Editing);
    updateActionButtons();
}

void frmPrincipal::Botões_Enabled(bool browsing)
{
    const int p = permission(QStringLiteral("CadastrarExames"));
    if (browsing) {
        // Removing needs browsing, an open rsExame with a record and full permission; Cancelar is
        // only available while editing.
        Remover->setEnabled(rsExame() && rsExame()->isOpen() && rsExame()->recordCount() > 0 && p == Permissions::Full);
        Cancelar->setEnabled(false);
    } else {
        Remover->setEnabled(false);
        Cancelar->setEnabled(p == Permissions::Full);
    }
    // Novo depends on permission alone, since in editing it is the save button.
    Novo->setEnabled(p == Permissions::Full);
    setListControlsEnabled(browsing);
    updateActionButtons();
}

void frmPrincipal::Habilitar_Alteração_Exame(bool notSigned)
{
    // The parameter is inverted: true means unsigned, and the "1" picture marks a signed exam.
    const bool signedExam = !notSigned;
    setPicture(picExameAssinado, signedExam ? QStringLiteral("ico_assinado_principal1.jpg")
                                            : QStringLiteral("ico_assinado_principal0.jpg"));
    // Only full access edits: view only and no access both give a read-only
    // panel with every publication box disabled.
    ctlPreferidos1->setEditable(permission(QStringLiteral("CadastrarExames")) == Permissions::Full && notSigned);
    enablePublicationBoxes(signedExam);
    // The alter-after-signing button shows the opposite picture set: "0" when signed.
    if (QToolButton *alter = actionButton(QStringLiteral("btnAlterarAposAssinado")))
        setButtonPicture(alter, signedExam ? QStringLiteral("Ico_alterar_apos_assinado0.jpg")
                                           : QStringLiteral("ico_alterar_apos_assinado1.jpg"));
    updateActionButtons();
}

// The current exam moved on: a sign, a withdrawal, a ready or printed mark
// made anywhere reaches the panel, the signed mark and the buttons.
void frmPrincipal::onExamChanged(ExamChanges changes)
{
    // A signature change that comes together with Opened only refreshes the buttons here.
    if (changes.testFlag(ExamChange::Signature) && !changes.testFlag(ExamChange::Opened))
        Habilitar_Alteração_Exame(!m_exam->isSigned());
    else
        updateActionButtons();
}

// --- The media area ----------------------------------------------------------

void frmPrincipal::buildMediaArea()
{
    // Built once; later loads keep the same media area.
    if (m_media)
        return;
    ExamMediaArea::Setup setup =
        ExamMediaArea::Setup::fromSession(ConnectionHolder::database(DataEnvironment::instance().sharedConnectionName()));
    setup.resolutionType = m_layout.type();
    m_media = new ExamMediaArea(setup, m_exam, this, this);
    auto place = [](QWidget *tab, QWidget *content) {
        auto *layout = new QVBoxLayout(tab);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
    };
    place(CtlTab1->widget(TabLaudo), m_media->report()->widget());
    place(CtlTab1->widget(TabCaptura), m_media->capture()->widget());
    // The strip stays in view under every tab.
    if (auto *workspace = qobject_cast<QVBoxLayout *>(m_workspace->layout()))
        workspace->addWidget(m_media->strip()->widget());
    m_media->applyLoginFlags();
    connect(m_media, &ExamMediaArea::stillPendingChanged, this, &frmPrincipal::onStillPending);
    connect(m_media, &ExamMediaArea::stageRequested, this, [this](int stageId) { frmEtapasAbrir(stageId); });
}

void frmPrincipal::onStillPending(bool pending)
{
    // Until the still is stored nothing may move to another exam or log off.
    lblLogOff->setEnabled(!pending);
    if (pending) {
        setListControlsEnabled(false);
        Novo->setEnabled(false);
        Remover->setEnabled(false);
    } else {
        // Once the still is stored, the buttons return to the state of the current mode.
        Botões_Enabled(!isEditing());
    }
}

// --- The stage window ----------------------------------------------------------

frmEtapas *frmPrincipal::stageWindow() const
{
    // nullptr when the stage window was never made or the workspace is shown.
    return m_stages && m_stageArea->currentWidget() == m_stages ? m_stages : nullptr;
}

bool frmPrincipal::frmEtapasAbrir(int stageId)
{
    // The checks run in order: area allowed, exam open and not being added, then leaving the
    // current exam, which can refuse with a pending still or unsaved pages.
    if (!frmEtapas::areaAllowed())
        return false;
    if (!hasExam() || !m_exam->isOpen() || addingNewExam())
        return false;
    if (!leaveCurrentExam())
        return false;
    // Created on first use and reused; its signals are connected only here, so once.
    if (!m_stages) {
        m_stages = new frmEtapas(m_stageArea);
        m_stages->setObjectName(QStringLiteral("frmEtapas"));
        m_stages->setExam(m_exam);
        m_stageArea->addWidget(m_stages);
        connect(m_stages, &frmEtapas::left, this, &frmPrincipal::onStagesLeft);
        // A page picked in the stage window's preview strip, its text saved.
        connect(m_stages, &frmEtapas::pagePreviewRequested, this, [this](const QString &number, int page) {
            // A preview for another exam than the current one is ignored.
            if (m_media && number == m_exam->number())
                m_media->report()->previewPage(page);
        });
    }
    // When Iniciar fails the workspace stays shown, though the current exam has already been left.
    if (!m_stages->Iniciar(m_exam->number(), stageId))
        return false;
    m_stageArea->setCurrentWidget(m_stages);
    return true;
}

bool frmPrincipal::leaveStages()
{
    // True when no stage window is shown; otherwise its Sair decides.
    if (!stageWindow())
        return true;
    return m_stages->Sair();
}

void frmPrincipal::onStagesLeft()
{
    // A left signal while the stages are not shown changes nothing.
    if (m_stageArea->currentWidget() != m_stages)
        return;
    m_stageArea->setCurrentWidget(m_workspace);
    // The stages may have written special fields of the exam: it is read again.
    reopenCurrentExam();
}
