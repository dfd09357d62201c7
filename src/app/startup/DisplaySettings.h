#pragma once

#include <QString>
#include <QStringList>

class SettingsStore;

// The workstation's interface style, layout type setting and full-screen
// ("Atlas") flag, kept in the per-user settings store.
class DisplaySettings
{
public:
    static const QStringList &styleNames();  // "Clássico", "Café", "Esmeralda"

    explicit DisplaySettings(SettingsStore &store);
    QString styleName() const;
    void setStyleName(const QString &name);
    QString layoutTypeSetting() const;
    bool atlas() const;

private:
    SettingsStore &m_store;
};
