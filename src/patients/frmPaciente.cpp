/*
 * The patient window: it searches the local patient list or an external source, shows and edits
 * one patient in a field panel, and lets the user pick the patient for a new or changed exam.
 * Controls are built first; the integration configuration then decides which external layout is
 * bound and whether the worklist tree takes the place of the patient list. The current state
 * drives updateButtons, which locks searching, choosing and closing while not Browsing. Panel
 * layouts and the search mode are user preferences, restored on the first show.
 */
#include "patients/frmPaciente.h"

#include "app/BasVellumar.h"
#include "app/BasVellumarWindows.h"
#include "app/ConfigReader.h"
#include "app/login/Permissions.h"
#include "app/MessageService.h"
#include "app/Session.h"
#include "app/SettingsStore.h"
#include "components/datalibrary/ConnectionHolder.h"
#include "components/datalibrary/DataEnvironment.h"
#include "components/datalibrary/Recordset.h"
#include "components/fieldpanel/FieldPanel.h"
#include "data/Database.h"
#include "patients/frmPaciente_p.h"
#include "patients/IntegrationConfig.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace frmPacienteInternal;

namespace {

// The layout name that is never restored over the shipped one.
const QString kStandardPreference = QStringLiteral("PACIENTE");

} // namespace

// Kept through registryOpener(), which applyPermissions checks to enable the plan field's button.
void frmPaciente::setRegistryOpener(RegistryOpener opener)
{
    registryOpener() = std::move(opener);
}

frmPaciente::frmPaciente(QWidget *parent)
    : QDialog(parent)
    , m_record(QString())
{
    setObjectName(QStringLiteral("frmPaciente"));
    setWindowTitle(QStringLiteral("Pacientes"));
    setModal(true);
    buildControls();
    // Each rebind of the data environment refills the patient list from the recordset.
    connect(&DataEnvironment::instance(), &DataEnvironment::rebind, this, &frmPaciente::fillListFromRecordset);

    m_permChangePatient = Permissions::Verifica_Permissão(QStringLiteral("AlterarPaciente"));
    m_permRegister = Permissions::Verifica_Permissão(QStringLiteral("CadastrarPacientes"));
    m_permChangeName = Permissions::Verifica_Permissão(QStringLiteral("alterarNomedoPaciente"));
    // Must run before bindPanels, because externalLayout() picks its file from the source type
    // read here.
    loadExternalSource();
    // Panels are bound before applyPermissions, which looks up the field buttons that the patient
    // layout provides.
    bindPanels();
    applyPermissions();
    Paciente_Lista_Atualizar(PatientSearch::emptyListStatement(Database::dialectOf(ConnectionHolder::database())));
    // Checked only if applyPermissions left the box enabled, so a profile without external access
    // never starts in external mode.
    if (chkExterno->isEnabled() && consultExternalByDefault())
        chkExterno->setChecked(true);
    // Called even when the box stays unchecked, to set panel and list visibility for the initial
    // mode.
    updateExternalMode();
    setState(Browsing);
}

frmPaciente::~frmPaciente() = default;

// --- Building ---------------------------------------------------------------

void frmPaciente::buildControls()
{
    chkExterno = new QCheckBox(this);
    chkExterno->setObjectName(QStringLiteral("chkExterno"));
    lblExterno = new QLabel(QStringLiteral("Consultar banco de dados externo"), this);
    lblExterno->setObjectName(QStringLiteral("lblExterno"));
    lblExterno->setBuddy(chkExterno);

    optIdentico = new QRadioButton(QStringLiteral("Idêntico"), this);
    optIdentico->setObjectName(QStringLiteral("optIdentico"));
    optIdentico->setToolTip(QStringLiteral("Busca pelas letras digitadas sem precisar do nome completo"));
    optSemelhante = new QRadioButton(QStringLiteral("Semelhante"), this);
    optSemelhante->setObjectName(QStringLiteral("optSemelhante"));
    optSemelhante->setToolTip(QStringLiteral("Digite o nome completo para usar a busca por semelhança"));
    optSemelhante->setChecked(true);

    pnlConsulta = new FieldPanel(this);
    pnlConsulta->setObjectName(QStringLiteral("pnlConsulta"));
    pnlExterno = new FieldPanel(this);
    pnlExterno->setObjectName(QStringLiteral("pnlExterno"));
    pnlPaciente = new FieldPanel(this);
    pnlPaciente->setObjectName(QStringLiteral("pnlPaciente"));

    cmdBuscar = new QToolButton(this);
    cmdBuscar->setObjectName(QStringLiteral("cmdBuscar"));
    cmdBuscar->setIcon(QIcon::fromTheme(QStringLiteral("edit-find"), style()->standardIcon(QStyle::SP_FileDialogContentsView)));
    cmdBuscar->setToolTip(QStringLiteral("Buscar (F5)"));
    m_searchKey = new QShortcut(QKeySequence(Qt::Key_F5), this);

    lblResultado = new QLabel(QStringLiteral("Resultado da busca:"), this);
    lblResultado->setObjectName(QStringLiteral("lblResultado"));
    lstPacientes = new QListWidget(this);
    lstPacientes->setObjectName(QStringLiteral("lstPacientes"));
    lstPacientes->setSelectionMode(QAbstractItemView::SingleSelection);
    lvwWorklist = new QTreeWidget(this);
    lvwWorklist->setObjectName(QStringLiteral("lvwWorklist"));
    lvwWorklist->setRootIsDecorated(false);
    lvwWorklist->setSelectionMode(QAbstractItemView::SingleSelection);
    lvwWorklist->setHeaderLabels({QStringLiteral("Data"), QStringLiteral("Paciente"), QStringLiteral("Tipo de Exame")});
    lvwWorklist->header()->setStretchLastSection(true);
    lvwWorklist->hide();

    cmdAdicionar = new QPushButton(QStringLiteral("&Adicionar"), this);
    cmdAdicionar->setObjectName(QStringLiteral("cmdAdicionar"));
    cmdCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    cmdCancelar->setObjectName(QStringLiteral("cmdCancelar"));
    cmdOK = new QPushButton(QStringLiteral("Criar novo exa&me"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdCancelarJanela = new QPushButton(QStringLiteral("Ca&ncelar"), this);
    cmdCancelarJanela->setObjectName(QStringLiteral("cmdCancelarJanela"));

    // Return commits a panel field; it must never choose or save by itself.
    for (QPushButton *button : {cmdAdicionar, cmdCancelar, cmdOK, cmdCancelarJanela})
        button->setAutoDefault(false);

    auto *externalRow = new QHBoxLayout;
    externalRow->addWidget(chkExterno);
    externalRow->addWidget(lblExterno, 1);
    auto *modeRow = new QHBoxLayout;
    modeRow->addWidget(optIdentico);
    modeRow->addWidget(optSemelhante);
    modeRow->addStretch();
    modeRow->addWidget(cmdBuscar);
    auto *left = new QVBoxLayout;
    left->addLayout(externalRow);
    left->addLayout(modeRow);
    left->addWidget(pnlConsulta, 2);
    left->addWidget(pnlExterno, 2);
    left->addWidget(lblResultado);
    left->addWidget(lstPacientes, 3);
    left->addWidget(lvwWorklist, 3);
    auto *editRow = new QHBoxLayout;
    editRow->addWidget(cmdAdicionar);
    editRow->addWidget(cmdCancelar);
    editRow->addStretch();
    auto *right = new QVBoxLayout;
    right->addWidget(pnlPaciente, 1);
    right->addLayout(editRow);
    auto *columns = new QHBoxLayout;
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    auto *closeRow = new QHBoxLayout;
    closeRow->addStretch();
    closeRow->addWidget(cmdOK);
    closeRow->addWidget(cmdCancelarJanela);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(columns, 1);
    layout->addLayout(closeRow);
    resize(900, 600);

    connect(cmdBuscar, &QToolButton::clicked, this, &frmPaciente::search);
    // F5 runs the search only when the button could be clicked, so it does nothing while editing.
    connect(m_searchKey, &QShortcut::activated, this, [this] {
        if (cmdBuscar->isEnabled() && cmdBuscar->isVisible())
            search();
    });
    connect(chkExterno, &QCheckBox::toggled, this, [this] { updateExternalMode(); });
    connect(optIdentico, &QRadioButton::toggled, this, &frmPaciente::onModeChanged);
    connect(lstPacientes, &QListWidget::currentRowChanged, this, [this] { onPatientSelected(); });
    connect(lvwWorklist, &QTreeWidget::currentItemChanged, this, [this] { onWorklistSelected(); });
    connect(pnlPaciente, &FieldPanel::fieldValueChanged, this, &frmPaciente::onFieldValueChanged);
    connect(pnlPaciente, &FieldPanel::fieldButtonClicked, this, &frmPaciente::onFieldButton);
    connect(cmdAdicionar, &QPushButton::clicked, this, &frmPaciente::addOrSave);
    connect(cmdCancelar, &QPushButton::clicked, this, &frmPaciente::cancelEdit);
    connect(cmdOK, &QPushButton::clicked, this, &frmPaciente::choose);
    connect(cmdCancelarJanela, &QPushButton::clicked, this, [this] {
        // Cancelling the window reports no patient but still saves the panel layouts.
        m_chosenPatient = 0;
        savePreferences();
        QDialog::reject();
    });
}

QString frmPaciente::layoutsFolder() const
{
    return ConfigReader::current().value(ConfigKeys::PanelLayoutsFolder);
}

QString frmPaciente::externalLayout() const
{
    QString file;
    // When the source is disabled, the switch uses 0 instead of the configured type; any type not
    // listed falls to Paciente_Consulta_ex.pre.
    switch (m_externalEnabled ? m_externalType : 0) {
    case IntegrationConfig::AttendanceByCode:
        file = QStringLiteral("CodAtendimento.pre");
        break;
    case IntegrationConfig::AttendanceByCodeAndType:
        file = QStringLiteral("CodAtendimentoTipoExame.pre");
        break;
    case IntegrationConfig::DicomWorklist:
        file = QStringLiteral("DICOMMWL.pre");
        break;
    default:
        file = QStringLiteral("Paciente_Consulta_ex.pre");
        break;
    }
    // Example: for AttendanceByCode the path is the layouts folder followed directly by
    // Paciente_Consulta/Externo/CodAtendimento.pre, with no separator added between them.
    return layoutsFolder() + QStringLiteral("Paciente_Consulta/Externo/") + file;
}

void frmPaciente::loadExternalSource()
{
    IntegrationConfig config;
    // A failed load is reported but does not stop the window: the fields below are still read from
    // the config object as it stands.
    if (!config.load())
        Messages::error(Messages::failedWhile(QStringLiteral("ler a configuração da integração")), config.lastErrorNumber(),
                        config.lastErrorText());
    m_externalEnabled = config.hasExternalSource();
    m_externalType = config.externalPatientType();
    m_worklistDaysBefore = config.worklistDaysBefore();
    m_worklistDaysAfter = config.worklistDaysAfter();
}

bool frmPaciente::bindPanels()
{
    const int language = Session::current().languageIndex;
    bool ok = true;
    const struct {
        FieldPanel *panel;
        QString path;
    } panels[] = {
        {pnlConsulta, layoutsFolder() + QStringLiteral("Paciente_Consulta/Paciente_Consulta.pre")},
        {pnlPaciente, layoutsFolder() + QStringLiteral("Paciente/Paciente.pre")},
        {pnlExterno, externalLayout()},
    };
    // Every panel is tried even after one fails, so each bad layout gets its own message; the
    // result is false if any failed.
    for (const auto &p : panels) {
        p.panel->setLanguageIndex(language);
        if (!BasVellumar::BindFieldPanel(p.panel, p.path, nullptr, QString(), QString())) {
            Messages::error(Messages::failedWhile(QStringLiteral("carregar o layout '") + p.path + QStringLiteral("'")), -1,
                            p.panel->errorText());
            ok = false;
        }
    }
    // Only the attendance-by-code-and-type layout gets its exam type list narrowed to the types
    // the profile may see.
    if (m_externalEnabled && m_externalType == IntegrationConfig::AttendanceByCodeAndType)
        pnlExterno->setListFilter(kExamType, QStringLiteral("WHERE ") + BasVellumar::ExamTypeFilterForProfile());
    return ok;
}

void frmPaciente::applyPermissions()
{
    // The external search is offered to profiles whose value is exactly 1.
    const bool external = m_permChangePatient == Permissions::ViewOnly;
    chkExterno->setEnabled(external);
    lblExterno->setEnabled(external);
    if (QAbstractButton *plan = pnlPaciente->fieldButton(kPlan)) {
        plan->setToolTip(QStringLiteral("Cadastrar convênios"));
        // The plan button is enabled only when an opener has been set.
        plan->setEnabled(bool(registryOpener()));
    }
    if (QAbstractButton *password = pnlPaciente->fieldButton(kPassword))
        password->setToolTip(QStringLiteral("Gerar senha"));
}

void frmPaciente::setEAlteracao(bool changingExamPatient)
{
    m_eAlteracao = changingExamPatient;
    cmdOK->setText(changingExamPatient ? QStringLiteral("Atualizar Exa&me") : QStringLiteral("Criar novo exa&me"));
}

void frmPaciente::placeBelow(const QWidget *mainWindow)
{
    // Without a main window the dialog keeps its position; otherwise it sits 75 pixels below the
    // main window's top-left corner.
    if (mainWindow)
        move(mainWindow->x(), mainWindow->y() + 75);
}

// --- Preferences ------------------------------------------------------------

void frmPaciente::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Preferences are restored on the first show only, so showing the window again does not reload
    // layouts over the current ones.
    if (m_activated)
        return;
    m_activated = true;
    restorePreferences();
}

void frmPaciente::restorePreferences()
{
    SettingsStore store;
    const struct {
        FieldPanel *panel;
        const SettingKey *key;
        QString folder;
    } panels[] = {
        {pnlPaciente, &SettingKeys::PatientPreferredLayout, QStringLiteral("Paciente/")},
        {pnlConsulta, &SettingKeys::PatientPreferredSearchLayout, QStringLiteral("Paciente_Consulta/")},
    };
    for (const auto &p : panels) {
        const QString name = store.text(*p.key).trimmed();
        // Skips empty names, the shipped layout name, and the layout already loaded in the panel.
        if (name.isEmpty() || sameField(name, kStandardPreference) || sameField(name, p.panel->layoutName()))
            continue;
        // A stored name only ever picks a file of the panel's own folder.
        if (!BasVellumar::IsValidPlainName(name, QStringLiteral("_|-")))
            continue;
        // Example: a stored name Curto for the patient panel gives the layouts folder plus
        // Paciente/Curto.pre; if that file does not exist, the current layout stays.
        const QString path = layoutsFolder() + p.folder + name + QStringLiteral(".pre");
        if (QFileInfo::exists(path))
            p.panel->loadLayout(path);
    }
    // Runs again because a newly loaded layout brings its own field buttons, which need their
    // tooltips and enabling.
    applyPermissions();
    // Guards the radio changes below so that onModeChanged does not write back the value just
    // read.
    m_suppress = true;
    const bool identical = PatientSearch::modeFromSetting(store.text(SettingKeys::PatientSearchMode)) == PatientSearch::Mode::Identical;
    optIdentico->setChecked(identical);
    optSemelhante->setChecked(!identical);
    m_suppress = false;
    // Reloads the current patient into the panel, whose layout may just have changed.
    if (m_record.isLoaded())
        loadPatientIntoPanel(m_record.id());
    updateButtons();
}

void frmPaciente::savePreferences()
{
    SettingsStore store;
    // Stores the current layout names so that restorePreferences reopens them, unless a name is
    // the shipped PACIENTE.
    store.setText(SettingKeys::PatientPreferredLayout, pnlPaciente->layoutName());
    store.setText(SettingKeys::PatientPreferredSearchLayout, pnlConsulta->layoutName());
}

void frmPaciente::onModeChanged()
{
    // optIdentico's toggled signal fires on both check and uncheck, so each switch between the two
    // radios writes the mode once.
    if (m_suppress)
        return;
    SettingsStore().setText(SettingKeys::PatientSearchMode,
                            PatientSearch::settingFromMode(optIdentico->isChecked() ? PatientSearch::Mode::Identical
                                                                                    : PatientSearch::Mode::Similar));
}

// --- States -----------------------------------------------------------------

void frmPaciente::setState(State state)
{
    // Every state change goes through here so the buttons match the new state.
    m_state = state;
    updateButtons();
}

void frmPaciente::updateExternalMode()
{
    const bool external = chkExterno->isChecked();
    pnlConsulta->setVisible(!external);
    optIdentico->setVisible(!external);
    optSemelhante->setVisible(!external);
    pnlExterno->setVisible(external);
    // The worklist tree takes the place of the patient list only when the box is checked and the
    // configured source is the DICOM worklist.
    const bool worklist = external && m_externalEnabled && m_externalType == IntegrationConfig::DicomWorklist;
    lstPacientes->setVisible(!worklist);
    lvwWorklist->setVisible(worklist);
    // Needed because whether Adicionar is enabled while browsing depends on the box.
    updateButtons();
}

void frmPaciente::updateButtons()
{
    const bool browsing = m_state == Browsing;
    const bool canRegister = m_permRegister == Permissions::Full;
    cmdAdicionar->setText(browsing ? QStringLiteral("&Adicionar") : QStringLiteral("&Salvar"));
    // While browsing, adding needs local mode; in any other state the same button saves and needs
    // only the register permission.
    cmdAdicionar->setEnabled(canRegister && (!browsing || !chkExterno->isChecked()));
    cmdCancelar->setVisible(!browsing);
    cmdCancelar->setEnabled(canRegister && !browsing);
    // Outside Browsing, searching, the lists, choosing and closing are all disabled, so an edit
    // must be saved or cancelled first.
    cmdBuscar->setEnabled(browsing);
    lstPacientes->setEnabled(browsing);
    lvwWorklist->setEnabled(browsing);
    const bool external = m_permChangePatient == Permissions::ViewOnly;
    // The same ViewOnly rule as applyPermissions, now also limited to browsing.
    chkExterno->setEnabled(browsing && external);
    lblExterno->setEnabled(browsing && external);
    cmdOK->setEnabled(browsing);
    cmdCancelarJanela->setEnabled(browsing);

    // Only a shown (or new) patient can be edited, and only with the permission.
    const bool editable = canRegister && (m_state == Adding || m_record.isLoaded());
    pnlPaciente->setEditable(editable);
    // The full name field may be absent from the layout; when it is present, it is editable while
    // adding, or for any loaded patient with full name-change permission.
    if (pnlPaciente->fieldIndex(kFullName) >= 0)
        pnlPaciente->setFieldEnabled(kFullName, m_state == Adding || m_permChangeName == Permissions::Full);
}
