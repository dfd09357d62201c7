/*
 * Holds the program's translated texts, read from a tab-separated resource and keyed by language
 * times LanguageStride plus a base id. loadText parses lines made of an id followed by one column
 * per language, unescaping each cell. text, count and baseIds decode that combined key. st() looks
 * a base id up in the session's language through the shared instance, which is loaded once on
 * first use.
 */
#include "app/StringTable.h"

#include "app/Session.h"

#include <QFile>
#include <QSet>
#include <QStringList>

#include <algorithm>

namespace {
QString unescape(const QString &field)
{
    QString out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const QChar c = field.at(i);
        // A backslash takes the next character: "\n", "\r" and "\t" become line feed, carriage
        // return and tab; any other character is kept as it is, so "\\" gives one backslash. A
        // backslash at the very end stays literal.
        if (c == QLatin1Char('\\') && i + 1 < field.size()) {
            const QChar n = field.at(++i);
            if (n == QLatin1Char('n'))
                out += QLatin1Char('\n');
            else if (n == QLatin1Char('r'))
                out += QLatin1Char('\r');
            else if (n == QLatin1Char('t'))
                out += QLatin1Char('\t');
            else
                out += n;
            continue;
        }
        out += c;
    }
    return out;
}
}

const StringTable &StringTable::instance()
{
    // Loaded once, on first use, from the compiled-in resource; a failed load leaves the table
    // empty or partly filled.
    static const StringTable table = [] {
        StringTable t;
        t.loadFile(QStringLiteral(":/strings/strings.tsv"));
        return t;
    }();
    return table;
}

bool StringTable::loadFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return loadText(QString::fromUtf8(file.readAll()), error);
}

bool StringTable::loadText(const QString &text, QString *error)
{
    // Entries are dropped first, so a load that stops at a bad id keeps only the lines read before
    // it.
    m_entries.clear();
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int n = 0; n < lines.size(); ++n) {
        QString line = lines.at(n);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = line.split(QLatin1Char('\t'));
        bool ok = false;
        const int id = fields.value(0).toInt(&ok);
        // Ids must lie in 1..LanguageStride-1 so that the combined key decodes back to one
        // language and one id.
        if (!ok || id <= 0 || id >= LanguageStride) {
            if (error)
                *error = QStringLiteral("line %1: bad id '%2'").arg(n + 1).arg(fields.value(0));
            return false;
        }
        // Column lang+1 holds language lang: "100<TAB>A<TAB><TAB>C" stores languages 0 and 2 only,
        // and columns beyond LanguageCount are ignored.
        for (int lang = 0; lang < LanguageCount && lang + 1 < fields.size(); ++lang) {
            // An empty column means the language lacks the entry.
            if (!fields.at(lang + 1).isEmpty())
                m_entries.insert(lang * LanguageStride + id, unescape(fields.at(lang + 1)));
        }
    }
    return true;
}

QString StringTable::text(int baseId, int languageIndex) const
{
    return entry(languageIndex * LanguageStride + baseId);
}

QList<int> StringTable::baseIds() const
{
    QSet<int> ids;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        ids.insert(it.key() % LanguageStride);
    QList<int> list(ids.begin(), ids.end());
    std::sort(list.begin(), list.end());
    return list;
}

int StringTable::count(int languageIndex) const
{
    int n = 0;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        if (it.key() / LanguageStride == languageIndex)
            ++n;
    return n;
}

QString st(int baseId)
{
    // Each call reads the session's current language, so a language change affects the next
    // lookup.
    return StringTable::instance().text(baseId, Session::current().languageIndex);
}
