#pragma once

#include "printing/ReportRenderer.h"
#include "printing/ReportTemplate.h"

#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <memory>

class QPagedPaintDevice;
class QSqlRecord;
class QPrinter;
class QTextDocument;
class QWidget;
class SettingsStore;

// The clinic's report options (Padrão_Laudo).
struct ReportOptions
{
    bool printDiagnosis = true;
    bool printResponsible = true;
    bool printResponsibleLine = true;
    bool printPageNumber = true;
    bool imageBorder = false;
    bool diagnosisPageBreak = false;
    bool printStageTitles = true;
    int stageTitleBorder = 3;
};

struct PrintImage
{
    QString comment;
    QString path;      // full path of the picture file
    QRectF crop;       // in picture pixels; empty when the picture is not cut
};

// One printed page of a report: the data the report is filled with and the
// output of the page to a preview, a printer or a PDF file.
class PrintJob
{
public:
    // Where a stage's title prints, as the report tab offers it and
    // Exame_Descritivo_Impressão_Tipo keeps it.
    enum class StageTitles { OnTextLine = 0, OwnLine = 1, None = 2 };
    // A stored kind; one the tab does not offer counts as its first choice.
    static StageTitles stageTitlesOf(int storedKind);

    static constexpr int DescriptiveLayout = 11;
    static constexpr int MinimumImageFields = 6;
    static const QString DefaultPrinterName;   // "<NENHUMA>"
    static const QString PreviewTitle;         // "Pré-visualização da impressão"

    PrintJob();
    ~PrintJob();
    PrintJob(const PrintJob &) = delete;
    PrintJob &operator=(const PrintJob &) = delete;

    void setOptions(const ReportOptions &options) { m_options = options; }
    const ReportOptions &options() const { return m_options; }
    // The exam's choice; the clinic's option not to print titles overrides it.
    void setStageTitles(StageTitles titles) { m_stageTitles = titles; }
    StageTitles stageTitles() const { return m_stageTitles; }
    void setAbbreviatePatient(bool on) { m_abbreviate = on; }
    void setExamNumber(const QString &number) { m_examNumber = number; }
    QString examNumber() const { return m_examNumber; }
    void setClientId(int id) { m_clientId = id; }
    int clientId() const { return m_clientId; }
    void setDiagnosis(const QString &text) { m_diagnosis = text; }
    QString diagnosis() const { return m_diagnosis; }
    // The responsible physician block, as RTF (see responsibleBlockRtf()).
    bool setResponsibleBlock(const QString &rtf, QString *error = nullptr);
    const QTextDocument *responsibleBlock() const { return m_responsible.get(); }
    void setSignaturePicturePath(const QString &path) { m_signaturePath = path; }
    QString signaturePicturePath() const { return m_signaturePath; }
    void setSignedByAnotherPathologist(bool on) { m_signedByOther = on; }
    bool signedByAnotherPathologist() const { return m_signedByOther; }
    void setCodingText(const QString &text) { m_coding = text; }
    QString codingText() const { return m_coding; }
    void setPageLayout(const QString &pageLayoutsFolder, int layout);
    int layout() const { return m_layout; }
    QString pageLayoutsFolder() const { return m_pageLayoutsFolder; }
    int reportNumber() const { return m_layout; }
    void setLogoLayout(int layout) { m_logoLayout = layout; }
    int logoLayout() const { return m_logoLayout; }
    // Left position of the signature block in centimetres as the settings hold it.
    void setSignatureLeft(const QString &centimetres) { m_signatureLeft = centimetres; }
    QString signatureLeftTwips() const;
    void setPrintLogo(bool on) { m_printLogo = on; }
    bool printLogo() const { return m_printLogo; }
    void setLogoPath(const QString &path) { m_logoPath = path; }

    void setHeaderField(const QString &name, const QString &value) { m_headerFields.insert(name, value); }
    QString headerField(const QString &name) const { return m_headerFields.value(name); }
    void addHeaderObject(const ReportObject &object) { m_headerObjects.append(object); }
    // One row of the client's header layout (Cliente_Cabeçalho, positions in twips):
    // its caption and the exam's value for its FieldName, abbreviated for "PACIENTE"
    // when the job asks for it.
    void addHeaderLayoutRow(const QSqlRecord &layoutRow, const QString &value);
    static QList<ReportObject> headerLayoutObjects(const QSqlRecord &layoutRow, const QString &value);

    // A stage text, in print order; stages with no text are left out when printed.
    bool addStageText(const QString &title, const QString &rtf, QString *error = nullptr);
    void addStageDocument(const QString &title, const QTextDocument &document);
    int stageCount() const { return int(m_stages.size()); }

    void addImage(const PrintImage &image) { m_images.append(image); }
    const QList<PrintImage> &images() const { return m_images; }
    int imageFieldCount() const { return qMax(MinimumImageFields, int(m_images.size())); }

    // The stage texts joined as they are printed, titles included when asked for.
    std::unique_ptr<QTextDocument> descriptiveText() const;

    // Loads the layout's report (".rpt") and its page definition (".lau"; the
    // logo layout's when it has one, "326.lau" for layout 7 when present).
    bool loadTemplate(const QString &reportFilesFolder, const QString &templatesFolder, QString *error);
    bool setTemplate(const ReportTemplate &report, QString *error = nullptr);
    const ReportTemplate &reportTemplate() const { return m_template; }

    bool render(QPagedPaintDevice *device, QString *error = nullptr);
    int lastPageCount() const { return m_lastPageCount; }
    bool exportPdf(const QString &path, QString *error = nullptr);
    // Prints on the named printer ("<NENHUMA>" or empty: the default printer);
    // the system default printer is never changed.
    bool print(const QString &printerName, QString *error = nullptr);

    // The data the template's fields are bound to.
    ReportData reportData(std::unique_ptr<QTextDocument> *descriptive) const;

    // The printer a configured name stands for, among the installed ones; empty
    // when there is none to print on.
    static QString choosePrinter(const QString &configured, const QStringList &installed, const QString &defaultPrinter);
    bool configurePrinter(QPrinter *printer, const QString &printerName, QString *error) const;

    // The crop a thumbnail tag holds (CORTEL, CORTET, CORTEW, CORTEH, in
    // picture pixels); empty for "0|0|0|0", a missing or a malformed one.
    static QRectF cropFromTag(const QString &tag);
    static QString abbreviatedName(const QString &name);
    static QString codingText(const QString &morphology, const QString &topography);
    static QString responsibleBlockRtf(const QString &name, const QString &crm);
    static QString pageDefinitionPath(const QString &reportFilesFolder, int layout, int logoLayout);
    static QString pdfFileName(const QString &pdfFolder, const QString &examNumber, int page);
    static QString missingTemplateMessage(const QString &path);

private:
    struct Stage
    {
        QString title;
        std::unique_ptr<QTextDocument> document;
    };

    ReportOptions m_options;
    StageTitles m_stageTitles = StageTitles::OnTextLine;
    bool m_abbreviate = false;
    QString m_examNumber;
    int m_clientId = 0;
    QString m_diagnosis;
    std::unique_ptr<QTextDocument> m_responsible;
    QString m_signaturePath;
    bool m_signedByOther = false;
    QString m_coding;
    QString m_pageLayoutsFolder;
    int m_layout = DescriptiveLayout;
    int m_logoLayout = 0;
    QString m_signatureLeft = QStringLiteral("0");
    bool m_printLogo = true;
    QString m_logoPath;
    QHash<QString, QString> m_headerFields;
    QList<ReportObject> m_headerObjects;
    std::vector<Stage> m_stages;
    QList<PrintImage> m_images;
    ReportTemplate m_template;
    int m_lastPageCount = 0;
};
