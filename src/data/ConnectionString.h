#pragma once

#include <QString>
#include <QMap>

// The "key=value;" connection text of the start-up configuration, e.g.
// "Provider=SQLite;Data Source=/srv/vellumar/clinica.db". Keys are matched
// without case; values keep theirs.
class ConnectionString
{
public:
    enum class Engine { Unknown, SQLite, PostgreSQL };

    ConnectionString() = default;
    explicit ConnectionString(const QString &text);

    QString value(const QString &key, const QString &fallback = {}) const;
    bool contains(const QString &key) const;
    void setValue(const QString &key, const QString &value);

    Engine engine() const;
    // True when the shared database speaks the server dialect (PostgreSQL).
    bool isServerDialect() const { return engine() == Engine::PostgreSQL; }

    QString toString() const;
    // The text with the password replaced, for messages and logs.
    QString redacted() const;

private:
    QList<QPair<QString, QString>> m_items;
};
