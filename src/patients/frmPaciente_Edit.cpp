// The patient window's editing of a patient and the choice it closes with.

#include "app/login/Permissions.h"
#include "app/MessageService.h"
#include "app/Session.h"
#include "components/datalibrary/DataEnvironment.h"
#include "components/datalibrary/Recordset.h"
#include "components/fieldpanel/FieldPanel.h"
#include "patients/frmAtendimento.h"
#include "patients/frmPaciente.h"
#include "patients/frmPaciente_p.h"
#include "patients/IntegrationConfig.h"
#include "patients/PatientIntegration.h"
#include "patients/PatientPassword.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QRadioButton>
#include <QTreeWidget>

using namespace frmPacienteInternal;

namespace {


// The fields a save takes from the panel, besides the full name.
const QStringList &savedFields()
{
    // A function-local static, built on the first call and reused. save() copies each of these 24
    // fields only when the panel shows it, so fields missing from the active layout keep the value
    // the record already has.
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

// --- Editing --------------------------------------------------------------------

void frmPaciente::onFieldValueChanged(const QString &name, const QVariant &value)
{
    // While the program itself fills or moves the panel, changes neither upper-case the sex nor
    // start editing.
    if (m_suppress)
        return;
    // Sex is kept upper case: typing "m" is rewritten as "M". The comparison stops the rewrite
    // from repeating if setValue reports the change back here.
    if (sameField(name, QStringLiteral("Sexo"))) {
        const QString upper = value.toString().toUpper();
        if (upper != value.toString())
            pnlPaciente->setValue(name, upper);
    }
    // The first change to a loaded patient enters Editing, which locks OK and Cancel. An empty
    // panel, or one already in Adding or Editing, keeps its state.
    if (m_state == Browsing && m_record.isLoaded())
        setState(Editing);
}

// Handles the buttons beside two fields: the plan field opens the plan registry, and the password
// field generates an internet password. Buttons on any other field do nothing.
void frmPaciente::onFieldButton(const QString &name, const QString &registry)
{
    Q_UNUSED(registry)
    if (sameField(name, kPlan)) {
        const RegistryOpener &open = registryOpener();
        // Until an opener has been assigned, the plan button does nothing.
        if (!open)
            return;
        const int permission = Permissions::Verifica_Permissão(QStringLiteral("CadastrarConvenio"));
        // Any level above None opens the registry, and the level is passed on to it.
        if (permission == Permissions::None) {
            Messages::warn(QStringLiteral("Usuário não tem permissão para cadastrar convênios."));
            return;
        }
        open(this, kPlan, QStringLiteral("Select Convênio.* FROM Convênio ORDER BY Convênio.Convênio;"),
             QStringLiteral("Geral/Convenio.pre"), permission);
        // The plan list is reloaded so plans added in the registry appear. A loaded patient's
        // stored plan is then set again, because the reload can lose the shown choice.
        pnlPaciente->reloadList(kPlan);
        if (m_state != Adding && m_record.isLoaded())
            pnlPaciente->setValue(kPlan, m_record.value(kPlan));
        return;
    }
    if (sameField(name, kPassword)) {
        // When browsing with no patient shown, there is no one to give a password to.
        if (m_state == Browsing && !m_record.isLoaded())
            return;
        // Unlike the plan registry, generating a password needs full registration permission.
        if (Permissions::Verifica_Permissão(QStringLiteral("CadastrarPacientes")) != Permissions::Full) {
            Messages::warn(QStringLiteral("Usuário não tem permissão para cadastrar pacientes."));
            return;
        }
        PatientPassword generator;
        QString password;
        // Id 0 is passed while adding, because the new record has no id yet.
        if (!generator.generate(m_state == Adding ? 0 : m_record.id(), &password)) {
            Messages::error(Messages::failedWhile(QStringLiteral("gerar a senha")), generator.lastErrorNumber(),
                            generator.lastErrorText());
            return;
        }
        pnlPaciente->setValue(kPassword, password);
        // A password generated for a browsed patient is an unsaved change, so the window enters
        // Editing.
        if (m_state == Browsing)
            setState(Editing);
    }
}

// One button does both jobs: in Browsing it starts a new patient, and in Editing or Adding it
// saves.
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
    // Without the full name and sex fields in the active layout, a new record could not take
    // either from the panel.
    if (pnlPaciente->fieldIndex(kFullName) < 0 || pnlPaciente->fieldIndex(QStringLiteral("Sexo")) < 0) {
        Messages::warn(QStringLiteral("Para cadastrar um  novo paciente, o preferido ativo tem de ter no mínimo os seguintes "
                                      "campos 'Paciente' e 'Sexo'."));
        return;
    }
    QStringList parts;
    // The search panel's name parts prefill the full name, skipping empty parts: "Ana", "" and
    // "Silva" give "Ana Silva".
    for (const char *field : {"Nome", "Nome_Meio", "Nome_Último"}) {
        const QString part = pnlConsulta->value(QString::fromUtf8(field)).toString().trimmed();
        if (!part.isEmpty())
            parts << part;
    }
    // Clearing the record drops everything of the patient shown before.
    m_record.clear();
    setState(Adding);
    pnlPaciente->clearValues();
    pnlPaciente->reloadList(kPlan);
    pnlPaciente->setValue(kFullName, parts.join(QLatin1Char(' ')).trimmed());
    // The prefilled name does not count as the user's change.
    pnlPaciente->setChangedByUser(false);
    pnlPaciente->focusFirst();
}

bool frmPaciente::save()
{
    // commitEdits fails when a field refused its entry. The first refused field is named and
    // focused, and the state stays unchanged so the user can correct it.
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
    // Captured now, because setState(Browsing) below changes m_state.
    const bool adding = m_state == Adding;
    // An insert starts from an empty record, so fields the layout lacks stay empty.
    if (adding)
        m_record.clear();
    // Only a layout that shows the full name sets it. Otherwise an update keeps the loaded name.
    if (pnlPaciente->fieldIndex(kFullName) >= 0)
        m_record.setFullName(pnlPaciente->value(kFullName).toString().trimmed());
    for (const QString &field : savedFields()) {
        if (pnlPaciente->fieldIndex(field) < 0)
            continue;
        QVariant value = pnlPaciente->value(field);
        if (field == QLatin1String("ID_Convenio_Plano")) {
            bool number = false;
            const int plan = value.toString().trimmed().toInt(&number);
            // Text that is not a whole number saves as 0: "12" gives 12, while "" or "x" give 0.
            value = number ? plan : 0;
        }
        m_record.setValue(field, value);
    }
    const int userId = Session::current().currentUserId;
    // The current user's id goes with both the insert and the update.
    if (!(adding ? m_record.insert(userId) : m_record.update(userId))) {
        Messages::show(QString::number(m_record.lastErrorNumber()) + QStringLiteral(" - ") + m_record.lastErrorText(),
                       Messages::attentionTitle());
        // When the record names the field that failed, that field gets the focus. The state stays
        // Adding or Editing so the user can retry.
        if (!m_record.errorField().isEmpty())
            pnlPaciente->focusField(m_record.errorField());
        return false;
    }
    const int id = m_record.id();
    // Tells the caller that something was saved, even if the window is later cancelled.
    m_registroAlterado = true;
    setState(Browsing);
    if (!adding) {
        // After an update, the list is requeried with its current statement so a changed name
        // shows. If the search no longer matches the patient, the patient is loaded into the panel
        // directly.
        Recordset *rs = DataEnvironment::instance().recordset(kList);
        if (!DataEnvironment::instance().requeryAndRebind(kListRebind, rs))
            Messages::error(Messages::failedWhile(QStringLiteral("buscar os pacientes")), rs->lastErrorNumber(),
                            rs->lastErrorText());
        if (!selectPatient(id))
            loadPatientIntoPanel(id);
        return true;
    }

    // The new patient is listed through its own data, searched as typed.
    pnlConsulta->clearValues();
    // The new patient's name parts, RG and CIC become search criteria, but only those the search
    // panel shows and the record filled.
    bool any = false;
    for (const char *field : {"Nome", "Nome_Meio", "Nome_Último", "RG", "CIC"}) {
        const QString name = QString::fromUtf8(field);
        if (pnlConsulta->fieldIndex(name) >= 0 && !m_record.value(name).isNull()) {
            pnlConsulta->setValue(name, m_record.value(name));
            any = true;
        }
    }
    // The search for the new patient is forced to Identical, and the user's option is restored
    // afterwards. m_suppress is set around each toggle so these programmatic changes are not
    // treated as the user's.
    const bool identical = optIdentico->isChecked();
    m_suppress = true;
    optIdentico->setChecked(true);
    m_suppress = false;
    // With no criterion available, the list shows the new patient by id alone.
    if (any)
        localSearch();
    else
        showImportedPatient(id);
    m_suppress = true;
    optIdentico->setChecked(identical);
    optSemelhante->setChecked(!identical);
    m_suppress = false;
    // If the search did not list the new patient, the list is replaced by that patient alone and
    // selected.
    if (!selectPatient(id)) {
        showImportedPatient(id);
        selectPatient(id);
    }
    return true;
}

// Discards the panel's unsaved values. Browsing is set first because onPatientSelected returns in
// any other state. It then reloads the selected row, or clears the panel when no row is selected.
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
    // The exam type from the check is kept for VL_ID_Tipo_Exame only when the attendance passes.
    int type = 0;
    if (!PatientIntegration::Integracao_CriarExameValidar(attendance, &type))
        return false;
    m_examType = type;
    return true;
}

void frmPaciente::choose()
{
    // OK does nothing while a patient is being edited or added.
    if (m_state != Browsing)
        return;
    const int id = shownPatientId();
    if (id <= 0) {
        Messages::warn(QStringLiteral("Selecione um paciente ou clique em 'Cancelar'."));
        return;
    }
    // Cleared so that a choice refused earlier leaves no attendance, worklist item or exam type
    // behind.
    m_chosenAttendance.reset();
    m_chosenWorklistItem.reset();
    m_examType = 0;
    // Every accepting path goes through this: it records the patient, saves preferences and closes
    // the window accepted.
    auto finish = [this, id] {
        m_chosenPatient = id;
        savePreferences();
        accept();
    };
    const bool external = chkExterno->isChecked() && m_externalEnabled;
    // Changing an exam's patient, or choosing from a local search, returns only the patient. The
    // external checkbox counts only when the external source is enabled.
    if (m_eAlteracao || !external) {
        finish();
        return;
    }
    switch (m_externalType) {
    case IntegrationConfig::AttendanceByCode:
    case IntegrationConfig::AttendanceByCodeAndType:
        // An attendance found by code must pass validation. A refusal keeps the window open.
        // Without a found attendance, only the patient is returned.
        if (m_foundAttendance) {
            if (!validateAttendance(*m_foundAttendance))
                return;
            m_chosenAttendance = m_foundAttendance;
        }
        finish();
        return;
    case IntegrationConfig::AttendanceByRecord: {
        // A record with no listed attendances returns only the patient.
        if (m_recordAttendances.isEmpty()) {
            finish();
            return;
        }
        frmAtendimento chooser(this);
        chooser.setValidator([this](const Attendance &a) { return validateAttendance(a); });
        chooser.Iniciar(m_record.fullName(), m_recordAttendances);
        chooser.exec();
        // IndexAtendimento is 1-based, so 1 picks the first attendance. Values below 1 or beyond
        // the list keep the window open without a choice.
        const int index = chooser.IndexAtendimento();
        if (index < 1 || index > m_recordAttendances.size())
            return;
        m_chosenAttendance = m_recordAttendances.at(index - 1);
        finish();
        return;
    }
    case IntegrationConfig::DicomWorklist: {
        const QTreeWidgetItem *row = lvwWorklist->currentItem();
        // Each worklist row stores its index into m_worklist. Without a current row, or with an
        // index outside the list, only the patient is returned.
        const int index = row ? row->data(0, Qt::UserRole).toInt() : -1;
        if (index < 0 || index >= m_worklist.size()) {
            finish();
            return;
        }
        int type = 0;
        // A refused worklist item keeps the window open, with nothing chosen.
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
    // Zero tells the caller that no patient was chosen.
    m_chosenPatient = 0;
    savePreferences();
    QDialog::reject();
}

void frmPaciente::closeEvent(QCloseEvent *event)
{
    // Ignoring the event covers close paths that do not go through reject() while editing.
    if (m_state != Browsing) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
