/*
 * Builds ClinicFolders from the start-up configuration and joins folder and file names only when
 * the name cannot leave its folder. fromConfig copies each folder value as ConfigReader holds it,
 * and ConfigReader's load has already ended each one with '/'. current() adds the session's local
 * video folder, which is not a configuration key. join relies on that trailing slash and
 * concatenates without adding one.
 */
#include "app/ClinicFolders.h"

#include "app/ConfigKeys.h"
#include "app/ConfigReader.h"
#include "app/Session.h"

ClinicFolders ClinicFolders::fromConfig(const ConfigReader &config)
{
    namespace K = ConfigKeys;
    ClinicFolders f;
    f.help = config.value(K::HelpFolder);
    f.signatures = config.value(K::SignaturesFolder);
    f.audio = config.value(K::AudioFolder);
    f.buttonRegions = config.value(K::ButtonRegionsFolder);
    f.specialImages = config.value(K::SpecialImagesFolder);
    f.examTypeImages = config.value(K::ExamTypeImagesFolder);
    f.images = config.value(K::ImagesFolder);
    f.uneditedImages = config.value(K::UneditedImagesFolder);
    f.jpgTemp = config.value(K::JpgTempFolder);
    f.reportFiles = config.value(K::ReportFilesFolder);
    f.printLayoutsXml = config.value(K::PrintLayoutsXmlFolder);
    f.pageLayouts = config.value(K::PageLayoutsFolder);
    f.messages = config.value(K::MessagesFolder);
    f.internet = config.value(K::InternetFolder);
    f.pdf = config.value(K::PdfFolder);
    f.reportTemplates = config.value(K::ReportTemplatesFolder);
    f.reportPrintTemplates = config.value(K::ReportPrintTemplatesFolder);
    f.panelLayouts = config.value(K::PanelLayoutsFolder);
    f.serverProgram = config.value(K::ServerProgramFolder);
    f.video = config.value(K::VideoFolder);
    f.interfacePictures = config.value(K::InterfacePicturesFolder);
    f.auxiliary = config.value(K::AuxiliaryFolder);
    f.sounds = config.value(K::SoundsFolder);
    f.programFiles = config.value(K::ProgramFilesFolder);
    return f;
}

ClinicFolders ClinicFolders::current()
{
    ClinicFolders f = fromConfig(ConfigReader::current());
    // fromConfig leaves localVideo empty, since no configuration key feeds it; only current()
    // fills it.
    f.localVideo = Session::current().localVideoFolder;
    return f;
}

bool ClinicFolders::isPlainFileName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        // "laudo.jpg" passes, while "sub/laudo.jpg", "..\\x", "C:x" and any name with a tab or
        // newline fail; names like "a..b" still pass.
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20)
            return false;
    }
    return true;
}

QString ClinicFolders::join(const QString &folder, const QString &name)
{
    if (folder.isEmpty() || !isPlainFileName(name))
        return {};
    // Example: "/data/img/" + "a.jpg" gives "/data/img/a.jpg"; a folder without its trailing slash
    // would give "/data/imga.jpg".
    return folder + name;
}
