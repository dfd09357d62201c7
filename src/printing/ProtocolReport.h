#pragma once

#include "printing/ListReport.h"

// The protocol of an exam, handed to the patient at admission: the exam row
// with the names of its codes (table 1) and the clinic (table 2), with the
// exam number as a bar code.
namespace ProtocolReport {

inline const QString ReportName = QStringLiteral("protocolo.rpt");

ReportQuery examQuery(const QString &examNumber);
ReportQuery clinicQuery(int clinicId);

} // namespace ProtocolReport
