/*
 * Builds and drives the modal window that ties an exam to an operator plan and to ticked
 * procedures with their quantities. All reading and writing goes through m_logic: the window fills
 * lstOperadoraPlano from m_logic.plans, the grid model from m_logic.procedures for the selected
 * plan, and lblValorTotal from m_logic.total. Iniciar or IniciarModoExameNovo must run first,
 * since they start m_logic before fillAll reads the current plan, headings and lists. A tick or a
 * quantity edit is handed to m_logic; a Done outcome refreshes headings, total and grid through
 * afterChange, and any other outcome only reapplies whether the grid may be edited.
 */
#include "patients/billing/frmOperadoraProcedimento.h"

#include "patients/billing/DigitsOnlyValidator.h"
#include "patients/billing/ProcedureGridModel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <functional>

namespace {

// The quantity box laid over a ticked row's "QTDE." cell: digits only; Enter
// or leaving it commits, Esc drops the change. It writes nothing itself: a
// changed text goes to the window's handler.
class QuantityDelegate : public QStyledItemDelegate
{
public:
    using Commit = std::function<void(int row, const QString &text)>;

    // The callback is kept for the delegate's lifetime; buildControls passes the grid view as
    // parent, so the delegate goes with the view.
    QuantityDelegate(Commit commit, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_commit(std::move(commit))
    {
    }

    // A fresh box for each edit, parented by the view; the validator is parented to the box, so it
    // is deleted with it.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *box = new QLineEdit(parent);
        box->setObjectName(QStringLiteral("txtQTDE"));
        box->setValidator(new DigitsOnlyValidator(6, box));
        return box;
    }

    // Selecting the whole text lets typing replace the old quantity instead of adding to it.
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *box = static_cast<QLineEdit *>(editor);
        box->setText(index.data(Qt::EditRole).toString());
        box->selectAll();
    }

    // The model argument is ignored, so nothing is written to the grid here; an unchanged text,
    // such as "2" left as "2", never reaches the callback.
    void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const override
    {
        const QString text = static_cast<QLineEdit *>(editor)->text();
        if (text != index.data(Qt::EditRole).toString())
            m_commit(index.row(), text);
    }

private:
    // Set in buildControls, where it copies the row and queues commitQuantity.
    Commit m_commit;
};

} // namespace

// The controls and their connections exist from construction on, but the lists stay empty until
// Iniciar or IniciarModoExameNovo fills them.
frmOperadoraProcedimento::frmOperadoraProcedimento(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmOperadoraProcedimento"));
    setWindowTitle(QStringLiteral("Operadoras e Procedimentos"));
    setModal(true);
    buildControls();
}

frmOperadoraProcedimento::~frmOperadoraProcedimento() = default;

void frmOperadoraProcedimento::buildControls()
{
    lblExamePaciente = new QLabel(this);
    lblExamePaciente->setObjectName(QStringLiteral("lblExamePaciente"));
    lblOperadoraPlano = new QLabel(this);
    lblOperadoraPlano->setObjectName(QStringLiteral("lblOperadoraPlano"));
    auto *lblInstrucao =
        new QLabel(QStringLiteral("Selecione a Operadora/Plano e a seguir adicione os procedimentos realizados neste Exame."), this);
    auto *lblSoma = new QLabel(QStringLiteral("Os valores de cada procedimento serão somados e incluídos no Exame."), this);

    txtOperadora = new QLineEdit(this);
    txtOperadora->setObjectName(QStringLiteral("txtOperadora"));
    cmdBuscarOperadora = new QPushButton(QStringLiteral("&Buscar"), this);
    cmdBuscarOperadora->setObjectName(QStringLiteral("cmdBuscarOperadora"));
    lstOperadoraPlano = new QListWidget(this);
    lstOperadoraPlano->setObjectName(QStringLiteral("lstOperadoraPlano"));
    lstOperadoraPlano->setSelectionMode(QAbstractItemView::SingleSelection);

    txtProcedimento = new QLineEdit(this);
    txtProcedimento->setObjectName(QStringLiteral("txtProcedimento"));
    cmdBuscarProcedimento = new QPushButton(QStringLiteral("B&uscar"), this);
    cmdBuscarProcedimento->setObjectName(QStringLiteral("cmdBuscarProcedimento"));
    chkExibirSelecionados = new QCheckBox(QStringLiteral("Exibir Selecionados"), this);
    chkExibirSelecionados->setObjectName(QStringLiteral("chkExibirSelecionados"));

    m_model = new ProcedureGridModel(this);
    dtGridProcedimento = new QTableView(this);
    dtGridProcedimento->setObjectName(QStringLiteral("dtGridProcedimento"));
    dtGridProcedimento->setModel(m_model);
    dtGridProcedimento->setSelectionBehavior(QAbstractItemView::SelectRows);
    dtGridProcedimento->setSelectionMode(QAbstractItemView::SingleSelection);
    // CurrentChanged opens the quantity box as soon as an editable cell becomes current, which is
    // why fillGrid switches the triggers off while it moves the current cell.
    dtGridProcedimento->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked
                                        | QAbstractItemView::EditKeyPressed);
    // Both id columns stay in the model, where the rows carry them, but are not shown.
    dtGridProcedimento->setColumnHidden(ProcedureGridModel::TableId, true);
    dtGridProcedimento->setColumnHidden(ProcedureGridModel::EntryId, true);
    dtGridProcedimento->horizontalHeader()->setSectionResizeMode(ProcedureGridModel::Description, QHeaderView::Stretch);
    dtGridProcedimento->verticalHeader()->hide();
    dtGridProcedimento->setItemDelegateForColumn(
        ProcedureGridModel::Quantity, new QuantityDelegate(
                                          [this](int row, const QString &text) {
                                              // A row index outside the grid is dropped.
                                              if (row < 0 || row >= m_model->rowCount())
                                                  return;
                                              // The row as it is now: the grid may be filled again before
                                              // the change is written.
                                              const ExamProcedures::Row entry = m_model->row(row);
                                              // Queued, so commitQuantity, and the grid refill it
                                              // may cause, runs from the event loop after
                                              // setModelData has returned rather than inside the
                                              // delegate's call.
                                              QMetaObject::invokeMethod(
                                                  this, [this, entry, text] { commitQuantity(entry, text); },
                                                  Qt::QueuedConnection);
                                          },
                                          dtGridProcedimento));

    auto *lblTotal = new QLabel(QStringLiteral("Total:"), this);
    lblValorTotal = new QLabel(this);
    lblValorTotal->setObjectName(QStringLiteral("lblValorTotal"));
    cmdVoltar = new QPushButton(QStringLiteral("&Voltar"), this);
    cmdVoltar->setObjectName(QStringLiteral("cmdVoltar"));
    // Without this, Enter in a search box could also press a dialog button such as cmdVoltar,
    // which accepts and closes the window.
    for (QPushButton *button : {cmdBuscarOperadora, cmdBuscarProcedimento, cmdVoltar})
        button->setAutoDefault(false);

    auto *operatorRow = new QHBoxLayout;
    operatorRow->addWidget(txtOperadora, 1);
    operatorRow->addWidget(cmdBuscarOperadora);
    auto *left = new QVBoxLayout;
    left->addLayout(operatorRow);
    left->addWidget(lstOperadoraPlano, 1);
    auto *procedureRow = new QHBoxLayout;
    procedureRow->addWidget(txtProcedimento, 1);
    procedureRow->addWidget(cmdBuscarProcedimento);
    procedureRow->addWidget(chkExibirSelecionados);
    auto *right = new QVBoxLayout;
    right->addLayout(procedureRow);
    right->addWidget(dtGridProcedimento, 1);
    auto *lists = new QHBoxLayout;
    lists->addLayout(left, 1);
    // Stretch factors 1 and 3: the procedure grid takes about three times the width of the plan
    // list.
    lists->addLayout(right, 3);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(lblSoma, 1);
    bottom->addWidget(lblTotal);
    bottom->addWidget(lblValorTotal);
    bottom->addWidget(cmdVoltar);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblExamePaciente);
    layout->addWidget(lblOperadoraPlano);
    layout->addWidget(lblInstrucao);
    layout->addLayout(lists, 1);
    layout->addLayout(bottom);

    // A new operator search refills the plan list, then the grid and the total.
    connect(cmdBuscarOperadora, &QPushButton::clicked, this, &frmOperadoraProcedimento::fillPlans);
    connect(txtOperadora, &QLineEdit::returnPressed, this, &frmOperadoraProcedimento::fillPlans);
    // currentRowChanged also fires while fillPlans clears and refills the list; m_suppress keeps
    // onPlanChanged out then, so the grid is filled once, at the end of fillPlans.
    connect(lstOperadoraPlano, &QListWidget::currentRowChanged, this, &frmOperadoraProcedimento::onPlanChanged);
    connect(cmdBuscarProcedimento, &QPushButton::clicked, this, [this] {
        fillGrid();
        showTotal();
    });
    connect(txtProcedimento, &QLineEdit::returnPressed, this, [this] {
        fillGrid();
        showTotal();
    });
    // The check box is passed to m_logic.procedures as a filter, so toggling it fetches the grid
    // again.
    connect(chkExibirSelecionados, &QCheckBox::toggled, this, [this] {
        fillGrid();
        showTotal();
    });
    // A click on the tick column ticks or unticks that row; activation of other cells is handled
    // by onActivated.
    connect(dtGridProcedimento, &QTableView::clicked, this, &frmOperadoraProcedimento::onCellClicked);
    connect(dtGridProcedimento, &QTableView::activated, this, &frmOperadoraProcedimento::onActivated);
    connect(cmdVoltar, &QPushButton::clicked, this, &QDialog::accept);
}

bool frmOperadoraProcedimento::Iniciar(const QString &number)
{
    // Nothing is filled when m_logic refuses the exam; the caller then does not show the window.
    if (!m_logic.start(number))
        return false;
    return fillAll();
}

bool frmOperadoraProcedimento::IniciarModoExameNovo(const QString &number, int examTypeId, const QString &patientName,
                                                    int clinicId)
{
    // startNewExam reports nothing, so the result rests on fillAll alone.
    m_logic.startNewExam(number, examTypeId, patientName, clinicId);
    return fillAll();
}

bool frmOperadoraProcedimento::fillAll()
{
    // Editability is set before the reads, and fillGrid sets it again on each fill.
    m_model->setEditable(m_logic.editingPermitted());
    // A failed read returns false before any heading or list is touched.
    if (!m_logic.readCurrentPlan())
        return false;
    showHeadings();
    return fillPlans();
}

void frmOperadoraProcedimento::showHeadings()
{
    lblExamePaciente->setText(m_logic.heading());
    lblOperadoraPlano->setText(m_logic.currentPlanText());
}

int frmOperadoraProcedimento::selectedPlanId() const
{
    const QListWidgetItem *item = lstOperadoraPlano->currentItem();
    // Plan ids are kept in Qt::UserRole of each list item; 0 when no row is current.
    return item ? item->data(Qt::UserRole).toInt() : 0;
}

ExamProcedures::Plan frmOperadoraProcedimento::selectedPlan() const
{
    const QListWidgetItem *item = lstOperadoraPlano->currentItem();
    // With no current row an empty Plan is handed on.
    if (!item)
        return {};
    return {item->data(Qt::UserRole).toInt(), item->text()};
}

bool frmOperadoraProcedimento::fillPlans()
{
    const std::optional<QList<ExamProcedures::Plan>> plans = m_logic.plans(txtOperadora->text());
    // A failed read leaves the list, grid and total as they were.
    if (!plans)
        return false;
    // The plan the user has selected wins over the exam's current plan. Example: ids 5, 8 and 12
    // listed and keep 8 gives row 1; keep 9 not listed gives row 0; an empty list gives -1, and
    // selectedPlanId then reads 0.
    const int keep = selectedPlanId() > 0 ? selectedPlanId() : m_logic.currentPlanId();
    m_suppress = true;
    lstOperadoraPlano->clear();
    int select = -1;
    for (int i = 0; i < plans->size(); ++i) {
        auto *item = new QListWidgetItem(plans->at(i).text, lstOperadoraPlano);
        item->setData(Qt::UserRole, plans->at(i).id);
        if (plans->at(i).id == keep)
            select = i;
    }
    if (select < 0 && !plans->isEmpty())
        select = 0;
    lstOperadoraPlano->setCurrentRow(select);
    m_suppress = false;
    fillGrid();
    showTotal();
    return true;
}

void frmOperadoraProcedimento::onPlanChanged()
{
    if (m_suppress)
        return;
    fillGrid();
    showTotal();
}

void frmOperadoraProcedimento::fillGrid()
{
    // The current cell is taken before the model is refilled, so the same place can be restored
    // afterwards.
    const QModelIndex current = dtGridProcedimento->currentIndex();
    const std::optional<QList<ExamProcedures::Row>> rows =
        m_logic.procedures(selectedPlanId(), txtProcedimento->text(), chkExibirSelecionados->isChecked());
    // A failed read leaves the grid as it was.
    if (!rows)
        return;
    m_model->setEditable(m_logic.editingPermitted());
    m_model->setRows(*rows);
    if (!current.isValid() || rows->isEmpty())
        return;
    // The same place in the grid, the last row when it got shorter; moved
    // there without opening the quantity box.
    const int row = qMin(current.row(), int(rows->size()) - 1);
    // The triggers are saved and restored around the move, because CurrentChanged would otherwise
    // open the quantity box on the restored cell.
    const QAbstractItemView::EditTriggers triggers = dtGridProcedimento->editTriggers();
    dtGridProcedimento->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dtGridProcedimento->setCurrentIndex(m_model->index(row, current.column()));
    dtGridProcedimento->setEditTriggers(triggers);
}

void frmOperadoraProcedimento::showTotal()
{
    // The label keeps its last text when no total is available.
    if (const std::optional<Money> total = m_logic.total())
        lblValorTotal->setText(total->text());
}

void frmOperadoraProcedimento::onCellClicked(const QModelIndex &index)
{
    if (index.isValid() && index.column() == ProcedureGridModel::Ticked)
        toggleRow(index.row());
}

void frmOperadoraProcedimento::onActivated(const QModelIndex &index)
{
    // The tick column answers its click; an editable quantity opens its box.
    if (!index.isValid() || index.column() == ProcedureGridModel::Ticked || (m_model->flags(index) & Qt::ItemIsEditable))
        return;
    toggleRow(index.row());
}

void frmOperadoraProcedimento::toggleRow(int row)
{
    // An index outside the grid is ignored.
    if (row < 0 || row >= m_model->rowCount())
        return;
    // The exam's state is checked by the logic on every change, whatever
    // the controls allow.
    if (m_logic.toggle(m_model->row(row), selectedPlan()) == ExamProcedures::Outcome::Done)
        afterChange();
    else
        m_model->setEditable(m_logic.editingPermitted());
}

void frmOperadoraProcedimento::commitQuantity(const ExamProcedures::Row &row, const QString &text)
{
    // The row passed in is the copy taken when the box closed, not a fresh read of the grid, which
    // may have changed since.
    if (m_logic.setQuantity(row, text) == ExamProcedures::Outcome::Done)
        afterChange();
    else
        m_model->setEditable(m_logic.editingPermitted());
}

// Headings, total and grid are all read again from m_logic after a written change; fillGrid keeps
// the current cell.
void frmOperadoraProcedimento::afterChange()
{
    showHeadings();
    showTotal();
    fillGrid();
}
