/*
 * Name matching by lowering only ASCII letters, used for direct comparison and for finding a
 * column in a QSqlRecord, plus the check of names written unquoted into SQL.
 */
#include "components/datalibrary/FieldNames.h"

#include <QStringList>

namespace FieldNames {

QString foldAscii(const QString &name)
{
    QString out = name;
    for (QChar &c : out) {
        if (c.unicode() >= 'A' && c.unicode() <= 'Z')
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return out;
}

bool sameName(const QString &a, const QString &b)
{
    // The fold keeps the length, so differing sizes reject without folding.
    return a.size() == b.size() && foldAscii(a) == foldAscii(b);
}

int indexOf(const QSqlRecord &record, const QString &name)
{
    const QString folded = foldAscii(name);
    // Linear scan; when two columns fold alike, the first one wins.
    for (int i = 0; i < record.count(); ++i) {
        if (foldAscii(record.fieldName(i)) == folded)
            return i;
    }
    return -1;
}

static bool isPlainPart(const QString &part)
{
    if (part.isEmpty())
        return false;
    const QChar first = part.front();
    // isLetter() is Unicode-aware, so "Número" passes.
    if (!first.isLetter() && first != QLatin1Char('_'))
        return false;
    for (const QChar c : part) {
        if (!c.isLetterOrNumber() && c != QLatin1Char('_'))
            return false;
    }
    return true;
}

bool isPlainIdentifier(const QString &name, bool allowQualified)
{
    if (!allowQualified)
        return isPlainPart(name);
    // Example: "dbo.Exame" splits into two plain parts and passes, while "a.b.c" and "Exame."
    // fail. Without a dot the single part is checked alone.
    const QStringList parts = name.split(QLatin1Char('.'));
    if (parts.size() > 2)
        return false;
    for (const QString &p : parts) {
        if (!isPlainPart(p))
            return false;
    }
    return true;
}

} // namespace FieldNames
