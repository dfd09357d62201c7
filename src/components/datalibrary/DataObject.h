#pragma once

#include <QSqlError>
#include <QString>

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

private:
    int m_errorNumber = 0;
    QString m_errorText;
};
