#pragma once

#include "printing/ReportRenderer.h"
#include "printing/ReportTemplate.h"

#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariantList>

class QPagedPaintDevice;
class QPrinter;
class Recordset;

// SQL text with its values bound by position; values never enter the text.
struct ReportQuery
{
    QString sql;
    QVariantList values;
};

// A list report of the report window: a template of the report-templates
// folder filled with the rows of a query (table 1, the detail bands) and one
// row of another (table 2, the fields of the other bands). Column names
// become field names upper-cased, as the page reports have them. Failures
// are shown through the message service and give false.
class ListReport
{
public:
    // The picture field that carries the exam's bar code on the protocol.
    static const QString BarCodeField;      // "CODIGO_BARRAS"
    // Set while table 1 has no rows, for a band that says so.
    static const QString NoRowsFlag;        // "SEM_LINHAS"
    static const QString ProtocolReport;    // "PROTOCOLO.RPT"
    static constexpr int BarCodeModule = 2;      // pixels per module
    static constexpr int BarCodeDpi = 96;        // pixels per inch of the picture
    static constexpr int BarCodeHeight = 48;     // pixels: half an inch

    ListReport(const QSqlDatabase &db, const QString &templatesFolder);

    // The report file of a name in the folder: the exact name, otherwise the
    // one file whose name matches without regard to case. Empty, with the
    // message in `message`, when the name is not a plain file name or no
    // file matches.
    static QString reportPath(const QString &folder, const QString &name, QString *message);
    // "PROTOCOLO.RPT" in any case.
    static bool takesBarCode(const QString &reportName);

    bool load(const QString &reportName);
    bool setTable1(const ReportQuery &query);
    // The recordset's rows (those its filter lets through), in its order.
    bool setTable1(Recordset &recordset);
    // Table 2's first row (none: its fields stay empty).
    bool setTable2(const ReportQuery &query);
    // The Code 128 symbol of `text` for every image object bound to the bar
    // code field, each sized to the picture at 96 pixels per inch. False
    // after its message when the text cannot be encoded.
    bool setBarCode(const QString &text);

    QString reportName() const { return m_name; }
    QString reportFile() const { return m_path; }
    const ReportTemplate &reportTemplate() const { return m_template; }
    const ReportData &data() const { return m_data; }
    int rowCount() const { return int(m_data.rows.size()); }

    bool render(QPagedPaintDevice *device, QString *error = nullptr);
    int lastPageCount() const { return m_pageCount; }
    bool exportPdf(const QString &path, QString *error = nullptr);
    // On the named printer; empty: the default printer.
    bool print(const QString &printerName, QString *error = nullptr);
    bool configurePrinter(QPrinter *printer, const QString &printerName, QString *error) const;

    // A column value as it prints: dates as dd/mm/yyyy, null as "".
    static QString displayValue(const QVariant &value);
    static QHash<QString, QString> fieldsOf(const QSqlRecord &record);

private:
    bool run(const ReportQuery &query, QList<QSqlRecord> *rows, int limit);

    QSqlDatabase m_db;
    QString m_folder;
    QString m_name;
    QString m_path;
    ReportTemplate m_template;
    ReportData m_data;
    int m_pageCount = 0;
};
