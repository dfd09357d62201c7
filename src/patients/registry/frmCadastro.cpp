/*
 * A modal registry editor over one table, held in a shared Recordset that the caller has opened.
 * The list on the left holds one item per recordset row at the same index, and the field panel on
 * the right is bound to the same recordset. Changes are not written through the recordset: save()
 * builds a RegistryEntry from it, checks and writes it with RegistryStore, discards the recordset
 * edit and requeries. The editing, adding and filling flags decide which buttons work and stop
 * list and recordset from moving each other. Callers construct it, bind(), setID_PermissaoTipo(),
 * then exec().
 */
#include "patients/registry/frmCadastro.h"

#include "app/BasVellumar.h"
#include "app/BasVellumarWindows.h"
#include "app/MessageService.h"
#include "app/StringIds.h"
#include "app/StringTable.h"
#include "components/datalibrary/Recordset.h"
#include "components/fieldpanel/FieldPanel.h"
#include "data/schema/SqlNames.h"
#include "patients/billing/OperatorRecord.h"
#include "patients/billing/frmOperadora.h"
#include "patients/registry/RegistryRules.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace {

// Both names are compared with the upper-cased field name that the panel's button reports.
const QString kPassword = QStringLiteral("SENHA_INTERNET");
const QString kAns = QStringLiteral("REGISTROANS");

// Check boxes whose click is an edit even when the panel does not report it
// as a value typed by the user.
bool isOutputFlag(const QString &name)
{
    // The name is upper-cased before lookup, so any spelling of these columns matches.
    static const QStringList flags{QStringLiteral("SAIR_IMPRESSO"),         QStringLiteral("SAIR_EMAILPROCEDÊNCIA"),
                                   QStringLiteral("SAIR_EMAILREQUISITANTE"), QStringLiteral("SAIR_SITE"),
                                   QStringLiteral("PVEMAILAVISAR"),          QStringLiteral("PVPERMITIRVISUALIZAR")};
    return flags.contains(name.toUpper());
}

QString displayText(const QVariant &value)
{
    // A null display value still adds an item, keeping list indexes equal to recordset rows.
    return value.isNull() ? QString() : value.toString();
}

} // namespace

frmCadastro::frmCadastro(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCadastro"));
    setWindowTitle(QStringLiteral("Cadastro"));
    setModal(true);
    buildControls();
}

frmCadastro::~frmCadastro() = default;

void frmCadastro::buildControls()
{
    // List row n is recordset row n; onListRowChanged and selectCurrentInList depend on this.
    DBList1 = new QListWidget(this);
    DBList1->setObjectName(QStringLiteral("DBList1"));
    DBList1->setSelectionMode(QAbstractItemView::SingleSelection);
    ctlPreferidos1 = new FieldPanel(this);
    ctlPreferidos1->setObjectName(QStringLiteral("ctlPreferidos1"));
    Novo = new QPushButton(st(Str::NewCaption), this);
    Novo->setObjectName(QStringLiteral("Novo"));
    Cancela = new QPushButton(st(Str::CancelCaption), this);
    Cancela->setObjectName(QStringLiteral("Cancela"));
    Remove = new QPushButton(st(Str::RemoveCaption), this);
    Remove->setObjectName(QStringLiteral("Remove"));
    btnVoltar = new QPushButton(st(Str::BackCaption), this);
    btnVoltar->setObjectName(QStringLiteral("btnVoltar"));
    // Without auto-default, Enter in a panel field presses none of these buttons.
    for (QPushButton *b : {Novo, Cancela, Remove, btnVoltar})
        b->setAutoDefault(false);

    auto *top = new QHBoxLayout;
    top->addWidget(DBList1, 2);
    top->addWidget(ctlPreferidos1, 3);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Novo);
    buttons->addWidget(Cancela);
    buttons->addWidget(Remove);
    buttons->addStretch();
    buttons->addWidget(btnVoltar);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
    resize(720, 460);

    connect(DBList1, &QListWidget::currentRowChanged, this, &frmCadastro::onListRowChanged);
    connect(ctlPreferidos1, &FieldPanel::fieldValueChanged, this, [this] { onValueChanged(); });
    connect(ctlPreferidos1, &FieldPanel::fieldUpdated, this, [this](const QString &name) { onFieldUpdated(name); });
    connect(ctlPreferidos1, &FieldPanel::fieldButtonClicked, this, [this](const QString &name) { onFieldButton(name); });
    connect(Novo, &QPushButton::clicked, this, &frmCadastro::onNovo);
    connect(Cancela, &QPushButton::clicked, this, &frmCadastro::cancel);
    connect(Remove, &QPushButton::clicked, this, &frmCadastro::removeRow);
    connect(btnVoltar, &QPushButton::clicked, this, &frmCadastro::back);
    // With no recordset yet, this leaves the buttons as for an empty table.
    applyStates();
}

bool frmCadastro::bind(Recordset *recordset, const QString &displayColumn, const QString &layoutPath,
                       const QString &dataField, int labelWidth, const QString &table, const QString &keyColumn)
{
    m_rs = recordset;
    // For an unknown kind the caller's table and key are used, and the table checks in save and
    // removeRow are skipped.
    m_kind = RegistryKind::forDisplayColumn(displayColumn);
    if (!m_kind.isKnown()) {
        m_kind.table = table;
        m_kind.keyColumn = keyColumn;
    }
    m_layout = RegistryKind::layoutOf(layoutPath);
    // Gives the recordset the table and key column its edits belong to.
    if (m_rs && !m_kind.table.isEmpty())
        m_rs->setUpdateTable(m_kind.table, {m_kind.keyColumn});
    if (labelWidth > 0)
        ctlPreferidos1->setLabelWidth(labelWidth);
    // Any failure keeps the panel's error text for errorText(); the list is not filled.
    if (!BasVellumar::BindFieldPanel(ctlPreferidos1, layoutPath, m_rs, QStringLiteral("Cadastro"),
                                     dataField.isEmpty() ? displayColumn : dataField)) {
        m_error = ctlPreferidos1->errorText();
        return false;
    }
    fillList();
    selectCurrentInList();
    applyStates();
    return true;
}

void frmCadastro::setID_PermissaoTipo(int permission)
{
    m_permission = permission;
    applyStates();
}

// --- List --------------------------------------------------------------------

void frmCadastro::fillList()
{
    // While the list is rebuilt its row changes must not move the recordset; the rollback restores
    // the flag on every return.
    const QScopedValueRollback<bool> filling(m_filling, true);
    DBList1->clear();
    if (!m_rs || !m_rs->isOpen())
        return;
    const int column = m_rs->fieldIndex(m_kind.displayColumn);
    for (int row = 0; row < m_rs->recordCount(); ++row)
        DBList1->addItem(displayText(m_rs->rowValue(row, column)));
}

void frmCadastro::selectCurrentInList()
{
    const QScopedValueRollback<bool> filling(m_filling, true);
    // With no current row the selection is cleared rather than left on a stale item.
    if (!m_rs || m_rs->isEmpty() || m_rs->position() < 0) {
        DBList1->setCurrentRow(-1);
        return;
    }
    DBList1->setCurrentRow(m_rs->position());
}

void frmCadastro::onListRowChanged(int row)
{
    // Only a row the user picks moves the recordset, and never during an edit.
    if (m_filling || m_editing || !m_rs || row < 0)
        return;
    m_rs->moveTo(row);
}

void frmCadastro::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Showing requeries so rows changed elsewhere appear, except during an add or edit, which a
    // requery would lose.
    if (m_adding || !m_rs || !m_rs->isOpen() || m_editing)
        return;
    const int position = m_rs->position();
    // When the requery leaves no current row, the old position is restored if it still exists:
    // position 4 with 3 rows left stays unpositioned and the list shows no selection.
    if (m_rs->requery() && position >= 0 && position < m_rs->recordCount() && m_rs->position() < 0)
        m_rs->moveTo(position);
    fillList();
    selectCurrentInList();
    applyStates();
}

// --- States ------------------------------------------------------------------

void frmCadastro::setEditing(bool editing)
{
    m_editing = editing;
    if (!editing)
        m_adding = false;
    applyStates();
}

void frmCadastro::applyStates()
{
    // Permission 1 makes the window read-only: only Back and the list stay usable.
    const bool readOnly = m_permission == 1;
    const bool rows = m_rs && m_rs->isOpen() && !m_rs->isEmpty();
    Novo->setText(m_editing ? st(Str::SaveCaption) : st(Str::NewCaption));
    Novo->setEnabled(!readOnly);
    Cancela->setEnabled(m_editing && !readOnly);
    // Removing needs a current row and no pending edit.
    Remove->setEnabled(!m_editing && !readOnly && rows);
    btnVoltar->setEnabled(!m_editing);
    DBList1->setEnabled(!m_editing);
    // On an empty table the panel can be typed into only after Novo starts an add.
    ctlPreferidos1->setEditable(!readOnly && (rows || m_adding));
}

void frmCadastro::onValueChanged()
{
    // The first change to any value enters edit mode, which switches Novo to Save and locks the
    // list and Back.
    if (!m_editing && m_rs && (!m_rs->isEmpty() || m_adding))
        setEditing(true);
}

void frmCadastro::onFieldUpdated(const QString &name)
{
    // Only the listed check boxes count as edits through this signal.
    if (isOutputFlag(name))
        onValueChanged();
}

bool frmCadastro::refuseReadOnly()
{
    if (m_permission != 1)
        return false;
    Messages::show(QStringLiteral("Usuário não tem permissão para alterar este cadastro."), Messages::attentionTitle());
    return true;
}

void frmCadastro::reject()
{
    // Closing the dialog is blocked until the edit is saved or cancelled.
    if (m_editing) {
        Messages::show(QStringLiteral("Antes de fechar o formulário, salve ou cancele o cadastro."), Messages::attentionTitle());
        return;
    }
    back();
}

void frmCadastro::back()
{
    if (m_editing)
        return;
    // The recordset is closed before accepting; RegistryWindow::open then finds it closed.
    if (m_rs)
        m_rs->close();
    QDialog::accept();
}

// --- New and save ------------------------------------------------------------

void frmCadastro::onNovo()
{
    if (refuseReadOnly())
        return;
    // The same button saves while editing, matching the caption applyStates gives it.
    if (m_editing)
        save();
    else
        addRow();
}

void frmCadastro::addRow()
{
    if (!m_rs || !m_rs->isOpen())
        return;
    if (!m_rs->addNew()) {
        Messages::error(Messages::failedWhile(QStringLiteral("incluir o registro")), m_rs->lastErrorNumber(),
                        m_rs->lastErrorText());
        return;
    }
    m_adding = true;
    setEditing(true);
    // New units start with printed output switched on.
    if (m_layout == RegistryKind::Layout::Unit)
        ctlPreferidos1->setValue(QStringLiteral("Sair_Impresso"), 1);
    ctlPreferidos1->focusFirst();
}

bool frmCadastro::checkPanelValues()
{
    // Text the panel refused (not a number, not a date) is named first.
    const bool committed = ctlPreferidos1->commitEdits();
    const PanelLayout &layout = ctlPreferidos1->layout();
    for (int i = 0; i < ctlPreferidos1->fieldCount(); ++i) {
        const QString name = ctlPreferidos1->fieldName(i);
        const QString caption = RegistryRules::captionInText(ctlPreferidos1->fieldCaption(i));
        if (!committed && ctlPreferidos1->isFieldInvalid(name)) {
            const bool date = layout.field(i).kind == PanelField::Kind::Date;
            refuse({date ? st(Str::FillDateStart) + caption + st(Str::FillDateEnd)
                         : st(Str::FillNumberStart) + caption + st(Str::FillNumberEnd),
                    Messages::defaultTitle(), name});
            return false;
        }
    }
    const QStringList missing = ctlPreferidos1->missingRequiredFields();
    if (!missing.isEmpty()) {
        const QString name = missing.first();
        // Only the first missing required field is named and focused.
        refuse({st(Str::FillToSaveStart) + RegistryRules::captionInText(ctlPreferidos1->fieldCaption(ctlPreferidos1->fieldIndex(name)))
                    + st(Str::FillToSaveEnd),
                Messages::defaultTitle(), name});
        return false;
    }
    return true;
}

void frmCadastro::refuse(const RegistryRefusal &refusal)
{
    Messages::show(refusal.message, refusal.title.isEmpty() ? Messages::attentionTitle() : refusal.title);
    // The focus moves to the field the refusal names, if it names one.
    if (!refusal.field.isEmpty())
        ctlPreferidos1->focusField(refusal.field);
}

RegistryEntry frmCadastro::entryForCurrent() const
{
    RegistryEntry entry;
    entry.kind = m_kind;
    entry.layout = m_layout;
    if (!m_rs)
        return entry;
    // A new row has no key and marks every non-null column as written; a stored row marks the
    // recordset's changed fields.
    const bool adding = m_rs->editMode() == Recordset::EditMode::AddNew;
    if (!adding)
        entry.key = m_rs->value(m_kind.keyColumn);
    for (int i = 0; i < m_rs->fieldCount(); ++i)
        entry.values.set(m_rs->fieldName(i), m_rs->value(i));
    if (adding) {
        for (int i = 0; i < m_rs->fieldCount(); ++i)
            if (!m_rs->value(i).isNull())
                entry.written << m_rs->fieldName(i);
    } else {
        entry.written = m_rs->changedFields();
    }
    // A positive m_parentId ties the entry to that id through the panel's data field.
    if (m_parentId > 0) {
        entry.parentColumn = ctlPreferidos1->dataField();
        entry.parentId = m_parentId;
    }
    return entry;
}

bool frmCadastro::save()
{
    if (!m_rs || !m_editing)
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The guard restores the cursor on every return, including each refusal below.
    const auto cursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    RegistryStore store(m_rs->connectionName());
    RegistryEntry entry = entryForCurrent();
    if (!entry.isNew()) {
        // The old row is read from the database, so the question names the stored value, not the
        // typed one.
        entry.old = store.readRow(m_kind, entry.key);
        if (m_kind.propagates()) {
            const QString question = QStringLiteral("Ao salvar as alterações no cadastro ") + m_kind.wordsOf
                + QStringLiteral(" '") + entry.oldValue()
                + QStringLiteral("', todos os exames que estão associados a ele sofrerão as mesmas alterações.\n"
                                 "Tem certeza que deseja salvar e alterar todos os exames anteriores?");
            // The wait cursor is lifted while the user answers.
            QApplication::restoreOverrideCursor();
            const auto answer = Messages::show(question, Messages::defaultTitle(), MessageService::Yes | MessageService::No,
                                               MessageService::Icon::Warning);
            QApplication::setOverrideCursor(Qt::WaitCursor);
            if (answer != MessageService::Yes) {
                // Declining discards the whole edit, not only this save.
                cancel();
                return false;
            }
        }
    }
    if (!checkPanelValues())
        return false;
    // The panel's checks may have committed more typing; the stored row stays as read.
    const RegistryRow stored = entry.old;
    // The entry is rebuilt from the recordset so it holds the text committed by checkPanelValues.
    entry = entryForCurrent();
    entry.old = stored;
    if (m_kind.isKnown()) {
        const QString cnpj = entry.values.text(QStringLiteral("CNPJ"));
        // check takes the entry by reference and may change its CNPJ; a changed value is copied
        // back into the panel.
        const auto refusal = store.check(entry);
        if (entry.values.text(QStringLiteral("CNPJ")) != cnpj)
            ctlPreferidos1->setValue(QStringLiteral("CNPJ"), entry.values.value(QStringLiteral("CNPJ")));
        if (refusal) {
            refuse(*refusal);
            return false;
        }
    }
    // Saved with propagation, so a changed value also reaches the exams that name it.
    if (!store.save(entry, true)) {
        // Nothing was written: the window keeps editing with what was typed.
        Messages::show(store.failureText(), Messages::attentionTitle());
        return false;
    }
    // The store wrote the row, so the recordset's own pending edit is dropped; showRow then
    // requeries to show what was stored.
    m_rs->cancelUpdate();
    setEditing(false);
    // For a new row save() has set entry.key, so the new row becomes current.
    showRow(entry.key);
    btnVoltar->setEnabled(true);
    return true;
}

void frmCadastro::showRow(const QVariant &key)
{
    m_rs->requery();
    BasVellumar::RebindDataEnvironmentControls(QStringLiteral("CADASTRO"));
    // An invalid key, or one no longer found, falls back to the first row.
    if (key.isValid() && !m_rs->find(m_kind.keyColumn, key))
        m_rs->moveFirst();
    fillList();
    selectCurrentInList();
    applyStates();
}

void frmCadastro::cancel()
{
    if (!m_rs)
        return;
    m_rs->cancelUpdate();
    setEditing(false);
    // Cancelling an add leaves no current row; the first row is shown when one exists.
    if (m_rs->position() < 0 && !m_rs->isEmpty())
        m_rs->moveFirst();
    selectCurrentInList();
    applyStates();
}

// --- Remove ------------------------------------------------------------------

void frmCadastro::removeRow()
{
    if (refuseReadOnly() || m_editing || !m_rs || m_rs->isEmpty() || m_rs->position() < 0)
        return;
    RegistryStore store(m_rs->connectionName());
    RegistryEntry entry = entryForCurrent();
    // The stored row gives checkRemoval and the confirmation text their values.
    entry.old = store.readRow(m_kind, entry.key);
    if (m_kind.isKnown()) {
        if (const auto refusal = store.checkRemoval(entry)) {
            refuse(*refusal);
            return;
        }
    }
    // The confirmation names the row as the list shows it.
    const QString text = DBList1->currentItem() ? DBList1->currentItem()->text() : entry.oldValue();
    if (Messages::show(st(Str::ConfirmDeleteStart) + text + st(Str::ConfirmDeleteEnd), Messages::defaultTitle(),
                       MessageService::Ok | MessageService::Cancel, MessageService::Icon::Question)
        != MessageService::Ok)
        return;
    if (!store.remove(entry)) {
        Messages::show(store.failureText(), Messages::defaultTitle());
        return;
    }
    const int position = m_rs->position();
    m_rs->requery();
    BasVellumar::RebindDataEnvironmentControls(QStringLiteral("CADASTRO"));
    // When the last row is gone, the list and panel are emptied and the panel locked.
    if (m_rs->isEmpty()) {
        fillList();
        ctlPreferidos1->clearValues();
        applyStates();
        ctlPreferidos1->setEditable(false);
        return;
    }
    // The row at the same position becomes current, or the new last one: removing row 4 of 5
    // leaves 4 rows and moves to row 3.
    m_rs->moveTo(qMin(position, m_rs->recordCount() - 1));
    fillList();
    selectCurrentInList();
    applyStates();
}

// --- Field buttons -----------------------------------------------------------

void frmCadastro::onFieldButton(const QString &name)
{
    const QString field = name.toUpper();
    // The password button works only on unit and requesting doctor layouts, the ANS button only on
    // health plans; any other combination is ignored.
    if (field == kPassword
        && (m_layout == RegistryKind::Layout::Unit || m_layout == RegistryKind::Layout::RequestingDoctor)) {
        generatePassword();
    } else if (field == kAns && m_layout == RegistryKind::Layout::HealthPlan) {
        openOperators();
    }
}

void frmCadastro::generatePassword()
{
    if (refuseReadOnly() || !m_rs)
        return;
    // On an empty table a password is generated only during an add.
    if (m_rs->isEmpty() && !m_adding) {
        Messages::show(m_layout == RegistryKind::Layout::Unit
                           ? QStringLiteral("Não existe médico procedência cadastrada para que se possa gerar a senha.")
                           : QStringLiteral("Não existe médico requisitante cadastrado para que se possa gerar a senha."),
                       Messages::attentionTitle());
        return;
    }
    RegistryStore store(m_rs->connectionName());
    QString password;
    if (!store.generatePassword(entryForCurrent(), &password, m_generator)) {
        Messages::show(store.failureText(), Messages::defaultTitle());
        return;
    }
    // The password goes into the panel only; it is stored by the next save.
    ctlPreferidos1->setValue(QStringLiteral("Senha_Internet"), password);
    // Setting the value enters edit mode, so the user must save or cancel it.
    onValueChanged();
}

void frmCadastro::openOperators()
{
    // The operator window requires no pending edit here.
    if (m_editing) {
        Messages::show(QStringLiteral("Para acessar o cadastro de operadoras é necessário 'Salvar' ou 'Cancelar' o registro."),
                       Messages::attentionTitle());
        return;
    }
    if (!m_rs || m_rs->isEmpty())
        return;
    OperatorRecord record(m_rs->connectionName());
    const QString ans = ctlPreferidos1->value(QStringLiteral("RegistroANS")).toString().trimmed();
    // Operator id 0 when the ANS text is empty or no operator holds it.
    const int operatorId = !ans.isEmpty() && record.findByRegistroAns(ans) ? record.id() : 0;
    // The plan id is the current row's key, or 0 when the list has no selection.
    const int planId = DBList1->currentItem() ? m_rs->value(m_kind.keyColumn).toInt() : 0;
    frmOperadora window(this);
    window.setID_PermissaoTipo(m_permission);
    window.IniciarComIdConvenio(operatorId, planId);
    window.exec();
    // The current row is reloaded when the operator window reports a change or was closed with OK.
    if (window.SaiuPeloOK() || window.AlgumRegistroAlterado())
        showRow(m_rs->value(m_kind.keyColumn));
}
