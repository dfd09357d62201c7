/*
 * Table model that shows ExamProcedures rows to the procedures grid. setRows replaces the whole
 * list with a model reset, and setEditable switches whether flags() offers the quantity cell of
 * ticked rows for editing. The tick is exposed only as a check state, and the two id columns still
 * return values for the window to read.
 */
#include "patients/billing/ProcedureGridModel.h"

ProcedureGridModel::ProcedureGridModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void ProcedureGridModel::setRows(const QList<ExamProcedures::Row> &rows)
{
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

void ProcedureGridModel::setEditable(bool editable)
{
    // An unchanged flag returns early and emits no signal.
    if (m_editable == editable)
        return;
    m_editable = editable;
    // dataChanged over the whole grid lets views repaint every cell; nothing is emitted for an
    // empty grid.
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(int(m_rows.size()) - 1, ColumnCount - 1));
}

int ProcedureGridModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: an index with a valid parent has no rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ProcedureGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ProcedureGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const ExamProcedures::Row &r = m_rows.at(index.row());
    // The tick column shows only a check state; it has no display text.
    if (role == Qt::CheckStateRole && index.column() == Ticked)
        return r.ticked ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::TextAlignmentRole && (index.column() == Quantity || index.column() == UnitPrice))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    // Display and edit roles return the same text: the quantity as a number and the price as
    // Money::text().
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    switch (index.column()) {
    case Code:
        return r.code;
    case Description:
        return r.description;
    case Quantity:
        return QString::number(r.quantity);
    case UnitPrice:
        return r.unitPrice.text();
    case TableId:
        return r.tableId;
    case EntryId:
        return r.entryId;
    default:
        return {};
    }
}

QVariant ProcedureGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case Ticked:
        return QString();
    case Code:
        return QStringLiteral("Código");
    case Description:
        return QStringLiteral("Procedimento");
    case Quantity:
        return QStringLiteral("QTDE.");
    case UnitPrice:
        return QStringLiteral("Valor");
    case TableId:
        return QStringLiteral("IdTabela");
    case EntryId:
        return QStringLiteral("IdExameTabelaValor");
    default:
        return {};
    }
}

Qt::ItemFlags ProcedureGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Editing needs all three at once: the model editable, the Quantity column, and a ticked row.
    if (m_editable && index.column() == Quantity && m_rows.at(index.row()).ticked)
        f |= Qt::ItemIsEditable;
    return f;
}
