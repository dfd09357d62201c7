#pragma once

#include "components/datalibrary/DataObject.h"

#include <QList>
#include <QMap>
#include <QString>

// The special fields of an exam (blocks, cell blocks, fragments, slides,
// flasks): which of them a configured stage shows, and their values on the
// exam row.
namespace StageExtraFields {

// Columns of Exame and of Etapa_Campos_Especiais, in the order the fields are stacked.
QStringList columns();
// Bloco, CellBlock, Lâmina and FrascoQTDE take up to 4 digits; Fragmento any 10 characters.
bool isNumeric(const QString &column);
int maxLength(const QString &column);

} // namespace StageExtraFields

// The Etapa_Campos_Especiais row of a configured stage.
class StageStageExtraFieldsRecord : public DataObject
{
public:
    explicit StageStageExtraFieldsRecord(const QString &connectionName = {});
    // The found flag.
    bool load(int stageConfigurationId);
    // The flagged columns, in stacking order.
    QStringList shown() const { return m_shown; }

private:
    QString m_connection;
    QStringList m_shown;
};

// The special-field values of one exam row, as text (empty for null).
class ExamStageExtraFields : public DataObject
{
public:
    explicit ExamStageExtraFields(const QString &connectionName = {});

    // The found flag.
    bool load(const QString &examNumber);
    QString value(const QString &column) const { return m_values.value(column); }

    // Writes the given columns to the exam row: the numeric ones as null
    // when empty, Fragmento as its text (null when empty). No exam row,
    // nothing written: false with an error.
    bool write(const QString &examNumber, const QMap<QString, QString> &changed);

private:
    QString m_connection;
    QMap<QString, QString> m_values;
};
