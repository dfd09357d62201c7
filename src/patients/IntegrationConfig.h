#pragma once

#include "components/datalibrary/DataObject.h"

#include <QSet>
#include <QString>

// Whether the installation searches an external patient source, and which
// one: 1 an external patient database, 2 an attendance program asked by
// attendance number, 3 the same asked by record number, 4 by attendance
// number and exam type, 5 a DICOM modality worklist. Kept in the one row of
// IntegracaoInstalacao, with the worklist's date window (days before and
// after today).
class IntegrationConfig : public DataObject
{
public:
    enum SourceType {
        None = 0,
        ExternalDatabase = 1,
        AttendanceByCode = 2,
        AttendanceByRecord = 3,
        AttendanceByCodeAndType = 4,
        DicomWorklist = 5,
    };

    explicit IntegrationConfig(const QString &connectionName = {});

    // Reads the settings; a database without the row has no source. False
    // only when the query failed.
    bool load();
    // Writes them, adding the row when there is none.
    bool save();

    bool externalPatientEnabled() const { return m_enabled; }
    // 1 to 5; 0 when none is configured or the stored type is unknown.
    int externalPatientType() const { return m_type; }
    // Enabled with a known type.
    bool hasExternalSource() const { return m_enabled && m_type != None; }
    int worklistDaysBefore() const { return m_daysBefore; }
    int worklistDaysAfter() const { return m_daysAfter; }

    void setExternalPatient(bool enabled, int type);
    void setWorklistWindow(int daysBefore, int daysAfter);

private:
    QString m_connection;
    bool m_enabled = false;
    int m_type = None;
    int m_daysBefore = 0;
    int m_daysAfter = 0;
};

// Which local fields a patient from the external source overwrites
// (Padrao_Paciente_Externo, one row of flags).
class ExternalRefreshSettings : public DataObject
{
public:
    explicit ExternalRefreshSettings(const QString &connectionName = {});

    // The found flag; false with hasError() when the query failed.
    bool load();
    // Canonical patient field names (Nome, RG, ..., Convênio) whose flag is set.
    QSet<QString> fields() const { return m_fields; }
    bool refreshes(const QString &field) const;

    // The flag columns of the table, in its order.
    static const QStringList &flagColumns();

private:
    QString m_connection;
    QSet<QString> m_fields;
};

// Padrão_Paciente.Consultar_BD_Externo: the patient window opens with the
// external search checked. False when there is no row or the query failed.
bool consultExternalByDefault(const QString &connectionName = {});
