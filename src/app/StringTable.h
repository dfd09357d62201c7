#pragma once

#include "app/StringIds.h"

#include <QHash>
#include <QList>
#include <QString>

// The numbered interface texts in three languages. Entry = language x 5000 +
// base id; the table ships as resources/strings/strings.tsv (id, Portuguese,
// English, Spanish; "\n", "\t" and "\\" escaped).
class StringTable
{
public:
    static constexpr int LanguageStride = 5000;
    static constexpr int LanguageCount = 3;

    // The table of the program, loaded from the resource on first use.
    static const StringTable &instance();

    bool loadFile(const QString &path, QString *error = nullptr);
    bool loadText(const QString &text, QString *error = nullptr);

    bool contains(int entry) const { return m_entries.contains(entry); }
    // The text of an entry; empty when the table has no such entry.
    QString entry(int entry) const { return m_entries.value(entry); }
    QString text(int baseId, int languageIndex) const;
    QList<int> baseIds() const;
    int count(int languageIndex) const;

private:
    QHash<int, QString> m_entries;
};

// Text of `baseId` in the session's language.
QString st(int baseId);
