#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// What a database holds: its tables, views, indexes and the columns of a
// table, as the engine keeps them. Names are looked up without regard to
// ASCII case, as the engines compare bare names.
class SchemaCatalog
{
public:
    struct Column {
        QString name;
        QString declaredType;
        bool primaryKey = false;
        bool generated = false;
    };

    explicit SchemaCatalog(const QSqlDatabase &db);

    bool load(QString *error = nullptr);
    bool isPostgres() const { return m_postgres; }

    // The stored name of a table or view, empty when there is none.
    QString table(const QString &name) const;
    QString view(const QString &name) const;
    bool hasTable(const QString &name) const { return !table(name).isEmpty(); }
    bool hasView(const QString &name) const { return !view(name).isEmpty(); }
    bool hasIndex(const QString &name) const;
    QStringList tables() const { return m_tables; }
    QStringList views() const { return m_views; }
    QStringList indexes() const { return m_indexes; }

    // Columns of a table in their order, generated ones included. False when
    // the table cannot be read.
    bool columns(const QString &table, QList<Column> *out, QString *error = nullptr) const;
    bool hasPrimaryKey(const QString &table, QString *error = nullptr) const;

private:
    QSqlDatabase m_db;
    bool m_postgres = false;
    QStringList m_tables;
    QStringList m_views;
    QStringList m_indexes;
};
