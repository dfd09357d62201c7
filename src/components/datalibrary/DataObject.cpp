/*
 * Holds the error state every data-library object reports through, and the shared steps that fill
 * it: a one-row read, and the begin and commit of a transaction, each turning a failure into the
 * number and text the caller reads.
 */
#include "components/datalibrary/DataObject.h"

#include "components/datalibrary/QueryRunner.h"
#include "components/datalibrary/TransactionScope.h"

#include <QSqlRecord>

void DataObject::clearError()
{
    m_errorNumber = 0;
    m_errorText.clear();
}

void DataObject::setError(int number, const QString &text)
{
    m_errorNumber = number;
    m_errorText = text;
}

void DataObject::setError(const QSqlError &error)
{
    // PostgreSQL reports its SQLSTATE, SQLite its result code; a code with
    // letters (SQLSTATE class 42P..., HV...) has no number to show.
    bool ok = false;
    // Example: a native code of "23505" is kept as 23505, while "42P01" fails the conversion and
    // is stored as -1.
    const int number = error.nativeErrorCode().toInt(&ok);
    QString text = error.text().trimmed();
    if (text.isEmpty())
        text = QStringLiteral("Erro desconhecido no banco de dados.");
    setError(ok ? number : -1, text);
}

bool DataObject::failWith(const DataObject &source)
{
    setError(source.lastErrorNumber(), source.lastErrorText());
    return false;
}

// Does not clear the error itself: callers clear it first, so an empty result reads as false with
// no error.
bool DataObject::readRow(const QString &connection, const QString &sql, const QVariantList &binds, QSqlRecord *row)
{
    QueryRunner runner(connection);
    if (!runner.run(sql, binds))
        return failWith(runner);
    if (runner.isEmpty())
        return false;
    *row = runner.rows().first();
    return true;
}

bool DataObject::beginTransaction(TransactionScope &scope)
{
    if (scope.begin())
        return true;
    setError(scope.lastError());
    return false;
}

bool DataObject::commitTransaction(TransactionScope &scope)
{
    if (scope.commit())
        return true;
    setError(scope.lastError());
    return false;
}
