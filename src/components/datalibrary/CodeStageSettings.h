#pragma once

#include "components/datalibrary/DataObject.h"

#include <QColor>
#include <QString>

// How a coding stage writes its codes (an Etapa_CID_Configuracao row, by the
// configured stage): whether an ICD-10 code needs an organ, the arrangement
// and the content of the lines (1 to 3 each) and the font of the text. The
// colour is kept as 0xRRGGBB; no colour leaves the text's own.
class CodeStageSettings : public DataObject
{
public:
    explicit CodeStageSettings(const QString &connectionName = {});

    // The found flag; a miss leaves the defaults without an error.
    bool load(int configurationId);
    // Writes the row of the configured stage, adding it when missing.
    bool save(int configurationId);
    // The kind (ID_Etapa_Tipo) of the configured stage; 0 when there is no
    // such stage, -1 with the error set when it could not be read.
    int stageKind(int configurationId);

    bool organRequired = false;
    int arrangement = 1;
    int content = 1;
    QString fontName;
    double fontSize = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor color;

private:
    QString m_connection;
};
