#pragma once

#include "components/datalibrary/DataObject.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Loads a code table (CID10, CID_OT or CID_OM) from UTF-8 lines of
// "code;text" in one transaction: a new code is added, a known code gets the
// text of the file, and nothing is removed. A refused line loads nothing.
class CodeTableImport : public DataObject
{
public:
    struct Refusal
    {
        int line = 0;
        QString reason;
    };

    explicit CodeTableImport(const QString &connectionName = {});

    // The table names the command accepts.
    static bool knownTable(const QString &table);

    bool run(const QString &table, const QByteArray &content);

    const QList<Refusal> &refusals() const { return m_refusals; }
    int linesRead() const { return m_read; }
    int added() const { return m_added; }
    int updated() const { return m_updated; }

private:
    QString m_connection;
    QList<Refusal> m_refusals;
    int m_read = 0;
    int m_added = 0;
    int m_updated = 0;
};
