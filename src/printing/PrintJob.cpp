/*
 * Collects what one report is filled with (header fields and header layout rows, stage texts,
 * diagnosis, images, signature, logo and options), turns it into ReportData bound to a
 * ReportTemplate, and renders that through ReportRenderer to a printer, a PDF file or any paged
 * device. Callers set the data and setSignatureLeft first, then loadTemplate or setTemplate,
 * because the signature position is applied to the template only when it is set. Each render
 * builds its data afresh from the current members, so later changes show in the next output. Stage
 * texts and the responsible block are held as QTextDocuments parsed from RTF.
 */
#include "printing/PrintJob.h"

#include "app/BasVellumar.h"
#include "app/SettingsStore.h"
#include "components/text/RtfReader.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>
#include <QSqlRecord>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

const QString PrintJob::DefaultPrinterName = QStringLiteral("<NENHUMA>");
const QString PrintJob::PreviewTitle = QStringLiteral("Pré-visualização da impressão");

namespace {

// These names serve both as data keys in reportData and as the name prefixes setTemplate matches,
// case-insensitively, to find the signature objects to move.
const QString ResponsibleField = QStringLiteral("RESPONSÁVEL");
const QString SignatureField = QStringLiteral("ASSINATURA");
const QString DescriptiveField = QStringLiteral("DESCRITIVO");

// Plain text as RTF: control characters escaped, anything beyond ASCII as \uN.
QString rtfEscaped(const QString &text)
{
    QString out;
    for (QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('{') || c == QLatin1Char('}'))
            out += QLatin1Char('\\') + QString(c);
        else if (c.unicode() > 127)
            out += QStringLiteral("\\u%1?").arg(qint16(c.unicode()));
        else
            out += c;
    }
    return out;
}

bool hasText(const QTextDocument &d)
{
    // Whitespace-only text counts as empty, so such a stage is skipped when printed.
    return !d.toPlainText().trimmed().isEmpty();
}

// Diagnosis and image comments are stored as RTF; only their plain text
// reaches the report. Text that is not RTF is kept as it is.
QString plainText(const QString &text)
{
    // RTF output comes back trimmed, while text that is not RTF, or RTF that fails to parse, is
    // returned with its spacing untouched.
    if (!text.trimmed().startsWith(QLatin1String("{\\rtf")))
        return text;
    QTextDocument document;
    RtfReader reader;
    if (!reader.read(text, &document))
        return text;
    return document.toPlainText().trimmed();
}

} // namespace

PrintJob::PrintJob() = default;
PrintJob::~PrintJob() = default;

bool PrintJob::setResponsibleBlock(const QString &rtf, QString *error)
{
    // Parsed into a fresh document so that a failed parse leaves the previous block in place.
    auto doc = std::make_unique<QTextDocument>();
    RtfReader reader;
    if (!reader.read(rtf, doc.get())) {
        if (error)
            *error = reader.errorString();
        return false;
    }
    m_responsible = std::move(doc);
    return true;
}

void PrintJob::setPageLayout(const QString &pageLayoutsFolder, int layout)
{
    m_pageLayoutsFolder = pageLayoutsFolder;
    m_layout = layout;
}

QString PrintJob::signatureLeftTwips() const
{
    bool ok = false;
    // Accepts a decimal comma; with 567 twips per centimetre, "1,5" becomes 1.5, then 850.5,
    // rounded to "851". Text that does not parse yields "0".
    const double cm = QString(m_signatureLeft).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return QString::number(ok ? qRound(cm * 567.0) : 0);
}

bool PrintJob::addStageText(const QString &title, const QString &rtf, QString *error)
{
    auto doc = std::make_unique<QTextDocument>();
    RtfReader reader;
    if (!reader.read(rtf, doc.get())) {
        if (error)
            *error = reader.errorString();
        return false;
    }
    // On a parse failure nothing is appended, so the stage order holds only the stages that were
    // read.
    m_stages.push_back({title, std::move(doc)});
    return true;
}

void PrintJob::addStageDocument(const QString &title, const QTextDocument &document)
{
    // A clone, so later edits to the caller's document do not reach the printed stage.
    m_stages.push_back({title, std::unique_ptr<QTextDocument>(document.clone())});
}

PrintJob::StageTitles PrintJob::stageTitlesOf(int storedKind)
{
    // Any stored value other than 1 or 2 maps to OnTextLine; for example, 5 gives OnTextLine.
    switch (storedKind) {
    case int(StageTitles::OwnLine):
        return StageTitles::OwnLine;
    case int(StageTitles::None):
        return StageTitles::None;
    default:
        return StageTitles::OnTextLine;
    }
}

std::unique_ptr<QTextDocument> PrintJob::descriptiveText() const
{
    auto out = std::make_unique<QTextDocument>();
    QTextCursor c(out.get());
    // The clinic's printStageTitles option being off forces None, whatever the exam chose.
    const StageTitles titles = m_options.printStageTitles ? m_stageTitles : StageTitles::None;
    bool first = true;
    for (const Stage &s : m_stages) {
        if (!hasText(*s.document))
            continue;
        // A block break separates stages, and only stages that have text count, so no empty block
        // precedes the first printed stage.
        if (!first)
            c.insertBlock();
        first = false;
        // A blank or whitespace-only title prints no title line and no prefix.
        const bool titled = titles != StageTitles::None && !s.title.trimmed().isEmpty();
        if (titled && titles == StageTitles::OwnLine) {
            QTextCharFormat f;
            f.setFontFamilies({QStringLiteral("Arial")});
            f.setFontPointSize(11);
            f.setFontWeight(QFont::Bold);
            QTextBlockFormat b;
            b.setTopMargin(6);
            b.setBottomMargin(3);
            c.setBlockFormat(b);
            c.insertText(s.title, f);
            // The empty formats keep the stage text that follows from inheriting the bold 11-point
            // Arial of the title block.
            c.insertBlock(QTextBlockFormat(), QTextCharFormat());
        }
        const int start = c.position();
        c.insertFragment(QTextDocumentFragment(s.document.get()));
        if (titled && titles == StageTitles::OnTextLine) {
            // The title opens the stage's first line of text, in that line's
            // font made bold.
            QTextBlock b = out->findBlock(start);
            // Skips blank leading lines inside the fragment just inserted, so that the title lands
            // on the first line that has text. If none is found before the cursor, it falls back
            // to the fragment's start.
            while (b.isValid() && b.position() < c.position() && b.text().trimmed().isEmpty())
                b = b.next();
            QTextCursor at(out.get());
            at.setPosition(b.isValid() && b.position() < c.position() ? b.position() : start);
            QTextCharFormat f = at.charFormat();
            f.setFontWeight(QFont::Bold);
            const QString title = s.title.trimmed();
            // "Macroscopia" becomes "Macroscopia: " and "Macroscopia:" becomes "Macroscopia: ", so
            // there is never a doubled colon.
            at.insertText(title + (title.endsWith(QLatin1Char(':')) ? QStringLiteral(" ") : QStringLiteral(": ")), f);
        }
    }
    return out;
}

// `descriptive` receives ownership of the joined stage document because the data keeps only a raw
// pointer to it. The caller must keep it alive until rendering ends, as render does.
ReportData PrintJob::reportData(std::unique_ptr<QTextDocument> *descriptive) const
{
    ReportData d;
    for (auto it = m_headerFields.cbegin(); it != m_headerFields.cend(); ++it)
        d.texts.insert(it.key(), it.value());
    // Abbreviation replaces the plain header field only when one named PACIENTE was set. Header
    // layout rows are abbreviated separately in addHeaderLayoutRow.
    if (m_abbreviate && d.texts.contains(QStringLiteral("PACIENTE")))
        d.texts.insert(QStringLiteral("PACIENTE"), abbreviatedName(d.texts.value(QStringLiteral("PACIENTE"))));
    d.texts.insert(QStringLiteral("NÚMERO_EXAME"), m_examNumber);
    d.texts.insert(QStringLiteral("DIAGNÓSTICO"), plainText(m_diagnosis));
    d.texts.insert(QStringLiteral("CIDO"), m_coding);
    *descriptive = descriptiveText();
    d.documents.insert(DescriptiveField, descriptive->get());
    if (m_responsible)
        d.documents.insert(ResponsibleField, m_responsible.get());
    // At least MinimumImageFields slots are filled. Slots beyond the added images get an empty
    // comment and no picture, so with 2 images, COMENTÁRIO3 to COMENTÁRIO6 are empty.
    for (int i = 0; i < imageFieldCount(); ++i) {
        const QString n = QString::number(i + 1);
        if (i >= m_images.size()) {
            d.texts.insert(QStringLiteral("COMENTÁRIO") + n, QString());
            continue;
        }
        const PrintImage &img = m_images.at(i);
        QImageReader reader(img.path);
        // Applies the orientation stored in the picture file before the crop rectangle is used.
        reader.setAutoTransform(true);
        d.pictures.insert(QStringLiteral("IMAGEM") + n, {reader.read(), img.crop});
        d.texts.insert(QStringLiteral("COMENTÁRIO") + n, plainText(img.comment));
    }
    if (!m_signaturePath.isEmpty())
        d.pictures.insert(SignatureField, {QImage(m_signaturePath), {}});
    // The logo is bound only when logo printing is on and a path was given; the IMPRIMIR_LOGOTIPO
    // flag below still follows m_printLogo alone.
    if (m_printLogo && !m_logoPath.isEmpty())
        d.pictures.insert(QStringLiteral("LOGOTIPO"), {QImage(m_logoPath), {}});
    d.flags.insert(QStringLiteral("IMPRIMIR_DIAGNÓSTICO"), m_options.printDiagnosis);
    d.flags.insert(QStringLiteral("IMPRIMIR_RESPONSÁVEL"), m_options.printResponsible);
    // The responsible line prints only when the responsible block itself prints.
    d.flags.insert(QStringLiteral("IMPRIMIR_LINHA_RESPONSÁVEL"), m_options.printResponsible && m_options.printResponsibleLine);
    d.flags.insert(QStringLiteral("IMPRIMIR_NÚMERO_PÁGINA"), m_options.printPageNumber);
    d.flags.insert(QStringLiteral("BORDA_IMAGEM"), m_options.imageBorder);
    d.flags.insert(QStringLiteral("DIAGNÓSTICO_NOVA_PÁGINA"), m_options.diagnosisPageBreak);
    d.flags.insert(QStringLiteral("IMPRIMIR_LOGOTIPO"), m_printLogo);
    d.flags.insert(QStringLiteral("ASSINADO_POR_OUTRO"), m_signedByOther);
    d.extraHeaderObjects = m_headerObjects;
    return d;
}

// The folder is joined to the file name as it is, so it must end with a separator. The preference
// order is: the logo layout's file if it exists, then 326.lau for layout 7 if it exists, else the
// layout's own file. For example, "/r/" with layout 3 and logo 0 gives "/r/3.lau", returned even
// when that file is absent.
QString PrintJob::pageDefinitionPath(const QString &reportFilesFolder, int layout, int logoLayout)
{
    if (logoLayout > 0) {
        const QString logo = reportFilesFolder + QString::number(logoLayout) + QStringLiteral(".lau");
        if (QFile::exists(logo))
            return logo;
    }
    if (layout == 7) {
        const QString replacement = reportFilesFolder + QStringLiteral("326.lau");
        if (QFile::exists(replacement))
            return replacement;
    }
    return reportFilesFolder + QString::number(layout) + QStringLiteral(".lau");
}

QString PrintJob::missingTemplateMessage(const QString &path)
{
    return QStringLiteral("Não foi localizado o arquivo '") + path
           + QStringLiteral("'. Não será possível:\n- gerar pdf\n- imprimir\n- previsualização da impressão");
}

bool PrintJob::loadTemplate(const QString &reportFilesFolder, const QString &templatesFolder, QString *error)
{
    const QString lau = pageDefinitionPath(reportFilesFolder, m_layout, m_logoLayout);
    const QString rpt = templatesFolder + QString::number(m_layout) + QStringLiteral(".rpt");
    // Both files are checked before anything is parsed; the .lau is checked first, so the message
    // names it when both are missing.
    for (const QString &path : {lau, rpt}) {
        if (!QFile::exists(path)) {
            if (error)
                *error = missingTemplateMessage(path);
            return false;
        }
    }
    ReportTemplate t = ReportTemplate::load(rpt, error);
    // When the template is invalid, the error comes from ReportTemplate::load through the same
    // `error` pointer.
    if (!t.isValid() || !t.applyPageDefinition(lau, error))
        return false;
    return setTemplate(t, error);
}

bool PrintJob::setTemplate(const ReportTemplate &report, QString *error)
{
    if (!report.isValid()) {
        if (error)
            *error = QStringLiteral("Modelo de relatório inválido.");
        return false;
    }
    m_template = report;
    // The signature block moves to the user's signature position.
    bool ok = false;
    const double cm = QString(m_signatureLeft).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    // The box position is in millimetres, so centimetres are multiplied by 10; "2,5" moves each
    // matching object's left edge to 25. A zero or unparsable value keeps the template's own
    // positions.
    if (ok && cm > 0) {
        for (const QString &name : m_template.objectNames())
            if (name.startsWith(ResponsibleField, Qt::CaseInsensitive) || name.startsWith(SignatureField, Qt::CaseInsensitive))
                m_template.findObject(name)->box.moveLeft(cm * 10.0);
    }
    return true;
}

bool PrintJob::render(QPagedPaintDevice *device, QString *error)
{
    // Owns the joined stage document for the whole render, since the data refers to it by raw
    // pointer.
    std::unique_ptr<QTextDocument> descriptive;
    const ReportData data = reportData(&descriptive);
    ReportRenderer renderer(m_template, data);
    const bool ok = renderer.render(device, error);
    // The page count is updated even when rendering fails.
    m_lastPageCount = renderer.pageCount();
    return ok;
}

bool PrintJob::exportPdf(const QString &path, QString *error)
{
    QByteArray pdf;
    {
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(300);
        writer.setCreator(QStringLiteral("Vellumar"));
        writer.setTitle(m_examNumber);
        if (!render(&writer, error))
            return false;
    }
    // Written whole under a temporary name beside the target, then renamed
    // into place: a failed or killed run leaves the previous PDF as it was,
    // never a truncated one. A short write counts as a failure.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size() || !file.commit()) {
        // A short write (a full disk) sets no error of its own.
        if (error)
            *error = QStringLiteral("Não foi possível gravar '%1': %2")
                         .arg(path, file.error() == QFileDevice::NoError ? QStringLiteral("o arquivo não foi gravado por inteiro.")
                                                                         : file.errorString());
        // Discards the temporary file, so the existing PDF at `path` stays as it was.
        file.cancelWriting();
        return false;
    }
    return true;
}

QString PrintJob::choosePrinter(const QString &configured, const QStringList &installed, const QString &defaultPrinter)
{
    const QString name = configured.trimmed();
    // The default is used if it is installed; otherwise the first installed printer is chosen.
    // QStringList::value(0) gives an empty string when none is installed. A configured name that
    // is not installed falls back the same way.
    if (name.isEmpty() || name.compare(DefaultPrinterName, Qt::CaseInsensitive) == 0)
        return installed.contains(defaultPrinter) ? defaultPrinter : installed.value(0);
    if (installed.contains(name))
        return name;
    return installed.contains(defaultPrinter) ? defaultPrinter : installed.value(0);
}

bool PrintJob::configurePrinter(QPrinter *printer, const QString &printerName, QString *error) const
{
    const QString chosen = choosePrinter(printerName, QPrinterInfo::availablePrinterNames(), QPrinterInfo::defaultPrinterName());
    // The chosen name is empty only when no printer is installed.
    if (chosen.isEmpty()) {
        if (error)
            *error = QStringLiteral("Não há impressora instalada neste computador.");
        return false;
    }
    // Only this job's printer changes; the system default stays as it is.
    printer->setPrinterName(chosen);
    printer->setDocName(m_examNumber);
    return true;
}

bool PrintJob::print(const QString &printerName, QString *error)
{
    QPrinter printer(QPrinter::HighResolution);
    if (!configurePrinter(&printer, printerName, error))
        return false;
    return render(&printer, error);
}

QList<ReportObject> PrintJob::headerLayoutObjects(const QSqlRecord &row, const QString &value)
{
    // Layout rows hold twips, while the box is in millimetres; for example, a left of 1134 twips
    // gives about 20 mm.
    constexpr double TwipsPerMillimetre = 1440.0 / 25.4;
    auto object = [&](const QString &prefix, const QString &text) {
        ReportObject o;
        o.kind = ReportObject::Kind::Text;
        // Each row yields two objects, named FieldName_Caption and FieldName_Field, whose prefixes
        // also select the row's columns.
        o.name = row.value(QStringLiteral("FieldName")).toString() + QLatin1Char('_') + prefix;
        o.text = text;
        o.box = QRectF(row.value(prefix + QStringLiteral("_Left")).toDouble() / TwipsPerMillimetre,
                       row.value(prefix + QStringLiteral("_Top")).toDouble() / TwipsPerMillimetre,
                       row.value(prefix + QStringLiteral("_Width")).toDouble() / TwipsPerMillimetre,
                       row.value(prefix + QStringLiteral("_Height")).toDouble() / TwipsPerMillimetre);
        const QString font = row.value(prefix + QStringLiteral("_Font")).toString();
        // An empty font column or a zero size leaves the object's own default in place.
        if (!font.isEmpty())
            o.fontFamily = font;
        const double size = row.value(prefix + QStringLiteral("_Size")).toDouble();
        if (size > 0)
            o.fontSize = size;
        o.bold = row.value(prefix + QStringLiteral("_Bold")).toBool();
        o.italic = row.value(prefix + QStringLiteral("_Itálico")).toBool();
        o.underline = row.value(prefix + QStringLiteral("_Underline")).toBool();
        return o;
    };
    const QString caption = row.value(QStringLiteral("Caption")).toString();
    ReportObject field = object(QStringLiteral("Field"), value);
    if (row.value(QStringLiteral("FieldName")).toString().compare(QStringLiteral("TIPO_EXAME_TÍTULO"), Qt::CaseInsensitive) == 0)
        field.alignment = Qt::AlignHCenter | Qt::AlignTop;
    // An empty caption is given as a single space rather than as empty text.
    return {object(QStringLiteral("Caption"), caption.isEmpty() ? QStringLiteral(" ") : caption), field};
}

void PrintJob::addHeaderLayoutRow(const QSqlRecord &layoutRow, const QString &value)
{
    // The FieldName match is case-insensitive, so "paciente" is abbreviated too.
    const bool patient = layoutRow.value(QStringLiteral("FieldName")).toString().compare(QStringLiteral("PACIENTE"), Qt::CaseInsensitive) == 0;
    m_headerObjects.append(headerLayoutObjects(layoutRow, patient && m_abbreviate ? abbreviatedName(value) : value));
}

QRectF PrintJob::cropFromTag(const QString &tag)
{
    int values[4] = {};
    const char *keys[4] = {"CORTEL", "CORTET", "CORTEW", "CORTEH"};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = BasVellumar::ImageTagField(tag, QLatin1String(keys[i])).trimmed().toInt(&ok);
        // Every one of the four keys must parse as a non-negative integer, or the whole crop is
        // dropped.
        if (!ok || values[i] < 0)
            return {};
    }
    // A zero width or height means the picture is not cut; for example, "0|0|0|0" gives an empty
    // rectangle.
    if (values[2] == 0 || values[3] == 0)
        return {};
    return QRectF(values[0], values[1], values[2], values[3]);
}

QString PrintJob::abbreviatedName(const QString &name)
{
    static const QStringList particles = {QStringLiteral("DA"), QStringLiteral("DE"), QStringLiteral("DO"),
                                          QStringLiteral("DAS"), QStringLiteral("DOS")};
    QString out;
    // Single-letter words and the listed particles are dropped, and each remaining word gives its
    // initial and a trailing ". ". For example, "Maria da Silva" becomes "M. S. ", keeping the
    // final space.
    for (const QString &word : name.toUpper().split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (word.size() > 1 && !particles.contains(word))
            out += word.at(0) + QStringLiteral(". ");
    return out;
}

QString PrintJob::codingText(const QString &morphology, const QString &topography)
{
    // Both parts give "M=x  T=y", only a morphology leaves two trailing spaces, and neither gives
    // an empty string.
    QString out;
    if (!morphology.isEmpty())
        out += QStringLiteral("M=") + morphology + QStringLiteral("  ");
    if (!topography.isEmpty())
        out += QStringLiteral("T=") + topography;
    return out;
}

QString PrintJob::responsibleBlockRtf(const QString &name, const QString &crm)
{
    // The name and the CRM are escaped, printed bold in font 3 at \fs20 (half-points, so 10 pt),
    // and separated by four spaces.
    return QStringLiteral("{\\rtf1\\ansi\\deff0\\deftab720{\\fonttbl{\\f0\\fswiss MS Sans Serif;}{\\f1\\froman\\fcharset2 Symbol;}"
                          "{\\f2\\fswiss MS Sans Serif;}{\\f3\\fswiss Arial;}}{\\colortbl\\red0\\green0\\blue0;}\\deflang1046\\pard\\plain\\f3\\fs20\\b ")
           + rtfEscaped(name) + QStringLiteral("    ") + rtfEscaped(crm) + QStringLiteral("\\plain\\f2\\fs17\\par }");
}

QString PrintJob::pdfFileName(const QString &pdfFolder, const QString &examNumber, int page)
{
    // The page is padded to two digits but never cut: "/pdf/", "123" and 3 give "/pdf/123_03.pdf",
    // and page 100 gives "123_100.pdf".
    return pdfFolder + examNumber + QLatin1Char('_') + QString::number(page).rightJustified(2, QLatin1Char('0')) + QStringLiteral(".pdf");
}
