#pragma once

#include "app/ConfigKeys.h"

#include <QHash>
#include <QString>
#include <QStringList>

// The start-up configuration: a "vellumar.ini" file whose keys are the names
// of the configuration values (MainConnectionString, ImagesFolder, ...).
// Folder values always end with '/'.
class ConfigReader
{
public:
    // The program's configuration, loaded once at start-up.
    static ConfigReader &current();

    // Where the file is looked for: --config FILE, then $VELLUMAR_CONFIG, then
    // the program folder, then ~/.config/Vellumar/. Empty when none exists.
    static QString locate(const QStringList &arguments, const QString &programFolder);

    bool load(const QString &file);
    // Pictures folder of a style: StyleKey names the folder that holds one
    // subfolder per style.
    bool loadStyle(const QString &styleKey, const QString &styleName);

    QString value(const ConfigKey &key) const;
    // A connection text of the file holds a password and the file may be
    // read by other users of the computer.
    bool exposesPassword() const;
    // What the user is told then.
    QString exposedPasswordWarning() const;
    int sessionLoginNumber() const;
    QString fileName() const { return m_file; }

    int lastErrorNumber() const { return m_errorNumber; }
    QString lastErrorText() const { return m_errorText; }

private:
    void setError(int number, const QString &text);

    QString m_file;
    QHash<QString, QString> m_values;
    int m_errorNumber = 0;
    QString m_errorText;
};
