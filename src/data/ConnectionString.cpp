/*
 * Keeps a connection text as an ordered list of trimmed key and value pairs. The constructor
 * splits at each ';' and then at the first '=', skipping blank parts. value, contains and setValue
 * match keys without case and act on the first match; setValue appends a new pair when none
 * matches. toString joins the pairs back, so spacing and blank parts are lost, and redacted does
 * the same with password values masked.
 */
#include "data/ConnectionString.h"

namespace {
bool isPasswordKey(const QString &key)
{
    // Trimmed and lowercased, so " PWD" is masked as well.
    const QString k = key.trimmed().toLower();
    return k == QLatin1String("password") || k == QLatin1String("pwd");
}
}

ConnectionString::ConnectionString(const QString &text)
{
    const auto parts = text.split(QLatin1Char(';'));
    for (const QString &part : parts) {
        if (part.trimmed().isEmpty())
            continue;
        // Only the first '=' splits, so "Options=a=b" gives the value "a=b".
        const int eq = part.indexOf(QLatin1Char('='));
        if (eq < 0) {
            // A part without '=' is kept with an empty value and comes back from toString as
            // "key=".
            m_items.append({part.trimmed(), QString()});
            continue;
        }
        m_items.append({part.left(eq).trimmed(), part.mid(eq + 1).trimmed()});
    }
}

QString ConnectionString::value(const QString &key, const QString &fallback) const
{
    for (const auto &item : m_items)
        if (item.first.compare(key, Qt::CaseInsensitive) == 0)
            return item.second;
    return fallback;
}

bool ConnectionString::contains(const QString &key) const
{
    for (const auto &item : m_items)
        if (item.first.compare(key, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void ConnectionString::setValue(const QString &key, const QString &value)
{
    for (auto &item : m_items)
        if (item.first.compare(key, Qt::CaseInsensitive) == 0) {
            item.second = value;
            return;
        }
    m_items.append({key, value});
}

ConnectionString::Engine ConnectionString::engine() const
{
    // Lowercased, so "SQLite" and "QPSQL" match as well.
    const QString provider = value(QStringLiteral("Provider")).toLower();
    if (provider == QLatin1String("sqlite") || provider == QLatin1String("qsqlite"))
        return Engine::SQLite;
    if (provider == QLatin1String("postgresql") || provider == QLatin1String("postgres")
        || provider == QLatin1String("qpsql"))
        return Engine::PostgreSQL;
    return Engine::Unknown;
}

QString ConnectionString::toString() const
{
    QStringList out;
    for (const auto &item : m_items)
        out << item.first + QLatin1Char('=') + item.second;
    return out.join(QLatin1Char(';'));
}

QString ConnectionString::redacted() const
{
    QStringList out;
    for (const auto &item : m_items)
        out << item.first + QLatin1Char('=') + (isPasswordKey(item.first) ? QStringLiteral("****") : item.second);
    return out.join(QLatin1Char(';'));
}
