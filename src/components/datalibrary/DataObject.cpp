#include "components/datalibrary/DataObject.h"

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
    const int number = error.nativeErrorCode().toInt(&ok);
    QString text = error.text().trimmed();
    if (text.isEmpty())
        text = QStringLiteral("Erro desconhecido no banco de dados.");
    setError(ok ? number : -1, text);
}
