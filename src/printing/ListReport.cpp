/*
 * Fills a report template from the templates folder with query or recordset rows and renders it to
 * a printer or a PDF. load must come first: it finds the file through reportPath and replaces the
 * template. After it, setTable1 fills the detail rows, setTable2 merges one row into the texts,
 * and setBarCode adds the bar code picture and resizes its image objects in the loaded template.
 * render builds a new ReportRenderer over the template and data on each call, and both exportPdf
 * and print go through it, so lastPageCount follows the latest output.
 */
#include "printing/ListReport.h"

#include "app/ClinicFolders.h"
#include "app/MessageService.h"
#include "components/datalibrary/BoundQuery.h"
#include "components/datalibrary/Recordset.h"
#include "printing/PrintJob.h"
#include "printing/barcode/clsCode128.h"

#include <QBuffer>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>

#include <functional>

const QString ListReport::BarCodeField = QStringLiteral("CODIGO_BARRAS");
const QString ListReport::NoRowsFlag = QStringLiteral("SEM_LINHAS");
const QString ListReport::ProtocolReport = QStringLiteral("PROTOCOLO.RPT");

ListReport::ListReport(const QSqlDatabase &db, const QString &templatesFolder) : m_db(db), m_folder(templatesFolder)
{
    // Until a table 1 is set, the report counts as having no rows, so a band keyed on this flag
    // shows even when setTable1 is never called.
    m_data.flags.insert(NoRowsFlag, true);
}

QString ListReport::reportPath(const QString &folder, const QString &name, QString *message)
{
    // Every failure returns this empty path; the text is written only when the caller passed
    // somewhere to put it.
    auto refuse = [message](const QString &text) {
        if (message)
            *message = text;
        return QString();
    };
    // Report names come from the database too (a label type's report): none
    // may leave the folder.
    if (!ClinicFolders::isPlainFileName(name) || name.contains(QLatin1String("..")))
        return refuse(QStringLiteral("O nome do relatório '") + name + QStringLiteral("' não é válido."));
    if (folder.isEmpty())
        return refuse(QStringLiteral("Não foi localizado o arquivo '") + name + QStringLiteral("'."));
    // The folder is joined to the name as it stands, so it must end with its separator.
    const QString exact = folder + name;
    if (QFileInfo(exact).isFile())
        return exact;
    // Clinics name their files as the old system did; the case of a name is
    // not theirs to keep.
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    // This scan runs only when the exact name is not a file, and the first listed file that
    // matches without regard to case wins.
    for (const QString &file : files)
        if (file.compare(name, Qt::CaseInsensitive) == 0)
            return folder + file;
    return refuse(QStringLiteral("Não foi localizado o arquivo '") + exact + QStringLiteral("'."));
}

bool ListReport::takesBarCode(const QString &reportName)
{
    return reportName.toUpper() == ProtocolReport;
}

bool ListReport::load(const QString &reportName)
{
    QString message;
    const QString path = reportPath(m_folder, reportName, &message);
    if (path.isEmpty()) {
        Messages::show(message, Messages::attentionTitle());
        return false;
    }
    QString error;
    ReportTemplate t = ReportTemplate::load(path, &error);
    if (!t.isValid()) {
        Messages::show(error, Messages::attentionTitle());
        return false;
    }
    m_name = reportName;
    m_path = path;
    m_template = t;
    return true;
}

bool ListReport::run(const ReportQuery &query, QList<QSqlRecord> *rows, int limit)
{
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    // Values are bound by position through BoundQuery and never pasted into the SQL.
    if (!BoundQuery::exec(q, query.sql, query.values)) {
        Messages::error(Messages::failedWhile(QStringLiteral("obter os dados do relatório '") + m_name + QLatin1Char('\'')),
                        q.lastError().nativeErrorCode().toLongLong(), q.lastError().text());
        return false;
    }
    // The limit is tested before next(), so a limit of 1 fetches one row and no more; zero or less
    // reads every row.
    while ((limit <= 0 || rows->size() < limit) && q.next())
        rows->append(q.record());
    return true;
}

bool ListReport::setTable1(const ReportQuery &query)
{
    QList<QSqlRecord> records;
    if (!run(query, &records, 0))
        return false;
    // A failed query has already returned by here, so the previous rows and flag stay as they
    // were.
    m_data.rows.clear();
    m_data.rows.reserve(records.size());
    for (const QSqlRecord &r : records)
        m_data.rows.append(fieldsOf(r));
    m_data.flags.insert(NoRowsFlag, m_data.rows.isEmpty());
    return true;
}

bool ListReport::setTable1(Recordset &recordset)
{
    m_data.rows.clear();
    const QSqlRecord columns = recordset.columns();
    QStringList names;
    for (int i = 0; i < columns.count(); ++i)
        names << columns.fieldName(i).toUpper();
    // Builds one row from a column reader, keyed by the upper-cased column names, so both loops
    // below share the conversion.
    auto add = [&](const std::function<QVariant(int)> &value) {
        QHash<QString, QString> fields;
        for (int i = 0; i < names.size(); ++i)
            fields.insert(names.at(i), displayValue(value(i)));
        m_data.rows.append(fields);
    };
    if (!recordset.hasFilter()) {
        // Without a filter the rows are read by index, and the cursor is not moved.
        for (int row = 0; row < recordset.recordCount(); ++row)
            add([&](int i) { return recordset.rowValue(row, i); });
    } else {
        // Only the rows the filter lets through print, in their order.
        const int at = recordset.position();
        for (bool ok = recordset.moveFirst(); ok && !recordset.eof(); ok = recordset.moveNext())
            add([&](int i) { return recordset.value(i); });
        // A negative position means the cursor was on no row, so it is not put back.
        if (at >= 0)
            recordset.moveTo(at);
    }
    m_data.flags.insert(NoRowsFlag, m_data.rows.isEmpty());
    return true;
}

bool ListReport::setTable2(const ReportQuery &query)
{
    QList<QSqlRecord> records;
    if (!run(query, &records, 1))
        return false;
    if (!records.isEmpty()) {
        const QHash<QString, QString> fields = fieldsOf(records.first());
        // The fields are merged into the texts. Keys from an earlier table 2 that this row lacks
        // keep their values, and an empty result leaves the texts untouched.
        for (auto it = fields.begin(); it != fields.end(); ++it)
            m_data.texts.insert(it.key(), it.value());
    }
    return true;
}

bool ListReport::setBarCode(const QString &text)
{
    clsCode128 code;
    const QImage picture = code.Code128_Image(text, BarCodeModule, BarCodeHeight);
    if (picture.isNull()) {
        Messages::show(QStringLiteral("O código de barras de '") + text + QStringLiteral("' não pode ser gerado."),
                       Messages::attentionTitle());
        return false;
    }
    ReportPicture p;
    p.image = picture;
    // Smoothing would blur the edges of the bars when the picture is scaled.
    p.smooth = false;
    m_data.pictures.insert(BarCodeField, p);
    // The picture prints at its own size: its pixels at 96 per inch.
    const QSizeF mm(picture.width() * 25.4 / BarCodeDpi, picture.height() * 25.4 / BarCodeDpi);
    auto size = [&mm](QList<ReportObject> &objects) {
        for (ReportObject &o : objects)
            if (o.kind == ReportObject::Kind::Image && o.field.compare(BarCodeField, Qt::CaseInsensitive) == 0) {
                // The field takes the constant's exact case so it matches the key the picture was
                // stored under.
                o.field = BarCodeField;
                o.box.setSize(mm);
            }
    };
    // Only objects of the template loaded now are resized. A later load brings back that
    // template's own sizes, while the picture stays in the data.
    size(m_template.header().objects);
    size(m_template.footer().objects);
    for (ReportBand &b : m_template.bands())
        size(b.objects);
    return true;
}

bool ListReport::render(QPagedPaintDevice *device, QString *error)
{
    ReportRenderer renderer(m_template, m_data);
    const bool ok = renderer.render(device, error);
    // The page count is kept even when rendering fails.
    m_pageCount = renderer.pageCount();
    return ok;
}

bool ListReport::exportPdf(const QString &path, QString *error)
{
    QByteArray pdf;
    {
        // The whole PDF is rendered into memory first. The inner scope ends the writer and the
        // buffer before the bytes go to disk, and a failed render writes nothing.
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(300);
        writer.setCreator(QStringLiteral("Vellumar"));
        writer.setTitle(m_name);
        if (!render(&writer, error))
            return false;
    }
    // QSaveFile replaces the target only on commit, so a failed write leaves any existing file at
    // the path as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("Não foi possível gravar '%1': %2").arg(path, file.errorString());
        file.cancelWriting();
        return false;
    }
    return true;
}

bool ListReport::configurePrinter(QPrinter *printer, const QString &printerName, QString *error) const
{
    const QString chosen = PrintJob::choosePrinter(printerName, QPrinterInfo::availablePrinterNames(), QPrinterInfo::defaultPrinterName());
    // An empty choice is taken to mean that no printer is installed.
    if (chosen.isEmpty()) {
        if (error)
            *error = QStringLiteral("Não há impressora instalada neste computador.");
        return false;
    }
    printer->setPrinterName(chosen);
    printer->setDocName(m_name);
    return true;
}

bool ListReport::print(const QString &printerName, QString *error)
{
    QPrinter printer(QPrinter::HighResolution);
    if (!configurePrinter(&printer, printerName, error))
        return false;
    return render(&printer, error);
}

QString ListReport::displayValue(const QVariant &v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    // A date-time prints only its day; the time is dropped.
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy"));
    const QString s = v.toString();
    // SQLite keeps dates as ISO text.
    static const QRegularExpression iso(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}([T ]\\d{2}:\\d{2}(:\\d{2}(\\.\\d+)?)?)?$"));
    // Text shaped like yyyy-MM-dd, with an optional time after a T or a space, prints as its date
    // part in dd/MM/yyyy. Any other text prints as it is.
    if (iso.match(s).hasMatch())
        return QDate::fromString(s.left(10), Qt::ISODate).toString(QStringLiteral("dd/MM/yyyy"));
    return s;
}

QHash<QString, QString> ListReport::fieldsOf(const QSqlRecord &record)
{
    QHash<QString, QString> fields;
    // Names are upper-cased, so two columns that differ only in case become one field holding the
    // later column's value.
    for (int i = 0; i < record.count(); ++i)
        fields.insert(record.fieldName(i).toUpper(), displayValue(record.value(i)));
    return fields;
}
