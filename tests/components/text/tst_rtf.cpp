/*
 * Exercises the RTF layer. RtfReader fills a QTextDocument from RTF bytes or text, RtfWriter turns
 * a document back into RTF, and RtfDocuments supplies fixed template documents and a plain-text
 * extractor. The cases check that templates and a golden file survive read-then-write byte for
 * byte, and that formatting lands in the right block and character formats. They also check that
 * malformed input fails and leaves the target document empty. Randomly mutated seed documents must
 * never break the read/write cycle. Sample files are found under VELLUMAR_SOURCE_DIR.
 */
#include "components/text/RtfDocuments.h"
#include "components/text/RtfReader.h"
#include "components/text/RtfWriter.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QtTest>

namespace {
// A missing variable or file gives an empty array rather than a failure, so callers either check
// isEmpty or let the following read fail.
QByteArray dataFile(const QString &name)
{
    QFile file(qEnvironmentVariable("VELLUMAR_SOURCE_DIR") + QStringLiteral("/tests/components/text/data/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The fixed documents as the program has always written them.
const char *const kEmptyReport =
    "{\\rtf1\\ansi\\deff0\\deftab720{\\fonttbl{\\f0\\fswiss MS Sans Serif;}{\\f1\\froman\\fcharset2 Symbol;}{\\f2\\fswiss Arial;}}"
    "\r\n{\\colortbl\\red0\\green0\\blue0;}\r\n\\deflang1046\\pard\\tx0\\tx720\\tx1440\\tx2160\\tx2880\\tx3600\\tx4320\\tx5040"
    "\\tx5760\\tx6480\\tx7200\\tx7920\\tx8640\\tx9360\\tx10080\\tx10800\\tx11520\\tx12240\\tx12960\\tx13680\\plain\\f2\\fs20"
    "\r\n\\par }\r\n";

// Collects the block's fragments in document order. A fragment is a run of one character format,
// so list positions count format changes within the block.
QList<QTextFragment> fragmentsOf(const QTextBlock &block)
{
    QList<QTextFragment> list;
    for (auto it = block.begin(); !it.atEnd(); ++it)
        list << it.fragment();
    return list;
}
}

class tst_Rtf : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fixedDocuments();
    void goldenRoundTrip_data();
    void goldenRoundTrip();
    void readsFormatting();
    void readsOtherWriters();
    void plainText_data();
    void plainText();
    void malformed_data();
    void malformed();
    void writesWhatItReads();
    void fuzz();
};

void tst_Rtf::fixedDocuments()
{
    // The image-comment template must differ from the report template only in its size control,
    // \fs20 against \fs17; RTF sizes are in half-points, so 10 pt against 8.5 pt.
    QCOMPARE(RtfDocuments::emptyReport(), QString::fromLatin1(kEmptyReport));
    QString comment = QString::fromLatin1(kEmptyReport);
    comment.replace(QStringLiteral("\\fs20"), QStringLiteral("\\fs17"));
    QCOMPARE(RtfDocuments::emptyImageComment(), comment);

    // Read and written again, a fixed document comes back byte for byte.
    for (const QString &fixed : {RtfDocuments::emptyReport(), RtfDocuments::emptyImageComment()}) {
        // Each template must parse to one block carrying 20 tab stops, \tx0 to \tx13680 in steps
        // of 720. writeText must then give back the exact QString, CR LFs included.
        QTextDocument document;
        RtfReader reader;
        QVERIFY2(reader.read(fixed, &document), qPrintable(reader.errorString()));
        QCOMPARE(document.blockCount(), 1);
        QCOMPARE(document.firstBlock().blockFormat().tabPositions().size(), 20);
        QCOMPARE(RtfWriter::writeText(document), fixed);
    }
}

void tst_Rtf::goldenRoundTrip_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("report with every format and a picture") << QStringLiteral("laudo.rtf");
}

void tst_Rtf::goldenRoundTrip()
{
    QFETCH(QString, file);
    const QByteArray golden = dataFile(file);
    // An empty array means the fixture was not found; checking it first gives that cause instead
    // of a parse error.
    QVERIFY(!golden.isEmpty());
    QTextDocument document;
    RtfReader reader;
    QVERIFY2(reader.read(golden, &document), qPrintable(reader.errorString()));
    QCOMPARE(RtfWriter::write(document), golden);
}

void tst_Rtf::readsFormatting()
{
    QTextDocument document;
    QVERIFY(RtfReader().read(dataFile(QStringLiteral("laudo.rtf")), &document));
    // laudo.rtf must give six blocks. The first five are walked in order with next(): title, body,
    // tab line, signature and picture.
    QCOMPARE(document.blockCount(), 6);

    QTextBlock title = document.firstBlock();
    QCOMPARE(title.text(), QStringLiteral("LAUDO ANATOMOPATOLÓGICO"));
    // Masking with AlignHorizontal_Mask drops any vertical flags, so only the horizontal alignment
    // is compared.
    QCOMPARE(title.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QCOMPARE(fragmentsOf(title).first().charFormat().fontWeight(), int(QFont::Bold));
    QCOMPARE(fragmentsOf(title).first().charFormat().fontPointSize(), 14.0);

    const QTextBlock body = title.next();
    QCOMPARE(body.text(), QStringLiteral("Material: biópsia gástrica {A} Conclusão: gastrite crônica"));
    QCOMPARE(body.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);
    // Margins are compared in points. At 20 twips per point, 18 and -9 correspond to 360 and -180
    // twips, so the body has a hanging first line.
    QCOMPARE(body.blockFormat().leftMargin(), 18.0);
    QCOMPARE(body.blockFormat().textIndent(), -9.0);
    QCOMPARE(body.blockFormat().tabPositions().size(), 2);
    const QList<QTextFragment> parts = fragmentsOf(body);
    // The body must split into exactly three runs: plain Arial, bold, and italic red.
    QCOMPARE(parts.size(), 3);
    QCOMPARE(parts.at(0).charFormat().fontFamilies().toStringList(), QStringList{QStringLiteral("Arial")});
    QCOMPARE(parts.at(1).charFormat().fontWeight(), int(QFont::Bold));
    QVERIFY(parts.at(2).charFormat().fontItalic());
    QCOMPARE(parts.at(2).charFormat().foreground().color(), QColor(Qt::red));

    const QTextBlock tabs = body.next();
    // U+2028 is Qt's line separator: a break inside the paragraph, not a new block. The text also
    // checks that symbols and an escaped backslash are read.
    QCOMPARE(tabs.text(), QStringLiteral("Item\t1") + QChar(0x2028) + QStringLiteral("Linha dois Ω€ \\ fim"));
    QCOMPARE(tabs.blockFormat().tabPositions().first().type, QTextOption::RightTab);
    QCOMPARE(fragmentsOf(tabs).first().charFormat().fontFamilies().toStringList(), QStringList{QStringLiteral("Times New Roman")});

    const QTextBlock signature = tabs.next();
    QCOMPARE(signature.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    QVERIFY(fragmentsOf(signature).first().charFormat().fontUnderline());
    // 8.5 pt can only come from an odd half-point size (17), so fractional sizes must survive
    // reading.
    QCOMPARE(fragmentsOf(signature).first().charFormat().fontPointSize(), 8.5);

    const QTextBlock picture = signature.next();
    const QTextCharFormat image = fragmentsOf(picture).first().charFormat();
    QVERIFY(image.isImageFormat());
    QCOMPARE(image.toImageFormat().width(), 15.0);
    // The picture's bytes live in the document as an image resource under the name its image
    // format carries. Decoding them must give a 2×2 image whose top-left pixel is pure red.
    const QVariant resource = document.resource(QTextDocument::ImageResource, QUrl(image.toImageFormat().name()));
    QImage decoded;
    QVERIFY(decoded.loadFromData(resource.toByteArray()));
    QCOMPARE(decoded.size(), QSize(2, 2));
    QCOMPARE(decoded.pixelColor(0, 0), QColor(255, 0, 0));
}

void tst_Rtf::readsOtherWriters()
{
    QTextDocument document;
    RtfReader reader;
    QVERIFY2(reader.read(dataFile(QStringLiteral("wordpad.rtf")), &document), qPrintable(reader.errorString()));
    QCOMPARE(document.blockCount(), 3);
    // The curly quotes check that the writer's escapes for typographic characters are read as the
    // right characters.
    QCOMPARE(document.firstBlock().text(), QStringLiteral("Paciente João da Silva, azul e “aspas”."));
    QCOMPARE(document.firstBlock().next().text(), QStringLiteral("link"));
    const QList<QTextFragment> parts = fragmentsOf(document.firstBlock());
    QCOMPARE(parts.at(1).text(), QStringLiteral("João"));
    QCOMPARE(parts.at(1).charFormat().fontWeight(), int(QFont::Bold));
    QCOMPARE(parts.at(0).charFormat().fontPointSize(), 11.0);
    // "\cf0" of a table whose first entry is automatic has no colour of its own.
    bool blue = false;
    for (const QTextFragment &part : parts) {
        // blue is set only by the "azul" fragment matching exactly (0, 0, 255). The quoted
        // fragment must have no ForegroundBrush property at all, not merely black.
        if (part.text() == QLatin1String("azul"))
            blue = part.charFormat().foreground().color() == QColor(0, 0, 255);
        if (part.text().contains(QLatin1String("aspas")))
            QVERIFY(!part.charFormat().hasProperty(QTextFormat::ForegroundBrush));
    }
    QVERIFY(blue);
}

void tst_Rtf::plainText_data()
{
    QTest::addColumn<QString>("rtf");
    QTest::addColumn<QString>("plain");
    // The template holds one empty paragraph, so its plain text is empty rather than a lone line
    // break.
    QTest::newRow("empty report") << RtfDocuments::emptyReport() << QString();
    QTest::newRow("paragraphs and line breaks become CR LF")
        << QStringLiteral("{\\rtf1 um\\par dois\\line tr\\'eas\\par}") << QStringLiteral("um\r\ndois\r\ntrês");
    QTest::newRow("picture left out") << QStringLiteral("{\\rtf1 a{\\pict\\pngblip 00}b\\par}") << QStringLiteral("ab");
    QTest::newRow("unicode with its fallback skipped")
        << QStringLiteral("{\\rtf1\\uc1 \\u20320?\\u22909?!\\par}") << QStringLiteral("你好!");
    QTest::newRow("two-character fallback") << QStringLiteral("{\\rtf1\\uc2 x\\u937\\'3f\\'3fy}") << QStringLiteral("xΩy");
    QTest::newRow("surrogate pair") << QStringLiteral("{\\rtf1 \\u-10179?\\u-8704?}") << QStringLiteral("😀");
    QTest::newRow("escaped braces and backslash") << QStringLiteral("{\\rtf1 \\{x\\}\\\\}") << QStringLiteral("{x}\\");
    QTest::newRow("unknown destination skipped")
        << QStringLiteral("{\\rtf1{\\*\\unknowndest segredo}vis\\'edvel}") << QStringLiteral("visível");
    // Text without an RTF header gives an empty string, not the raw text.
    QTest::newRow("not rtf") << QStringLiteral("texto simples") << QString();
}

void tst_Rtf::plainText()
{
    QFETCH(QString, rtf);
    QFETCH(QString, plain);
    QCOMPARE(RtfDocuments::plainText(rtf), plain);
}

void tst_Rtf::malformed_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("plain text") << QByteArray("Laudo sem formato");
    QTest::newRow("unterminated") << QByteArray("{\\rtf1\\ansi {\\b negrito} sem fim");
    QTest::newRow("cut inside an escape") << QByteArray("{\\rtf1 abc\\'e");
    // MaxDepth + 5 unclosed groups exceed the reader's nesting limit, which must end in a failed
    // read.
    QTest::newRow("nested too deep") << QByteArray("{\\rtf1 ") + QByteArray(RtfReader::MaxDepth + 5, '{');
    QTest::newRow("extra closing braces") << QByteArray("{\\rtf1 a}}}");
}

void tst_Rtf::malformed()
{
    QFETCH(QByteArray, rtf);
    QTextDocument document;
    // Starting from content shows that a failed read empties the document rather than keeping the
    // old text or a partial result.
    document.setPlainText(QStringLiteral("conteúdo anterior"));
    RtfReader reader;
    const bool ok = reader.read(rtf, &document);
    // That row is the only one expected to succeed, so it is picked out by its data tag.
    if (QByteArray(QTest::currentDataTag()) == "extra closing braces") {
        // What follows the document's last brace is not part of it.
        QVERIFY(ok);
        QCOMPARE(document.toPlainText(), QStringLiteral("a"));
        return;
    }
    QVERIFY(!ok);
    QVERIFY(!reader.errorString().isEmpty());
    QVERIFY(document.isEmpty());
}

void tst_Rtf::writesWhatItReads()
{
    // A document built in the editor, with characters of every kind.
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextCharFormat format;
    format.setFontFamilies({QStringLiteral("Arial")});
    format.setFontPointSize(10);
    // The first run holds every RTF special, {, } and \, plus characters outside Latin-1 and a
    // tab. The writer must escape all of them for the 7-bit check that follows.
    cursor.insertText(QStringLiteral("Ação {x} \\ 100% € Ω\t"), format);
    format.setFontWeight(QFont::Bold);
    format.setForeground(QColor(0, 128, 0));
    cursor.insertText(QStringLiteral("verde"), format);
    QTextBlockFormat block;
    block.setAlignment(Qt::AlignJustify);
    block.setLeftMargin(36);
    cursor.insertBlock(block);
    cursor.insertText(QStringLiteral("segunda"), format);

    const QByteArray rtf = RtfWriter::write(document);
    // Only 7-bit text, as RTF files must be.
    for (const char c : rtf)
        QVERIFY(static_cast<unsigned char>(c) < 0x80);
    QTextDocument back;
    QVERIFY(RtfReader().read(rtf, &back));
    QCOMPARE(back.toPlainText(), document.toPlainText());
    QCOMPARE(back.lastBlock().blockFormat().leftMargin(), 36.0);
    QCOMPARE(fragmentsOf(back.firstBlock()).last().charFormat().foreground().color(), QColor(0, 128, 0));
    // Writing the re-read document must give the same bytes, so one read/write pass reaches a
    // fixed point.
    QCOMPARE(RtfWriter::write(back), rtf);
}

void tst_Rtf::fuzz()
{
    // Mutated documents must end in a result or an error, never a crash or
    // a hang (the test's time limit catches one); whatever is read must write
    // out as readable RTF again.
    const QList<QByteArray> seeds{dataFile(QStringLiteral("laudo.rtf")), dataFile(QStringLiteral("wordpad.rtf")),
                                  RtfDocuments::emptyReport().toLatin1()};
    static const char letters[] = "{}\\'*;0123456789-abcdefghijklmnopqrstuvwxyz \r\n\x00\xff";
    const QByteArray alphabet(letters, sizeof letters - 1);   // the NUL inside counts, the closing one not
    // A fixed seed makes every run apply the same mutations, so a failing input can be reproduced.
    QRandomGenerator random(20261212);
    for (int round = 0; round < 3000; ++round) {
        // Seeds rotate with the round, so each is mutated 1000 times.
        QByteArray input = seeds.at(round % seeds.size());
        const int edits = 1 + int(random.bounded(8));
        // Truncation can empty the input, and further edits then stop, since bounded() needs a
        // positive range.
        for (int e = 0; e < edits && !input.isEmpty(); ++e) {
            const qsizetype at = random.bounded(int(input.size()));
            // Four edits, equally likely: replace a byte, insert one, delete 1 to 16 bytes
            // (QByteArray::remove stops at the end), or cut off everything from the position on.
            switch (random.bounded(4)) {
            case 0:
                input[at] = alphabet.at(random.bounded(int(alphabet.size())));
                break;
            case 1:
                input.insert(at, alphabet.at(random.bounded(int(alphabet.size()))));
                break;
            case 2:
                input.remove(at, 1 + random.bounded(16));
                break;
            default:
                input.truncate(at);
                break;
            }
        }
        QTextDocument document;
        RtfReader reader;
        // Whatever a read accepts must write out as RTF that a fresh reader accepts. A rejected
        // input must still come with an error text.
        if (reader.read(input, &document)) {
            QTextDocument again;
            QVERIFY2(RtfReader().read(RtfWriter::write(document), &again), input.constData());
        } else {
            QVERIFY(!reader.errorString().isEmpty());
        }
    }
}

QTEST_MAIN(tst_Rtf)
#include "tst_rtf.moc"
