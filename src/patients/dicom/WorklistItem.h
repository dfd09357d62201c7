#pragma once

#include <QDate>
#include <QString>
#include <QTime>

// A DICOM person name split at "^" into its five components (family, given,
// middle, prefix, suffix), from the first (alphabetic) group of the value.
struct PersonName
{
    QString family;
    QString given;
    QString middle;
    QString prefix;
    QString suffix;

    static PersonName fromDicom(const QString &value);
    bool isEmpty() const;
    // Given, middle and family names joined by single blanks, as the
    // program writes a full name.
    QString fullName() const;
};

// One scheduled procedure step of a modality worklist, with its patient and
// the requested procedure it belongs to.
struct WorklistItem
{
    // Patient
    QString patientId;
    PersonName patientName;
    QDate patientBirthDate;
    QString patientSex;

    // Imaging service request and requested procedure
    QString accessionNumber;
    QString studyInstanceUid;
    QString requestedProcedureId;
    QString requestedProcedureDescription;
    PersonName referringPhysician;

    // Scheduled procedure step
    QString modality;
    QString scheduledStationAeTitle;
    QDate scheduledDate;
    QTime scheduledTime;
    QString scheduledStepId;
    QString scheduledStepDescription;
    PersonName performingPhysician;

    // The character set the answer came in (0008,0005), as given.
    QString specificCharacterSet;
};

// What a worklist query asks for: the scheduled dates (an empty bound stays
// open) and, when given, one patient id.
struct WorklistQuery
{
    QDate from;
    QDate to;
    QString patientId;
};

// The worklist connection of a workstation: its own AE title, the worklist
// provider's AE title, host and port.
struct WorklistSettings
{
    QString callingAeTitle;
    QString calledAeTitle;
    QString host;
    int port = 0;
    int timeoutSeconds = 30;

    // The workstation's DICOM settings as the start-up reads them: local AE
    // title, worklist AE title, host, port.
    static WorklistSettings fromStation(const QStringList &stationSettings);
    // What is missing for a query ("" when complete).
    QString missing() const;
};
