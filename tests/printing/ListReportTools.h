/*
 * Reads back what a generated PDF holds by running external tools: word positions from pdftotext,
 * the page count from pdfinfo, and barcodes by rendering the first page with pdftoppm and scanning
 * it with zbarimg. pdfWords yields words in reading order, which pdfTexts flattens to plain
 * strings for comparison. Tests call havePdfTools first, since each helper depends on these
 * programs.
 */
#pragma once

#include "PrintingTestTools.h"

#include <QDir>
#include <QProcess>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>

// The words of a PDF with their page and place (points from the page's
// top-left corner), as pdftotext -bbox reads them: page by page, top to
// bottom, a line left to right.
struct PdfWord
{
    int page = 0;
    QString text;
    double x = 0;
    double y = 0;
};

inline QList<PdfWord> pdfWords(const QString &pdf)
{
    QList<PdfWord> words;
    const QString html = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    // One pattern matches both page tags and words, so match order keeps every word after its own
    // page's tag; only xMin and yMin are captured.
    static const QRegularExpression tag(QStringLiteral("<page |<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>"));
    // Starts at -1 so the first page tag makes it 0.
    int page = -1;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            ++page;
            continue;
        }
        QString text = m.captured(3);
        // The &amp; entity is replaced last, so an escaped sequence such as &amp;lt; becomes
        // "&lt;" and is not turned into "<".
        text.replace(QLatin1String("&apos;"), QLatin1String("'")).replace(QLatin1String("&#39;"), QLatin1String("'"))
            .replace(QLatin1String("&quot;"), QLatin1String("\"")).replace(QLatin1String("&lt;"), QLatin1String("<"))
            .replace(QLatin1String("&gt;"), QLatin1String(">")).replace(QLatin1String("&amp;"), QLatin1String("&"));
        words.append({page, text, m.captured(1).toDouble(), m.captured(2).toDouble()});
    }
    // Words whose tops differ by at most one point count as one line and go by x, e.g. y 100.4 and
    // 100.9 sort left to right, while y 100 and 101.5 sort by y.
    std::stable_sort(words.begin(), words.end(), [](const PdfWord &a, const PdfWord &b) {
        if (a.page != b.page)
            return a.page < b.page;
        if (qAbs(a.y - b.y) > 1)
            return a.y < b.y;
        return a.x < b.x;
    });
    return words;
}

inline QStringList pdfTexts(const QList<PdfWord> &words)
{
    QStringList texts;
    for (const PdfWord &w : words)
        texts << w.text;
    return texts;
}

// Yields 0 when the output has no Pages line, since an empty capture converts to 0.
inline int pdfPages(const QString &pdf)
{
    const QString info = runTool(QStringLiteral("pdfinfo"), {pdf});
    static const QRegularExpression pages(QStringLiteral("Pages:\\s+(\\d+)"));
    return pages.match(info).captured(1).toInt();
}

// The Code 128 symbols zbarimg reads in a PDF's first page at 300 dpi.
inline QString pdfBarCodes(const QString &pdf)
{
    // The directory and the rendered PNG are removed when dir goes out of scope.
    QTemporaryDir dir;
    const QString prefix = dir.filePath(QStringLiteral("pagina"));
    runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-f"), QStringLiteral("1"),
                                         QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-png"), pdf, prefix});
    // pdftoppm builds the file name from the prefix and a page number, so the file is found by
    // listing rather than by name.
    const QStringList pngs = QDir(dir.path()).entryList({QStringLiteral("*.png")});
    if (pngs.isEmpty())
        return {};
    QProcess p;
    p.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), dir.filePath(pngs.first())});
    // Waits at most 60 seconds; with --raw only decoded data is printed, one symbol per line, and
    // trimming drops the final newline.
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

inline bool havePdfTools()
{
    return haveTool(QStringLiteral("pdftotext")) && haveTool(QStringLiteral("pdftoppm")) && haveTool(QStringLiteral("zbarimg"))
           && haveTool(QStringLiteral("pdfinfo"));
}
