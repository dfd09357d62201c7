#pragma once

#include <QList>
#include <QString>

// A value of the start-up configuration ("vellumar.ini"), by the name it has
// there. Folder values always end with '/'.
struct ConfigKey
{
    const char *name;
    bool folder = false;

    QString text() const { return QString::fromLatin1(name); }
};

// Every key of the start-up configuration; the program reads no other.
namespace ConfigKeys {

inline constexpr ConfigKey MainConnectionString{"MainConnectionString"};
inline constexpr ConfigKey LocalConnectionString{"LocalConnectionString"};
inline constexpr ConfigKey ExternalPatientConnectionString{"ExternalPatientConnectionString"};
inline constexpr ConfigKey StyleKey{"StyleKey"};
inline constexpr ConfigKey SessionLoginText{"SessionLoginText"};
inline constexpr ConfigKey SessionLoginNumber{"SessionLoginNumber"};
inline constexpr ConfigKey SecretKeyFile{"SecretKeyFile"};
// Where this workstation listens for messages; by default its own address
// and the program's port (0 lets the system choose).
inline constexpr ConfigKey MessagingAddress{"MessagingAddress"};
inline constexpr ConfigKey MessagingPort{"MessagingPort"};
// The registered workstation this program logs in as, in place of the
// computer's address or name (two instances on one computer).
inline constexpr ConfigKey WorkstationName{"WorkstationName"};

inline constexpr ConfigKey HelpFolder{"HelpFolder", true};
inline constexpr ConfigKey SignaturesFolder{"SignaturesFolder", true};
inline constexpr ConfigKey AudioFolder{"AudioFolder", true};
inline constexpr ConfigKey ButtonRegionsFolder{"ButtonRegionsFolder", true};
inline constexpr ConfigKey SpecialImagesFolder{"SpecialImagesFolder", true};
inline constexpr ConfigKey ExamTypeImagesFolder{"ExamTypeImagesFolder", true};
inline constexpr ConfigKey ImagesFolder{"ImagesFolder", true};
inline constexpr ConfigKey UneditedImagesFolder{"UneditedImagesFolder", true};
inline constexpr ConfigKey JpgTempFolder{"JpgTempFolder", true};
inline constexpr ConfigKey ReportFilesFolder{"ReportFilesFolder", true};
inline constexpr ConfigKey PrintLayoutsXmlFolder{"PrintLayoutsXmlFolder", true};
inline constexpr ConfigKey PageLayoutsFolder{"PageLayoutsFolder", true};
inline constexpr ConfigKey MessagesFolder{"MessagesFolder", true};
inline constexpr ConfigKey InternetFolder{"InternetFolder", true};
inline constexpr ConfigKey PdfFolder{"PdfFolder", true};
inline constexpr ConfigKey ReportTemplatesFolder{"ReportTemplatesFolder", true};
inline constexpr ConfigKey ReportPrintTemplatesFolder{"ReportPrintTemplatesFolder", true};
inline constexpr ConfigKey PanelLayoutsFolder{"PanelLayoutsFolder", true};
inline constexpr ConfigKey ServerProgramFolder{"ServerProgramFolder", true};
inline constexpr ConfigKey VideoFolder{"VideoFolder", true};
inline constexpr ConfigKey InterfacePicturesFolder{"InterfacePicturesFolder", true};
inline constexpr ConfigKey AuxiliaryFolder{"AuxiliaryFolder", true};
inline constexpr ConfigKey SoundsFolder{"SoundsFolder", true};
inline constexpr ConfigKey ProgramFilesFolder{"ProgramFilesFolder", true};
// Where the PDF995 printer is installed (its "pdf995/res/pdf995.ini" lies
// under it); empty when this computer has none.
inline constexpr ConfigKey PDF995Folder{"PDF995Folder", true};
// Where label printers named "file:NAME" write their jobs.
inline constexpr ConfigKey LabelOutputFolder{"LabelOutputFolder", true};

// All of them, texts first.
const QList<ConfigKey> &all();
const QList<ConfigKey> &folders();

} // namespace ConfigKeys
