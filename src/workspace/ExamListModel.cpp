/*
 * Presents a Recordset's rows as a flat list whose display text is the patient or the exam number.
 * NumberRole always gives the number. refresh caches the row count and both column indexes. It
 * runs on setRecordset and on the recordset's opened and closed signals. data, number and rowOf
 * read through rowValue using those cached values.
 */
#include "workspace/ExamListModel.h"

#include "components/datalibrary/Recordset.h"

ExamListModel::ExamListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void ExamListModel::setRecordset(Recordset *recordset)
{
    // The old connections are dropped, so a previous recordset no longer triggers refresh.
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_recordset = recordset;
    if (recordset) {
        m_connections << connect(recordset, &Recordset::opened, this, &ExamListModel::refresh)
                      << connect(recordset, &Recordset::closed, this, &ExamListModel::refresh);
    }
    refresh();
}

void ExamListModel::setShowPatient(bool showPatient)
{
    if (m_showPatient == showPatient)
        return;
    m_showPatient = showPatient;
    // Only the display text changes, so dataChanged is emitted instead of a reset. It is skipped
    // with no rows, where the index range would be invalid.
    if (m_rows > 0)
        Q_EMIT dataChanged(index(0), index(m_rows - 1), {Qt::DisplayRole});
}

void ExamListModel::refresh()
{
    // The cached columns and row count change inside the reset, so views query everything again.
    beginResetModel();
    const Recordset *rs = m_recordset.data();
    const bool open = rs && rs->isOpen();
    m_numberColumn = open ? rs->fieldIndex(QStringLiteral("Número_Exame")) : -1;
    m_patientColumn = open ? rs->fieldIndex(QStringLiteral("Paciente")) : -1;
    // The list's recordset is never filtered: its rows are the snapshot's.
    m_rows = open ? rs->recordCount() : 0;
    endResetModel();
}

int ExamListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

QVariant ExamListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows || !m_recordset)
        return {};
    if (role == NumberRole)
        return number(index.row());
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        // The patient column is used only when requested and present; otherwise the exam number is
        // shown.
        const int column = m_showPatient && m_patientColumn >= 0 ? m_patientColumn : m_numberColumn;
        return m_recordset->rowValue(index.row(), column).toString();
    }
    return {};
}

QString ExamListModel::number(int row) const
{
    if (!m_recordset || row < 0 || row >= m_rows)
        return {};
    return m_recordset->rowValue(row, m_numberColumn).toString();
}

int ExamListModel::rowOf(const QString &number) const
{
    // Linear scan: returns the first row with that number, or -1 when none has it.
    for (int r = 0; r < m_rows; ++r) {
        if (this->number(r) == number)
            return r;
    }
    return -1;
}
