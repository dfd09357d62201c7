#pragma once

#include "components/datalibrary/DataObject.h"

#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVariantList>

// Runs one SQL statement with positional bound values on a connection (by
// default the one ConnectionHolder holds) and keeps what it returned: the rows
// of a query, or the rows affected and the last insert id of a write.
class QueryRunner : public DataObject
{
public:
    explicit QueryRunner(const QString &connectionName = {});

    void setConnection(const QString &connectionName);
    QString connectionName() const;

    // True on success; on failure the last error holds the engine's number and text.
    bool run(const QString &sql, const QVariantList &bindValues = {});

    bool returnedRows() const { return m_isSelect; }
    QSqlRecord columns() const { return m_columns; }
    const QList<QSqlRecord> &rows() const { return m_rows; }
    int rowCount() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    // Value of `field` (ASCII case ignored) in row `row`; invalid when either is absent.
    QVariant value(int row, const QString &field) const;
    QVariant value(int row, int column) const;
    // First column of the first row, or `fallback` when there is no row.
    QVariant scalar(const QVariant &fallback = {}) const;

    int numRowsAffected() const { return m_rowsAffected; }
    // Id the engine gave the row of the last INSERT (SQLite row id, PostgreSQL
    // the session's last identity value); invalid after other statements.
    QVariant lastInsertId() const { return m_lastInsertId; }

private:
    QString m_connection;
    bool m_isSelect = false;
    QSqlRecord m_columns;
    QList<QSqlRecord> m_rows;
    int m_rowsAffected = -1;
    QVariant m_lastInsertId;
};
