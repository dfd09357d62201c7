#pragma once

#include "patients/billing/ExamProcedures.h"

#include <QAbstractTableModel>
#include <QList>

// The procedure grid of the procedures window: the tick, "Código",
// "Procedimento", "QTDE." and the unit price, then the table line and the
// entry ids (hidden). Only the quantity of a ticked row is editable, and only
// while the exam's procedures may change; the model never writes: the window
// hands an edited quantity to ExamProcedures.
class ProcedureGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Ticked = 0, Code, Description, Quantity, UnitPrice, TableId, EntryId, ColumnCount };

    explicit ProcedureGridModel(QObject *parent = nullptr);

    void setRows(const QList<ExamProcedures::Row> &rows);
    const QList<ExamProcedures::Row> &rows() const { return m_rows; }
    const ExamProcedures::Row &row(int index) const { return m_rows.at(index); }
    void setEditable(bool editable);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QList<ExamProcedures::Row> m_rows;
    bool m_editable = false;
};
