/*
 * Reads the language choice and maps it to a fixed locale. readLanguageIndex turns the first line
 * of Lingua.txt into 0, 1 or 2. localeFor gives the matching QLocale, with 0 and any other value
 * mapping to Portuguese (Brazil). decimalCommaOk checks that this locale reads the comma as the
 * decimal separator.
 */
#include "app/Language.h"

#include <QFile>

namespace Language {

int readLanguageIndex(const QString &appFolder)
{
    QString folder = appFolder;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    QFile file(folder + QStringLiteral("Lingua.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QString first = QString::fromUtf8(file.readLine()).trimmed();
    bool ok = false;
    const int value = first.toInt(&ok);
    // Example: "3", "-1" and "abc" all give 0, and " 2 " gives 2 after trimming.
    if (!ok || value < 0 || value > 2)
        return 0;
    return value;
}

QLocale localeFor(int languageIndex)
{
    switch (languageIndex) {
    case 1: return QLocale(QLocale::English, QLocale::UnitedStates);
    case 2: return QLocale(QLocale::Spanish, QLocale::Spain);
    default: return QLocale(QLocale::Portuguese, QLocale::Brazil);
    }
}

bool decimalCommaOk(int languageIndex)
{
    if (languageIndex != 0)
        return true;
    const QLocale locale = localeFor(0);
    bool ok1 = false, ok2 = false;
    const float a = locale.toFloat(QStringLiteral("10,10"), &ok1);
    const float b = locale.toFloat(QStringLiteral("1010"), &ok2);
    // With pt_BR, "10,10" reads as 10.1 and "1010" as 1010, so the result is true; if the comma
    // were read as a group separator, both would be 1010 and the check would fail, as it also does
    // when "10,10" does not parse. Indexes 1 and 2 pass without any check.
    return !(ok1 && ok2 && a == b) && ok1;
}

} // namespace Language
