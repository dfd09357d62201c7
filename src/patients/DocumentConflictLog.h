#pragma once

#include "components/datalibrary/DataObject.h"

#include <QDateTime>
#include <QString>

// Documents dropped while a patient came from an external source because
// another local patient already held them (Paciente_Documento_Conflito).
class DocumentConflictLog : public DataObject
{
public:
    struct Entry
    {
        int patientId = 0;
        QString droppedRg;
        QString droppedCic;
        int rgHolderId = 0;
        int cicHolderId = 0;
        QDateTime when;
        int userId = 0;
    };

    explicit DocumentConflictLog(const QString &connectionName = {});

    // True on success; `when` defaults to now.
    bool add(const Entry &entry);

private:
    QString m_connection;
};
