#pragma once

#include <QString>

// Where a signed report goes beyond this database: the integrated hospital
// system and the web publication. Signing calls it; a failed delivery or
// publication undoes the signature.
class ReportDelivery
{
public:
    virtual ~ReportDelivery() = default;

    // The clinic's integration with a hospital system is switched on.
    virtual bool integrationActive() = 0;
    // Hands the signed report to the integrated system (signed) or withdraws it.
    virtual bool deliverToIntegration(const QString &examNumber, bool isSigned) = 0;
    // Publishes the signed exam; sets *pdfMade when the publication rendered its PDF.
    virtual bool publish(const QString &examNumber, bool *pdfMade) = 0;
    virtual bool unpublish(const QString &examNumber) = 0;

    // Why the last call failed.
    virtual int lastErrorNumber() const = 0;
    virtual QString lastErrorText() const = 0;
};
