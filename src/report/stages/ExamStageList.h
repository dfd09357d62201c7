#pragma once

#include "components/datalibrary/DataObject.h"

#include <QDate>
#include <QList>
#include <QString>

// What the stage window reads about its exam and its stages.

// The exam the stage window works on: Iniciar's exam query.
class StageExam : public DataObject
{
public:
    explicit StageExam(const QString &connectionName = {});

    // The found flag; a failed query leaves hasError() set.
    bool load(const QString &examNumber);

    QString number;
    int examType = 0;
    int patientId = 0;
    int healthPlanId = 0;      // Convênio.ID_Convênio by the exam's Convênio name
    int healthPlanPlanId = 0;
    bool isSigned = false;
    QDate date;                // today when the exam has none

    // Obedecer_Etapa_Ordem of the group of the exam's first stage; off when
    // the stage, its configuration or the group is missing.
    static bool obeyOrder(const QString &examNumber, const QString &connectionName = {});

    // The number of report pages (max Num_Página), at least 1.
    static int pageCount(const QString &examNumber, const QString &connectionName = {});

private:
    QString m_connection;
};

// The exam's stages by position 0, 1, 2, ... up to the first missing one,
// with the access level of the session's profile for each.
class ExamStageList : public DataObject
{
public:
    struct Item
    {
        int id = 0;
        int order = 0;
        int configurationId = 0;
        int kind = 0;
        QString name;
        bool ready = false;
        bool print = false;
        int access = 2;
    };

    explicit ExamStageList(const QString &connectionName = {});

    bool load(const QString &examNumber);
    // Every stage in position, hidden ones too.
    const QList<Item> &all() const { return m_all; }
    // The stages the profile sees (access level not 0), in position order.
    QList<Item> listed() const;

private:
    QString m_connection;
    QList<Item> m_all;
};
