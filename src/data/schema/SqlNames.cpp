/*
 * Decides how table, column and index names are written in SQL text and how each engine keeps
 * them. needsQuotes checks every character with isNameChar and then the lower-cased name against
 * the reserved set. sql and stored both branch on it, so a name that is quoted in statements is
 * also kept exactly as written. asciiLower and same compare names the way bare names are folded,
 * and indexName builds short ASCII index names.
 */
#include "data/schema/SqlNames.h"

#include "data/SqlDialect.h"

#include <QCryptographicHash>
#include <QSet>

namespace {

// Words that PostgreSQL reserves, or that SQLite refuses as a bare name.
const QSet<QString> &reservedWords()
{
    // Built once, on the first call. The entries are lower case, so callers must look up the
    // asciiLower form of a name.
    static const QSet<QString> words = [] {
        const char *list[] = {
            "add", "all", "alter", "analyse", "analyze", "and", "any", "array", "as", "asc",
            "asymmetric", "authorization", "autoincrement", "between", "binary", "both", "case",
            "cast", "check", "collate", "collation", "column", "commit", "concurrently",
            "constraint", "create", "cross", "current_catalog", "current_date", "current_role",
            "current_schema", "current_time", "current_timestamp", "current_user", "default",
            "deferrable", "delete", "desc", "distinct", "do", "drop", "else", "end", "escape",
            "except", "exists", "false", "fetch", "for", "foreign", "freeze", "from", "full",
            "grant", "group", "having", "ilike", "in", "index", "initially", "inner", "insert",
            "intersect", "into", "is", "isnull", "join", "lateral", "leading", "left", "like",
            "limit", "localtime", "localtimestamp", "natural", "not", "notnull", "null",
            "offset", "on", "only", "or", "order", "outer", "overlaps", "placing", "primary",
            "references", "returning", "right", "select", "session_user", "set", "similar",
            "some", "symmetric", "table", "tablesample", "then", "to", "trailing", "transaction",
            "true", "union", "unique", "update", "user", "using", "values", "variadic", "verbose",
            "when", "where", "window", "with",
        };
        QSet<QString> set;
        for (const char *w : list)
            set.insert(QString::fromLatin1(w));
        return set;
    }();
    return words;
}

// Non-ASCII letters pass in any position and non-ASCII digits pass after the first. ASCII digits
// likewise cannot start a name, so "1a" needs quotes while "a1" does not.
bool isNameChar(QChar c, bool first)
{
    const char16_t u = c.unicode();
    if (u >= 0x80)
        return c.isLetter() || (!first && c.isDigit());
    if (u == '_' || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z'))
        return true;
    return !first && u >= '0' && u <= '9';
}

} // namespace

namespace SqlNames {

bool needsQuotes(const QString &name)
{
    // An empty name is treated as needing quotes.
    if (name.isEmpty())
        return true;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (!isNameChar(name.at(i), i == 0))
            return true;
    }
    // Case does not save a reserved word: "From" lowers to "from" and is quoted.
    return reservedWords().contains(asciiLower(name));
}

QString sql(const QString &name)
{
    if (!needsQuotes(name))
        return name;
    QString escaped = name;
    // Embedded double quotes are doubled, so a"b is written as "a""b".
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString stored(const QString &name, bool postgres)
{
    // Other engines, and names that need quotes, keep the text as written. Only a bare PostgreSQL
    // name is folded, e.g. "Número_Exame" is kept as "número_exame".
    if (!postgres || needsQuotes(name))
        return name;
    return asciiLower(name);
}

QString asciiLower(const QString &name)
{
    QString out = name;
    for (QChar &c : out) {
        if (c.unicode() >= 'A' && c.unicode() <= 'Z')
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return out;
}

bool same(const QString &a, const QString &b)
{
    // asciiLower keeps the length, so different sizes already mean different names, and the size
    // test skips both copies.
    return a.size() == b.size() && asciiLower(a) == asciiLower(b);
}

QString indexName(const QString &table, const QStringList &columns, bool folded)
{
    QString raw = QStringLiteral("ix_") + table + QLatin1Char('_') + columns.join(QLatin1Char('_'));
    if (folded)
        raw += QStringLiteral("_fold");
    QString name = SqlDialect::foldText(raw);
    for (QChar &c : name) {
        const char16_t u = c.unicode();
        // After this loop every character is '_', a-z or 0-9, so its length in characters equals
        // its length in UTF-8 bytes.
        const bool plain = u == '_' || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9');
        if (!plain)
            c = QLatin1Char('_');
    }
    // A longer name keeps 54 characters, then '_' and 8 hex digits of the SHA-1 of raw, for
    // exactly 63. Hashing raw makes the suffix depend on the cut-off tail and on characters that
    // were replaced by '_'.
    if (name.size() > 63) {
        const QByteArray digest = QCryptographicHash::hash(raw.toUtf8(), QCryptographicHash::Sha1).toHex().left(8);
        name = name.left(54) + QLatin1Char('_') + QString::fromLatin1(digest);
    }
    return name;
}

} // namespace SqlNames
