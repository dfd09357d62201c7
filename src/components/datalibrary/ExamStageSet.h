#pragma once

#include "components/datalibrary/DataObject.h"

#include <QDateTime>
#include <QList>
#include <QString>

// The stage set of one exam: its Exame_Etapa rows, created from the default
// stage group of the exam's type and removed with the exam. Works on the
// connection given, or on the one ConnectionHolder holds; joins the caller's
// transaction when one is open.
class ExamStageSet : public DataObject
{
public:
    struct Stage
    {
        int id = 0;
        int configurationId = 0;
        int kind = 0;
        int order = 0;
        QString title;
        bool ready = false;
    };

    explicit ExamStageSet(const QString &connectionName = {});

    // Whether the exam has at least one stage row. False also when the query
    // failed: hasError() then tells.
    bool hasStages(const QString &number);

    // Creates one stage per configured stage of the default group (Padrão = 1,
    // not removed) of the exam type `examType` (Exame_Tipo.Código_Tipo), with
    // positions 0, 1, 2, ... in configuration order. A type without a default
    // group gets no stages and succeeds. Refused when the exam already has
    // stages, so two workstations opening the same exam never double them.
    bool addStages(const QString &number, int examType, int userId);

    // Loads the exam's stages in position order; the found flag.
    bool load(const QString &number);
    QString number() const { return m_number; }
    const QList<Stage> &stages() const { return m_stages; }

    // Removes the loaded exam's stages with their print marks, history and
    // protocol answers, as one unit.
    bool remove(int userId);

    // The title of a new stage as rich text: the empty report document of the
    // program with the stage's name as its paragraph.
    static QString titleDocument(const QString &title);
    // The fixed empty document every new stage text starts from.
    static QString emptyDocument();

    // Tests fix the clock of the change dates written.
    void setNow(const QDateTime &now) { m_now = now; }

private:
    QString m_connection;
    QString m_number;
    QList<Stage> m_stages;
    QDateTime m_now;
};
