/*
 * A modal "Alteração de Exame" dialog that edits the main window's current exam, rsExame, through
 * a FieldPanel bound to the EXAMEPOS layout. Rebinding locks the number and type and applies the
 * type's field rules. Salvar and Cancelar are enabled only while the panel holds user edits, and
 * Voltar only while it does not; that enabled state is the edited flag. Salvar hands the panel's
 * values to ExamEditSave, and Cancelar drops the row's pending changes and rebinds. The capture
 * overlay of the main window is hidden while the dialog or a registry opened from it is up.
 */
#include "workspace/examedit/frmExameAlterar.h"

#include "app/BasVellumar.h"
#include "app/BasVellumarWindows.h"
#include "app/ClinicFolders.h"
#include "app/login/Permissions.h"
#include "app/MessageService.h"
#include "app/Session.h"
#include "app/SettingsStore.h"
#include "components/datalibrary/ConnectionHolder.h"
#include "components/datalibrary/DataEnvironment.h"
#include "components/datalibrary/Recordset.h"
#include "components/fieldpanel/FieldPanel.h"
#include "media/CaptureBoard.h"
#include "media/CaptureController.h"
#include "patients/registry/RegistryKind.h"
#include "workspace/ExamChangeRules.h"
#include "workspace/ExamFieldRules.h"
#include "workspace/ExamRegistryButton.h"
#include "workspace/examedit/ExamEditSave.h"
#include "workspace/frmPrincipal.h"
#include "workspace/mediaarea/ExamCaptureTab.h"
#include "workspace/mediaarea/ExamMediaArea.h"
#include "workspace/mediaarea/ExamReportTab.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHash>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace {

// Restores the cursor when it goes out of scope, whichever return a handler takes.
struct BusyPointer
{
    BusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyPointer() { QApplication::restoreOverrideCursor(); }
};

const QString kNumber = QStringLiteral("Número_Exame");

// Registry refreshes and the save run on the data environment's shared connection.
QSqlDatabase sharedDb()
{
    return ConnectionHolder::database(DataEnvironment::instance().sharedConnectionName());
}

} // namespace

frmExameAlterar::frmExameAlterar(frmPrincipal *main)
    : QDialog(main, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_main(main)
{
    setObjectName(QStringLiteral("frmExameAlterar"));
    setWindowTitle(QStringLiteral("Alteração de Exame"));
    setModal(true);

    ctlPreferidos1 = new FieldPanel(this);
    ctlPreferidos1->setObjectName(QStringLiteral("ctlPreferidos1"));
    chkExameReassinar = new QCheckBox(QStringLiteral("Reassinar exame ao salvar"), this);
    chkExameReassinar->setObjectName(QStringLiteral("chkExameReassinar"));
    cmdSalvar = new QPushButton(QStringLiteral("&Salvar"), this);
    cmdSalvar->setObjectName(QStringLiteral("cmdSalvar"));
    cmdCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    cmdCancelar->setObjectName(QStringLiteral("cmdCancelar"));
    cmdVoltar = new QPushButton(QStringLiteral("&Voltar"), this);
    cmdVoltar->setObjectName(QStringLiteral("cmdVoltar"));
    // Without auto-default, Enter in a panel field does not press Salvar or another button.
    for (QPushButton *button : {cmdSalvar, cmdCancelar, cmdVoltar})
        button->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(chkExameReassinar);
    buttons->addStretch();
    buttons->addWidget(cmdSalvar);
    buttons->addWidget(cmdCancelar);
    buttons->addWidget(cmdVoltar);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ctlPreferidos1, 1);
    layout->addLayout(buttons);

    connect(cmdSalvar, &QPushButton::clicked, this, &frmExameAlterar::onSalvar);
    connect(cmdCancelar, &QPushButton::clicked, this, &frmExameAlterar::onCancelar);
    connect(cmdVoltar, &QPushButton::clicked, this, &frmExameAlterar::onVoltar);
    // The box's state is stored at once on each click, not when saving.
    connect(chkExameReassinar, &QCheckBox::clicked, this, [](bool checked) {
        SettingsStore store;
        ExamEditSave::setResignOnSave(store, checked);
    });
    connect(ctlPreferidos1, &FieldPanel::fieldValueChanged, this, &frmExameAlterar::onFieldValueChanged);
    connect(ctlPreferidos1, &FieldPanel::fieldUpdated, this, &frmExameAlterar::onFieldUpdated);
    connect(ctlPreferidos1, &FieldPanel::fieldButtonClicked, this,
            [this](const QString &name, const QString &) { onFieldButton(name); });
    // The client, responsible and type lists are filtered again right before they open, so they
    // follow the current profile and clinic.
    connect(ctlPreferidos1, &FieldPanel::listsAboutToOpen, this, [this] {
        ctlPreferidos1->setListFilter(QStringLiteral("Tipo_Exame"), QStringLiteral("Where ") + BasVellumar::ExamTypeFilterForProfile());
        applyFilters();
    });

    // One layout for every language; its labels carry the three.
    ctlPreferidos1->setLanguageIndex(Session::current().languageIndex);
    const QString path = ClinicFolders::current().panelLayouts + QStringLiteral("cadastro/Pos/EXAMEPOS.pre");
    // A failed bind is shown, but the dialog still opens.
    if (!BasVellumar::BindFieldPanel(ctlPreferidos1, path, rsExame(), QStringLiteral("Exame"), kNumber))
        Messages::show(ctlPreferidos1->errorText(), Messages::defaultTitle());
    ctlPreferidos1->setLabelWidth(114);
    applyFilters();
    // The initial bind applies the stored type's rules; the signal blocker keeps the checkbox's
    // initial state from being written back to the settings.
    rebind();
    {
        const QSignalBlocker quiet(chkExameReassinar);
        chkExameReassinar->setChecked(ExamEditSave::resignOnSave(SettingsStore()));
    }
    // The dialog starts unedited, with only Voltar enabled.
    setEdited(false);
}

frmExameAlterar::~frmExameAlterar() = default;

void frmExameAlterar::showModal(frmPrincipal &main, const std::function<void(frmExameAlterar &)> &prepare)
{
    // prepare runs on the dialog before the overlay is hidden and the dialog runs; the overlay is
    // shown again once it closes.
    frmExameAlterar window(&main);
    if (prepare)
        prepare(window);
    window.showOverlay(false);
    window.exec();
    window.showOverlay(true);
}

Recordset *frmExameAlterar::rsExame() const
{
    return DataEnvironment::instance().recordset(QStringLiteral("rsExame"));
}

bool frmExameAlterar::hasRow() const
{
    const Recordset *exam = rsExame();
    // No open exam or an empty one means there is nothing to edit.
    return exam && exam->isOpen() && exam->recordCount() > 0;
}

bool frmExameAlterar::isEdited() const
{
    return cmdSalvar->isEnabled();
}

void frmExameAlterar::setEdited(bool edited)
{
    cmdSalvar->setEnabled(edited);
    cmdCancelar->setEnabled(edited);
    cmdVoltar->setEnabled(!edited);
}

void frmExameAlterar::applyFilters()
{
    ctlPreferidos1->setListFilter(QStringLiteral("ID_Cliente"), QStringLiteral("Where ") + ExamChangeRules::Cliente_Clinica_Obter_Where());
    ctlPreferidos1->setListFilter(QStringLiteral("Patologista_Responsável"),
                                  QStringLiteral("Where ") + ExamChangeRules::Responsavel_Clinica_Obter_Where());
}

void frmExameAlterar::rebind()
{
    // The panel's current data field is kept, with Número_Exame when it has none.
    const QString field = ctlPreferidos1->dataField().isEmpty() ? kNumber : ctlPreferidos1->dataField();
    // Detaches and binds the panel again to rsExame, so it shows the row's present values.
    ctlPreferidos1->setDataSource(nullptr, QString(), QString());
    ctlPreferidos1->setDataSource(rsExame(), QStringLiteral("Exame"), field);
    ctlPreferidos1->setFieldEnabled(kNumber, false);
    ctlPreferidos1->setFieldEnabled(QStringLiteral("Tipo_Exame"), false);
    // Type 0 stands for no row; the rules are applied before the changed-by-user flag is reset, so
    // values they set do not count as edits.
    applyTypeRules(hasRow() ? rsExame()->value(QStringLiteral("Tipo_Exame")).toInt() : 0);
    ctlPreferidos1->setChangedByUser(false);
}

void frmExameAlterar::applyTypeRules(int typeCode)
{
    using Rule = ExamFieldRules::FieldRule;
    const bool row = hasRow();
    for (const Rule &rule : ExamFieldRules::typeRules(typeCode)) {
        // Values are set only with a row, and compared as text. For example, with a rule value "1"
        // marked onlyWhenEmpty, a current "2" is kept and a blank current becomes "1".
        if (rule.value.isValid() && row) {
            const QVariant current = ctlPreferidos1->fieldIndex(rule.field) >= 0 ? ctlPreferidos1->value(rule.field)
                                                                                  : rsExame()->value(rule.field);
            const bool empty = current.isNull() || current.toString().trimmed().isEmpty();
            if ((!rule.onlyWhenEmpty || empty) && current.toString() != rule.value.toString())
                setExamValue(rule.field, rule.value);
        }
        // Keep leaves the field's enabled state alone; Unlock enables it, and any other lock
        // disables it.
        if (rule.lock != Rule::Lock::Keep)
            ctlPreferidos1->setFieldEnabled(rule.field, rule.lock == Rule::Lock::Unlock);
    }
    applyFilters();
    if (row) {
        const QVariant plan = rsExame()->value(QStringLiteral("Convênio"));
        // The plan list is filtered by the row's stored Convênio, with an empty text when it is
        // null.
        BasVellumar::FilterConvenioPlans(ctlPreferidos1, plan.isNull() ? QString() : plan.toString(), false);
    }
}

void frmExameAlterar::setExamValue(const QString &field, const QVariant &value)
{
    // The panel's field wins; a field only the row has is written there, and one neither has is
    // dropped.
    if (ctlPreferidos1->fieldIndex(field) >= 0)
        ctlPreferidos1->setValue(field, value);
    else if (rsExame()->hasField(field))
        rsExame()->setValue(field, value);
}

void frmExameAlterar::showOverlay(bool shown)
{
    // Any missing link in the chain (main window, media area, capture tab, controller) makes this
    // do nothing.
    if (!m_main || !m_main->mediaArea() || !m_main->mediaArea()->capture())
        return;
    if (CaptureController *capture = m_main->mediaArea()->capture()->controller())
        capture->setOverlayShown(shown);
}

// --- The panel -------------------------------------------------------------------

ExamValuePanel::Target frmExameAlterar::valueTarget()
{
    ExamValuePanel::Target target;
    target.panel = ctlPreferidos1;
    target.exam = rsExame();
    // Routes the value panel's changes through onFieldValueChanged, so they enable Salvar like
    // typed edits.
    target.valueChanged = [this](const QString &field, const QVariant &value) { onFieldValueChanged(field, value); };
    return target;
}

void frmExameAlterar::onFieldValueChanged(const QString &name, const QVariant &)
{
    // Without an exam, a value put into the panel is cleared again.
    if (!hasRow()) {
        ctlPreferidos1->setValue(name, QVariant());
        return;
    }
    // Only changes the panel marks as the user's make the dialog edited.
    if (ctlPreferidos1->changedByUser())
        setEdited(true);
}

void frmExameAlterar::onFieldUpdated(const QString &name, const QVariant &value)
{
    if (!hasRow())
        return;
    const QString field = name.toUpper();
    static const QStringList editing{QStringLiteral("ATLAS"), QStringLiteral("SAIR_IMPRESSO"), QStringLiteral("SAIR_EMAILPROCEDÊNCIA"),
                                     QStringLiteral("SAIR_EMAILREQUISITANTE"), QStringLiteral("SAIR_SITE"),
                                     QStringLiteral("SAIR_EMAILPACIENTE")};
    // These fields make the dialog edited on any update, without the changed-by-user test.
    if (editing.contains(field)) {
        setEdited(true);
    } else if (field == QLatin1String("CATEGORIA")) {
        // A category that yields a quantity writes qtd_ch into the row, into the panel when the
        // layout has it, and through onFieldValueChanged.
        if (const auto quantity = ExamChangeRules::categoryQuantity(value.toString())) {
            rsExame()->setValue(QStringLiteral("qtd_ch"), *quantity);
            if (ctlPreferidos1->fieldIndex(QStringLiteral("qtd_ch")) >= 0)
                ctlPreferidos1->setValue(QStringLiteral("qtd_ch"), *quantity);
            onFieldValueChanged(QStringLiteral("qtd_ch"), *quantity);
        }
    } else if (field == QStringLiteral("CONVÊNIO")) {
        // A new Convênio filters the plan list with its value.
        BasVellumar::FilterConvenioPlans(ctlPreferidos1, value.toString(), true);
    }
}

void frmExameAlterar::onFieldButton(const QString &name)
{
    const QString field = name.toUpper();
    // The value button does nothing without a row or when no handler was set.
    if (field == QLatin1String("VALOR_EXAME")) {
        if (hasRow() && m_valueButton)
            m_valueButton();
        return;
    }
    // A signed exam keeps its type: only the registries of its data open here.
    const RegistryKind kind = RegistryKind::forExamField(name);
    // Unknown registries, the two type registries and those the user has no permission for all get
    // the same refusal.
    if (!kind.isKnown() || kind.id == RegistryKind::ExamType || kind.id == RegistryKind::ExtraExamType
        || Permissions::Verifica_Permissão(kind.permissionItem) == Permissions::None) {
        Messages::warn(QStringLiteral("Usuário não tem permissão para acessar este cadastro."));
        return;
    }
    // The overlay is hidden only while the registry opener runs.
    if (m_registryOpener) {
        showOverlay(false);
        m_registryOpener(name);
        showOverlay(true);
    }
    // The field's list is refreshed even when no opener was set, and without a row the refresh
    // gets no record set.
    ExamRegistryButton::refreshField(ctlPreferidos1, hasRow() ? rsExame() : nullptr, sharedDb(), name);
}

// --- The buttons ---------------------------------------------------------------

NewExam::Panel frmExameAlterar::panelValues() const
{
    NewExam::Panel panel;
    for (int i = 0; i < ctlPreferidos1->fieldCount(); ++i) {
        // Keys are trimmed and upper-cased; when the layout repeats a name, the first field of it
        // wins.
        const QString name = ctlPreferidos1->fieldName(i).trimmed().toUpper();
        if (!panel.contains(name))
            panel.insert(name, NewExam::PanelField{ctlPreferidos1->value(i), ctlPreferidos1->isFieldUnlocked(i),
                                                   ctlPreferidos1->fieldCaption(i)});
    }
    return panel;
}

void frmExameAlterar::onSalvar()
{
    if (!hasRow() || !m_main)
        return;
    BusyPointer busy;
    // Edits still in progress are committed so panelValues reads them.
    ctlPreferidos1->commitEdits();
    const Session &session = Session::current();
    const ExamEditSave save(sharedDb(), rsExame(), session.languageIndex, session.currentUserId);
    SettingsStore store;
    // The refresh callback checks the guarded pointer, so it does nothing once the main window is
    // gone.
    QPointer<frmPrincipal> main = m_main;
    // Without the report tab there is no signing object, and a checked re-sign box is then
    // ignored.
    ExamSigning *signing = main->mediaArea() && main->mediaArea()->report() ? &main->mediaArea()->report()->signing() : nullptr;
    const ExamEditSave::Outcome outcome =
        save.save(panelValues(), store, [main](const QString &number) {
            if (main)
                main->Exame_Atual_Atualizar(number);
        }, chkExameReassinar->isChecked(), signing, QDate::currentDate());
    switch (outcome.result) {
    // A refusal with a field moves the focus to it; one without a field only leaves the dialog
    // open.
    case ExamEditSave::Result::Refused:
        if (!outcome.focus.isEmpty())
            ctlPreferidos1->focusField(outcome.focus);
        return;
    case ExamEditSave::Result::NotWritten:
    case ExamEditSave::Result::ResignFailed:
        // The window stays edited, so "Salvar" can try again.
        return;
    // Only a full save closes the dialog.
    case ExamEditSave::Result::Saved:
        setEdited(false);
        accept();
        return;
    }
}

void frmExameAlterar::onCancelar()
{
    BusyPointer busy;
    setEdited(false);
    Recordset *exam = rsExame();
    // Pending changes are cancelled only while the record set is editing; rebind then shows the
    // stored values and applies the type rules again.
    if (hasRow() && exam->editMode() != Recordset::EditMode::None)
        exam->cancelUpdate();
    rebind();
}

void frmExameAlterar::onVoltar()
{
    // An edited dialog refuses to close until it is saved or cancelled.
    if (isEdited()) {
        Messages::show(QStringLiteral("Antes de voltar, salve ou cancele o exame."), Messages::attentionTitle());
        return;
    }
    // Values the type rules put into the row are not the user's.
    Recordset *exam = rsExame();
    // Edit-mode changes left in the row here came from the type rules, not from the user, and are
    // dropped before closing.
    if (hasRow() && exam->editMode() == Recordset::EditMode::Edit)
        exam->cancelUpdate();
    accept();
}

void frmExameAlterar::reject()
{
    // Escape goes through the same check as Voltar, so it cannot close an edited dialog either.
    onVoltar();
}
