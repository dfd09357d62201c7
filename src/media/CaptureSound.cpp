/*
 * Plays the capture sound through one QSoundEffect, working out the file again on each play so a
 * changed setting takes effect; the effect's source is replaced only when that file differs from
 * the one last loaded.
 */
#include "media/CaptureSound.h"

#include "app/ConfigReader.h"
#include "app/SettingsStore.h"

#include <QFileInfo>
#include <QUrl>

CaptureSound::CaptureSound(SettingsStore *settings)
    : m_settings(settings)
{
}

QString CaptureSound::fileName() const
{
    const QString fallback = ConfigReader::current().value(ConfigKeys::SoundsFolder) + QStringLiteral("Notify.wav");
    const QString chosen = m_settings ? m_settings->text(SettingKeys::CaptureSound, fallback) : fallback;
    // An empty setting or a deleted file falls back to the bundled sound; the fallback itself is
    // not checked for existence.
    if (chosen.isEmpty() || !QFileInfo::exists(chosen))
        return fallback;
    return chosen;
}

void CaptureSound::play()
{
    const QString file = fileName();
    if (file == m_loaded && m_effect.status() == QSoundEffect::Ready) {
        m_effect.stop();
        m_effect.play();
        return;
    }
    m_loaded = file;
    m_effect.setSource(QUrl::fromLocalFile(file));
    m_effect.play();
}
