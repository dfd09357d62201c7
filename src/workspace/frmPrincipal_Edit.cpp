// The main window's exam data panel: editing, new exams and their numbers,
// saving, cancelling, removing, and the panel's field buttons.

#include "app/BasVellumar.h"
#include "app/BasVellumarWindows.h"
#include "app/ClinicFolders.h"
#include "app/login/Permissions.h"
#include "app/MessageService.h"
#include "app/Session.h"
#include "app/SettingsStore.h"
#include "app/StringTable.h"
#include "components/datalibrary/ConnectionHolder.h"
#include "components/datalibrary/DataEnvironment.h"
#include "components/datalibrary/Recordset.h"
#include "components/fieldpanel/FieldPanel.h"
#include "delivery/criteria/clsCriterio.h"
#include "patients/billing/ExamPriceItem.h"
#include "patients/frmPaciente.h"
#include "patients/PatientRecord.h"
#include "patients/PatientSearch.h"
#include "patients/registry/RegistryWindow.h"
#include "media/CaptureBoard.h"
#include "media/CaptureController.h"
#include "workspace/ExamChangeRules.h"
#include "workspace/ExamFieldRules.h"
#include "workspace/ExamListModel.h"
#include "workspace/ExamPatient.h"
#include "workspace/ExamRegistryButton.h"
#include "workspace/ExamRemoval.h"
#include "workspace/ExamWriter.h"
#include "workspace/frmPrincipal.h"
#include "workspace/mediaarea/ExamCaptureTab.h"
#include "workspace/mediaarea/ExamMediaArea.h"
#include "workspace/NewExam.h"
#include "workspace/WorkspaceData.h"

#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QListView>
#include <QPushButton>

#include <utility>

namespace {

struct BusyPointer
{
    // Sets the wait cursor on construction and restores it on every return path.
    BusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyPointer() { QApplication::restoreOverrideCursor(); }
};

bool isNullOrFalse(const QVariant &value)
{
    // Null, or an int of zero, counts as false; a text that does not read as a number also gives 0
    // and counts as false.
    return value.isNull() || value.toInt() == 0;
}

QSqlDatabase sharedDb()
{
    // The database of the shared connection the data environment names.
    return ConnectionHolder::database(DataEnvironment::instance().sharedConnectionName());
}

} // namespace

void frmPrincipal::Exame_Edicao_Iniciar()
{
    // The permission is asked now, not only when the panel was opened.
    if (permission(QStringLiteral("CadastrarExames")) != Permissions::Full) {
        // Without Full permission the row's pending changes are cancelled, so an edit the user
        // began is undone rather than left half made.
        rsExame()->cancelUpdate();
        Messages::warn(QStringLiteral("Usuário não tem permissão para cadastrar exames."));
        return;
    }
    // Editing disables the list and Remover; Cancelar becomes the way back.
    setMode(Mode::Editing);
    Cancelar->setEnabled(true);
    DBList_Exame->setEnabled(false);
    Remover->setEnabled(false);
}

void frmPrincipal::Campos_Tipo_Exame_Aplicar(int typeCode)
{
    using Rule = ExamFieldRules::FieldRule;
    // Values are written only when the exam recordset is open and has a row; locks are applied
    // either way.
    const bool row = rsExame() && rsExame()->isOpen() && rsExame()->recordCount() > 0;
    for (const Rule &rule : ExamFieldRules::typeRules(typeCode)) {
        // A rule with a valid value writes it unless the rule is for empty fields only and the
        // field is filled; empty means null or only spaces. Equal text is not written again: a
        // rule value "F" over a current "F" changes nothing.
        if (rule.value.isValid() && row) {
            const QVariant current = ctlPreferidos1->value(rule.field);
            const bool empty = current.isNull() || current.toString().trimmed().isEmpty();
            if ((!rule.onlyWhenEmpty || empty) && current.toString() != rule.value.toString())
                setExamValue(rule.field, rule.value);
        }
        // Keep leaves the field's state; Unlock enables the field and any other lock disables it.
        if (rule.lock != Rule::Lock::Keep)
            ctlPreferidos1->setFieldEnabled(rule.field, rule.lock == Rule::Lock::Unlock);
    }
    // The client and responsible lists are filtered for the clinic every time the type's rules are
    // applied.
    ctlPreferidos1->setListFilter(QStringLiteral("ID_Cliente"), QStringLiteral("Where ") + ExamChangeRules::Cliente_Clinica_Obter_Where());
    ctlPreferidos1->setListFilter(QStringLiteral("Patologista_Responsável"),
                                  QStringLiteral("Where ") + ExamChangeRules::Responsavel_Clinica_Obter_Where());
    // Plans are filtered by the row's Convênio.
    if (row)
        BasVellumar::FilterConvenioPlans(ctlPreferidos1, rsExame()->value(QStringLiteral("Convênio")).toString(), false);
}

bool frmPrincipal::FieldExameOK(const QString &field)
{
    QString age;
    // The check may give an age text, and only a field that passes hands it on to Idade.
    const bool ok = ExamFieldRules::FieldExameOK(field, ctlPreferidos1->value(field), Session::current().languageIndex, &age);
    if (ok && !age.isEmpty())
        ctlPreferidos1->setValue(QStringLiteral("Idade"), age);
    return ok;
}

ExamValuePanel::Target frmPrincipal::examValueTarget()
{
    // Bundles the panel, the exam recordset and a callback into onFieldValueChanged for
    // ExamValuePanel.
    ExamValuePanel::Target target;
    target.panel = ctlPreferidos1;
    target.exam = rsExame();
    target.valueChanged = [this](const QString &field, const QVariant &value) { onFieldValueChanged(field, value); };
    return target;
}

void frmPrincipal::setExamValue(const QString &field, const QVariant &value)
{
    // A field the panel shows is set on the panel; otherwise on the recordset if it has the field;
    // a field found in neither is dropped without notice.
    if (ctlPreferidos1->fieldIndex(field) >= 0)
        ctlPreferidos1->setValue(field, value);
    else if (rsExame()->hasField(field))
        rsExame()->setValue(field, value);
}

void frmPrincipal::onCancelarClicked()
{
    // The wait cursor stays for the whole cancel.
    BusyPointer busy;
    setMode(Mode::Browsing);
    DBList_Exame->setEnabled(true);
    // A new exam being added: the exam open before it comes back.
    const QString remembered = m_exam->isOpen() ? m_exam->number() : m_examBeforeNew;
    // remembered holds the open exam's number or, with m_exam closed by startNewExam, the number
    // saved there; the saved number and the new exam's origin are cleared either way.
    m_examBeforeNew.clear();
    m_newExamOrigin = {};
    Recordset *exam = rsExame();
    // Only a row in edit or add mode has changes to drop.
    if (exam->editMode() != Recordset::EditMode::None) {
        // Procedures priced for a new exam that is now given up go with it.
        const QString number = ctlPreferidos1->value(QStringLiteral("Número_Exame")).toString().trimmed();
        ExamPriceItem items(DataEnvironment::instance().sharedConnectionName());
        // Procedure entries are discarded only when a number was typed; a failure is reported but
        // the row is still cancelled.
        if (!number.isEmpty() && !items.discardUnsavedEntries(number, Session::current().currentUserId))
            Messages::error(QStringLiteral("Ao remover ao remover os procedimentos associados ao Exame '") + number
                                + QStringLiteral("', ocorreu o seguinte erro:"),
                            items.lastErrorNumber(), items.lastErrorText());
        exam->cancelUpdate();
    }
    // With nothing to go back to and no rows, only the buttons are reset.
    if (remembered.isEmpty() && exam->recordCount() == 0) {
        Botões_Enabled(true);
    } else {
        // The remembered number is selected if the list has it; otherwise the selected row, or row
        // 0 with none selected. The open exam is then read again, or the selected one loaded as a
        // click would.
        if (!selectNumber(remembered))
            selectRow(qMax(0, selectedRow()));
        // The edits go; the exam is read again as it is stored.
        if (remembered == m_exam->number())
            openRow(selectedRow());
        else
            DBList_Exame_Click(true);
        // Every field is unlocked but number and type, and then the type's rules set their own
        // locks.
        Botões_Enabled(true);
        ctlPreferidos1->setFieldEnabled(QString(), true);
        ctlPreferidos1->setFieldEnabled(QStringLiteral("Número_Exame"), false);
        ctlPreferidos1->setFieldEnabled(QStringLiteral("Tipo_Exame"), false);
        Campos_Tipo_Exame_Aplicar(m_exam->typeCode());
    }
    // Cancelar goes off again in both branches.
    Cancelar->setEnabled(false);
}

void frmPrincipal::onRemoverClicked()
{
    // Only None refuses; any other permission level may remove.
    if (permission(QStringLiteral("RemoverExames")) == Permissions::None) {
        Messages::warn(QStringLiteral("Usuário não tem permissão para remover exames."));
        return;
    }
    // leaveCurrentExam may refuse the removal.
    if (!leaveCurrentExam())
        return;
    BusyPointer busy;
    // The row count is taken before removal; it decides below between an emptied list and choosing
    // a neighbour.
    const int rows = m_listModel->rowCount();
    if (rows == 0 || !m_exam->isOpen()) {
        Messages::show(st(Str::ChooseExamInList), st(Str::Attention));
        return;
    }
    const QString number = m_exam->number();
    if (Messages::show(st(Str::ConfirmDeleteExamStart) + number + st(Str::QuoteEnd), st(Str::Attention), MessageService::Ok | MessageService::Cancel,
                       MessageService::Icon::Question)
        != MessageService::Ok)
        return;

    // The removed exam's row, or the selected row when the list lacks its number.
    int row = m_listModel->rowOf(number);
    if (row < 0)
        row = selectedRow();
    ExamRemoval removal(DataEnvironment::instance().sharedConnectionName(), ClinicFolders::current());
    // A failed removal stops here and leaves the list as it was.
    if (!removal.remove(number, Session::current().currentUserId))
        return;
    // The exam is gone from the database, so the row's pending changes are dropped.
    rsExame()->cancelUpdate();

    // The only exam was removed: the list is read again and the empty exam is shown.
    if (rows == 1) {
        requeryList();
        showEmptyExam();
        Remover->setEnabled(false);
        return;
    }
    // The exam after the removed one, or the one before it when it was the last.
    const QString next = m_listModel->number(row < rows - 1 ? row + 1 : row - 1);
    // The neighbour's number was read before this requery because the rows shift once it runs.
    // E.g. with 5 rows, removing row 4 (the last) picks row 3, and removing row 2 picks row 3.
    requeryList();
    // The list read again may still be empty, and then the empty exam is shown.
    if (m_listModel->rowCount() == 0) {
        showEmptyExam();
        return;
    }
    // If the neighbour is no longer listed, the first row is taken.
    if (!selectNumber(next))
        selectRow(0);
    DBList_Exame_Click(true);
}

// --- The panel ---------------------------------------------------------------

void frmPrincipal::onFieldValueChanged(const QString &name, const QVariant &value)
{
    // With no exam, any value the panel takes is cleared at once.
    if (!hasExam()) {
        // Without an exam the panel holds no values.
        ctlPreferidos1->setValue(name, QVariant());
        return;
    }
    // Only a change the user made starts editing; values set by code leave the mode alone.
    if (ctlPreferidos1->changedByUser())
        Exame_Edicao_Iniciar();
    // Sexo is kept in upper case: "f" is written back as "F", and a later pass with "F" changes
    // nothing.
    if (name.toUpper() == QLatin1String("SEXO") && value.toString() != value.toString().toUpper())
        ctlPreferidos1->setValue(name, value.toString().toUpper());
}

void frmPrincipal::onFieldUpdated(const QString &name, const QVariant &value)
{
    // Nothing is done without an exam.
    if (!hasExam())
        return;
    // Field names are compared in upper case, so "Tipo_Exame" and "TIPO_EXAME" reach the same
    // branch.
    const QString field = name.toUpper();
    const bool adding = addingNewExam();
    // A type changed on an existing exam is left as the panel has it; only a new exam takes its
    // number from the type.
    if (field == QLatin1String("TIPO_EXAME")) {
        if (adding)
            onTypeChosen(value.toInt());
        return;
    }
    if (field == QStringLiteral("NÚMERO_EXAME")) {
        // m_settingNumber is set while onNumberTyped writes the confirmed number, so that write
        // does not come back here and check the number again.
        if (adding && !m_settingNumber)
            onNumberTyped(value.toString());
        return;
    }
    // Changing the atlas or an output flag starts editing even when the change was made by code.
    if (field == QLatin1String("ATLAS") || field == QLatin1String("SAIR_IMPRESSO") || field == QStringLiteral("SAIR_EMAILPROCEDÊNCIA")
        || field == QLatin1String("SAIR_EMAILREQUISITANTE") || field == QLatin1String("SAIR_SITE")
        || field == QLatin1String("SAIR_EMAILPACIENTE")) {
        Exame_Edicao_Iniciar();
    } else if (field == QStringLiteral("PROCEDÊNCIA")) {
        // A source's default outputs reach only an exam being created.
        if (!adding)
            return;
        // A source with no defaults leaves the outputs as they are.
        if (const auto d = ExamChangeRules::sourceDefaults(value.toString())) {
            setExamValue(QStringLiteral("Sair_Impresso"), d->printed);
            setExamValue(QStringLiteral("Sair_EmailProcedência"), d->emailSource);
            setExamValue(QStringLiteral("Sair_Site"), d->site);
            setExamValue(QStringLiteral("PVProcedenciaEmailAvisar"), d->notify);
            setExamValue(QStringLiteral("PVProcedenciaPermitirVisualizar"), d->mayView);
            // The bound controls are refreshed so the panel shows the values just set.
            refreshBoundControls();
        }
    } else if (field == QStringLiteral("PACIENTE_MÉDICO")) {
        if (!adding)
            return;
        // The requesting doctor's defaults set only the requester's outputs, and only on a new
        // exam.
        if (const auto d = ExamChangeRules::doctorDefaults(value.toString())) {
            setExamValue(QStringLiteral("Sair_EmailRequisitante"), d->emailDoctor);
            setExamValue(QStringLiteral("PVRequisitanteEmailAvisar"), d->notify);
            setExamValue(QStringLiteral("PVRequisitantePermitirVisualizar"), d->mayView);
            refreshBoundControls();
        }
    } else if (field == QLatin1String("CATEGORIA")) {
        // A category with a quantity sets qtd_ch, and onFieldValueChanged is called for it as for
        // any other change.
        if (const auto quantity = ExamChangeRules::categoryQuantity(value.toString())) {
            setExamValue(QStringLiteral("qtd_ch"), *quantity);
            onFieldValueChanged(QStringLiteral("qtd_ch"), *quantity);
        }
    } else if (field == QStringLiteral("CONVÊNIO")) {
        // Every change of Convênio filters the plans again.
        BasVellumar::FilterConvenioPlans(ctlPreferidos1, value.toString(), true);
    } else if (field == QLatin1String("DATA_NASCIMENTO")) {
        // Only a date that passes Verifica_Data updates Idade; a text date is read as ISO, e.g.
        // "1980-05-01", and an invalid one leaves Idade as it is.
        if (ExamFieldRules::Verifica_Data(value, Session::current().languageIndex)) {
            const QDate birth = value.typeId() == QMetaType::QDate ? value.toDate() : QDate::fromString(value.toString(), Qt::ISODate);
            if (birth.isValid())
                ctlPreferidos1->setValue(QStringLiteral("Idade"),
                                         QString::number(ExamFieldRules::ageInYears(birth, QDate::currentDate())));
        }
    }
}

void frmPrincipal::onFieldButton(const QString &name, const QString &registry)
{
    // The registry argument is not used.
    Q_UNUSED(registry)
    const QString field = name.toUpper();
    if (field == QLatin1String("PACIENTE")) {
        // An existing exam under edit must be saved or cancelled first; a new exam may pick its
        // patient.
        if (isEditing() && !addingNewExam()) {
            Messages::show(QStringLiteral("Antes de acessar o cadastro de pacientes, salve ou cancele o exame."), st(Str::Attention));
            return;
        }
        // Both the patient registry and changing the exam's patient need a level other than None.
        if (permission(QStringLiteral("CadastrarPacientes")) == Permissions::None) {
            Messages::warn(QStringLiteral("Usuário não tem permissão para acessar o cadastro de pacientes."));
            return;
        }
        if (permission(QStringLiteral("alterarPacientedoExame")) == Permissions::None) {
            Messages::warn(QStringLiteral("Usuário não tem permissão para alterar o paciente do exame."));
            return;
        }
        choosePatient();
        return;
    }
    if (field == QLatin1String("VALOR_EXAME")) {
        // The value button is handled by ExamValuePanel, which may open the procedure window
        // through the callback.
        ExamValuePanel::buttonClicked(examValueTarget(), [this] { frmOperadoraProcedimentoExibir(); });
        return;
    }
    // Shows or hides the capture controller's overlay for the registry window; it does nothing
    // without a media area, a capture tab or a controller.
    const auto overlay = [this](bool shown) {
        if (mediaArea() && mediaArea()->capture())
            if (CaptureController *capture = mediaArea()->capture()->controller())
                capture->setOverlayShown(shown);
    };
    // When the registry window returns false, the field is left as it is.
    if (!RegistryWindow::openForExamField(this, name, overlay))
        return;
    // The field is then refreshed from the shared database.
    ExamRegistryButton::refreshField(ctlPreferidos1, rsExame(), sharedDb(), name);
}

void frmPrincipal::choosePatient()
{
    Recordset *exam = rsExame();
    const bool row = hasExam();
    // With no exam the current patient is 0, and the window opens with no patient listed.
    const int current = row ? exam->value(QStringLiteral("ID_Paciente")).toInt() : 0;
    frmPaciente window(this);
    window.setEAlteracao(true);
    if (current > 0)
        window.Paciente_Lista_Atualizar(PatientSearch::byIdSql(), {current});
    // The window learns whether the open exam has an attendance.
    if (row && m_exam->isOpen())
        window.setExameTemAtendimento(WorkspaceData::hasAttendance(sharedDb(), m_exam->number()));
    // Placed below the main window and shown modally.
    window.placeBelow(this);
    window.exec();
    // The exam may be gone once the window closes, and then nothing more is done.
    if (!hasExam())
        return;

    // A patient record changed in the window: the list shows it again.
    if (!isEditing() && window.RegistroAlterado()) {
        // The number is kept across the requery so the same exam is selected again, or the first
        // row when it is no longer listed.
        const QString number = m_exam->number();
        requeryList();
        if (selectNumber(number) || m_listModel->rowCount() > 0) {
            if (selectedRow() < 0)
                selectRow(0);
            DBList_Exame_Click(true);
        }
    }
    // A chosen id of 0 or less means no patient was taken.
    const int chosen = window.Form_ID_Paciente();
    if (chosen > 0)
        takePatient(chosen);
}

bool frmPrincipal::takePatient(int patientId)
{
    PatientRecord patient;
    // A failed load shows a message only when the record reports an error; otherwise it returns
    // false without one.
    if (!patient.load(patientId)) {
        if (patient.hasError())
            Messages::error(Messages::failedWhile(QStringLiteral("ler o paciente")), patient.lastErrorNumber(),
                            patient.lastErrorText());
        return false;
    }
    const int chosen = patient.id();
    const bool adding = addingNewExam();
    // The id is set first, then every value ExamPatient derives from the patient as of today.
    setExamValue(QStringLiteral("ID_Paciente"), chosen);
    for (const auto &[field, value] : ExamPatient::examValues(patient, QDate::currentDate())) {
        setExamValue(field, value);
        // A Convênio taken from the patient filters the plans at once.
        if (field == QStringLiteral("Convênio"))
            BasVellumar::FilterConvenioPlans(ctlPreferidos1, value.toString(), false);
    }
    // The notify and view flags are copied as 0 or 1, and only into a new exam.
    if (adding) {
        setExamValue(QStringLiteral("PVPacienteEmailAvisar"), isNullOrFalse(patient.value(QStringLiteral("PVEmailAvisar"))) ? 0 : 1);
        setExamValue(QStringLiteral("PVPacientePermitirVisualizar"),
                     isNullOrFalse(patient.value(QStringLiteral("PVPermitirVisualizar"))) ? 0 : 1);
    }
    // The bound controls show the new values before editing begins.
    refreshBoundControls();
    // The exam's patient changed: the window is editing.
    Exame_Edicao_Iniciar();
    // True is returned once the values are set, whatever Exame_Edicao_Iniciar decides about the
    // permission.
    return true;
}

void frmPrincipal::onListsAboutToOpen()
{
    // Runs each time the panel's lists open, so the filters follow the current profile and clinic.
    ctlPreferidos1->setListFilter(QStringLiteral("Tipo_Exame"), QStringLiteral("Where ") + BasVellumar::ExamTypeFilterForProfile());
    ctlPreferidos1->setListFilter(QStringLiteral("ID_Cliente"), QStringLiteral("Where ") + ExamChangeRules::Cliente_Clinica_Obter_Where());
    ctlPreferidos1->setListFilter(QStringLiteral("Patologista_Responsável"),
                                  QStringLiteral("Where ") + ExamChangeRules::Responsavel_Clinica_Obter_Where());
}

// --- New exams and saving ------------------------------------------------------

bool frmPrincipal::addingNewExam() const
{
    // A null recordset counts as not adding.
    const Recordset *exam = rsExame();
    return exam && exam->editMode() == Recordset::EditMode::AddNew;
}

void frmPrincipal::onNovoClicked()
{
    // Full permission is needed both to start a new exam and to save one.
    if (permission(QStringLiteral("CadastrarExames")) != Permissions::Full) {
        Messages::warn(QStringLiteral("Usuário não tem permissão para cadastrar exames."));
        return;
    }
    // Novo doubles as the save button: while editing it saves, otherwise it starts a new exam.
    if (isEditing())
        saveExam();
    else
        startNewExam();
}

void frmPrincipal::showRefusal(const QString &text, const QString &title, const QString &field)
{
    // An empty title falls back to the common attention title, and an empty field name moves no
    // focus.
    Messages::show(text, title.isEmpty() ? st(Str::Attention) : title);
    if (!field.isEmpty())
        ctlPreferidos1->focusField(field);
}

void frmPrincipal::startNewExam()
{
    // The panel's field names are collected to check that the layout can hold a new exam.
    QStringList fields;
    for (int i = 0; i < ctlPreferidos1->fieldCount(); ++i)
        fields << ctlPreferidos1->fieldName(i);
    // Any missing field refuses with the layout refusal before anything changes.
    if (!NewExam::missingLayoutFields(fields).isEmpty()) {
        const NewExam::Refusal refusal = NewExam::layoutRefusal();
        Messages::show(refusal.text, refusal.title);
        return;
    }
    // leaveCurrentExam may refuse before the patient window opens.
    if (!leaveCurrentExam())
        return;

    frmPaciente window(this);
    window.placeBelow(this);
    window.exec();
    // Closing the window without a patient leaves the current exam as it was.
    const int patientId = window.Form_ID_Paciente();
    if (patientId <= 0)
        return;
    // The attendance, worklist item and type chosen in the window make the new exam's origin.
    const ExamOrigin origin = ExamOrigin::chosen(window.cmdatendimento(), window.cmdDICOMAtendimentoPaciente(), window.VL_ID_Tipo_Exame());
    PatientRecord patient;
    if (!patient.load(patientId)) {
        if (patient.hasError())
            Messages::error(Messages::failedWhile(QStringLiteral("ler o paciente")), patient.lastErrorNumber(),
                            patient.lastErrorText());
        else
            Messages::show(QStringLiteral("Paciente não localizado."), Messages::attentionTitle());
        // Both failures return before any row is added.
        return;
    }

    Recordset *exam = rsExame();
    // The new exam has no images or pages yet, and no still may go into the
    // exam shown before it.
    m_examBeforeNew = m_exam->number();
    // m_examBeforeNew is the exam onCancelarClicked goes back to.
    m_exam->close();
    // A failed addNew reports the recordset's error and returns.
    if (!exam->addNew()) {
        Messages::error(Messages::failedWhile(QStringLiteral("criar o exame")), exam->lastErrorNumber(), exam->lastErrorText());
        return;
    }
    // The number counts as confirmed only when onNumberTyped accepts it; saveExam refuses a new
    // exam until then.
    m_numberConfirmed = false;
    m_newExamOrigin = origin;
    setMode(Mode::Editing);
    // Buttons off, exam changes enabled, and the combo's text cleared, since the new exam has no
    // number yet.
    Botões_Enabled(false);
    Habilitar_Alteração_Exame(true);
    DBCombo_Exame->setEditText(QString());

    // Every field locked but the type, which gives the number.
    ctlPreferidos1->setFieldEnabled(QString(), false);
    // The empty name above stands for every field; the type alone is then unlocked.
    ctlPreferidos1->setFieldEnabled(QStringLiteral("Tipo_Exame"), true);
    SettingsStore store;
    // Defaults come from the database, the patient, the user, stored settings and today's date; a
    // Convênio among them filters the plans.
    for (const auto &[field, value] : NewExam::defaults(sharedDb(), patient, Session::current().currentUserId, store, QDate::currentDate())) {
        setExamValue(field, value);
        if (field == QStringLiteral("Convênio"))
            BasVellumar::FilterConvenioPlans(ctlPreferidos1, value.toString(), false);
    }
    // The list filters are set before the bound controls are refreshed.
    onListsAboutToOpen();
    refreshBoundControls();
    // The values written so far are not counted as the user's change, which onFieldValueChanged
    // reads to start editing.
    ctlPreferidos1->setChangedByUser(false);
    ctlPreferidos1->focusField(QStringLiteral("Tipo_Exame"));
    // An origin from the patient window takes precedence; otherwise single-type mode presets its
    // type when one is set (0 or more).
    if (m_newExamOrigin.isValid()) {
        applyExamOrigin();
    } else if (m_singleTypeMode && m_singleType >= 0) {
        setExamValue(QStringLiteral("Tipo_Exame"), m_singleType);
        onTypeChosen(m_singleType);
    }
}

// The attendance or worklist item presets the type (with its number, as if
// chosen), the origin number the "already registered" check looks for, and
// the fields it carries.
void frmPrincipal::applyExamOrigin()
{
    const int type = m_newExamOrigin.examType();
    setExamValue(QStringLiteral("Tipo_Exame"), type);
    onTypeChosen(type);
    // onTypeChosen may give up the new exam, and then the origin's values are not applied.
    if (!addingNewExam())
        return;
    for (const auto &[field, value] : m_newExamOrigin.presetValues())
        setExamValue(field, value);
    ExamOrigin::Values extra;
    QString message;
    // A failure to get the extra fields is reported, and whatever they did give is still applied.
    if (!m_newExamOrigin.extraFields(&extra, &message))
        Messages::show(message, Messages::attentionTitle());
    for (const auto &[field, value] : extra) {
        // A field the layout lacks stays unset.
        if (ctlPreferidos1->fieldIndex(field) >= 0)
            ctlPreferidos1->setValue(field, value);
    }
    refreshBoundControls();
    // Focus goes to the panel's first field.
    ctlPreferidos1->focusFirst();
}

void frmPrincipal::cancelNewExam()
{
    // Cancels only while Cancelar is enabled, that is while an edit is under way, by the same path
    // as the button.
    if (Cancelar->isEnabled())
        onCancelarClicked();
}

void frmPrincipal::onTypeChosen(int typeCode)
{
    // A type of 0 or less does nothing.
    if (typeCode <= 0)
        return;
    const QSqlDatabase db = sharedDb();
    // The type's mandatory fields must be fields of the panel.
    if (typeCode != 4) {
        // Type 4 skips this check, and an error reading the mandatory fields is not reported here.
        QSqlError error;
        const NewExam::Mandatory mandatory = NewExam::mandatoryFields(db, typeCode, &error);
        // The first mandatory field the panel lacks asks once: Cancel gives up the new exam, Ok
        // loads the standard layout and writes the type into it again.
        for (const QString &field : mandatory.fields) {
            if (ctlPreferidos1->fieldIndex(field.trimmed()) >= 0)
                continue;
            if (Messages::show(st(Str::MandatoryFieldsNotInLayout), st(Str::Attention), MessageService::Ok | MessageService::Cancel, MessageService::Icon::Question)
                != MessageService::Ok) {
                cancelNewExam();
                return;
            }
            ctlPreferidos1->loadStandardLayout();
            setExamValue(QStringLiteral("Tipo_Exame"), typeCode);
            break;
        }
    }

    QString error;
    // The automatic number for the type and today; its error text is shown, but a number, if one
    // came, is still used.
    const QString number = NewExam::automaticNumber(db, typeCode, QDate::currentDate(), &error);
    if (!error.isEmpty())
        Messages::show(error, st(Str::Attention));
    if (!number.isEmpty()) {
        setExamValue(QStringLiteral("Tipo_Exame"), typeCode);
        // An automatic number goes through the same check as a typed one.
        onNumberTyped(number);
    } else {
        // With no automatic number, the number field is unlocked and focused, and the typed number
        // comes back through onFieldUpdated.
        ctlPreferidos1->setFieldEnabled(QStringLiteral("Número_Exame"), true);
        ctlPreferidos1->focusField(QStringLiteral("Número_Exame"));
    }

    const QVariant quantity = WorkspaceData::typeQuantity(db, typeCode);
    // A type with a quantity sets qtd_ch as a category does.
    if (!quantity.isNull() && quantity.isValid()) {
        setExamValue(QStringLiteral("qtd_ch"), quantity);
        onFieldValueChanged(QStringLiteral("qtd_ch"), quantity);
    }
}

void frmPrincipal::onNumberTyped(const QString &typed)
{
    // The type is read from the panel, so the check uses the type already chosen.
    const int typeCode = ctlPreferidos1->value(QStringLiteral("Tipo_Exame")).toInt();
    const QSqlDatabase db = sharedDb();
    const NewExam::NumberCheck check = NewExam::checkTypedNumber(db, typed, typeCode);
    if (check.result != NewExam::NumberCheck::Result::Ok) {
        // A database failure shows the connection's last error text; any other refusal shows its
        // own text and title.
        if (check.result == NewExam::NumberCheck::Result::Failed)
            Messages::error(check.refusal.text, 0, db.lastError().text());
        else
            Messages::show(check.refusal.text, check.refusal.title);
        // Some refusals give up the new exam; the others only move focus to the field they name.
        if (check.cancels()) {
            cancelNewExam();
            return;
        }
        if (!check.refusal.field.isEmpty())
            ctlPreferidos1->focusField(check.refusal.field);
        return;
    }
    // Type 2 presets Sexo to "F".
    if (typeCode == 2)
        setExamValue(QStringLiteral("Sexo"), QStringLiteral("F"));
    // Every field is unlocked; number and type are locked once the number is written, and then the
    // type's rules lock or unlock the rest.
    ctlPreferidos1->setFieldEnabled(QString(), true);
    {
        // m_settingNumber keeps this write from reaching onNumberTyped again through
        // onFieldUpdated.
        m_settingNumber = true;
        setExamValue(QStringLiteral("Número_Exame"), check.number);
        m_settingNumber = false;
    }
    ctlPreferidos1->setFieldEnabled(QStringLiteral("Número_Exame"), false);
    ctlPreferidos1->setFieldEnabled(QStringLiteral("Tipo_Exame"), false);
    // saveExam now accepts the new exam's number.
    m_numberConfirmed = true;
    Campos_Tipo_Exame_Aplicar(typeCode);
}

void frmPrincipal::saveExam()
{
    BusyPointer busy;
    // Edits still open in the panel are committed first so that the values read below include
    // them.
    ctlPreferidos1->commitEdits();
    Recordset *exam = rsExame();
    const bool adding = addingNewExam();
    const int languageIndex = Session::current().languageIndex;
    const QSqlDatabase db = sharedDb();

    NewExam::Panel panel;
    for (int i = 0; i < ctlPreferidos1->fieldCount(); ++i) {
        // Fields are keyed by trimmed upper-case name; when the layout shows a name twice, the
        // first one is kept.
        const QString name = ctlPreferidos1->fieldName(i).trimmed().toUpper();
        if (!panel.contains(name))
            panel.insert(name, NewExam::PanelField{ctlPreferidos1->value(i), ctlPreferidos1->isFieldUnlocked(i),
                                                   ctlPreferidos1->fieldCaption(i)});
    }
    const int typeCode = panel.value(QStringLiteral("TIPO_EXAME")).value.toInt();
    QSqlError error;
    const NewExam::Mandatory mandatory = NewExam::mandatoryFields(db, typeCode, &error);
    // Without the mandatory fields the save stops.
    if (error.isValid()) {
        Messages::error(Messages::failedWhile(QStringLiteral("ler os campos obrigatórios")), 0, error.text());
        return;
    }
    // A months-form age is written as the panel shows it.
    QString age;
    // An age the check rewrites goes both to the panel and to the values checked below.
    if (ExamFieldRules::FieldExameOK(QStringLiteral("Idade"), panel.value(QStringLiteral("IDADE")).value, languageIndex, &age)
        && !age.isEmpty()) {
        ctlPreferidos1->setValue(QStringLiteral("Idade"), age);
        panel[QStringLiteral("IDADE")].value = age;
    }
    // An existing exam is always confirmed; a new one only after onNumberTyped.
    const bool confirmed = !adding || m_numberConfirmed;
    const NewExam::Refusal refusal = NewExam::checkSave(panel, confirmed, mandatory, languageIndex, QDate::currentDate());
    // A refusal shows its message and focuses its field, and nothing is written.
    if (refusal.refused()) {
        showRefusal(refusal.text, refusal.title, refusal.field);
        return;
    }

    // A new exam billed to someone gets its value now, as the financial
    // system will read it.
    const QVariant billedTo = panel.contains(QStringLiteral("ID_FATURARPOR")) ? panel.value(QStringLiteral("ID_FATURARPOR")).value
                                                                             : exam->value(QStringLiteral("ID_FaturarPor"));
    // Only a new exam not billed to 1, with the financial system active. A by-category kind is
    // kept and any other becomes by-procedures; a failed recalculation stops the save.
    if (adding && billedTo.toInt() != 1
        && ExamValue::financialActive(DataEnvironment::instance().sharedConnectionName())) {
        const ExamValue::Kind kind = ExamValue::calculationKind(DataEnvironment::instance().sharedConnectionName());
        if (!ExamValuePanel::recalculate(examValueTarget(), kind == ExamValue::Kind::ByCategory ? kind : ExamValue::Kind::ByProcedures,
                                         false))
            return;
        // The recalculated value replaces the panel's value for writing.
        if (panel.contains(QStringLiteral("VALOR_EXAME")))
            panel[QStringLiteral("VALOR_EXAME")].value = ctlPreferidos1->value(QStringLiteral("Valor_Exame"));
    }

    // The values the row is written with, taken from the panel.
    const NewExam::Values values = NewExam::rowValues(db, panel, adding, languageIndex);
    QString number = panel.value(QStringLiteral("NÚMERO_EXAME")).value.toString().trimmed();
    if (adding) {
        // The row's own values first (patient, outputs, defaults), then the panel's.
        NewExam::Values all;
        // The row's changed fields come first, then the panel's values, then the user id.
        for (const QString &field : exam->changedFields())
            all << qMakePair(field, exam->value(field));
        all << values;
        all << qMakePair(QStringLiteral("ID_Usuário"), QVariant(Session::current().currentUserId));
        const NewExam::Created created = NewExam::create(db, number, typeCode, Session::current().currentUserId, all,
                                                         ClinicFolders::current(), QDate::currentDate());
        // Warnings are reported but do not stop the save; a failure stops it with the exam still
        // under edit.
        for (const auto &[context, warning] : created.warnings)
            Messages::error(context, warning.nativeErrorCode().toInt(), warning.text());
        if (!created.ok) {
            Messages::error(created.context, created.error.nativeErrorCode().toInt(), created.error.text());
            return;
        }
        // The exam was created by NewExam::create, so the recordset's own added row is dropped.
        exam->cancelUpdate();
        m_examBeforeNew.clear();
        // The origin is taken and reset in one step, then linked to the new number; a failed link
        // is only reported.
        const ExamOrigin origin = std::exchange(m_newExamOrigin, ExamOrigin());
        QString message;
        if (!origin.recordLink(db, number, Session::current().currentUserId, Session::current().currentClinicId, &message))
            Messages::show(message, Messages::attentionTitle());
    } else {
        // Only fields the row has and whose value differs are set.
        for (const auto &[field, value] : values) {
            if (exam->hasField(field) && exam->value(field) != value)
                exam->setValue(field, value);
        }
        // A failed update stops the save with the exam still under edit.
        if (!ExamWriter::Update_Exame(exam))
            return;
        // The number is read back from the row as stored.
        number = exam->value(QStringLiteral("Número_Exame")).toString();
    }

    SettingsStore store;
    const QVariant client = panel.value(QStringLiteral("ID_CLIENTE")).value;
    // The client and responsible pathologist are stored for next time only when not blank.
    if (!client.toString().trimmed().isEmpty())
        store.setText(SettingKeys::LastClient, client.toString().trimmed());
    const QVariant responsible = panel.value(QStringLiteral("PATOLOGISTA_RESPONSÁVEL")).value;
    if (!responsible.toString().trimmed().isEmpty())
        store.setText(SettingKeys::LastResponsiblePathologist, responsible.toString().trimmed());

    // Back to browsing, and the list is read again.
    setMode(Mode::Browsing);
    m_numberConfirmed = false;
    requeryList();
    // An exam the criteria hide is found by clearing them and rebuilding the main list; the second
    // selectNumber's result is not checked.
    if (!selectNumber(number)) {
        // The criteria hide the new exam: the list goes back to every exam.
        Zera_Critérios();
        Exames_com_Critérios(clsCritério::MainListSection, true);
        selectNumber(number);
    }
    // The saved exam is reopened in place when it is the one open; otherwise it is loaded as a
    // click would.
    if (number == m_exam->number())
        reopenCurrentExam();
    else
        DBList_Exame_Click(true);
    Botões_Enabled(true);
    // Only a new exam is stored as the last exam and announced, and the announcement needs
    // messaging and an announcer.
    if (adding) {
        SettingsStore().setText(SettingKeys::LastExam, number);
        if (Session::current().messagingAvailable && m_announcer)
            m_announcer->announceNewExam(number);
    }
}

void frmPrincipal::Exame_Atual_Atualizar(const QString &number)
{
    // The list is read again and the given exam loaded; when the list lacks it but it is the open
    // exam, only the open exam is reloaded.
    requeryList();
    if (selectNumber(number))
        DBList_Exame_Click(true);
    else if (m_exam->number() == number)
        m_exam->reload();
}
