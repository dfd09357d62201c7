/*
 * Finds, reads and holds the start-up configuration as a table from key to text. locate picks the
 * file. load parses it line by line into m_values, ends folder values with '/' and requires
 * MainConnectionString. loadStyle then adds the style's pictures folder, and value reads any key.
 * Each failure records a number and a Portuguese message through setError instead of throwing, so
 * callers check the bool result and then lastErrorNumber and lastErrorText. current() hands out
 * one shared instance.
 */
#include "app/ConfigReader.h"

#include "components/datalibrary/IniFile.h"
#include "data/ConnectionString.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// One pair of enclosing quotes goes, as the profile routines of the clinics'
// older files did.
QString unquoted(const QString &value)
{
    // Example: "\"/srv/img\"" becomes "/srv/img"; a lone '"' (size 1) and a value quoted on one
    // side only are kept as they are.
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        return value.mid(1, value.size() - 2);
    return value;
}

QString withSlash(QString folder)
{
    // Backslashes become '/', so "D:\\img" turns into "D:/img/"; an empty folder stays empty
    // instead of becoming "/".
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}
}

QString ConfigReader::locate(const QStringList &arguments, const QString &programFolder)
{
    // A "--config" given last, with no file after it, is ignored and the search goes on.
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
    // An empty result makes load fail with error 53.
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
    // Earlier values and errors are cleared first, so a failed load leaves an empty table and the
    // new error.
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
    IniFile ini;
    if (!ini.load(file)) {
        setError(75, QStringLiteral("Não foi possível ler o arquivo de configuração '%1'.").arg(file));
        return false;
    }
    // A value is the whole rest of its line after the first "=": connection
    // texts hold ";" and "=", folders and passwords may hold ",". Keys may
    // stand before any section or in one ([Vellumar], [General]).
    for (const QString &line : ini.lines()) {
        const QString text = line.trimmed();
        if (text.isEmpty() || text.startsWith(QLatin1Char(';')) || text.startsWith(QLatin1Char('#'))
            || text.startsWith(QLatin1Char('[')))
            continue;
        const qsizetype equals = text.indexOf(QLatin1Char('='));
        // Skips lines with no '=' and lines that start with '=' (an empty key).
        if (equals <= 0)
            continue;
        // Example: "MainConnectionString = Server=x;Password=y" stores key "MainConnectionString"
        // with value "Server=x;Password=y"; a repeated key keeps its last value.
        m_values.insert(text.left(equals).trimmed(), unquoted(text.mid(equals + 1).trimmed()));
    }
    // The slash is added only after the whole file is read, so a folder key given more than once
    // is normalised once, on its final value.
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
    // An empty styleKey falls back to the configured StyleKey; both go through withSlash, so
    // "root" and "root/" give the same folder.
    const QString root = withSlash(styleKey.isEmpty() ? value(ConfigKeys::StyleKey) : styleKey);
    const QString folder = root + styleName + QLatin1Char('/');
    if (root.isEmpty() || styleName.isEmpty() || !QFileInfo(folder).isDir()) {
        setError(76, QStringLiteral("A pasta de figuras do estilo '%1' não foi encontrada.").arg(styleName));
        return false;
    }
    // This replaces any InterfacePicturesFolder from the file, and the value already ends with
    // '/'.
    m_values.insert(ConfigKeys::InterfacePicturesFolder.text(), folder);
    return true;
}

QString ConfigReader::value(const ConfigKey &key) const
{
    return m_values.value(key.text());
}

bool ConfigReader::exposesPassword() const
{
    bool password = false;
    // A password in any one of the three connection texts is enough.
    for (const ConfigKey &key : {ConfigKeys::MainConnectionString, ConfigKeys::LocalConnectionString,
                                 ConfigKeys::ExternalPatientConnectionString})
        password = password || !ConnectionString(value(key)).value(QStringLiteral("Password")).isEmpty();
    const QFile::Permissions others = QFileDevice::ReadGroup | QFileDevice::ReadOther;
    // Example: with a password, mode 0644 sets ReadGroup and ReadOther and gives true, while 0600
    // gives false; with no password the file mode does not matter.
    return password && !m_file.isEmpty() && (QFile::permissions(m_file) & others);
}

QString ConfigReader::exposedPasswordWarning() const
{
    return QStringLiteral("O arquivo de configuração '%1' guarda a senha do banco de dados e pode ser lido por outros "
                          "usuários deste computador. Deixe a leitura só para o usuário do Vellumar (chmod 600).")
        .arg(m_file);
}

int ConfigReader::sessionLoginNumber() const
{
    // A missing or non-numeric value reads as 0.
    return value(ConfigKeys::SessionLoginNumber).toInt();
}
