#pragma once

#include "printing/pdf/PdfPrinterClock.h"

#include <QString>

#include <memory>

// Steers the PDF995 printer around one print through its INI files: before
// the print its settings file names the PDF to write; after it the program
// waits for the printer's progress flag to clear and empties the name again.
class clsPDF995
{
public:
    static const QString QueueName;            // "PDF995"
    static const QString Section;              // "PARAMETERS"
    static const QString OutputFileKey;        // "Output File"
    static const QString AutoLaunchKey;        // "AutoLaunch"
    static const QString ConversionKey;        // "Conversion Parameters"
    static const QString GeneratingKey;        // "Generating PDF CS"
    static const QString DefaultConversion;

    static constexpr int FirstWaitMs = 1000;
    static constexpr int PollStepMs = 1000;
    static constexpr int PollLimitMs = 60000;

    // Without a clock, the program's.
    explicit clsPDF995(std::shared_ptr<PdfPrinterClock> clock = {});

    PdfPrinterClock &clock() const { return *m_clock; }

    // "pdf995.ini" under the configured PDF995 folder when it is there.
    static QString INICaminhoObter();
    static QString INICaminhoObter(const QString &installFolder);
    // "pdfsync.ini" under ALLUSERSPROFILE when it is there.
    static QString SyncINICaminhoObter();
    static QString SyncINICaminhoObter(const QString &allUsersProfile);

    // The default printer's name; empty when no printer is installed.
    static QString ImpressoraPadraoObter();
    // The installed queue whose name, upper-cased, is `deviceName`
    // upper-cased. Each job names its printer: the system default is never
    // changed.
    static bool ImpressoaPadraoConfigurar(const QString &deviceName, QString *queue);

    bool PDFAntesImprimir(const QString &settingsFile, const QString &pdfPath);
    bool PDFDepoisImprimir(const QString &settingsFile, const QString &progressFile, const QString &pdfPath);

private:
    static void missingSettings(const QString &settingsFile);

    std::shared_ptr<PdfPrinterClock> m_clock;
};
