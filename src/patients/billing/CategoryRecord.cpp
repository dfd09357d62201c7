/*
 * Looks up one Categoria row by its code and keeps its id, code, CH value and suggested CH
 * quantity.
 */
#include "patients/billing/CategoryRecord.h"

#include <QSqlRecord>

CategoryRecord::CategoryRecord(const QString &connectionName)
    : m_connection(connectionName)
{
}

bool CategoryRecord::findByCode(const QString &code)
{
    // Every member is reset first, so a miss or a failed query leaves an unloaded record with id 0
    // and a zero CH value.
    clearError();
    m_id = 0;
    m_code.clear();
    m_valuePerCh = Money();
    m_suggested = QVariant();
    QSqlRecord row;
    if (!readRow(m_connection,
                 QStringLiteral("SELECT ID_Categoria, Categoria_Código, Valor_CH, CAT_QTD_CH FROM Categoria "
                                "WHERE Categoria_Código = ? ORDER BY ID_Categoria"),
                 {code}, &row))
        return false;
    m_id = row.value(QStringLiteral("ID_Categoria")).toInt();
    m_code = row.value(QStringLiteral("Categoria_Código")).toString();
    m_valuePerCh = Money::fromValue(row.value(QStringLiteral("Valor_CH"))).value_or(Money());
    m_suggested = row.value(QStringLiteral("CAT_QTD_CH"));
    return true;
}
