#pragma once

#include <QList>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QString>

// One object of a report template. Geometry is in millimetres, relative to the
// section (header and footer) or to the band (body) that holds it.
struct ReportObject
{
    enum class Kind { Text, Image, Line };

    Kind kind = Kind::Text;
    QString name;
    QRectF box;
    QString text;          // static text of a text object
    QString field;         // data value shown instead of the static text
    QString prefix;        // put before a bound value that is not empty
    QString visibleWhen;   // data flag that must be set for the object to print
    QString fontFamily = QStringLiteral("Arial");
    double fontSize = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    bool crop = false;     // image: fill the box and cut the excess instead of fitting
    bool border = false;
    QString borderWhen;    // data flag that draws the border at run time
    double lineWidth = 0.3;
};

// A horizontal strip of the body: positioned objects, or the flowing text.
struct ReportBand
{
    QString name;
    double height = 0;                 // millimetres; unused for a flow
    bool flow = false;                 // rich text continued across pages
    QString field;                     // flow: the document it prints
    double left = 0, width = 0;        // flow: horizontal extent inside the body
    bool pageBreakBefore = false;
    QString pageBreakWhen;             // flag that forces the page break
    QString visibleWhen;
    bool suppressWhenEmpty = true;     // a band whose objects are all empty takes no room
    // A detail band prints once per row of the list data, in `columns`
    // cells across the body (filled across, then down), `columnGap` apart.
    bool detail = false;
    int columns = 1;
    double columnGap = 0;
    QList<ReportObject> objects;
};

struct ReportSection
{
    double height = 0;
    QList<ReportObject> objects;
};

// A report template: the ".rpt" file of a layout, optionally adjusted by the
// page definition (".lau") of the same layout.
class ReportTemplate
{
public:
    static ReportTemplate load(const QString &rptPath, QString *error);
    static ReportTemplate parse(const QByteArray &xml, const QString &origin, QString *error);

    // Applies a page definition: page size, orientation, margins and the
    // horizontal and vertical placement of named objects.
    bool applyPageDefinition(const QString &lauPath, QString *error);
    bool applyPageDefinitionXml(const QByteArray &xml, const QString &origin, QString *error);

    bool isValid() const { return m_valid; }
    QString name() const { return m_name; }
    QPageSize pageSize() const { return m_pageSize; }
    QPageLayout::Orientation orientation() const { return m_orientation; }
    QMarginsF margins() const { return m_margins; }

    ReportSection &header() { return m_header; }
    const ReportSection &header() const { return m_header; }
    ReportSection &footer() { return m_footer; }
    const ReportSection &footer() const { return m_footer; }
    QList<ReportBand> &bands() { return m_bands; }
    const QList<ReportBand> &bands() const { return m_bands; }

    // Every object whose name starts with the given text, in template order.
    QStringList objectNames(const QString &startingWith = QString()) const;
    ReportObject *findObject(const QString &name);

private:
    bool m_valid = false;
    QString m_name;
    QPageSize m_pageSize = QPageSize(QPageSize::A4);
    QPageLayout::Orientation m_orientation = QPageLayout::Portrait;
    QMarginsF m_margins = QMarginsF(15, 15, 15, 15);
    ReportSection m_header;
    ReportSection m_footer;
    QList<ReportBand> m_bands;
};
