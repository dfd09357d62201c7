#pragma once

#include <QString>
#include <QStringList>

// The start-up configuration of a demo installation kept in one folder: a
// "vellumar.ini" whose databases (clinica.db, local.db) and folders all lie in
// that folder, and the key file for secrets at rest ("segredo.key", 32 random
// bytes readable by the owner only), and "estacao2.ini", the same clinic as a
// second workstation ("ESTACAO2") on this computer. Files already there are
// kept as they are.
namespace DemoConfig {

QString iniFile(const QString &folder);
QString keyFile(const QString &folder);
QString secondIniFile(const QString &folder);
// The second workstation's registered name.
QString secondWorkstation();
// The folder a configuration value points at, inside `folder`.
QString folderValue(const QString &folder, const QString &valueName);

// Writes whichever of the files is missing; `written` gets their paths.
bool write(const QString &folder, QString *error, QStringList *written = nullptr);

} // namespace DemoConfig
