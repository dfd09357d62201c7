#pragma once

#include "components/datalibrary/DataObject.h"
#include "components/fieldpanel/Money.h"

#include <QString>
#include <QVariant>

// One row of Categoria: the code an exam carries, the value of one CH and the
// CH quantity the category suggests.
class CategoryRecord : public DataObject
{
public:
    explicit CategoryRecord(const QString &connectionName = {});

    // The found flag; false with hasError() on a failed query.
    bool findByCode(const QString &code);

    bool isLoaded() const { return m_id > 0; }
    int id() const { return m_id; }
    QString code() const { return m_code; }
    // The value of one CH; zero when the column is empty.
    Money valuePerCh() const { return m_valuePerCh; }
    // CAT_QTD_CH, null when not set.
    QVariant suggestedQuantity() const { return m_suggested; }

private:
    QString m_connection;
    int m_id = 0;
    QString m_code;
    Money m_valuePerCh;
    QVariant m_suggested;
};
