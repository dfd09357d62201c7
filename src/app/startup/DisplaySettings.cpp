/*
 * Reads and writes the workstation's display choices through the SettingsStore passed in. Only a
 * reference is kept, so the store must outlive this object.
 */
#include "app/startup/DisplaySettings.h"

#include "app/SettingsStore.h"

const QStringList &DisplaySettings::styleNames()
{
    static const QStringList names{QStringLiteral("Clássico"), QStringLiteral("Café"), QStringLiteral("Esmeralda")};
    return names;
}

DisplaySettings::DisplaySettings(SettingsStore &store)
    : m_store(store)
{
}

QString DisplaySettings::styleName() const
{
    const QString name = m_store.text(SettingKeys::DisplayStyle).trimmed();
    // A blank stored style falls back to the first name, "Clássico". Any other stored name is
    // returned trimmed, even if it is not one of the three.
    return name.isEmpty() ? styleNames().first() : name;
}

void DisplaySettings::setStyleName(const QString &name)
{
    m_store.setText(SettingKeys::DisplayStyle, name);
}

QString DisplaySettings::layoutTypeSetting() const
{
    return m_store.text(SettingKeys::DisplayLayoutType);
}

bool DisplaySettings::atlas() const
{
    return m_store.flag(SettingKeys::DisplayAtlas);
}
