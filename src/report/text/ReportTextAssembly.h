#pragma once

#include "components/datalibrary/DataObject.h"

#include <QString>

class QTextDocument;

// Gerar_Texto: the whole report text of an exam from its stages, for the
// external integrations. Each printed stage with text contributes its title,
// a line break and its text; a blank line separates stages.
class ReportTextAssembly : public DataObject
{
public:
    explicit ReportTextAssembly(const QString &connectionName = {});

    // Fills `target` (emptied first); false when the stages could not be read.
    bool Gerar_Texto(const QString &examNumber, QTextDocument *target);
    // The same as RTF; empty with hasError() on failure.
    QString generateRtf(const QString &examNumber);

private:
    QString m_connection;
};
