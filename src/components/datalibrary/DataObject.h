#pragma once

#include <QSqlError>
#include <QString>
#include <QVariantList>

class QSqlRecord;
class TransactionScope;

// What every data-library object shares: the number and the text of its last
// error, read by the caller after a false result.
class DataObject
{
public:
    virtual ~DataObject() = default;

    int lastErrorNumber() const { return m_errorNumber; }
    QString lastErrorText() const { return m_errorText; }
    bool hasError() const { return m_errorNumber != 0 || !m_errorText.isEmpty(); }

protected:
    void clearError();
    void setError(int number, const QString &text);
    void setError(const QSqlError &error);
    // Takes the last error of `source` (a runner, a record) as this object's;
    // always false, for the failure paths to return.
    bool failWith(const DataObject &source);

    // The first row of `sql` on `connection`, its values read by column name.
    // False with the error set when the statement fails; false with no new
    // error when it returns no row.
    bool readRow(const QString &connection, const QString &sql, const QVariantList &binds, QSqlRecord *row);

    // Begin and commit of a unit of writes; false with the scope's error set.
    bool beginTransaction(TransactionScope &scope);
    bool commitTransaction(TransactionScope &scope);

private:
    int m_errorNumber = 0;
    QString m_errorText;
};
