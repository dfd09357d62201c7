#include "app/demo/DemoConfig.h"

#include "app/ConfigReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSettings>

#include <sodium.h>

namespace DemoConfig {

namespace {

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
    static const QHash<QString, QString> names{
        {QStringLiteral("HelpFolder"), QStringLiteral("ajuda")},
        {QStringLiteral("SignaturesFolder"), QStringLiteral("assinaturas")},
        {QStringLiteral("AudioFolder"), QStringLiteral("audio")},
        {QStringLiteral("ButtonRegionsFolder"), QStringLiteral("regioes")},
        {QStringLiteral("SpecialImagesFolder"), QStringLiteral("imagens_especiais")},
        {QStringLiteral("ExamTypeImagesFolder"), QStringLiteral("imagens_tipo_exame")},
        {QStringLiteral("ImagesFolder"), QStringLiteral("imagens")},
        {QStringLiteral("UneditedImagesFolder"), QStringLiteral("imagens_originais")},
        {QStringLiteral("JpgTempFolder"), QStringLiteral("jpgtemp")},
        {QStringLiteral("ReportFilesFolder"), QStringLiteral("laudos")},
        {QStringLiteral("PrintLayoutsXmlFolder"), QStringLiteral("layouts_impressao")},
        {QStringLiteral("PageLayoutsFolder"), QStringLiteral("layouts_pagina")},
        {QStringLiteral("MessagesFolder"), QStringLiteral("mensagens")},
        {QStringLiteral("InternetFolder"), QStringLiteral("internet")},
        {QStringLiteral("PdfFolder"), QStringLiteral("pdf")},
        {QStringLiteral("ReportTemplatesFolder"), QStringLiteral("relatorios")},
        {QStringLiteral("ReportPrintTemplatesFolder"), QStringLiteral("relatorios_impressao")},
        {QStringLiteral("PanelLayoutsFolder"), QStringLiteral("paineis")},
        {QStringLiteral("ServerProgramFolder"), QStringLiteral("servidor")},
        {QStringLiteral("VideoFolder"), QStringLiteral("video")},
        {QStringLiteral("InterfacePicturesFolder"), QStringLiteral("estilos/Clássico")},
        {QStringLiteral("AuxiliaryFolder"), QStringLiteral("auxiliar")},
        {QStringLiteral("SoundsFolder"), QStringLiteral("sons")},
        {QStringLiteral("ProgramFilesFolder"), QStringLiteral("programas")},
        {QStringLiteral("StyleKey"), QStringLiteral("estilos")},
    };
    QString sub = names.value(valueName);
    if (sub.isEmpty()) {
        sub = valueName;
        if (sub.endsWith(QLatin1String("Folder")))
            sub.chop(6);
        sub = sub.toLower();
    }
    return absolute(folder) + QLatin1Char('/') + sub + QLatin1Char('/');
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
    if (!QDir().mkpath(root)) {
        if (error)
            *error = QStringLiteral("Não foi possível criar a pasta '%1'.").arg(root);
        return false;
    }

    const QString key = keyFile(root);
    if (!QFileInfo::exists(key)) {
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
        sodium_memzero(bytes.data(), size_t(bytes.size()));
        if (!ok) {
            if (error)
                *error = QStringLiteral("Ao gravar o arquivo '%1', ocorreu o seguinte erro: %2").arg(key, file.errorString());
            file.close();
            file.remove();
            return false;
        }
        file.close();
        if (written)
            *written << key;
    }

    const QString ini = iniFile(root);
    if (!QFileInfo::exists(ini)) {
        QSettings settings(ini, QSettings::IniFormat);
        settings.beginGroup(QStringLiteral("Vellumar"));
        settings.setValue(QStringLiteral("MainConnectionString"),
                          QStringLiteral("Provider=SQLite;Data Source=%1/clinica.db").arg(root));
        settings.setValue(QStringLiteral("LocalConnectionString"),
                          QStringLiteral("Provider=SQLite;Data Source=%1/local.db").arg(root));
        for (const QString &name : ConfigReader::folderNames())
            settings.setValue(name, folderValue(root, name));
        settings.setValue(QStringLiteral("StyleKey"), folderValue(root, QStringLiteral("StyleKey")));
        settings.setValue(QStringLiteral("SessionLoginText"), QStringLiteral("Vellumar"));
        settings.setValue(QStringLiteral("SessionLoginNumber"), 1);
        settings.setValue(QStringLiteral("SecretKeyFile"), key);
        settings.endGroup();
        settings.sync();
        if (settings.status() != QSettings::NoError) {
            if (error)
                *error = QStringLiteral("Não foi possível gravar o arquivo '%1'.").arg(ini);
            return false;
        }
        if (written)
            *written << ini;
    }
    return true;
}

} // namespace DemoConfig
