#pragma once

#include "patients/DocumentConflictLog.h"
#include "patients/ExternalPatient.h"

#include <QDateTime>
#include <QString>

// Brings a patient of an external source (the external database, the
// attendance program or a worklist step) into the local register: a local
// patient with the same ID_Paciente_Externo has the fields the settings of
// Padrao_Paciente_Externo mark overwritten; otherwise a new patient is added
// with everything the source gives. A health plan the register lacks is added
// first under its first 30 characters. An RG or CIC another local patient
// holds never blocks the copy: it is dropped, the save repeated, and the
// dropped documents written to the document-conflict log. All of it is one
// transaction. Messages are shown here; the caller gets the local id.
class ExternalPatientImport
{
public:
    static constexpr int PlanNameLength = 30;

    explicit ExternalPatientImport(const QString &connectionName = {});

    // The local patient's id, or 0 after a message (or for a patient without
    // an external key, which is not copied).
    int copy(const ExternalPatient &patient, int userId);

    // The plan as the register keeps it: its first 30 characters, or the
    // spelling already registered for them (case and accents ignored).
    // Adds it when missing; false after its message.
    bool registerPlan(const QString &name, QString *stored);
    static QString planKey(const QString &name);

    // What the last copy did.
    bool inserted() const { return m_inserted; }
    bool droppedDocuments() const { return m_conflict.patientId > 0; }
    DocumentConflictLog::Entry lastConflict() const { return m_conflict; }

    void setNow(const QDateTime &now) { m_now = now; }

private:
    QString m_connection;
    bool m_inserted = false;
    DocumentConflictLog::Entry m_conflict;
    QDateTime m_now;
};
