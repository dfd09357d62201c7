/*
 * Parses the text forms in which DICOM worklist answers and the workstation's settings arrive.
 * PersonName::fromDicom splits a name value into five trimmed components, and fullName joins three
 * of them back together for display. WorklistSettings::fromStation maps a list of settings, read
 * by position, onto the connection fields, and missing() reports which of those fields are still
 * incomplete.
 */
#include "patients/dicom/WorklistItem.h"

#include <QStringList>

PersonName PersonName::fromDicom(const QString &value)
{
    // Only the alphabetic group: the ideographic and phonetic ones follow "=".
    const QString alphabetic = value.section(QLatin1Char('='), 0, 0);
    // Example: "Silva^Ana Maria^^Dr" gives family Silva, given "Ana Maria", an empty middle and
    // prefix Dr; suffix is empty because index 4 is past the list, and fullName then returns "Ana
    // Maria Silva".
    const QStringList parts = alphabetic.split(QLatin1Char('^'));
    PersonName name;
    auto part = [&](int i) { return i < parts.size() ? parts.at(i).trimmed() : QString(); };
    name.family = part(0);
    name.given = part(1);
    name.middle = part(2);
    name.prefix = part(3);
    name.suffix = part(4);
    return name;
}

bool PersonName::isEmpty() const
{
    return family.isEmpty() && given.isEmpty() && middle.isEmpty() && prefix.isEmpty() && suffix.isEmpty();
}

QString PersonName::fullName() const
{
    QStringList words;
    for (const QString &part : {given, middle, family}) {
        if (!part.isEmpty())
            words << part;
    }
    return words.join(QLatin1Char(' '));
}

WorklistSettings WorklistSettings::fromStation(const QStringList &stationSettings)
{
    WorklistSettings s;
    auto at = [&](int i) { return i < stationSettings.size() ? stationSettings.at(i).trimmed() : QString(); };
    s.callingAeTitle = at(0);
    s.calledAeTitle = at(1);
    s.host = at(2);
    bool ok = false;
    const int port = at(3).toInt(&ok);
    // A port that is absent or not a number becomes 0, which missing() then reports as the missing
    // port.
    s.port = ok ? port : 0;
    return s;
}

QString WorklistSettings::missing() const
{
    QStringList what;
    if (callingAeTitle.isEmpty())
        what << QStringLiteral("o AE title da estação");
    if (calledAeTitle.isEmpty())
        what << QStringLiteral("o AE title do worklist");
    if (host.isEmpty())
        what << QStringLiteral("o endereço do worklist");
    if (port <= 0 || port > 65535)
        what << QStringLiteral("a porta do worklist");
    return what.join(QStringLiteral(", "));
}
