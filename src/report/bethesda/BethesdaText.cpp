/*
 * Builds the report text of the classic Bethesda form from a BethesdaAnswers record and the user's
 * BethesdaLayout. BethesdaLayoutReader fills the layout from the user's first Padrão_Bethesda row
 * and keeps the struct's defaults for null columns. plain() walks the sections in a fixed order,
 * ends each line with CR LF, indents with tabs and separates sections by the layout's count of
 * extra line breaks. format() pours that text into a QTextDocument, emphasises the first
 * occurrence of each section title and applies one font size. generate() chains the two and
 * returns the RTF together with the plain text read back from it.
 */
#include "report/bethesda/BethesdaText.h"

#include "app/StringTable.h"
#include "components/datalibrary/QueryRunner.h"
#include "components/text/RtfDocuments.h"
#include "report/text/RichText.h"

#include <QTextCursor>
#include <QTextDocument>

// Every field takes part, the two title flags too, even though the generated text never uses them.
bool BethesdaLayout::operator==(const BethesdaLayout &other) const
{
    for (int i = 0; i < 3; ++i)
        if (hormonalTabs[i] != other.hormonalTabs[i])
            return false;
    return paragraphs == other.paragraphs && colonAfter == other.colonAfter && titleBold == other.titleBold
        && titleUnderline == other.titleUnderline && subtitleBold == other.subtitleBold
        && subtitleUnderline == other.subtitleUnderline && fontSize == other.fontSize;
}

bool BethesdaLayoutReader::read(int userId, BethesdaLayout *layout)
{
    // The layout is reset before the query, so a failed or empty read leaves the caller holding
    // the defaults.
    clearError();
    *layout = BethesdaLayout();
    QueryRunner runner(m_connection);
    // Only row 0 is read below, so when a user has several rows the one with the lowest ID is
    // used.
    if (!runner.run(QStringLiteral("SELECT * FROM Padrão_Bethesda WHERE ID_Usuário = ? ORDER BY ID_Padrão_Bethesda"), {userId}))
        return failWith(runner);
    if (runner.isEmpty())
        return true;
    // Reads a column of the first row by name; each assignment below runs only for a non-null
    // value.
    auto value = [&runner](const char *column) { return runner.value(0, QString::fromUtf8(column)); };
    const char *const tabs[3] = {"AvHormonal0", "AvHormonal1", "AvHormonal2"};
    for (int i = 0; i < 3; ++i)
        if (const QVariant v = value(tabs[i]); !v.isNull())
            layout->hormonalTabs[i] = v.toString();
    if (const QVariant v = value("ParagrafoEntreTitulos"); !v.isNull())
        layout->paragraphs = qMax(0, v.toInt());
    if (const QVariant v = value("DoisPontosApos"); !v.isNull())
        layout->colonAfter = v.toString();
    // Any nonzero number turns the flag on; a null column keeps the default false.
    auto flag = [&](const char *column, bool *target) {
        if (const QVariant v = value(column); !v.isNull())
            *target = v.toInt() != 0;
    };
    flag("TituloNegrito", &layout->titleBold);
    flag("TituloSublinhado", &layout->titleUnderline);
    flag("SubTituloNegrito", &layout->subtitleBold);
    flag("SubTituloSublinhado", &layout->subtitleUnderline);
    // A zero or negative size is ignored and the default of 10 stays.
    if (const QVariant v = value("FontSize"); !v.isNull() && v.toInt() > 0)
        layout->fontSize = v.toInt();
    return true;
}

namespace {

// Line break of the plain text; format() splits on this same string to make blocks, so the two
// must agree.
const QString N = QStringLiteral("\r\n");
const QString T = QStringLiteral("\t");

// A caption of the string table without its closing colon ("Avaliação hormonal:").
QString withoutColon(const QString &caption)
{
    // Example: " Caption: " becomes "Caption"; only one trailing colon is removed.
    QString text = caption.trimmed();
    if (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return text.trimmed();
}

QString tabs(int count)
{
    // A negative count gives an empty string instead of failing.
    return T.repeated(qMax(0, count));
}

// Digit `index` of a four-digit tab setting; anything else counts 0.
int digit(const QString &setting, int index)
{
    // Example with "1212": index 1 gives 2, and index 5 gives 0 because it lies past the end; a
    // non-digit at any index also gives 0.
    if (index >= setting.size() || !setting.at(index).isDigit())
        return 0;
    return setting.at(index).digitValue();
}

QString state(int value)
{
    // Value 0 gives st(2553) lowercased, the caption of the first button of each cell pair on the
    // form; any other value gives st(2554) lowercased.
    return (value == 0 ? st(2553) : st(2554)).toLower();
}

QString hormonalTitle()
{
    return withoutColon(st(2004));
}

QString glandularChangesTitle()
{
    return withoutColon(st(2573));
}

} // namespace

namespace BethesdaText {

QStringList sectionTitles()
{
    // format() appends the layout's colon to each title before searching, so each title here is
    // found only where plain() writes it followed directly by D.
    return {st(2500), hormonalTitle(), st(2533), st(2542), st(2572), glandularChangesTitle(), st(2561)};
}

QString plain(const BethesdaAnswers &a, const BethesdaLayout &layout)
{
    // Example: paragraphs 2 gives two CR LF, so a section's last line break is followed by two
    // more and the sections are separated by two empty lines.
    const QString P = N.repeated(qMax(0, layout.paragraphs));
    const QString &D = layout.colonAfter;
    const QString others = BethesdaCaptions::others();

    // 1.
    QString out = N + P;

    // 2. Sample evaluation.
    const std::optional<int> evaluation = BethesdaAnswers::chosen(a.sampleEvaluation, 3);
    // Without a chosen evaluation only the gap is written, keeping later sections at the same
    // offset.
    if (evaluation) {
        QString reason = a.sampleReason;
        // When the list holds the "others" caption (case ignored), the typed text takes its place.
        if (reason.compare(others, Qt::CaseInsensitive) == 0)
            reason = a.sampleReasonText;
        QString phrase;
        switch (*evaluation) {
        case 0: phrase = st(2501).toLower(); break;
        // Limited sample: the caption is lowercased, its last two characters are dropped, and a
        // space and the reason follow.
        case 1: phrase = st(2502).toLower().chopped(2) + QStringLiteral(" ") + reason; break;
        // Any other chosen value, i.e. 2, appends the reason directly to st(2570).
        default: phrase = st(2570) + reason; break;
        }
        out += st(2500) + D + QStringLiteral(" ") + phrase + N + P;
    } else {
        out += P;
    }

    // 3. An unsatisfactory sample ends the text.
    if (evaluation == 2)
        return out;

    // 4. Hormonal evaluation.
    if (a.hormonalImpaired) {
        // An engaged hormonalImpaired opens this section; its value then picks between a single
        // reason line and the three-line table.
        QString block;
        if (*a.hormonalImpaired) {
            if (!a.hormonalReason.isEmpty()) {
                // For "others" or the limited-sample caption the typed text is printed; any other
                // list caption is printed as is.
                const bool typed = a.hormonalReason.compare(others, Qt::CaseInsensitive) == 0
                    || a.hormonalReason.compare(BethesdaCaptions::limitedSample(), Qt::CaseInsensitive) == 0;
                const QString reason = typed ? a.hormonalReasonText : a.hormonalReason;
                if (!reason.isEmpty())
                    block = hormonalTitle() + D + QStringLiteral(" ") + st(2317) + reason + N;
            }
        } else {
            const QString &h0 = layout.hormonalTabs[0];
            const QString &h1 = layout.hormonalTabs[1];
            const QString &h2 = layout.hormonalTabs[2];
            const auto &H = a.hormonal;
            const QString pc = QStringLiteral("%");
            block = hormonalTitle() + D + N;
            // Each line takes four tab counts from its setting: before the first caption, before
            // its value, before the second caption and before its value. With "1212": one tab,
            // caption, D, two tabs, H[0]%, one tab, caption, D, two tabs, H[1]%.
            block += tabs(digit(h0, 0)) + withoutColon(st(2005)) + D + tabs(digit(h0, 1)) + H[0] + pc + tabs(digit(h0, 2))
                + withoutColon(st(2006)) + D + tabs(digit(h0, 3)) + H[1] + pc + N;
            block += tabs(digit(h1, 0)) + withoutColon(st(2007)) + D + tabs(digit(h1, 1)) + H[2] + pc + tabs(digit(h1, 2))
                + withoutColon(st(2008)) + D + tabs(digit(h1, 3)) + H[3] + pc + N;
            // The third line stars its second caption and lists H[5], H[6] and H[7], each followed
            // by % and separated by " / ".
            block += tabs(digit(h2, 0)) + withoutColon(st(2009)) + D + tabs(digit(h2, 1)) + H[4] + pc + tabs(digit(h2, 2))
                + QStringLiteral("*") + withoutColon(st(2010)) + D + tabs(digit(h2, 3)) + H[5] + pc + QStringLiteral(" / ")
                + H[6] + pc + QStringLiteral(" / ") + H[7] + pc + N;
        }
        // An impaired evaluation without a reason to print writes nothing, and no gap.
        if (!block.isEmpty())
            out += block + P;
    }

    // 5. Descriptive cytology.
    if (const std::optional<int> benign = BethesdaAnswers::chosen(a.benign, 2)) {
        // The title is followed by the layout's colon string, a space and a line break, then the
        // body lines.
        out += st(2533) + D + QStringLiteral(" ") + N;
        if (*benign == 0) {
            // Choice 0 writes only st(2534) with a full stop; no findings are listed.
            out += st(2534) + QStringLiteral(".") + N;
        } else {
            out += st(2571) + N;
            QStringList listed;
            const QStringList captions = BethesdaCaptions::findings();
            // Only the first six findings print by caption; the free text is added whatever the
            // seventh box holds, and the form clears it when that box is unchecked.
            for (int i = 0; i < 6; ++i)
                if (a.findings[i])
                    listed << captions.at(i);
            QString line = listed.join(QStringLiteral(", "));
            if (!a.findingsText.isEmpty())
                line = listed.isEmpty() ? a.findingsText : line + QStringLiteral(", ") + a.findingsText;
            // With no finding and no text, st(2571) is written with no line beneath it.
            if (!line.isEmpty())
                out += T + line + N;
        }
        out += P;
    }

    // 6. Squamous cells: no title when "Ausentes" is checked.
    if (a.squamousAbsent || a.squamousHerpes || a.squamousPapilloma || !a.squamousChoice.isEmpty()) {
        // An engaged squamousAbsent opens the section even when false, and a false value writes
        // the title, so the block is then never empty.
        QString block;
        if (!a.squamousAbsent.value_or(false))
            block += st(2542) + D + QStringLiteral(" ") + N;
        if (a.squamousHerpes)
            block += T + BethesdaCaptions::herpes() + N;
        if (a.squamousPapilloma)
            block += T + BethesdaCaptions::papilloma() + N;
        // The choice prints only when it equals one of the known captions; any other stored text
        // is dropped.
        if (BethesdaCaptions::squamousChoices().contains(a.squamousChoice))
            block += T + a.squamousChoice + N;
        if (!block.isEmpty())
            out += block + P;
    }

    // 7. Glandular cells: written when one of its lines is.
    {
        QString lines;
        if (const auto v = BethesdaAnswers::chosen(a.endocervical, 2))
            lines += T + st(2552) + D + QStringLiteral(" ") + state(*v) + N;
        if (const auto v = BethesdaAnswers::chosen(a.endometrial, 2))
            lines += T + QStringLiteral("Células endometriais") + D + QStringLiteral(" ") + state(*v) + N;
        if (const auto v = BethesdaAnswers::chosen(a.transition, 2))
            lines += T + QStringLiteral("Células de transição") + D + QStringLiteral(" ") + state(*v) + N;
        QString changes;
        if (!a.glandularAbsent.value_or(false)) {
            if (const auto v = BethesdaAnswers::chosen(a.glandularOption, 3))
                changes = P + glandularChangesTitle() + D + N + T + BethesdaCaptions::glandularOptions().at(*v) + N;
        }
        if (!lines.isEmpty() || !changes.isEmpty())
            out += st(2572) + D + QStringLiteral(" ") + N + lines + changes + P;
    }

    // 8. Microbiology.
    QStringList found;
    const QStringList microbiology = BethesdaCaptions::microbiology();
    for (int i = 0; i < 8; ++i)
        if (a.microbiology[i])
            found << microbiology.at(i);
    // The ninth box adds only its typed text, never its caption, and only when the box is checked.
    if (a.microbiology[8] && !a.microbiologyText.isEmpty())
        found << a.microbiologyText;
    if (!found.isEmpty())
        out += st(2561) + D + QStringLiteral(" ") + found.join(QStringLiteral(", ")) + N;
    return out;
}

void format(QTextDocument *document, const QString &plainText, const BethesdaLayout &layout)
{
    // Text is appended at the end, after whatever the empty report document already holds.
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    // Each CR LF becomes a new block; the first line continues the document's current last block.
    const QStringList lines = plainText.split(N);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            cursor.insertBlock();
        cursor.insertText(lines.at(i));
    }
    if (layout.subtitleBold || layout.subtitleUnderline) {
        QTextCharFormat emphasis;
        if (layout.subtitleBold)
            emphasis.setFontWeight(QFont::Bold);
        if (layout.subtitleUnderline)
            emphasis.setFontUnderline(true);
        for (const QString &title : sectionTitles()) {
            // The search starts at position 0, is case-sensitive and stops at the first match, so
            // only the first occurrence of each title plus colon string is emphasised.
            QTextCursor found = document->find(title + layout.colonAfter, 0, QTextDocument::FindCaseSensitively);
            if (!found.isNull())
                found.mergeCharFormat(emphasis);
        }
    }
    QTextCharFormat size;
    // A size of 0 or less falls back to 10 points.
    size.setFontPointSize(layout.fontSize > 0 ? layout.fontSize : 10);
    QTextCursor all(document);
    all.select(QTextCursor::Document);
    all.mergeCharFormat(size);
    // Merging into the blocks' own character format as well gives the size to empty lines, which
    // carry no characters.
    all.mergeBlockCharFormat(size);
}

Result generate(const BethesdaAnswers &answers, const BethesdaLayout &layout)
{
    QTextDocument document;
    // Starting from the empty report document lets the RTF carry that document's defaults.
    RichText::load(&document, RtfDocuments::emptyReport());
    format(&document, plain(answers, layout), layout);
    Result result;
    result.rtf = RichText::rtf(document);
    // The plain text is read back from the RTF rather than taken from plain(), so it matches what
    // the document holds after formatting.
    result.plain = RichText::plain(result.rtf);
    return result;
}

} // namespace BethesdaText
