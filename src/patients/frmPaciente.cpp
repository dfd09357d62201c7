#include "patients/frmPaciente.h"

#include "app/BasVellumar.h"
#include "app/BasVellumarWindows.h"
#include "app/ConfigReader.h"
#include "app/login/Permissions.h"
#include "app/MessageService.h"
#include "app/Session.h"
#include "app/SettingsStore.h"
#include "app/StringTable.h"
#include "components/datalibrary/ConnectionHolder.h"
#include "components/datalibrary/DataEnvironment.h"
#include "components/datalibrary/Recordset.h"
#include "components/fieldpanel/FieldFormat.h"
#include "components/fieldpanel/FieldPanel.h"
#include "data/Database.h"
#include "patients/dicom/DicomBridge.h"
#include "patients/ExternalPatientImport.h"
#include "patients/ExternalPatientSource.h"
#include "patients/frmAtendimento.h"
#include "patients/IntegrationConfig.h"
#include "patients/PatientIntegration.h"
#include "patients/PatientPassword.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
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

namespace {

const QString kList = QStringLiteral("rsPaciente_Lista");
const QString kListRebind = QStringLiteral("PACIENTE_LISTA");
const QString kFullName = QStringLiteral("Nome_Completo");
const QString kPlan = QStringLiteral("Convênio");
const QString kPassword = QStringLiteral("Senha_Internet");
const QString kRecordNumber = QStringLiteral("Prontuário");
const QString kAttendanceCode = QStringLiteral("Código_Atendimento");
const QString kExamType = QStringLiteral("Tipo_Exame");
// The layout name that is never restored over the shipped one.
const QString kStandardPreference = QStringLiteral("PACIENTE");

frmPaciente::RegistryOpener &registryOpener()
{
    static frmPaciente::RegistryOpener opener;
    return opener;
}

bool sameField(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The fields a save takes from the panel, besides the full name.
const QStringList &savedFields()
{
    static const QStringList fields{
        QStringLiteral("RG"), QStringLiteral("CIC"), QStringLiteral("Endereço"), QStringLiteral("CEP"),
        QStringLiteral("Bairro"), QStringLiteral("Cidade"), QStringLiteral("Estado"), QStringLiteral("Telefone"),
        QStringLiteral("Sexo"), QStringLiteral("Raça"), QStringLiteral("Convênio"), QStringLiteral("ID_Convenio_Plano"),
        QStringLiteral("Data_Nascimento"), QStringLiteral("Profissão"), QStringLiteral("Número_Convênio"),
        QStringLiteral("Peso"), QStringLiteral("Altura"), QStringLiteral("Email"), QStringLiteral("Prontuário"),
        QStringLiteral("MaeNome"), QStringLiteral("PaiNome"), QStringLiteral("Senha_Internet"),
        QStringLiteral("PVEmailAvisar"), QStringLiteral("PVPermitirVisualizar"),
    };
    return fields;
}

} // namespace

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
    connect(&DataEnvironment::instance(), &DataEnvironment::rebind, this, &frmPaciente::fillListFromRecordset);

    m_permChangePatient = Permissions::Verifica_Permissão(QStringLiteral("AlterarPaciente"));
    m_permRegister = Permissions::Verifica_Permissão(QStringLiteral("CadastrarPacientes"));
    m_permChangeName = Permissions::Verifica_Permissão(QStringLiteral("alterarNomedoPaciente"));
    loadExternalSource();
    bindPanels();
    applyPermissions();
    Paciente_Lista_Atualizar(PatientSearch::emptyListStatement(Database::dialectOf(ConnectionHolder::database())));
    if (chkExterno->isEnabled() && consultExternalByDefault())
        chkExterno->setChecked(true);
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
    return layoutsFolder() + QStringLiteral("Paciente_Consulta/Externo/") + file;
}

void frmPaciente::loadExternalSource()
{
    IntegrationConfig config;
    if (!config.load())
        Messages::error(QStringLiteral("Ao ler a configuração da integração, ocorreu o seguinte erro:"), config.lastErrorNumber(),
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
    for (const auto &p : panels) {
        p.panel->setLanguageIndex(language);
        if (!BasVellumar::BindFieldPanel(p.panel, p.path, nullptr, QString(), QString())) {
            Messages::error(QStringLiteral("Ao carregar o layout '") + p.path + QStringLiteral("', ocorreu o seguinte erro:"), -1,
                            p.panel->errorText());
            ok = false;
        }
    }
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
    if (mainWindow)
        move(mainWindow->x(), mainWindow->y() + 75);
}

// --- Preferences ------------------------------------------------------------

void frmPaciente::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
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
        if (name.isEmpty() || sameField(name, kStandardPreference) || sameField(name, p.panel->layoutName()))
            continue;
        // A stored name only ever picks a file of the panel's own folder.
        if (!BasVellumar::IsValidPlainName(name, QStringLiteral("_|-")))
            continue;
        const QString path = layoutsFolder() + p.folder + name + QStringLiteral(".pre");
        if (QFileInfo::exists(path))
            p.panel->loadLayout(path);
    }
    applyPermissions();
    m_suppress = true;
    const bool identical = PatientSearch::modeFromSetting(store.text(SettingKeys::PatientSearchMode)) == PatientSearch::Mode::Identical;
    optIdentico->setChecked(identical);
    optSemelhante->setChecked(!identical);
    m_suppress = false;
    if (m_record.isLoaded())
        loadPatientIntoPanel(m_record.id());
    updateButtons();
}

void frmPaciente::savePreferences()
{
    SettingsStore store;
    store.setText(SettingKeys::PatientPreferredLayout, pnlPaciente->layoutName());
    store.setText(SettingKeys::PatientPreferredSearchLayout, pnlConsulta->layoutName());
}

void frmPaciente::onModeChanged()
{
    if (m_suppress)
        return;
    SettingsStore().setText(SettingKeys::PatientSearchMode,
                            PatientSearch::settingFromMode(optIdentico->isChecked() ? PatientSearch::Mode::Identical
                                                                                    : PatientSearch::Mode::Similar));
}

// --- States -----------------------------------------------------------------

void frmPaciente::setState(State state)
{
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
    const bool worklist = external && m_externalEnabled && m_externalType == IntegrationConfig::DicomWorklist;
    lstPacientes->setVisible(!worklist);
    lvwWorklist->setVisible(worklist);
    updateButtons();
}

void frmPaciente::updateButtons()
{
    const bool browsing = m_state == Browsing;
    const bool canRegister = m_permRegister == Permissions::Full;
    cmdAdicionar->setText(browsing ? QStringLiteral("&Adicionar") : QStringLiteral("&Salvar"));
    cmdAdicionar->setEnabled(canRegister && (!browsing || !chkExterno->isChecked()));
    cmdCancelar->setVisible(!browsing);
    cmdCancelar->setEnabled(canRegister && !browsing);
    cmdBuscar->setEnabled(browsing);
    lstPacientes->setEnabled(browsing);
    lvwWorklist->setEnabled(browsing);
    const bool external = m_permChangePatient == Permissions::ViewOnly;
    chkExterno->setEnabled(browsing && external);
    lblExterno->setEnabled(browsing && external);
    cmdOK->setEnabled(browsing);
    cmdCancelarJanela->setEnabled(browsing);

    // Only a shown (or new) patient can be edited, and only with the permission.
    const bool editable = canRegister && (m_state == Adding || m_record.isLoaded());
    pnlPaciente->setEditable(editable);
    if (pnlPaciente->fieldIndex(kFullName) >= 0)
        pnlPaciente->setFieldEnabled(kFullName, m_state == Adding || m_permChangeName == Permissions::Full);
}

// --- Result list --------------------------------------------------------------

bool frmPaciente::Paciente_Lista_Atualizar(const QString &statement, const QVariantList &bindValues)
{
    Recordset *rs = DataEnvironment::instance().recordset(kList);
    if (!DataEnvironment::instance().reopen(rs, statement, bindValues)) {
        Messages::error(QStringLiteral("Ao buscar os pacientes, ocorreu o seguinte erro:"), rs->lastErrorNumber(),
                        rs->lastErrorText());
        return false;
    }
    // reopen() announced the list; fillListFromRecordset() refilled it.
    return true;
}

void frmPaciente::fillListFromRecordset(const QString &rebindName)
{
    if (rebindName != kListRebind)
        return;
    Recordset *rs = DataEnvironment::instance().recordset(kList);
    const int idColumn = rs->fieldIndex(QStringLiteral("ID_Paciente"));
    const int nameColumn = rs->fieldIndex(kFullName);
    m_suppress = true;
    lstPacientes->clear();
    const int rows = rs->isOpen() ? rs->recordCount() : 0;
    for (int row = 0; row < rows && idColumn >= 0; ++row) {
        auto *item = new QListWidgetItem(rs->rowValue(row, nameColumn).toString(), lstPacientes);
        item->setData(Qt::UserRole, rs->rowValue(row, idColumn).toInt());
    }
    lblResultado->setText(QStringLiteral("Resultado da busca: %1").arg(lstPacientes->count()));
    if (lstPacientes->count() > 0)
        lstPacientes->setCurrentRow(0);
    m_suppress = false;
    onPatientSelected();
}

int frmPaciente::shownPatientId() const
{
    const QListWidgetItem *item = lstPacientes->currentItem();
    return item ? item->data(Qt::UserRole).toInt() : 0;
}

bool frmPaciente::selectPatient(int patientId)
{
    for (int row = 0; row < lstPacientes->count(); ++row) {
        if (lstPacientes->item(row)->data(Qt::UserRole).toInt() == patientId) {
            if (lstPacientes->currentRow() == row)
                onPatientSelected();
            else
                lstPacientes->setCurrentRow(row);
            return true;
        }
    }
    return false;
}

void frmPaciente::onPatientSelected()
{
    if (m_suppress || m_state != Browsing)
        return;
    const int id = shownPatientId();
    if (id <= 0)
        clearPatientPanel();
    else
        loadPatientIntoPanel(id);
}

void frmPaciente::clearPatientPanel()
{
    m_record.clear();
    pnlPaciente->clearValues();
    pnlPaciente->setChangedByUser(false);
    updateButtons();
}

void frmPaciente::loadPatientIntoPanel(int patientId)
{
    if (!m_record.load(patientId)) {
        if (m_record.hasError())
            Messages::error(QStringLiteral("Ao carregar o paciente, ocorreu o seguinte erro:"), m_record.lastErrorNumber(),
                            m_record.lastErrorText());
        else
            Messages::warn(QStringLiteral("Paciente não localizado."));
        clearPatientPanel();
        return;
    }
    for (int i = 0; i < pnlPaciente->fieldCount(); ++i) {
        const QString name = pnlPaciente->fieldName(i);
        if (sameField(name, kFullName)) {
            pnlPaciente->setValue(i, m_record.fullName());
            continue;
        }
        const QString field = PatientRecord::canonicalField(name);
        if (field.isEmpty() || field == QLatin1String("ID_Convenio_Plano"))
            continue;
        pnlPaciente->setValue(i, m_record.value(field));
    }
    pnlPaciente->setChangedByUser(false);
    updateButtons();
}

// --- Searching ----------------------------------------------------------------

void frmPaciente::search()
{
    if (m_state != Browsing)
        return;
    if (m_eAlteracao && m_exameTemAtendimento) {
        Messages::warn(QStringLiteral("Como o exame foi criado a partir de uma integração com outro programa não é possível "
                                      "alterar o paciente do exame."));
        return;
    }
    if (chkExterno->isChecked())
        externalSearch();
    else
        localSearch();
}

void frmPaciente::localSearch()
{
    pnlConsulta->commitEdits();
    QList<PatientSearch::Criterion> criteria;
    for (int i = 0; i < pnlConsulta->fieldCount(); ++i) {
        const QString name = pnlConsulta->fieldName(i);
        // A refused entry (a date that does not exist) is judged as typed.
        const QVariant value = pnlConsulta->isFieldInvalid(name) ? QVariant(pnlConsulta->text(name)) : pnlConsulta->value(i);
        criteria.append({name, value});
    }
    const PatientSearch::Mode mode = optIdentico->isChecked() ? PatientSearch::Mode::Identical : PatientSearch::Mode::Similar;
    const PatientSearch::Result r = PatientSearch::build(criteria, mode, Database::dialectOf(ConnectionHolder::database()),
                                                         Session::current().languageIndex);
    if (!r.ok) {
        Messages::show(r.message, r.title);
        if (!r.focusField.isEmpty())
            pnlConsulta->focusField(r.focusField);
        return;
    }
    m_foundAttendance.reset();
    m_recordAttendances.clear();
    m_worklist.clear();
    lvwWorklist->clear();
    Paciente_Lista_Atualizar(r.sql, r.bindValues);
}

void frmPaciente::externalSearch()
{
    pnlExterno->commitEdits();
    m_foundAttendance.reset();
    m_recordAttendances.clear();
    const int type = m_externalEnabled ? m_externalType : int(IntegrationConfig::ExternalDatabase);
    if (type == IntegrationConfig::DicomWorklist) {
        worklistSearch();
        return;
    }
    const QString emptyList = PatientSearch::emptyListStatement(Database::dialectOf(ConnectionHolder::database()));
    if (type == IntegrationConfig::AttendanceByCode || type == IntegrationConfig::AttendanceByCodeAndType) {
        const QString code = pnlExterno->value(kAttendanceCode).toString().trimmed();
        if (code.isEmpty()) {
            Messages::warn(QStringLiteral("Para realizar a busca preencha o campo."));
            pnlExterno->focusField(kAttendanceCode);
            return;
        }
        IntegrationAttendances lookups;
        Attendance attendance;
        bool found = false;
        if (type == IntegrationConfig::AttendanceByCodeAndType) {
            const QString localType = pnlExterno->value(kExamType).toString().trimmed();
            if (localType.isEmpty()) {
                Messages::warn(QStringLiteral("Para realizar a busca preencha o campo."));
                pnlExterno->focusField(kExamType);
                return;
            }
            bool ok = true;
            const QString originType = PatientIntegration::Integracao_TipoExameEquivalenteObter(localType, false, &ok);
            if (!ok)
                return;
            found = !originType.isEmpty() && lookups.findByCodeAndType(code, originType, &attendance);
        } else {
            found = lookups.findByCode(code, &attendance);
        }
        if (lookups.lastErrorNumber() != 0) {
            Messages::error(QStringLiteral("Ao buscar o atendimento, ocorreu o seguinte erro:"), lookups.lastErrorNumber(),
                            lookups.lastErrorText());
            return;
        }
        if (!found) {
            Paciente_Lista_Atualizar(emptyList);
            Messages::warn(QStringLiteral("Número de atendimento não localizado."));
            return;
        }
        if (attendance.recordNumber.isEmpty()) {
            Paciente_Lista_Atualizar(emptyList);
            Messages::warn(QStringLiteral("Sistema de integração não retornou o código do prontuário."));
            return;
        }
        m_foundAttendance = attendance;
        showExternalPatient(attendance.recordNumber);
        return;
    }

    const QString record = pnlExterno->value(kRecordNumber).toString().trimmed();
    if (record.isEmpty()) {
        Messages::warn(QStringLiteral("Para realizar a busca preencha o campo."));
        pnlExterno->focusField(kRecordNumber);
        return;
    }
    showExternalPatient(record);
    if (type == IntegrationConfig::AttendanceByRecord && shownPatientId() > 0) {
        IntegrationAttendances lookups;
        if (!lookups.listForRecord(record, &m_recordAttendances))
            Messages::error(QStringLiteral("Ao buscar os atendimentos, ocorreu o seguinte erro:"), lookups.lastErrorNumber(),
                            lookups.lastErrorText());
    }
}

void frmPaciente::showExternalPatient(const QString &recordNumber)
{
    ExternalPatientSource source = ExternalPatientSource::fromConfiguration();
    ExternalPatient patient;
    const bool found = source.findByRecordNumber(recordNumber, &patient);
    if (!found && source.hasError()) {
        showImportedPatient(0);
        Messages::show(source.lastErrorText(), QStringLiteral("Erro - ") + QString::number(source.lastErrorNumber()));
        return;
    }
    int id = 0;
    if (found && !patient.externalId().isEmpty())
        id = ExternalPatientImport().copy(patient, Session::current().currentUserId);
    showImportedPatient(id);
}

void frmPaciente::showImportedPatient(int patientId)
{
    const SqlDialect dialect = Database::dialectOf(ConnectionHolder::database());
    Paciente_Lista_Atualizar(QStringLiteral("SELECT ") + PatientSearch::selectList(dialect)
                                 + QStringLiteral(" FROM Paciente WHERE ID_Paciente = ?"),
                             {patientId});
}

bool frmPaciente::worklistSearch()
{
    m_worklist.clear();
    m_suppress = true;
    lvwWorklist->clear();
    m_suppress = false;

    WorklistQuery query;
    const QDate today = QDate::currentDate();
    query.from = today.addDays(-m_worklistDaysBefore);
    query.to = today.addDays(m_worklistDaysAfter);
    query.patientId = pnlExterno->value(kRecordNumber).toString().trimmed();
    DicomBridge bridge;
    QList<WorklistItem> items;
    if (!bridge.queryWorklist(WorklistSettings::fromStation(Session::current().dicomStationSettings), query, &items)) {
        showImportedPatient(0);
        Messages::error(QStringLiteral("Ao obter a WorkList, ocorreu o seguinte erro:"), bridge.lastErrorNumber(),
                        bridge.lastErrorText());
        return false;
    }
    QStringList modalities;
    if (!PatientIntegration::clinicModalities(Session::current().currentClinicId, &modalities)) {
        showImportedPatient(0);
        return false;
    }
    for (const WorklistItem &item : std::as_const(items)) {
        if (modalities.contains(item.modality.trimmed().toUpper()))
            m_worklist.append(item);
    }
    m_suppress = true;
    for (int i = 0; i < m_worklist.size(); ++i) {
        const WorklistItem &item = m_worklist.at(i);
        QString when = BasVellumar::FormatDateForLanguage(item.scheduledDate);
        if (item.scheduledTime.isValid())
            when += QStringLiteral(" ") + item.scheduledTime.toString(QStringLiteral("HH:mm"));
        auto *row = new QTreeWidgetItem(lvwWorklist, {when, item.patientName.fullName(), item.modality});
        row->setData(0, Qt::UserRole, i);
    }
    m_suppress = false;
    if (m_worklist.isEmpty()) {
        showImportedPatient(0);
        return true;
    }
    lvwWorklist->setCurrentItem(lvwWorklist->topLevelItem(0));
    return true;
}

void frmPaciente::onWorklistSelected()
{
    if (m_suppress || m_state != Browsing)
        return;
    const QTreeWidgetItem *row = lvwWorklist->currentItem();
    if (!row)
        return;
    const int index = row->data(0, Qt::UserRole).toInt();
    if (index < 0 || index >= m_worklist.size())
        return;
    const ExternalPatient patient = PatientIntegration::patientFromWorklist(m_worklist.at(index));
    showImportedPatient(ExternalPatientImport().copy(patient, Session::current().currentUserId));
}

// --- Editing --------------------------------------------------------------------

void frmPaciente::onFieldValueChanged(const QString &name, const QVariant &value)
{
    if (m_suppress)
        return;
    if (sameField(name, QStringLiteral("Sexo"))) {
        const QString upper = value.toString().toUpper();
        if (upper != value.toString())
            pnlPaciente->setValue(name, upper);
    }
    if (m_state == Browsing && m_record.isLoaded())
        setState(Editing);
}

void frmPaciente::onFieldButton(const QString &name, const QString &registry)
{
    Q_UNUSED(registry)
    if (sameField(name, kPlan)) {
        const RegistryOpener &open = registryOpener();
        if (!open)
            return;
        const int permission = Permissions::Verifica_Permissão(QStringLiteral("CadastrarConvenio"));
        if (permission == Permissions::None) {
            Messages::warn(QStringLiteral("Usuário não tem permissão para cadastrar convênios."));
            return;
        }
        open(this, kPlan, QStringLiteral("Select Convênio.* FROM Convênio ORDER BY Convênio.Convênio;"),
             QStringLiteral("Geral/Convenio.pre"), permission);
        pnlPaciente->reloadList(kPlan);
        if (m_state != Adding && m_record.isLoaded())
            pnlPaciente->setValue(kPlan, m_record.value(kPlan));
        return;
    }
    if (sameField(name, kPassword)) {
        if (m_state == Browsing && !m_record.isLoaded())
            return;
        if (Permissions::Verifica_Permissão(QStringLiteral("CadastrarPacientes")) != Permissions::Full) {
            Messages::warn(QStringLiteral("Usuário não tem permissão para cadastrar pacientes."));
            return;
        }
        PatientPassword generator;
        QString password;
        if (!generator.generate(m_state == Adding ? 0 : m_record.id(), &password)) {
            Messages::error(QStringLiteral("Ao gerar a senha, ocorreu o seguinte erro:"), generator.lastErrorNumber(),
                            generator.lastErrorText());
            return;
        }
        pnlPaciente->setValue(kPassword, password);
        if (m_state == Browsing)
            setState(Editing);
    }
}

void frmPaciente::addOrSave()
{
    if (m_state == Browsing)
        add();
    else
        save();
}

void frmPaciente::add()
{
    if (Permissions::Verifica_Permissão(QStringLiteral("CadastrarPacientes")) != Permissions::Full) {
        Messages::warn(QStringLiteral("Usuário não tem permissão para cadastrar pacientes."));
        return;
    }
    if (pnlPaciente->fieldIndex(kFullName) < 0 || pnlPaciente->fieldIndex(QStringLiteral("Sexo")) < 0) {
        Messages::warn(QStringLiteral("Para cadastrar um  novo paciente, o preferido ativo tem de ter no mínimo os seguintes "
                                      "campos 'Paciente' e 'Sexo'."));
        return;
    }
    QStringList parts;
    for (const char *field : {"Nome", "Nome_Meio", "Nome_Último"}) {
        const QString part = pnlConsulta->value(QString::fromUtf8(field)).toString().trimmed();
        if (!part.isEmpty())
            parts << part;
    }
    m_record.clear();
    setState(Adding);
    pnlPaciente->clearValues();
    pnlPaciente->reloadList(kPlan);
    pnlPaciente->setValue(kFullName, parts.join(QLatin1Char(' ')).trimmed());
    pnlPaciente->setChangedByUser(false);
    pnlPaciente->focusFirst();
}

bool frmPaciente::save()
{
    if (!pnlPaciente->commitEdits()) {
        for (int i = 0; i < pnlPaciente->fieldCount(); ++i) {
            const QString name = pnlPaciente->fieldName(i);
            if (!pnlPaciente->isFieldInvalid(name))
                continue;
            Messages::warn(QStringLiteral("O valor do campo '") + pnlPaciente->fieldCaption(i)
                           + QStringLiteral("' não é válido."));
            pnlPaciente->focusField(name);
            break;
        }
        return false;
    }
    const bool adding = m_state == Adding;
    if (adding)
        m_record.clear();
    if (pnlPaciente->fieldIndex(kFullName) >= 0)
        m_record.setFullName(pnlPaciente->value(kFullName).toString().trimmed());
    for (const QString &field : savedFields()) {
        if (pnlPaciente->fieldIndex(field) < 0)
            continue;
        QVariant value = pnlPaciente->value(field);
        if (field == QLatin1String("ID_Convenio_Plano")) {
            bool number = false;
            const int plan = value.toString().trimmed().toInt(&number);
            value = number ? plan : 0;
        }
        m_record.setValue(field, value);
    }
    const int userId = Session::current().currentUserId;
    if (!(adding ? m_record.insert(userId) : m_record.update(userId))) {
        Messages::show(QString::number(m_record.lastErrorNumber()) + QStringLiteral(" - ") + m_record.lastErrorText(),
                       QStringLiteral("Atenção!"));
        if (!m_record.errorField().isEmpty())
            pnlPaciente->focusField(m_record.errorField());
        return false;
    }
    const int id = m_record.id();
    m_registroAlterado = true;
    setState(Browsing);
    if (!adding) {
        Recordset *rs = DataEnvironment::instance().recordset(kList);
        if (!DataEnvironment::instance().requeryAndRebind(kListRebind, rs))
            Messages::error(QStringLiteral("Ao buscar os pacientes, ocorreu o seguinte erro:"), rs->lastErrorNumber(),
                            rs->lastErrorText());
        if (!selectPatient(id))
            loadPatientIntoPanel(id);
        return true;
    }

    // The new patient is listed through its own data, searched as typed.
    pnlConsulta->clearValues();
    bool any = false;
    for (const char *field : {"Nome", "Nome_Meio", "Nome_Último", "RG", "CIC"}) {
        const QString name = QString::fromUtf8(field);
        if (pnlConsulta->fieldIndex(name) >= 0 && !m_record.value(name).isNull()) {
            pnlConsulta->setValue(name, m_record.value(name));
            any = true;
        }
    }
    const bool identical = optIdentico->isChecked();
    m_suppress = true;
    optIdentico->setChecked(true);
    m_suppress = false;
    if (any)
        localSearch();
    else
        showImportedPatient(id);
    m_suppress = true;
    optIdentico->setChecked(identical);
    optSemelhante->setChecked(!identical);
    m_suppress = false;
    if (!selectPatient(id)) {
        showImportedPatient(id);
        selectPatient(id);
    }
    return true;
}

void frmPaciente::cancelEdit()
{
    if (m_state == Browsing)
        return;
    setState(Browsing);
    onPatientSelected();
}

// --- Choosing ---------------------------------------------------------------------

bool frmPaciente::validateAttendance(const Attendance &attendance)
{
    int type = 0;
    if (!PatientIntegration::Integracao_CriarExameValidar(attendance, &type))
        return false;
    m_examType = type;
    return true;
}

void frmPaciente::choose()
{
    if (m_state != Browsing)
        return;
    const int id = shownPatientId();
    if (id <= 0) {
        Messages::warn(QStringLiteral("Selecione um paciente ou clique em 'Cancelar'."));
        return;
    }
    m_chosenAttendance.reset();
    m_chosenWorklistItem.reset();
    m_examType = 0;
    auto finish = [this, id] {
        m_chosenPatient = id;
        savePreferences();
        accept();
    };
    const bool external = chkExterno->isChecked() && m_externalEnabled;
    if (m_eAlteracao || !external) {
        finish();
        return;
    }
    switch (m_externalType) {
    case IntegrationConfig::AttendanceByCode:
    case IntegrationConfig::AttendanceByCodeAndType:
        if (m_foundAttendance) {
            if (!validateAttendance(*m_foundAttendance))
                return;
            m_chosenAttendance = m_foundAttendance;
        }
        finish();
        return;
    case IntegrationConfig::AttendanceByRecord: {
        if (m_recordAttendances.isEmpty()) {
            finish();
            return;
        }
        frmAtendimento chooser(this);
        chooser.setValidator([this](const Attendance &a) { return validateAttendance(a); });
        chooser.Iniciar(m_record.fullName(), m_recordAttendances);
        chooser.exec();
        const int index = chooser.IndexAtendimento();
        if (index < 1 || index > m_recordAttendances.size())
            return;
        m_chosenAttendance = m_recordAttendances.at(index - 1);
        finish();
        return;
    }
    case IntegrationConfig::DicomWorklist: {
        const QTreeWidgetItem *row = lvwWorklist->currentItem();
        const int index = row ? row->data(0, Qt::UserRole).toInt() : -1;
        if (index < 0 || index >= m_worklist.size()) {
            finish();
            return;
        }
        int type = 0;
        if (!PatientIntegration::DICOM_CriarExameValidar(m_worklist.at(index), &type))
            return;
        m_chosenWorklistItem = m_worklist.at(index);
        m_examType = type;
        finish();
        return;
    }
    default:
        finish();
        return;
    }
}

void frmPaciente::reject()
{
    // Escape and the close box are "Ca&ncelar", and just as unavailable while editing.
    if (m_state != Browsing)
        return;
    m_chosenPatient = 0;
    savePreferences();
    QDialog::reject();
}

void frmPaciente::closeEvent(QCloseEvent *event)
{
    if (m_state != Browsing) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
