#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The registered workstations of the shared database (Computador). A
// workstation is found by its address or by its name ignoring case, and
// only when it is active and belongs to an existing clinic.
class WorkstationStore
{
public:
    explicit WorkstationStore(const QSqlDatabase &db);

    bool find(const QString &identity);

    int clinicId() const { return m_clinicId; }
    int workstationId() const { return m_workstationId; }
    QString name() const { return m_name; }
    // Local AE title, worklist AE title, worklist host, worklist port.
    QStringList dicomSettings() const { return m_dicom; }

    qint64 lastErrorNumber() const { return m_errorNumber; }
    QString lastErrorText() const { return m_errorText; }

private:
    QSqlDatabase m_db;
    int m_clinicId = 0;
    int m_workstationId = 0;
    QString m_name;
    QStringList m_dicom;
    qint64 m_errorNumber = 0;
    QString m_errorText;
};
