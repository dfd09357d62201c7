#pragma once

#include "patients/dicom/WorklistItem.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The program's door to DICOM equipment, over DCMTK: the modality worklist
// C-FIND (Modality Worklist Information Model - FIND). Texts arrive in the
// answer's Specific Character Set and leave as QString; dates as QDate.
class DicomBridge
{
public:
    // Asks the worklist provider for the scheduled steps of the query. True
    // with the items (one per scheduled step, in the order received); false
    // with the last error (number and text) when the association, the query
    // or the provider failed.
    bool queryWorklist(const WorklistSettings &settings, const WorklistQuery &query, QList<WorklistItem> *items);

    int lastErrorNumber() const { return m_errorNumber; }
    QString lastErrorText() const { return m_errorText; }

    // Text of a value in a DICOM character set: the default repertoire and
    // ISO_IR 100 read as Latin-1, ISO_IR 192 as UTF-8, any other defined term
    // (code extensions included) through DCMTK's converter. `delimiters` are
    // the characters that end an ISO 2022 escape (such as "^=" in names).
    static QString decodeText(const QByteArray &raw, const QString &specificCharacterSet,
                              const QByteArray &delimiters = QByteArray());
    // A DA value (YYYYMMDD, also the old YYYY.MM.DD); invalid when it is not one.
    static QDate decodeDate(const QString &value);
    // A TM value (HHMMSS.FFFFFF, any trailing part missing); invalid when it is not one.
    static QTime decodeTime(const QString &value);
    // A DA range for a query: "from-to", with an open end left empty.
    static QString dateRange(const QDate &from, const QDate &to);

private:
    void setError(int number, const QString &text);

    int m_errorNumber = 0;
    QString m_errorText;
};
