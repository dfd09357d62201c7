#pragma once

#include "components/datalibrary/DataObject.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// The physicians the responsible lists offer and the trainees of an exam.
class ResponsiblePhysicians : public DataObject
{
public:
    // Exame_Responsaveis / Patologista type of a trainee physician.
    static constexpr int TraineeType = 2;

    struct Physician
    {
        int id = 0;          // Patologista.ID_Patologista
        QString name;
        QString crm;
    };

    explicit ResponsiblePhysicians(const QString &connectionName = {});

    // The active pathologist users of the clinic (or of every clinic), by
    // name; only the trainees with `traineesOnly`.
    bool load(int clinicId, bool traineesOnly);
    const QList<Physician> &physicians() const { return m_physicians; }

    // The exam's trainees (Exame_Responsaveis, type 2).
    bool examTrainees(const QString &number, QSet<int> *ids);
    bool addTrainee(const QString &number, int physicianId);
    // Only the row of this exam: the trainee stays on his other exams.
    bool removeTrainee(const QString &number, int physicianId);
    // "name - CRM" of each trainee of the exam, by name.
    bool traineeLines(const QString &number, QStringList *lines);
    // The trainees' text: one line each, in 10-point type.
    static QString traineesRtf(const QStringList &lines);

private:
    QString m_connection;
    QList<Physician> m_physicians;
};
