#pragma once

#include "components/datalibrary/DataObject.h"

#include <QString>
#include <QVariant>

// The responsible row of one exam (Exame_Responsável): the responsible
// physician, the assistant and the trainee. Works on the connection given, or
// on the one ConnectionHolder holds; joins the caller's transaction.
class ExamResponsible : public DataObject
{
public:
    explicit ExamResponsible(const QString &connectionName = {});

    // Loads the exam's row; the found flag.
    bool load(const QString &number);

    int id() const { return m_id; }
    QString number() const { return m_number; }
    QVariant responsibleId() const { return m_responsible; }
    QVariant assistantId() const { return m_assistant; }
    QVariant traineeId() const { return m_trainee; }

    // Loads the exam's row, adding one with only the number when it has none.
    bool loadOrAdd(const QString &number);
    // The columns the form window's lists write: 0 the signer
    // (ID_Responsável), 1 the trainee, 2 the assistant.
    enum Column { Responsible = 0, Trainee = 1, Assistant = 2 };
    // Writes one chosen physician into the loaded exam's row.
    bool setChosen(Column column, const QVariant &physicianId);

    // Removes the loaded exam's responsible rows.
    bool remove(int userId);

private:
    QString m_connection;
    int m_id = 0;
    QString m_number;
    QVariant m_responsible, m_assistant, m_trainee;
};
