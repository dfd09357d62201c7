#pragma once

#include "components/datalibrary/DataObject.h"

#include <QString>

// A template or reference text of a configured stage (a Modelo row). Titles
// are unique within a configured stage, compared without case or accents;
// codes are looked up the same way.
class TemplateRecord : public DataObject
{
public:
    enum Kind { Template = 0, Reference = 1 };

    explicit TemplateRecord(const QString &connectionName = {});

    bool loadById(int templateId);
    bool loadByCode(int stageConfigurationId, const QString &code);
    // Whether another template of the configured stage has this title;
    // false also on a failed query (hasError() tells).
    bool titleUsed(int stageConfigurationId, const QString &title, int exceptId = 0);

    // A new row from the fields; id() is its key afterwards.
    bool insert(int userId);
    bool update(int userId);
    bool remove(int userId);
    void clear();

    // The title field's own check; false with the reason in `error`.
    static bool validateTitle(const QString &title, QString *error);
    static constexpr int TitleMaxLength = 100;
    static constexpr int CodeMaxLength = 5;

    int id() const { return m_id; }
    QString title;
    int stageConfigurationId = 0;
    int kind = Template;
    QString code;
    QString text;           // Modelo
    QString textRtf;        // Modelo_RTF
    QString auxiliary;      // Procedimento
    QString auxiliaryRtf;   // Procedimento_RTF

private:
    bool loadWhere(const QString &condition, const QVariantList &binds);

    QString m_connection;
    int m_id = 0;
};
