#pragma once

#include "components/datalibrary/DataObject.h"

#include <QString>

// The small records around an exam stage: its configuration, the stage group
// of that configuration, and the highlight mark printed around its text.

// An Etapa_Configuração row.
class StageConfigurationRecord : public DataObject
{
public:
    explicit StageConfigurationRecord(const QString &connectionName = {});
    bool load(int configurationId);

    int id() const { return m_id; }
    int groupId() const { return m_groupId; }
    QString name() const { return m_name; }
    int kind() const { return m_kind; }

private:
    QString m_connection;
    int m_id = 0;
    int m_groupId = 0;
    QString m_name;
    int m_kind = 0;
};

// An Etapa_Grupo row.
class StageGroupRecord : public DataObject
{
public:
    explicit StageGroupRecord(const QString &connectionName = {});
    bool load(int groupId);

    int id() const { return m_id; }
    int examType() const { return m_examType; }
    bool obeyOrder() const { return m_obeyOrder; }

private:
    QString m_connection;
    int m_id = 0;
    int m_examType = 0;
    bool m_obeyOrder = false;
};

// The Exame_Etapa_Imprimir row of a stage: whether lines are drawn around its
// text in the report. A stage without the row has no highlight; saving
// creates the row.
class StageHighlightRecord : public DataObject
{
public:
    explicit StageHighlightRecord(const QString &connectionName = {});
    // The found flag; a stage without a row reads as no highlight.
    bool load(int stageId);

    int stageId() const { return m_stageId; }
    bool box() const { return m_box; }
    void setBox(bool box) { m_box = box; }
    bool save(int userId);

private:
    QString m_connection;
    int m_stageId = 0;
    bool m_box = false;
};
