#pragma once

#include <QSoundEffect>
#include <QString>

class SettingsStore;

// The sound played after each stored capture: the file of "AUDIO"/
// "AUDIO_CAPTURA", or SoundsFolder + "Notify.wav" when that is unset or missing.
class CaptureSound
{
public:
    explicit CaptureSound(SettingsStore *settings);

    QString fileName() const;
    // Plays the file; when it is the one already loaded, stops, rewinds and plays.
    void play();
    QString loadedFile() const { return m_loaded; }

private:
    SettingsStore *m_settings;
    QSoundEffect m_effect;
    QString m_loaded;
};
