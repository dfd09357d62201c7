/*
 * Builds the start-up configuration of a demo installation that lives in one folder. The path
 * helpers all go through absolute(), so every file, database and folder written is an absolute
 * path under that folder. write() runs in a fixed order: it checks the folder, creates it, creates
 * the key file, then writes the two ini files; both ini files store the key file's path, so the
 * key comes first. Files that already exist are left untouched, and the first failure stops the
 * run, returns false and fills `error` when it is given.
 */
#include "app/demo/DemoConfig.h"

#include "app/ConfigReader.h"
#include "components/datalibrary/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <sodium.h>

namespace DemoConfig {

namespace {

// QDir resolves a relative folder against the current working directory, so the same relative
// argument can give different roots from different working directories.
QString absolute(const QString &folder)
{
    return QDir(folder).absolutePath();
}

} // namespace

QString iniFile(const QString &folder)
{
    return absolute(folder) + QStringLiteral("/vellumar.ini");
}

QString keyFile(const QString &folder)
{
    return absolute(folder) + QStringLiteral("/segredo.key");
}

QString folderValue(const QString &folder, const QString &valueName)
{
    // Built once, on the first call. It maps a configuration key's text to its subfolder name. The
    // entry for InterfacePicturesFolder is a nested path, "estilos/Clássico", while StyleKey maps
    // to the parent "estilos".
    static const QHash<QString, QString> names{
        {ConfigKeys::HelpFolder.text(), QStringLiteral("ajuda")},
        {ConfigKeys::SignaturesFolder.text(), QStringLiteral("assinaturas")},
        {ConfigKeys::AudioFolder.text(), QStringLiteral("audio")},
        {ConfigKeys::ButtonRegionsFolder.text(), QStringLiteral("regioes")},
        {ConfigKeys::SpecialImagesFolder.text(), QStringLiteral("imagens_especiais")},
        {ConfigKeys::ExamTypeImagesFolder.text(), QStringLiteral("imagens_tipo_exame")},
        {ConfigKeys::ImagesFolder.text(), QStringLiteral("imagens")},
        {ConfigKeys::UneditedImagesFolder.text(), QStringLiteral("imagens_originais")},
        {ConfigKeys::JpgTempFolder.text(), QStringLiteral("jpgtemp")},
        {ConfigKeys::ReportFilesFolder.text(), QStringLiteral("laudos")},
        {ConfigKeys::PrintLayoutsXmlFolder.text(), QStringLiteral("layouts_impressao")},
        {ConfigKeys::PageLayoutsFolder.text(), QStringLiteral("layouts_pagina")},
        {ConfigKeys::MessagesFolder.text(), QStringLiteral("mensagens")},
        {ConfigKeys::InternetFolder.text(), QStringLiteral("internet")},
        {ConfigKeys::PdfFolder.text(), QStringLiteral("pdf")},
        {ConfigKeys::ReportTemplatesFolder.text(), QStringLiteral("relatorios")},
        {ConfigKeys::ReportPrintTemplatesFolder.text(), QStringLiteral("relatorios_impressao")},
        {ConfigKeys::PanelLayoutsFolder.text(), QStringLiteral("paineis")},
        {ConfigKeys::ServerProgramFolder.text(), QStringLiteral("servidor")},
        {ConfigKeys::VideoFolder.text(), QStringLiteral("video")},
        {ConfigKeys::InterfacePicturesFolder.text(), QStringLiteral("estilos/Clássico")},
        {ConfigKeys::AuxiliaryFolder.text(), QStringLiteral("auxiliar")},
        {ConfigKeys::SoundsFolder.text(), QStringLiteral("sons")},
        {ConfigKeys::ProgramFilesFolder.text(), QStringLiteral("programas")},
        {ConfigKeys::PDF995Folder.text(), QStringLiteral("pdf995")},
        {ConfigKeys::LabelOutputFolder.text(), QStringLiteral("etiquetas")},
        {ConfigKeys::StyleKey.text(), QStringLiteral("estilos")},
    };
    QString sub = names.value(valueName);
    // A key missing from the table gets a derived name: a trailing "Folder" is dropped and the
    // rest is lowercased, so a key text "LogsFolder" would give "logs".
    if (sub.isEmpty()) {
        sub = valueName;
        if (sub.endsWith(QLatin1String("Folder")))
            sub.chop(6);
        sub = sub.toLower();
    }
    // The result always ends with '/'. For a root of /demo and the value for ImagesFolder, this
    // gives "/demo/imagens/".
    return absolute(folder) + QLatin1Char('/') + sub + QLatin1Char('/');
}

QString secondIniFile(const QString &folder)
{
    return absolute(folder) + QStringLiteral("/estacao2.ini");
}

QString secondWorkstation()
{
    return QStringLiteral("ESTACAO2");
}

bool write(const QString &folder, QString *error, QStringList *written)
{
    const QString root = absolute(folder);
    // The folder becomes part of two connection texts, where ';' separates items.
    if (root.contains(QLatin1Char(';'))) {
        if (error)
            *error = QStringLiteral("A pasta '%1' não pode conter ';'.").arg(root);
        return false;
    }
    // This is read before mkpath, so permissions are narrowed only on a folder this call creates;
    // an existing folder keeps the rights it already had.
    const bool fresh = !QFileInfo::exists(root);
    if (!QDir().mkpath(root)) {
        if (error)
            *error = QStringLiteral("Não foi possível criar a pasta '%1'.").arg(root);
        return false;
    }
    // The clinic's databases, pictures and key live here: the owner's alone.
    if (fresh)
        QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    const QString key = keyFile(root);
    // An existing key file is never replaced, even if it is short or empty, so the secrets already
    // stored with it stay readable.
    if (!QFileInfo::exists(key)) {
        // sodium_init returns a negative value only on failure; a repeated call returns 1, which
        // passes this check.
        if (sodium_init() < 0) {
            if (error)
                *error = QStringLiteral("Não foi possível iniciar o gerador de números aleatórios.");
            return false;
        }
        QByteArray bytes(32, Qt::Uninitialized);
        randombytes_buf(bytes.data(), size_t(bytes.size()));
        QFile file(key);
        // Created with the owner's rights only, never readable by others for a moment.
        const bool ok = file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)
            && file.write(bytes) == bytes.size() && file.flush();
        // The random bytes are wiped from memory whether or not they reached the file.
        sodium_memzero(bytes.data(), size_t(bytes.size()));
        if (!ok) {
            if (error)
                *error = QStringLiteral("Ao gravar o arquivo '%1', ocorreu o seguinte erro: %2").arg(key, file.errorString());
            // The partial file is removed because the existence check above would otherwise skip
            // it on the next call and keep a truncated key.
            file.close();
            file.remove();
            return false;
        }
        file.close();
        if (written)
            *written << key;
    }

    // The second file is a second workstation on this computer, for trying
    // the messages between workstations: its own identity and messages folder,
    // a port the system chooses.
    for (const bool second : {false, true}) {
    const QString ini = second ? secondIniFile(root) : iniFile(root);
    // Each file is checked on its own, so a missing estacao2.ini is written next to an existing
    // vellumar.ini, and the reverse.
    if (!QFileInfo::exists(ini)) {
        // Written as a clinic writes it by hand: one key a line, the whole
        // value after the "=".
        IniFile settings;
        settings.load(ini);
        const QString section = QStringLiteral("Vellumar");
        namespace K = ConfigKeys;
        // Both connection texts embed the root directly; this is why the ';' check above rejects
        // such folders.
        settings.setValue(section, K::MainConnectionString.text(), QStringLiteral("Provider=SQLite;Data Source=%1/clinica.db").arg(root));
        settings.setValue(section, K::LocalConnectionString.text(), QStringLiteral("Provider=SQLite;Data Source=%1/local.db").arg(root));
        for (const ConfigKey &folder : K::folders())
            settings.setValue(section, folder.text(), folderValue(root, folder.text()));
        // StyleKey is written by itself, apart from the folders() loop.
        settings.setValue(section, K::StyleKey.text(), folderValue(root, K::StyleKey.text()));
        settings.setValue(section, K::SessionLoginText.text(), QStringLiteral("Vellumar"));
        settings.setValue(section, K::SessionLoginNumber.text(), QStringLiteral("1"));
        settings.setValue(section, K::SecretKeyFile.text(), key);
        settings.setValue(section, K::MessagingAddress.text(), QStringLiteral("127.0.0.1"));
        // The second workstation gets its own name, a messages folder "mensagens2" beside the
        // shared root, and port "0".
        if (second) {
            settings.setValue(section, K::WorkstationName.text(), secondWorkstation());
            settings.setValue(section, K::MessagingPort.text(), QStringLiteral("0"));
            settings.setValue(section, K::MessagesFolder.text(), root + QStringLiteral("/mensagens2/"));
        }
        // Permissions are narrowed only after a successful save, because the file exists only
        // then.
        const bool saved = settings.save();
        if (saved)
            QFile::setPermissions(ini, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (!saved) {
            if (error)
                *error = QStringLiteral("Não foi possível gravar o arquivo '%1'.").arg(ini);
            return false;
        }
        if (written)
            *written << ini;
    }
    }
    return true;
}

} // namespace DemoConfig
