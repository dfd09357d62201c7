#pragma once

#include "components/datalibrary/Recordset.h"

#include <QAbstractListModel>
#include <QPointer>

// The rows of the exam-list recordset (rsExame_Lista) as the list and the
// exam-number combo show them: the patient's name or the exam number, and
// the exam number as the bound value of every row.
class ExamListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    static constexpr int NumberRole = Qt::UserRole + 1;

    explicit ExamListModel(QObject *parent = nullptr);

    // Follows the recordset's opening and closing; after a requery (the
    // rebind "EXAME_LISTA") the window calls refresh().
    void setRecordset(Recordset *recordset);
    void refresh();
    Recordset *recordset() const { return m_recordset.data(); }

    // Shows Paciente instead of Número_Exame.
    void setShowPatient(bool showPatient);
    bool showPatient() const { return m_showPatient; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    QString number(int row) const;
    // Row of the exam number; -1 when the list does not hold it.
    int rowOf(const QString &number) const;

private:

    QPointer<Recordset> m_recordset;
    QList<QMetaObject::Connection> m_connections;
    int m_numberColumn = -1;
    int m_patientColumn = -1;
    int m_rows = 0;
    bool m_showPatient = false;
};
