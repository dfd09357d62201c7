#pragma once

#include "printing/ReportTemplate.h"

#include <QHash>
#include <QImage>
#include <QRectF>
#include <QString>

class QPagedPaintDevice;
class QTextDocument;

struct ReportPicture
{
    QImage image;
    QRectF crop;   // in image pixels; empty means the whole picture
    // Off for pictures whose pixels must stay sharp when scaled (bar codes).
    bool smooth = true;
};

// The values a template's fields are bound to. Documents are not owned and must
// outlive the rendering. "PAGINA" and "PAGINAS" are filled by the renderer.
struct ReportData
{
    QHash<QString, QString> texts;
    QHash<QString, const QTextDocument *> documents;
    QHash<QString, ReportPicture> pictures;
    QHash<QString, bool> flags;   // a flag that is not set counts as false
    QList<ReportObject> extraHeaderObjects;   // header objects made at run time
    // The rows a detail band repeats over; inside the band a field is looked
    // up in its row first, then among `texts`.
    QList<QHash<QString, QString>> rows;

    bool flag(const QString &name) const { return flags.value(name, false); }
};

// Draws a template filled with data onto a paged device (QPdfWriter, QPrinter).
class ReportRenderer
{
public:
    ReportRenderer(const ReportTemplate &report, const ReportData &data);

    // Sets the device's page layout, then paints every page.
    bool render(QPagedPaintDevice *device, QString *error = nullptr);
    int pageCount() const { return m_pageCount; }

private:
    const ReportTemplate &m_template;
    const ReportData &m_data;
    int m_pageCount = 0;
};
