#pragma once

#include "components/datalibrary/DataObject.h"

#include <QList>
#include <QString>

// The template list of the text window: the templates (or reference texts) of
// one configured stage, or of every stage of the exam type ("Todos os
// modelos"), whose title contains the search text ignoring case and accents,
// in title order.
class TemplateLibrary : public DataObject
{
public:
    struct Entry
    {
        int id = 0;
        QString title;
    };

    struct Query
    {
        int examType = 0;
        int stageConfigurationId = 0;
        int kind = 0;           // Modelo_Tipo: 0 templates, 1 reference texts
        bool allOfType = false; // "Todos os modelos"
        QString search;
    };

    explicit TemplateLibrary(const QString &connectionName = {});

    // False on a failed query (the list is then empty).
    bool fill(const Query &query);
    const QList<Entry> &entries() const { return m_entries; }
    int indexOf(int templateId) const;

private:
    QString m_connection;
    QList<Entry> m_entries;
};
