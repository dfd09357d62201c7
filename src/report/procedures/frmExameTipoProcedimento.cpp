/*
 * Runs the stage window where the procedures performed in an exam are picked from what the
 * patient's plan offers, with how many times each was done. It shows two grids over item models:
 * the offer, filled from `m_procedures.offer` by a code or name search, and the performed list,
 * filled from `m_procedures.performed`. `Iniciar` builds the scope from the stage context and the
 * session, starts `m_procedures`, then sets the controls and fills both lists. Each add, removal
 * or count change checks `mayAlter`, passes the exam's current signed flag to `m_procedures`,
 * writes, and then reloads or updates the grid. A failed write goes to `showFailure`.
 */
#include "report/procedures/frmExameTipoProcedimento.h"

#include "app/MessageService.h"
#include "app/Session.h"
#include "app/StringTable.h"
#include "report/procedures/PerformedProcedureRecord.h"
#include "report/stages/StageContext.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Role on each row's code cell that holds the row's id: the provided id in the offer, the
// performed id in the performed list. `Adicionar`, `Remover` and `commitQuantity` read it back, so
// no grid needs an id column.
constexpr int IdRole = Qt::UserRole + 1;

// Shown by `Iniciar` as a warning only, when `m_procedures.lacksPlan()` reports the patient has no
// health plan or plan.
const QString kNoPlan = QStringLiteral(
    "No cadastro o convênio ou o plano de convênio do paciente estão em branco. Cadastre estes itens e assim conseguirá "
    "indicar os procedimentos que foram realizados neste exame.");

// Edits "Quantidade" in a plain box: what is typed reaches the window's
// checks as text, so a refusal can say what was wrong with it.
class QuantityDelegate : public QStyledItemDelegate
{
public:
    // Owned by the window as its QObject parent; `m_window` is used to send each edited count back
    // for checking.
    explicit QuantityDelegate(frmExameTipoProcedimento *window)
        : QStyledItemDelegate(window)
        , m_window(window)
    {
    }

    // A plain line edit rather than a spin box, so any text, including non-numbers and blanks,
    // reaches `parseQuantity`.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        Q_UNUSED(option)
        Q_UNUSED(index)
        auto *box = new QLineEdit(parent);
        box->setObjectName(QStringLiteral("txtQuantidade"));
        box->setFrame(false);
        return box;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *box = static_cast<QLineEdit *>(editor);
        box->setText(index.data(Qt::EditRole).toString());
        // With the text selected, the key that starts editing (the grid's AnyKeyPressed trigger)
        // replaces the old count instead of adding to it.
        box->selectAll();
    }

    // The model changes only through the window, after the checks and the write.
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        // The model is left untouched here; `commitQuantity` sets the cell itself only after the
        // count is stored, so a refused or failed value keeps the old count.
        Q_UNUSED(model)
        m_window->commitQuantity(index.row(), static_cast<QLineEdit *>(editor)->text());
    }

private:
    frmExameTipoProcedimento *m_window;
};

// Makes a read-only cell holding `value` as its edit data, which a QStandardItem also shows as its
// display text. `applyQuantityEditing` later adds ItemIsEditable to the quantity cells only.
QStandardItem *cell(const QVariant &value)
{
    auto *item = new QStandardItem;
    item->setData(value, Qt::EditRole);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

// Shared grid setup: whole rows are selected one at a time, every column fits its contents except
// column 1, the name in both models, which takes the spare width.
QTableView *grid(QStandardItemModel *model, const QString &name, QWidget *parent)
{
    auto *view = new QTableView(parent);
    view->setObjectName(name);
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    view->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    view->setAlternatingRowColors(true);
    return view;
}

} // namespace

frmExameTipoProcedimento::frmExameTipoProcedimento(StageContext *context, QWidget *parent)
    : StageWindow(context, parent)
{
    setObjectName(QStringLiteral("frmExameTipoProcedimento"));
    buildWindow();
}

frmExameTipoProcedimento::~frmExameTipoProcedimento() = default;

void frmExameTipoProcedimento::buildWindow()
{
    // The lengths cap what can be typed into each search box, and so what reaches `searchTyped`.
    m_code = new QLineEdit(this);
    m_code->setObjectName(QStringLiteral("txtCodigo"));
    m_code->setMaxLength(10);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("txtProcedimento"));
    m_name->setMaxLength(255);
    auto *codeLabel = new QLabel(st(Str::ProcedureCodeLabel), this);
    codeLabel->setBuddy(m_code);
    auto *nameLabel = new QLabel(st(Str::ProcedureNameLabel), this);
    nameLabel->setBuddy(m_name);

    m_offer = new QStandardItemModel(0, 2, this);
    m_offer->setHorizontalHeaderLabels({st(Str::ProcedureCodeColumn), st(Str::ProcedureColumn)});
    m_offerGrid = grid(m_offer, QStringLiteral("DtGridProcedimentoPlanoExame"), this);
    // The offer grid never edits; a double click there adds the procedure through
    // `offerActivated`.
    m_offerGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);

    m_add = new QPushButton(st(Str::AddProcedure), this);
    m_add->setObjectName(QStringLiteral("cmdAdicionar"));
    m_remove = new QPushButton(st(Str::RemoveProcedure), this);
    m_remove->setObjectName(QStringLiteral("cmdRemover"));

    m_performed = new QStandardItemModel(0, 3, this);
    m_performed->setHorizontalHeaderLabels({st(Str::ProcedureCodeColumn), st(Str::ProcedureColumn), st(Str::QuantityColumn)});
    m_performedGrid = grid(m_performed, QStringLiteral("dtGridProcedimentosExecutados"), this);
    // Only the quantity column gets the delegate; whether it can open still depends on the cell
    // flags that `applyQuantityEditing` sets.
    m_performedGrid->setItemDelegateForColumn(PerformedQuantity, new QuantityDelegate(this));
    m_performedGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                     | QAbstractItemView::AnyKeyPressed);

    auto *search = new QGridLayout;
    search->addWidget(new QLabel(st(Str::SearchByLabel), this), 0, 0, 1, 2);
    search->addWidget(codeLabel, 1, 0);
    search->addWidget(m_code, 1, 1);
    search->addWidget(nameLabel, 1, 2);
    search->addWidget(m_name, 1, 3);
    search->setColumnStretch(3, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_add);
    buttons->addWidget(m_remove);
    buttons->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(search);
    layout->addWidget(new QLabel(st(Str::PlanProceduresCaption), this));
    layout->addWidget(m_offerGrid, 1);
    layout->addLayout(buttons);
    layout->addWidget(new QLabel(st(Str::PerformedProceduresCaption), this));
    layout->addWidget(m_performedGrid, 1);

    // Each box searches by its own field as the user types; `searchTyped` empties the other box so
    // only one search is ever in effect.
    connect(m_code, &QLineEdit::textChanged, this,
            [this](const QString &text) { searchTyped(PerformedProcedures::SearchBy::Code, text); });
    connect(m_name, &QLineEdit::textChanged, this,
            [this](const QString &text) { searchTyped(PerformedProcedures::SearchBy::Name, text); });
    connect(m_add, &QPushButton::clicked, this, &frmExameTipoProcedimento::Adicionar);
    connect(m_remove, &QPushButton::clicked, this, &frmExameTipoProcedimento::Remover);
    // Double clicks are shortcuts: on the offer they add, on the performed list they remove,
    // except on an editable count.
    connect(m_offerGrid, &QTableView::doubleClicked, this, &frmExameTipoProcedimento::offerActivated);
    connect(m_performedGrid, &QTableView::doubleClicked, this, &frmExameTipoProcedimento::performedActivated);
}

// --- Contract -----------------------------------------------------------------

bool frmExameTipoProcedimento::Iniciar()
{
    // The scope for `m_procedures` is taken from the stage context, except the clinic, which comes
    // from the session.
    StageContext *host = context();
    PerformedProcedures::Scope scope;
    scope.examNumber = host->Número_Exame();
    scope.clinicId = Session::current().currentClinicId;
    scope.healthPlanId = host->ID_Convênio();
    scope.planId = host->ID_Convenio_Plano();
    scope.examTypeId = host->ID_Exame_Tipo();
    scope.examSigned = host->Exame_Assinado();
    // A failed start is reported, but the window still goes on to fill its lists and `Iniciar`
    // returns true.
    if (!m_procedures.start(scope))
        Messages::error(Messages::failedWhile(QStringLiteral("abrir a tabela de convênios")), m_procedures.lastErrorNumber(),
                        m_procedures.lastErrorText());
    // Only a warning: the performed procedures already recorded stay in view.
    if (m_procedures.lacksPlan())
        Messages::warn(kNoPlan);

    // Sets `m_permitted` before `fillPerformed`, which reapplies the quantity flags from it to the
    // rows it creates.
    Exame_Etapa_Controles();
    // Starts with an empty name search. If that search fails, `fillOffer` empties the grid and
    // shows a notice rather than an error.
    fillOffer(PerformedProcedures::SearchBy::Name, {});
    fillPerformed();
    return true;
}

void frmExameTipoProcedimento::Foco_Inicial()
{
    m_code->setFocus();
}

void frmExameTipoProcedimento::Exame_Etapa_Controles()
{
    // Cached for `applyQuantityEditing` on rows filled later; the changes themselves ask
    // `mayAlter` again.
    m_permitted = context()->Exame_Etapa_Permitir_Alterar();
    m_add->setEnabled(m_permitted);
    m_remove->setEnabled(m_permitted);
    applyQuantityEditing();
}

void frmExameTipoProcedimento::applyQuantityEditing()
{
    // Every quantity cell keeps ItemIsEnabled and ItemIsSelectable and gains or loses only
    // ItemIsEditable. The cells exist because `fillPerformed` appends three per row.
    const Qt::ItemFlags locked = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    for (int row = 0; row < m_performed->rowCount(); ++row)
        m_performed->item(row, PerformedQuantity)->setFlags(m_permitted ? locked | Qt::ItemIsEditable : locked);
}

bool frmExameTipoProcedimento::mayAlter()
{
    return context()->Exame_Etapa_Permitir_Alterar();
}

// --- Lists --------------------------------------------------------------------

void frmExameTipoProcedimento::searchTyped(PerformedProcedures::SearchBy by, const QString &text)
{
    // Clearing the other box must not search by its emptied text.
    if (m_clearingSearch)
        return;
    {
        // While the guard is set, the `textChanged` emitted by clearing the other box returns
        // early. The flag is restored when the block ends, before the typed box's own search runs.
        const QScopedValueRollback<bool> guard(m_clearingSearch, true);
        (by == PerformedProcedures::SearchBy::Code ? m_name : m_code)->clear();
    }
    fillOffer(by, text);
}

void frmExameTipoProcedimento::fillOffer(PerformedProcedures::SearchBy by, const QString &text)
{
    // An empty optional means the query failed, and `lastErrorNumber`/`lastErrorText` say why.
    const std::optional<QList<PerformedProcedures::Offered>> rows = m_procedures.offer(by, text);
    if (!rows) {
        // With search text, the error is shown and the previous rows stay. With no text, the grid
        // is emptied and the failure is shown as a notice.
        if (!text.isEmpty()) {
            Messages::error(Messages::failedWhile(QStringLiteral("preencher a lista de procedimentos")),
                            m_procedures.lastErrorNumber(), m_procedures.lastErrorText());
            return;
        }
        m_offer->removeRows(0, m_offer->rowCount());
        Messages::show(QStringLiteral("%1 - %2").arg(m_procedures.lastErrorNumber()).arg(m_procedures.lastErrorText()),
                       Messages::attentionTitle());
        return;
    }
    m_offer->removeRows(0, m_offer->rowCount());
    for (const PerformedProcedures::Offered &p : *rows) {
        QStandardItem *code = cell(p.code);
        code->setData(p.providedId, IdRole);
        m_offer->appendRow({code, cell(p.name)});
    }
    // Selects the first match so that `Adicionar` has a current row without a click.
    if (m_offer->rowCount() > 0)
        m_offerGrid->setCurrentIndex(m_offer->index(0, OfferCode));
}

// Reloads every performed row, then selects the row whose id is `performedId`. Otherwise it
// selects `row`, bounded to the list: after removing index 3 of 4 rows, `qBound(0, 3, 2)` selects
// the new last row, and the default -1 selects row 0.
void frmExameTipoProcedimento::fillPerformed(int performedId, int row)
{
    const std::optional<QList<PerformedProcedures::Performed>> rows = m_procedures.performed();
    // On failure the grid keeps its previous rows and selection.
    if (!rows) {
        Messages::error(Messages::failedWhile(QStringLiteral("preencher os procedimentos executados")),
                        m_procedures.lastErrorNumber(), m_procedures.lastErrorText());
        return;
    }
    m_performed->removeRows(0, m_performed->rowCount());
    int select = -1;
    for (const PerformedProcedures::Performed &p : *rows) {
        QStandardItem *code = cell(p.code);
        code->setData(p.id, IdRole);
        if (p.id == performedId)
            select = m_performed->rowCount();
        m_performed->appendRow({code, cell(p.name), cell(p.quantity)});
    }
    // New cells come from `cell()` read-only, so the quantity flags must be set again after each
    // fill.
    applyQuantityEditing();
    if (m_performed->rowCount() == 0)
        return;
    if (select < 0)
        select = qBound(0, row, m_performed->rowCount() - 1);
    m_performedGrid->setCurrentIndex(m_performed->index(select, PerformedCode));
}

// --- Changes ------------------------------------------------------------------

void frmExameTipoProcedimento::Adicionar()
{
    // Asked again here: the buttons may have been enabled before the stage or exam changed.
    if (!mayAlter())
        return;
    const QModelIndex current = m_offerGrid->currentIndex();
    if (m_offer->rowCount() == 0 || !current.isValid()) {
        Messages::warn(QStringLiteral("Selecione o Procedimento que deseja adicionar."));
        return;
    }
    m_procedures.setExamSigned(context()->Exame_Assinado());
    // The offer's provided id comes from the code cell's IdRole. On success, `add` returns the id
    // of the new performed row.
    const std::optional<int> id = m_procedures.add(m_offer->item(current.row(), OfferCode)->data(IdRole).toInt());
    if (!id) {
        showFailure(m_procedures);
        return;
    }
    // The reload selects the new row by that returned id.
    fillPerformed(*id);
}

void frmExameTipoProcedimento::Remover()
{
    if (!mayAlter())
        return;
    const QModelIndex current = m_performedGrid->currentIndex();
    if (m_performed->rowCount() == 0 || !current.isValid()) {
        Messages::warn(QStringLiteral("Selecione o Procedimento que deseja remover."));
        return;
    }
    m_procedures.setExamSigned(context()->Exame_Assinado());
    // The performed id is read from the current row's code cell.
    if (!m_procedures.remove(m_performed->item(current.row(), PerformedCode)->data(IdRole).toInt())) {
        showFailure(m_procedures);
        return;
    }
    // Passes no id, so the reload selects by position the row that now holds the removed one's
    // place.
    fillPerformed(0, current.row());
}

// Reached from the delegate's `setModelData` each time a count edit ends.
void frmExameTipoProcedimento::commitQuantity(int row, const QString &typed)
{
    // The box of a refusal takes the focus from the editor, which would
    // commit the same text again.
    if (m_committing)
        return;
    // Held for the whole call, so a second commit caused by the message box taking focus returns
    // at the check above.
    const QScopedValueRollback<bool> guard(m_committing, true);
    QStandardItem *count = m_performed->item(row, PerformedQuantity);
    // `item()` is null for a row outside the model; neither that case nor a stage that may no
    // longer be altered writes anything.
    if (!count || !mayAlter())
        return;
    const PerformedProcedures::Quantity quantity = PerformedProcedures::parseQuantity(typed);
    // The refusal text comes from `parseQuantity`. Focus returns to the grid after the message.
    if (!quantity.value) {
        Messages::show(quantity.refusal, Messages::attentionTitle(), MessageService::Ok, MessageService::Icon::Information);
        m_performedGrid->setFocus();
        return;
    }
    // An unchanged count is not written.
    if (*quantity.value == count->data(Qt::EditRole).toInt())
        return;
    m_procedures.setExamSigned(context()->Exame_Assinado());
    if (!m_procedures.setQuantity(m_performed->item(row, PerformedCode)->data(IdRole).toInt(), *quantity.value)) {
        showFailure(m_procedures);
        return;
    }
    // Set in place rather than reloading, so the selection and scroll position stay.
    count->setData(*quantity.value, Qt::EditRole);
}

void frmExameTipoProcedimento::offerActivated(const QModelIndex &index)
{
    // `m_add`'s enabled state stands for `m_permitted`, as `Exame_Etapa_Controles` sets both
    // buttons from it.
    if (!index.isValid() || !m_add->isEnabled())
        return;
    m_offerGrid->setCurrentIndex(index);
    Adicionar();
}

void frmExameTipoProcedimento::performedActivated(const QModelIndex &index)
{
    // Uses the add button's state too, since both buttons are enabled and disabled together.
    if (!index.isValid() || !m_add->isEnabled())
        return;
    // A double click on a count the user may change edits it.
    if (index.column() == PerformedQuantity && (m_performed->itemFromIndex(index)->flags() & Qt::ItemIsEditable))
        return;
    // Makes the double-clicked row current so that `Remover` removes that row.
    m_performedGrid->setCurrentIndex(index);
    Remover();
}

// An exam signed since it was read gets a plain warning with its text; any other failure shows the
// error number and text.
void frmExameTipoProcedimento::showFailure(const DataObject &source)
{
    if (source.lastErrorNumber() == PerformedProcedureRecord::SignedMeanwhile) {
        Messages::warn(source.lastErrorText());
        return;
    }
    Messages::show(QStringLiteral("%1 - %2").arg(source.lastErrorNumber()).arg(source.lastErrorText()), Messages::attentionTitle(),
                   MessageService::Ok, MessageService::Icon::Information);
}
