#include "app/ConfigReader.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {
QString withSlash(QString folder)
{
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}
}

QString ConfigReader::locate(const QStringList &arguments, const QString &programFolder)
{
    const int at = arguments.indexOf(QStringLiteral("--config"));
    if (at >= 0 && at + 1 < arguments.size())
        return arguments.at(at + 1);
    const QString fromEnv = qEnvironmentVariable("VELLUMAR_CONFIG");
    if (!fromEnv.isEmpty())
        return fromEnv;
    const QString beside = QDir(programFolder).filePath(QStringLiteral("vellumar.ini"));
    if (QFileInfo::exists(beside))
        return beside;
    const QString user = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                             .filePath(QStringLiteral("Vellumar/vellumar.ini"));
    if (QFileInfo::exists(user))
        return user;
    return QString();
}

ConfigReader &ConfigReader::current()
{
    static ConfigReader config;
    return config;
}

void ConfigReader::setError(int number, const QString &text)
{
    m_errorNumber = number;
    m_errorText = text;
}

bool ConfigReader::load(const QString &file)
{
    m_values.clear();
    setError(0, QString());
    m_file = file;
    if (file.isEmpty()) {
        setError(53, QStringLiteral("Arquivo de configuração 'vellumar.ini' não encontrado."));
        return false;
    }
    if (!QFileInfo(file).isFile()) {
        setError(53, QStringLiteral("Arquivo de configuração '%1' não encontrado.").arg(file));
        return false;
    }
    QSettings ini(file, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError) {
        setError(75, QStringLiteral("Não foi possível ler o arquivo de configuração '%1'.").arg(file));
        return false;
    }
    // Keys may stand in the [General] part or in a [Vellumar] section.
    for (const QString &key : ini.allKeys()) {
        QString name = key;
        const int slash = name.lastIndexOf(QLatin1Char('/'));
        if (slash >= 0)
            name = name.mid(slash + 1);
        m_values.insert(name, ini.value(key).toString().trimmed());
    }
    for (const ConfigKey &folder : ConfigKeys::folders())
        if (m_values.contains(folder.text()))
            m_values[folder.text()] = withSlash(m_values.value(folder.text()));
    if (value(ConfigKeys::MainConnectionString).isEmpty()) {
        setError(94, QStringLiteral("O valor 'MainConnectionString' não está no arquivo de configuração '%1'.").arg(file));
        return false;
    }
    return true;
}

bool ConfigReader::loadStyle(const QString &styleKey, const QString &styleName)
{
    const QString root = withSlash(styleKey.isEmpty() ? value(ConfigKeys::StyleKey) : styleKey);
    const QString folder = root + styleName + QLatin1Char('/');
    if (root.isEmpty() || styleName.isEmpty() || !QFileInfo(folder).isDir()) {
        setError(76, QStringLiteral("A pasta de figuras do estilo '%1' não foi encontrada.").arg(styleName));
        return false;
    }
    m_values.insert(ConfigKeys::InterfacePicturesFolder.text(), folder);
    return true;
}

QString ConfigReader::value(const ConfigKey &key) const
{
    return m_values.value(key.text());
}

int ConfigReader::sessionLoginNumber() const
{
    return value(ConfigKeys::SessionLoginNumber).toInt();
}
