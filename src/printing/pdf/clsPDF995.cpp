/*
 * Wraps the PDF995 virtual printer through its INI files: it locates the settings INI under the
 * configured install folder and the sync INI under the all-users profile, and checks for a print
 * queue by name. Around a print, PDFAntesImprimir writes the target PDF path into the settings INI
 * and PDFDepoisImprimir later waits on the progress flag and blanks that path again, so the two
 * are called in that order with the same settings file. The injected clock does every wait,
 * letting tests run the polling without real time.
 */
#include "printing/pdf/clsPDF995.h"

#include "app/ConfigKeys.h"
#include "app/ConfigReader.h"
#include "app/MessageService.h"
#include "components/datalibrary/IniFile.h"

#include <QFileInfo>
#include <QPrinterInfo>

const QString clsPDF995::QueueName = QStringLiteral("PDF995");
const QString clsPDF995::Section = QStringLiteral("PARAMETERS");
const QString clsPDF995::OutputFileKey = QStringLiteral("Output File");
const QString clsPDF995::AutoLaunchKey = QStringLiteral("AutoLaunch");
const QString clsPDF995::ConversionKey = QStringLiteral("Conversion Parameters");
const QString clsPDF995::GeneratingKey = QStringLiteral("Generating PDF CS");
const QString clsPDF995::DefaultConversion = QStringLiteral(
    "-sDEVICE=pdfwrite -q -dMargins=\"{ -200 0 }\" -dPDFSETTINGS=/prepress -dCompatibilityLevel=1.3 -dNOPAUSE -dBATCH");

namespace {

// Backslashes become slashes and one trailing slash is added, so "C:\PDF995" gives "C:/PDF995/";
// an empty folder stays empty, which the callers here treat as not configured.
QString withSlash(QString folder)
{
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

} // namespace

// A null clock falls back to the system clock, so m_clock is never null.
clsPDF995::clsPDF995(std::shared_ptr<PdfPrinterClock> clock)
    : m_clock(clock ? std::move(clock) : PdfPrinterClock::system())
{
}

QString clsPDF995::INICaminhoObter()
{
    return INICaminhoObter(ConfigReader::current().value(ConfigKeys::PDF995Folder));
}

QString clsPDF995::INICaminhoObter(const QString &installFolder)
{
    const QString folder = withSlash(installFolder.trimmed());
    if (folder.isEmpty())
        return {};
    const QString path = folder + QStringLiteral("pdf995/res/pdf995.ini");
    // The path is returned only when the file exists; otherwise the result is empty.
    return QFileInfo(path).isFile() ? path : QString();
}

QString clsPDF995::SyncINICaminhoObter()
{
    return SyncINICaminhoObter(qEnvironmentVariable("ALLUSERSPROFILE"));
}

QString clsPDF995::SyncINICaminhoObter(const QString &allUsersProfile)
{
    const QString folder = withSlash(allUsersProfile.trimmed());
    if (folder.isEmpty())
        return {};
    // The two locations are tried in this order and the first existing file wins.
    for (const QString &candidate : {QStringLiteral("pdf995/pdfsync.ini"), QStringLiteral("dados de aplicativos/pdf995/pdfsync.ini")}) {
        if (QFileInfo(folder + candidate).isFile())
            return folder + candidate;
    }
    return {};
}

QString clsPDF995::ImpressoraPadraoObter()
{
    return QPrinterInfo::defaultPrinterName();
}

bool clsPDF995::ImpressoaPadraoConfigurar(const QString &deviceName, QString *queue)
{
    // Names are compared in upper case, and the queue's installed spelling is handed back; the
    // system's printers are only read, never changed.
    const QString wanted = deviceName.toUpper();
    for (const QString &name : QPrinterInfo::availablePrinterNames()) {
        if (name.toUpper() == wanted) {
            if (queue)
                *queue = name;
            return true;
        }
    }
    return false;
}

void clsPDF995::missingSettings(const QString &settingsFile)
{
    Messages::show(QStringLiteral("Caminho '") + settingsFile
                       + QStringLiteral("' do INI da impressora PDF995 não existe, PDF não será gerado.\r\n"
                                        "Vá para Padrão | PDF995 e indique o caminho correto."),
                   Messages::attentionTitle());
}

bool clsPDF995::PDFAntesImprimir(const QString &settingsFile, const QString &pdfPath)
{
    if (!QFileInfo(settingsFile).isFile()) {
        missingSettings(settingsFile);
        return false;
    }
    IniFile ini;
    if (!ini.load(settingsFile)) {
        Messages::error(Messages::failedWhile(QStringLiteral("ler o INI da impressora PDF995")), ini.lastErrorNumber(), ini.lastErrorText());
        return false;
    }
    ini.setValue(Section, OutputFileKey, pdfPath);
    ini.setValue(Section, AutoLaunchKey, QStringLiteral("0"));
    // The user's own conversion settings stay.
    if (ini.value(Section, ConversionKey).isEmpty())
        ini.setValue(Section, ConversionKey, DefaultConversion);
    if (!ini.save()) {
        Messages::error(Messages::failedWhile(QStringLiteral("gravar o INI da impressora PDF995")), ini.lastErrorNumber(), ini.lastErrorText());
        return false;
    }
    return true;
}

bool clsPDF995::PDFDepoisImprimir(const QString &settingsFile, const QString &progressFile, const QString &pdfPath)
{
    Q_UNUSED(pdfPath)
    if (!QFileInfo(settingsFile).isFile()) {
        missingSettings(settingsFile);
        return false;
    }
    // The deadline counts from after the first pause, so the longest wait is FirstWaitMs plus
    // PollLimitMs plus up to one PollStepMs.
    m_clock->sleep(FirstWaitMs);
    // A printer that never clears its flag (or a missing progress file that
    // reads as cleared) costs at most the limit.
    const qint64 start = m_clock->elapsed();
    while (IniFile::read(progressFile, Section, GeneratingKey) == QLatin1String("1") && m_clock->elapsed() - start < PollLimitMs)
        m_clock->sleep(PollStepMs);

    // The settings INI is loaded again after the wait rather than kept from before the print, and
    // its output path is then blanked.
    IniFile ini;
    if (!ini.load(settingsFile)) {
        Messages::error(Messages::failedWhile(QStringLiteral("ler o INI da impressora PDF995")), ini.lastErrorNumber(), ini.lastErrorText());
        return false;
    }
    ini.setValue(Section, OutputFileKey, QString());
    ini.setValue(Section, AutoLaunchKey, QStringLiteral("0"));
    if (!ini.save()) {
        Messages::error(Messages::failedWhile(QStringLiteral("gravar o INI da impressora PDF995")), ini.lastErrorNumber(), ini.lastErrorText());
        return false;
    }
    return true;
}
