#pragma once

#include <QtGlobal>

#include <memory>

// The waits around one print on the PDF printer: the pause after the page is
// sent and the polling of the printer's progress file. The program's clock
// keeps the interface alive while it waits; tests put their own in its place.
class PdfPrinterClock
{
public:
    virtual ~PdfPrinterClock() = default;
    virtual void sleep(int milliseconds) = 0;
    // Milliseconds since the clock was made.
    virtual qint64 elapsed() const = 0;

    static std::shared_ptr<PdfPrinterClock> system();
};
