/*
 * Lists the configuration keys: folders() gives the folder keys in a fixed order, and all() gives
 * the text keys followed by those folders. Both lists are function-local statics built on the
 * first call, so the returned references stay valid for the life of the program.
 */
#include "app/ConfigKeys.h"

namespace ConfigKeys {

const QList<ConfigKey> &folders()
{
    // ConfigReader's load ends every key listed here with '/', including PDF995Folder and
    // LabelOutputFolder, which ClinicFolders does not carry.
    static const QList<ConfigKey> list{
        HelpFolder,
        SignaturesFolder,
        AudioFolder,
        ButtonRegionsFolder,
        SpecialImagesFolder,
        ExamTypeImagesFolder,
        ImagesFolder,
        UneditedImagesFolder,
        JpgTempFolder,
        ReportFilesFolder,
        PrintLayoutsXmlFolder,
        PageLayoutsFolder,
        MessagesFolder,
        InternetFolder,
        PdfFolder,
        ReportTemplatesFolder,
        ReportPrintTemplatesFolder,
        PanelLayoutsFolder,
        ServerProgramFolder,
        VideoFolder,
        InterfacePicturesFolder,
        AuxiliaryFolder,
        SoundsFolder,
        ProgramFilesFolder,
        PDF995Folder,
        LabelOutputFolder,
    };
    return list;
}

const QList<ConfigKey> &all()
{
    static const QList<ConfigKey> list = [] {
        QList<ConfigKey> keys{
            MainConnectionString,
            LocalConnectionString,
            ExternalPatientConnectionString,
            StyleKey,
            SessionLoginText,
            SessionLoginNumber,
            SecretKeyFile,
            MessagingAddress,
            MessagingPort,
            WorkstationName,
        };
        // The folders are appended after the text keys, which gives the order "texts first" that
        // the header promises.
        keys += folders();
        return keys;
    }();
    return list;
}

} // namespace ConfigKeys
