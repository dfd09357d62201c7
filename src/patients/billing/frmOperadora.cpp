/*
 * Modal dialog to search, view, add and edit operators, and, when opened for a health plan, to
 * link the chosen operator to it. listQuery fills the list from m_record's list queries, and
 * changing the current row loads that operator into the text boxes and the UF combo. m_loading is
 * raised while code fills widgets, so the signals it causes neither load a record nor start
 * editing. m_editing and m_adding drive applyStates, which decides what is enabled. Adicionar
 * starts a blank record and turns into Salvar, typing into a loaded record starts an edit, and
 * confirm and reject are refused while editing.
 */
#include "patients/billing/frmOperadora.h"

#include "app/MessageService.h"
#include "components/datalibrary/QueryRunner.h"
#include "patients/billing/DigitsOnlyValidator.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// txtCadastro index -> its field and label (UF is the combo, between 8 and 9).
struct Box {
    const char *field;
    const char *label;
};
// The order is the txtCadastro index, and the names are OperatorRecord's fields; fieldWidget
// matches them upper-cased against errorField.
const Box kBoxes[frmOperadora::FieldCount] = {
    {"RazaoSocial", "Razão social:"}, {"NomeFantasia", "Nome fantasia:"}, {"RegistroANS", "Registro ANS:"},
    {"CNPJ", "CNPJ:"},                {"Logradouro", "Logradouro:"},      {"Numero", "Número:"},
    {"Complemento", "Complemento:"},  {"Bairro", "Bairro:"},              {"Cidade", "Cidade:"},
    {"CEP", "CEP:"},                  {"DDD", "DDD:"},                    {"Telefone", "Telefone:"},
    {"Fax", "Fax:"},                  {"Email", "E-mail:"},
};

const QString kEditingRefused = QStringLiteral("Antes de fechar o formulário, salve ou cancele o cadastro.");

} // namespace

frmOperadora::frmOperadora(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmOperadora"));
    setWindowTitle(QStringLiteral("Operadoras"));
    setModal(true);
    buildControls();
    // The states are filled before any record is shown, so showRecord can find its UF. listOnly(0)
    // lists nothing, so the window opens empty until a search or IniciarComIdConvenio.
    fillStates();
    listQuery(QString(), 0, true);
}

frmOperadora::~frmOperadora() = default;

void frmOperadora::buildControls()
{
    auto *lblBusca = new QLabel(QStringLiteral("Digite o nome ou o nº de registro ANS:"), this);
    txtBusca = new QLineEdit(this);
    txtBusca->setObjectName(QStringLiteral("txtBusca"));
    lblBusca->setBuddy(txtBusca);
    cmdBuscar = new QPushButton(QStringLiteral("&Buscar"), this);
    cmdBuscar->setObjectName(QStringLiteral("cmdBuscar"));
    lstOperadoras = new QListWidget(this);
    lstOperadoras->setObjectName(QStringLiteral("lstOperadoras"));
    lstOperadoras->setSelectionMode(QAbstractItemView::SingleSelection);

    auto *form = new QFormLayout;
    for (int i = 0; i < FieldCount; ++i) {
        auto *box = new QLineEdit(this);
        const QString field = QString::fromLatin1(kBoxes[i].field);
        box->setObjectName(QStringLiteral("txtCadastro_%1").arg(i));
        // Digits-only fields get a validator that carries their maximum length; other fields get
        // the length limit alone.
        if (OperatorRecord::isDigitsOnly(field))
            box->setValidator(new DigitsOnlyValidator(OperatorRecord::maximumLength(field), box));
        else
            box->setMaxLength(OperatorRecord::maximumLength(field));
        txtCadastro << box;
        // The combo row is added just before box 9, so UF sits between Cidade and CEP without
        // taking a txtCadastro index.
        if (i == 9) {
            cboUF = new QComboBox(this);
            cboUF->setObjectName(QStringLiteral("cboUF"));
            form->addRow(QStringLiteral("UF:"), cboUF);
        }
        form->addRow(QString::fromUtf8(kBoxes[i].label), box);
        // textEdited fires only on typing, not on setText, so filling the boxes from a record
        // never starts an edit.
        connect(box, &QLineEdit::textEdited, this, &frmOperadora::onFieldEdited);
    }
    connect(cboUF, &QComboBox::activated, this, &frmOperadora::onFieldEdited);

    cmdAdicionar = new QPushButton(QStringLiteral("&Adicionar"), this);
    cmdAdicionar->setObjectName(QStringLiteral("cmdAdicionar"));
    cmdCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    cmdCancelar->setObjectName(QStringLiteral("cmdCancelar"));
    cmdConfirmar = new QPushButton(QStringLiteral("C&onfirmar"), this);
    cmdConfirmar->setObjectName(QStringLiteral("cmdConfirmar"));
    cmdCancelarJanela = new QPushButton(QStringLiteral("Ca&ncelar"), this);
    cmdCancelarJanela->setObjectName(QStringLiteral("cmdCancelarJanela"));
    // With auto-default off, Enter in a line edit does not press a dialog button; Enter in
    // txtBusca searches through returnPressed.
    for (QPushButton *button : {cmdBuscar, cmdAdicionar, cmdCancelar, cmdConfirmar, cmdCancelarJanela})
        button->setAutoDefault(false);

    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(txtBusca, 1);
    searchRow->addWidget(cmdBuscar);
    auto *left = new QVBoxLayout;
    left->addWidget(lblBusca);
    left->addLayout(searchRow);
    left->addWidget(lstOperadoras, 1);
    auto *top = new QHBoxLayout;
    top->addLayout(left, 1);
    top->addLayout(form, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmdAdicionar);
    buttons->addWidget(cmdCancelar);
    buttons->addStretch();
    buttons->addWidget(cmdConfirmar);
    buttons->addWidget(cmdCancelarJanela);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);

    connect(cmdBuscar, &QPushButton::clicked, this, [this] { listQuery(txtBusca->text(), 0, false); });
    connect(txtBusca, &QLineEdit::returnPressed, this, [this] { listQuery(txtBusca->text(), 0, false); });
    connect(lstOperadoras, &QListWidget::currentRowChanged, this, &frmOperadora::onSelectionChanged);
    // Activating a row confirms only while Confirmar is enabled.
    connect(lstOperadoras, &QListWidget::itemActivated, this, [this] {
        if (cmdConfirmar->isEnabled())
            confirm();
    });
    connect(cmdAdicionar, &QPushButton::clicked, this, &frmOperadora::addOrSave);
    connect(cmdCancelar, &QPushButton::clicked, this, &frmOperadora::cancelEdit);
    connect(cmdConfirmar, &QPushButton::clicked, this, &frmOperadora::confirm);
    connect(cmdCancelarJanela, &QPushButton::clicked, this, &frmOperadora::reject);
}

void frmOperadora::fillStates()
{
    QueryRunner runner;
    // The states are read on the default connection, not on the record's.
    if (!runner.run(QStringLiteral("SELECT Sigla FROM Estado ORDER BY Sigla"))) {
        Messages::show(Messages::errorText(QStringLiteral("Ao preencher Uf, ocorreu o seguinte erro:"), runner.lastErrorNumber(),
                                           runner.lastErrorText()),
                       QStringLiteral("Atençao!"));
        return;
    }
    m_loading = true;
    // The empty first item lets a blank UF be chosen; index -1 shows no choice at first.
    cboUF->addItem(QString());
    for (int r = 0; r < runner.rowCount(); ++r)
        cboUF->addItem(runner.value(r, 0).toString());
    cboUF->setCurrentIndex(-1);
    m_loading = false;
}

void frmOperadora::setID_PermissaoTipo(int permission)
{
    m_permission = permission;
    applyStates();
}

void frmOperadora::IniciarComIdConvenio(int operatorId, int healthPlanId)
{
    // The plan is kept for confirm(), and the list shows only that operator.
    m_healthPlanId = healthPlanId;
    listQuery(QString(), operatorId, true);
}

void frmOperadora::listQuery(const QString &search, int id, bool onlyId)
{
    // onlyId ignores the search text and lists the single operator id, or none for 0.
    const std::optional<QList<OperatorRecord::Listed>> rows = onlyId ? m_record.listOnly(id) : m_record.list(search, id);
    if (!rows) {
        Messages::error(QStringLiteral("Ao localizar a operadora, ocorreu o seguinte erro:"), m_record.lastErrorNumber(),
                        m_record.lastErrorText());
        return;
    }
    m_loading = true;
    lstOperadoras->clear();
    // The first row is chosen, unless a row carries the requested id, as after a save.
    int select = rows->isEmpty() ? -1 : 0;
    for (int i = 0; i < rows->size(); ++i) {
        auto *item = new QListWidgetItem(rows->at(i).name, lstOperadoras);
        item->setData(Qt::UserRole, rows->at(i).id);
        if (id > 0 && rows->at(i).id == id)
            select = i;
    }
    // m_loading drops before setCurrentRow, so the selection change loads the chosen operator.
    m_loading = false;
    lstOperadoras->setCurrentRow(select);
    // An empty list runs no selection change; its fields still clear.
    if (select < 0)
        onSelectionChanged();
    applyStates();
}

int frmOperadora::selectedId() const
{
    const QListWidgetItem *item = lstOperadoras->currentItem();
    // The id comes from the item's UserRole data; 0 when no row is current.
    return item ? item->data(Qt::UserRole).toInt() : 0;
}

void frmOperadora::onSelectionChanged()
{
    if (m_loading)
        return;
    loadSelected();
    applyStates();
}

void frmOperadora::loadSelected()
{
    const int id = selectedId();
    // With no selection the record becomes a new, empty one and the boxes clear.
    if (id <= 0) {
        m_record.clear();
        clearFields();
        return;
    }
    if (!m_record.load(id)) {
        if (m_record.hasError())
            Messages::error(QStringLiteral("Ao localizar a operadora, ocorreu o seguinte erro:"), m_record.lastErrorNumber(),
                            m_record.lastErrorText());
        else
            Messages::warn(QStringLiteral("Operadora não localizada."));
        clearFields();
        return;
    }
    showRecord();
}

void frmOperadora::showRecord()
{
    m_loading = true;
    for (int i = 0; i < FieldCount; ++i)
        txtCadastro.at(i)->setText(m_record.value(QString::fromLatin1(kBoxes[i].field)));
    const QString uf = m_record.value(QStringLiteral("UF"));
    // findText gives -1 for a UF missing from Estado, so the combo then shows nothing.
    cboUF->setCurrentIndex(uf.isEmpty() ? -1 : cboUF->findText(uf));
    m_loading = false;
}

void frmOperadora::clearFields()
{
    m_loading = true;
    for (QLineEdit *box : std::as_const(txtCadastro))
        box->clear();
    cboUF->setCurrentIndex(-1);
    m_loading = false;
}

void frmOperadora::applyStates()
{
    // While editing, the search and the list are locked. The boxes are enabled when editing or
    // when rows exist, and are read-only without full permission; the combo has no read-only mode,
    // so it is disabled instead.
    const bool hasRows = lstOperadoras->count() > 0;
    const bool full = fullPermission();
    txtBusca->setEnabled(!m_editing);
    cmdBuscar->setEnabled(!m_editing);
    lstOperadoras->setEnabled(!m_editing && hasRows);
    cmdCancelar->setEnabled(m_editing);
    const bool fieldsOn = m_editing || hasRows;
    for (QLineEdit *box : std::as_const(txtCadastro)) {
        box->setEnabled(fieldsOn);
        box->setReadOnly(!full);
    }
    cboUF->setEnabled(fieldsOn && full);
    cmdAdicionar->setText(m_editing ? QStringLiteral("&Salvar") : QStringLiteral("&Adicionar"));
    cmdAdicionar->setEnabled(full);
}

void frmOperadora::setEditing(bool editing, bool adding)
{
    m_editing = editing;
    m_adding = editing && adding;
    cmdAdicionar->setProperty("tag", m_adding ? QStringLiteral("NOVO") : QString());
    applyStates();
}

void frmOperadora::onFieldEdited()
{
    // Typing starts an edit only for a loaded record with full permission; while adding, m_editing
    // is already true.
    if (m_loading || m_editing || !fullPermission() || !m_record.isLoaded())
        return;
    setEditing(true);
}

void frmOperadora::addOrSave()
{
    if (!fullPermission())
        return;
    if (!m_editing) {
        setEditing(true, true);
        clearFields();
        txtCadastro.first()->setFocus();
        return;
    }
    if (save()) {
        setEditing(false);
        m_algumRegistroAlterado = true;
        // The list is re-run with the current search and the saved id, which add() has set, so the
        // saved operator is selected and reloaded.
        listQuery(txtBusca->text(), m_record.id(), false);
    }
}

bool frmOperadora::save()
{
    QString context;
    if (m_adding) {
        // Clearing gives add() a record with id 0 and no health-plan link.
        m_record.clear();
        context = QStringLiteral("O registro não foi adicionado pelo seguinte motivo:");
    } else {
        context = QStringLiteral("O registro não foi atualizado pelo seguinte motivo:");
        if (!m_record.isLoaded()) {
            Messages::warn(QStringLiteral("Operadora a ser salva não foi localizada."));
            return false;
        }
        // The stored row, so a change made elsewhere to the health-plan link stays.
        if (!m_record.load(m_record.id())) {
            Messages::warn(QStringLiteral("Operadora a ser salva não localizada no banco de dados."));
            return false;
        }
    }
    for (int i = 0; i < FieldCount; ++i)
        m_record.setValue(QString::fromLatin1(kBoxes[i].field), txtCadastro.at(i)->text());
    // Index -1 and the blank item both give an empty UF.
    m_record.setValue(QStringLiteral("UF"), cboUF->currentText());
    if (m_adding ? m_record.add() : m_record.update())
        return true;
    Messages::error(context, m_record.lastErrorNumber(), m_record.lastErrorText());
    // The widget named by errorField takes focus; an empty or unknown name focuses nothing.
    if (QWidget *at = fieldWidget(m_record.errorField()))
        at->setFocus();
    return false;
}

QWidget *frmOperadora::fieldWidget(const QString &errorField) const
{
    if (errorField.isEmpty())
        return nullptr;
    // UF is the combo, which has no entry in kBoxes.
    if (errorField == QLatin1String("UF"))
        return cboUF;
    for (int i = 0; i < FieldCount; ++i) {
        if (QString::fromLatin1(kBoxes[i].field).toUpper() == errorField)
            return txtCadastro.at(i);
    }
    return nullptr;
}

void frmOperadora::cancelEdit()
{
    setEditing(false);
    // Typed changes are dropped by reloading the stored row; when nothing was loaded, as while
    // adding, or the reload fails, the current list row is loaded again.
    if (m_record.isLoaded() && m_record.load(m_record.id()))
        showRecord();
    else
        loadSelected();
    applyStates();
    lstOperadoras->setFocus();
}

bool frmOperadora::refuseWhileEditing()
{
    if (!m_editing)
        return false;
    Messages::warn(kEditingRefused);
    return true;
}

void frmOperadora::confirm()
{
    if (refuseWhileEditing())
        return;
    const int id = selectedId();
    // A view-only caller may choose, but the link is a write it may not make.
    if (m_healthPlanId > 0 && id > 0 && fullPermission()) {
        // The choice is loaded apart, so a failed link leaves m_record as it was.
        OperatorRecord chosen;
        if (!chosen.load(id)) {
            if (chosen.hasError())
                Messages::error(QStringLiteral("O registro não foi atualizado pelo seguinte motivo:"), chosen.lastErrorNumber(),
                                chosen.lastErrorText());
            else
                Messages::warn(QStringLiteral("Operadora a ser salva não localizada no banco de dados."));
            return;
        }
        // The link is written only when it differs, and only a write marks a change.
        if (chosen.healthPlanId() != m_healthPlanId) {
            chosen.setHealthPlanId(m_healthPlanId);
            if (!chosen.update()) {
                Messages::error(QStringLiteral("O registro não foi atualizado pelo seguinte motivo:"), chosen.lastErrorNumber(),
                                chosen.lastErrorText());
                return;
            }
            m_algumRegistroAlterado = true;
        }
        // On success, m_record holds the chosen operator with its link.
        m_record = chosen;
    }
    // Records that the dialog closed through confirm rather than reject.
    m_saiuPeloOK = true;
    QDialog::accept();
}

void frmOperadora::reject()
{
    if (refuseWhileEditing())
        return;
    m_saiuPeloOK = false;
    QDialog::reject();
}
