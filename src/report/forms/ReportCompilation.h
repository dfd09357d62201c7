#pragma once

#include "components/datalibrary/DataObject.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

// The report compilation stage: per user, the configured stages whose text
// is copied, and the consolidated history of the patient's earlier exams.
class ReportCompilation : public DataObject
{
public:
    struct Item
    {
        int id = 0;
        QString name;
    };
    struct HistoryStage
    {
        QString title;
        QString text;
    };
    struct HistoryExam
    {
        QString number;
        QDate date;
        QString type;
        QList<HistoryStage> stages;
    };

    explicit ReportCompilation(const QString &connectionName = {});

    // The clinic's exam types not removed, by name (id = Código_Tipo).
    bool examTypes(int clinicId, QList<Item> *types);
    // The configured stages of the type's default group, not removed, by
    // Ordem; those the profile may not see are left out.
    bool typeStages(int typeCode, QList<Item> *stages);
    // The configured stages the user copies.
    bool chosen(int userId, QSet<int> *configurationIds);
    bool choose(int userId, int configurationId);
    bool unchoose(int userId, int configurationId);

    // The patient's other exams dated up to `date`, of the clinic's types the
    // profile shows, by date; each with the user's chosen stages by Ordem.
    bool history(const QString &number, int patientId, const QDate &date, int userId, int clinicId, int profileId,
                 QList<HistoryExam> *exams);
    // The history as the stage's text: a bold underlined heading per exam,
    // one paragraph per stage indented 300 twips, a blank line between exams.
    static QString historyRtf(const QList<HistoryExam> &exams);

private:
    QString m_connection;
};
