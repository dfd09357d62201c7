/*
 * Turns RTF text into a QTextDocument in one pass over its characters. Each "{" pushes a copy of
 * the current Group, so nested groups inherit character, paragraph and destination state, and "}"
 * restores the outer one. The destination decides whether characters become text, font or colour
 * table entries, picture hex, or are dropped. Text gathers in m_pending under one format and is
 * written when the format changes, at group boundaries and at paragraph ends; a paragraph's format
 * is set when it ends and its successor block is made only when more content arrives.
 */
#include "components/text/RtfReader.h"

#include "components/text/Windows1252.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <limits>

namespace {

// Where a group's characters go; children inherit it, so everything nested in a Skip group is
// dropped.
enum class Destination { Text, FontTable, ColorTable, Picture, Skip };

struct CharState
{
    int font = -1;
    // 24 half-points is 12 pt, also what \fs without a number gives back.
    int halfPoints = 24;
    bool bold = false, italic = false, underline = false, strike = false;
    int vertical = 0;  // 1 superscript, -1 subscript
    int color = -1;
};

struct ParaState
{
    Qt::Alignment alignment = Qt::AlignLeft;
    bool justified = false;
    int leftIndent = 0, firstIndent = 0, rightIndent = 0, spaceBefore = 0, spaceAfter = 0;  // twips
    // Tab stops in points; nextTabType applies only to the next \tx and then returns to a left
    // tab.
    QList<QTextOption::Tab> tabs;
    QTextOption::TabType nextTabType = QTextOption::LeftTab;
};

struct Group
{
    CharState chr;
    ParaState para;
    Destination destination = Destination::Text;
    int unicodeSkip = 1;  // \ucN
};

struct Picture
{
    enum Kind { Unknown, Png, Jpeg } kind = Unknown;
    int goalWidth = 0, goalHeight = 0;  // twips
    // Recorded from \picw and \pich; the shown size comes from the goal sizes or from the decoded
    // image.
    int width = 0, height = 0;
    QByteArray hex;
    // Filled by \bin; when not empty it is used instead of the hex digits.
    QByteArray binary;
};

// Destinations whose content is not text of the document.
bool skippedDestination(QStringView word)
{
    // Compared by exact word; the group each one opens becomes Skip.
    static const QStringList names{
        QStringLiteral("info"),       QStringLiteral("stylesheet"),       QStringLiteral("header"),
        QStringLiteral("headerl"),    QStringLiteral("headerr"),          QStringLiteral("headerf"),
        QStringLiteral("footer"),     QStringLiteral("footerl"),          QStringLiteral("footerr"),
        QStringLiteral("footerf"),    QStringLiteral("footnote"),         QStringLiteral("object"),
        QStringLiteral("listtable"),  QStringLiteral("listoverridetable"), QStringLiteral("revtbl"),
        QStringLiteral("rsidtbl"),    QStringLiteral("xmlnstbl"),         QStringLiteral("themedata"),
        QStringLiteral("colorschememapping"), QStringLiteral("latentstyles"), QStringLiteral("datastore"),
        QStringLiteral("fldinst"),    QStringLiteral("filetbl"),          QStringLiteral("nonshppict"),
        QStringLiteral("author"),     QStringLiteral("operator"),         QStringLiteral("title"),
        QStringLiteral("comment"),    QStringLiteral("generator"),        QStringLiteral("pgdsctbl"),
    };
    for (const QString &name : names)
        if (word == name)
            return true;
    return false;
}

class Parser
{
public:
    Parser(const QString &text, QTextDocument *document)
        : m_in(text)
        , m_doc(document)
        , m_cursor(document)
    {
    }

    bool run(QString *error);

private:
    Group &top() { return m_stack.last(); }
    void controlWord(QStringView word, bool hasParam, int param);
    void controlSymbol(QChar symbol);
    void character(QChar c);
    void groupClosed(const Group &closed);
    void flushText();
    void ensureBlock();
    void endParagraph();
    void applyParagraph(const Group &group);
    QTextCharFormat charFormat(const CharState &state) const;
    QTextBlockFormat blockFormat(const ParaState &state) const;
    void insertPicture();
    bool consumeSkip()
    {
        if (m_skip > 0) {
            --m_skip;
            return true;
        }
        return false;
    }

    // Held by reference, so the text must outlive the parser.
    const QString &m_in;
    qsizetype m_pos = 0;
    QTextDocument *m_doc;
    QTextCursor m_cursor;
    QList<Group> m_stack;

    QHash<int, QString> m_fonts;
    int m_defaultFont = 0;
    // Number of the font table entry being read, -1 before any \f in the table.
    int m_fontEntry = -1;
    QString m_fontName;
    QList<QColor> m_colors;
    // -1 marks a component not given in the current colour entry.
    int m_red = -1, m_green = -1, m_blue = -1;

    QString m_pending;
    QTextCharFormat m_pendingFormat;
    // True once a paragraph has ended: its block is finished and the next content needs a new
    // block.
    bool m_needBlock = false;
    int m_skip = 0;
    Picture m_picture;
    // Stack depth of the group that opened \pict, -1 when none is open.
    int m_pictureDepth = -1;
    int m_pictureCount = 0;
    // Set by \* and consumed by the very next control word.
    bool m_pendingStar = false;
    // The root group as it closed, whose state applies to a last paragraph without \par.
    Group m_root;
};

bool Parser::run(QString *error)
{
    // Leading blanks are tolerated; the text must open with "{\rtf".
    while (m_pos < m_in.size() && m_in.at(m_pos).isSpace())
        ++m_pos;
    if (!QStringView(m_in).mid(m_pos).startsWith(QLatin1String("{\\rtf"))) {
        *error = QStringLiteral("O texto não é um documento RTF.");
        return false;
    }
    m_doc->clear();
    m_cursor = QTextCursor(m_doc);
    bool closedRoot = false;
    while (m_pos < m_in.size() && !closedRoot) {
        const QChar c = m_in.at(m_pos++);
        if (c == QLatin1Char('{')) {
            flushText();
            // The depth cap makes a too deeply nested text fail instead of growing the stack
            // without limit.
            if (m_stack.size() >= RtfReader::MaxDepth) {
                *error = QStringLiteral("O documento RTF tem grupos aninhados demais.");
                return false;
            }
            // A new group starts as a copy of its parent, so the \b in {\b x} ends at its "}".
            m_stack.append(m_stack.isEmpty() ? Group() : top());
            continue;
        }
        if (c == QLatin1Char('}')) {
            flushText();
            if (m_stack.isEmpty()) {
                *error = QStringLiteral("O documento RTF fecha um grupo que não foi aberto.");
                return false;
            }
            // Closing the root group ends the loop; anything after it is ignored.
            const Group closed = m_stack.takeLast();
            groupClosed(closed);
            if (m_stack.isEmpty()) {
                closedRoot = true;
                m_root = closed;
            }
            continue;
        }
        if (m_stack.isEmpty())
            continue;  // blanks before the root group
        if (c == QLatin1Char('\\')) {
            if (m_pos >= m_in.size())
                break;
            const QChar next = m_in.at(m_pos);
            if (next.isLetter() && next.unicode() < 128) {
                const qsizetype start = m_pos;
                // Up to 32 ASCII letters form the word; an optional "-" and digits follow as its
                // parameter.
                while (m_pos < m_in.size() && m_pos - start < 32 && m_in.at(m_pos).unicode() < 128 && m_in.at(m_pos).isLetter())
                    ++m_pos;
                const QStringView word = QStringView(m_in).mid(start, m_pos - start);
                bool negative = false;
                if (m_pos < m_in.size() && m_in.at(m_pos) == QLatin1Char('-')) {
                    negative = true;
                    ++m_pos;
                }
                qint64 value = 0;
                int digits = 0;
                while (m_pos < m_in.size() && m_in.at(m_pos).isDigit() && m_in.at(m_pos).unicode() < 128) {
                    // Only the first ten digits count; further ones are read and dropped, and the
                    // value is capped at the int maximum, e.g. \fs99999999999 gives 2147483647,
                    // then 3276 after the \fs clamp.
                    if (digits < 10)
                        value = value * 10 + (m_in.at(m_pos).unicode() - '0');
                    ++digits;
                    ++m_pos;
                }
                // One space right after a control word is its delimiter, not text.
                if (m_pos < m_in.size() && m_in.at(m_pos) == QLatin1Char(' '))
                    ++m_pos;
                value = std::min<qint64>(value, std::numeric_limits<int>::max());
                controlWord(word, digits > 0, int(negative ? -value : value));
            } else {
                ++m_pos;
                if (next == QLatin1Char('\'')) {
                    if (m_pos + 2 > m_in.size())
                        break;
                    bool ok = false;
                    const int byte = QStringView(m_in).mid(m_pos, 2).toInt(&ok, 16);
                    m_pos += 2;
                    if (ok && !consumeSkip())
                        character(Windows1252::decode(static_cast<unsigned char>(byte)));
                } else {
                    controlSymbol(next);
                }
            }
            continue;
        }
        // Raw line breaks and NUL are not content in RTF, and they do not count as fallback units.
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0))
            continue;
        if (consumeSkip())
            continue;
        character(c);
    }
    // Input that ends before the root group closes, or with a lone trailing backslash, ends up
    // here.
    if (!closedRoot) {
        m_doc->clear();
        *error = QStringLiteral("O documento RTF está incompleto.");
        return false;
    }
    flushText();
    // A last paragraph without its \par takes the properties in force at the end.
    if (!m_needBlock)
        applyParagraph(m_root);
    return true;
}

QTextCharFormat Parser::charFormat(const CharState &state) const
{
    QTextCharFormat format;
    // A run with no \f uses the \deff font; a number absent from the table leaves the family
    // unset.
    const int font = state.font >= 0 ? state.font : m_defaultFont;
    const QString family = m_fonts.value(font);
    if (!family.isEmpty())
        format.setFontFamilies({family});
    // Half-points to points: \fs20 gives 10 pt.
    format.setFontPointSize(state.halfPoints / 2.0);
    format.setFontWeight(state.bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(state.italic);
    format.setFontUnderline(state.underline);
    if (state.strike)
        format.setFontStrikeOut(true);
    if (state.vertical)
        format.setVerticalAlignment(state.vertical > 0 ? QTextCharFormat::AlignSuperScript : QTextCharFormat::AlignSubScript);
    // An entry written with no components is an invalid QColor, so such text keeps the default
    // foreground.
    if (state.color >= 0 && state.color < m_colors.size() && m_colors.at(state.color).isValid())
        format.setForeground(m_colors.at(state.color));
    return format;
}

QTextBlockFormat Parser::blockFormat(const ParaState &state) const
{
    QTextBlockFormat format;
    // \qj is a separate flag so justification overrides the alignment kept beside it.
    format.setAlignment(state.justified ? Qt::AlignJustify : state.alignment);
    // Twips to points, 20 to one: \li720 gives a 36 pt margin.
    format.setLeftMargin(state.leftIndent / 20.0);
    format.setTextIndent(state.firstIndent / 20.0);
    format.setRightMargin(state.rightIndent / 20.0);
    format.setTopMargin(state.spaceBefore / 20.0);
    format.setBottomMargin(state.spaceAfter / 20.0);
    format.setTabPositions(state.tabs);
    return format;
}

void Parser::ensureBlock()
{
    // The block is created lazily so that a document's last \par adds no empty block at the end.
    if (m_needBlock) {
        m_cursor.insertBlock();
        m_needBlock = false;
    }
}

void Parser::flushText()
{
    if (m_pending.isEmpty())
        return;
    ensureBlock();
    m_cursor.insertText(m_pending, m_pendingFormat);
    m_pending.clear();
}

void Parser::character(QChar c)
{
    if (m_stack.isEmpty())
        return;
    switch (top().destination) {
    case Destination::Text: {
        // The format is computed per character; when it changes, the run gathered so far is
        // written under its own format first.
        const QTextCharFormat format = charFormat(top().chr);
        if (!m_pending.isEmpty() && format != m_pendingFormat)
            flushText();
        m_pendingFormat = format;
        m_pending += c;
        break;
    }
    case Destination::FontTable:
        // A name runs up to ";" and is stored under the number from the \f that preceded it.
        if (c == QLatin1Char(';')) {
            if (m_fontEntry >= 0)
                m_fonts.insert(m_fontEntry, m_fontName.trimmed());
            m_fontName.clear();
        } else {
            m_fontName += c;
        }
        break;
    case Destination::ColorTable:
        if (c == QLatin1Char(';')) {
            // An entry without components is the automatic colour.
            m_colors.append(m_red < 0 && m_green < 0 && m_blue < 0
                                ? QColor()
                                : QColor(std::clamp(m_red, 0, 255), std::clamp(m_green, 0, 255), std::clamp(m_blue, 0, 255)));
            m_red = m_green = m_blue = -1;
        }
        break;
    case Destination::Picture:
        // Only hex digits are kept, so blanks and line breaks in picture data are dropped; the hex
        // stops growing at MaxInput.
        if (m_picture.hex.size() < RtfReader::MaxInput && std::isxdigit(static_cast<unsigned char>(c.toLatin1())))
            m_picture.hex.append(c.toLatin1());
        break;
    case Destination::Skip:
        break;
    }
}

void Parser::applyParagraph(const Group &group)
{
    // Applies to the block under the cursor, which is the paragraph being ended.
    m_cursor.setBlockFormat(blockFormat(group.para));
    m_cursor.setBlockCharFormat(charFormat(group.chr));
}

void Parser::endParagraph()
{
    // Pending text is written and a block ensured even for an empty paragraph, so "\par\par"
    // leaves one empty paragraph between the two.
    flushText();
    ensureBlock();
    applyParagraph(top());
    m_needBlock = true;
}

void Parser::controlSymbol(QChar symbol)
{
    if (symbol == QLatin1Char('*')) {
        // An optional destination: kept only when it is one we know.
        m_pendingStar = true;
        return;
    }
    if (consumeSkip())
        return;
    switch (symbol.unicode()) {
    case '\\':
    case '{':
    case '}':
        character(symbol);
        break;
    case '~':
        // \~ is a non-breaking space, \- an optional hyphen and \_ a non-breaking hyphen.
        character(QChar(0x00A0));
        break;
    case '-':
        character(QChar(0x00AD));
        break;
    case '_':
        character(QChar(0x2011));
        break;
    case '\r':
    // A backslash before a raw line break marks a paragraph end, as \par does.
    case '\n':
        if (!m_stack.isEmpty() && top().destination == Destination::Text)
            endParagraph();
        break;
    default:
        break;
    }
}

void Parser::controlWord(QStringView word, bool hasParam, int param)
{
    Group &g = top();
    // Read and cleared here so a \* affects only this one word.
    const bool star = m_pendingStar;
    m_pendingStar = false;

    // Destinations first: they change what the rest of the group is.
    if (word == u"fonttbl") {
        flushText();
        g.destination = Destination::FontTable;
        return;
    }
    if (word == u"colortbl") {
        flushText();
        g.destination = Destination::ColorTable;
        // A new colour table replaces any earlier one.
        m_colors.clear();
        return;
    }
    if (word == u"pict") {
        flushText();
        g.destination = Destination::Picture;
        m_picture = Picture();
        // Recorded so groupClosed can tell the "}" of the \pict group from that of a group nested
        // in it.
        m_pictureDepth = int(m_stack.size());
        return;
    }
    // These are ignored rather than made destinations, so their content flows into the enclosing
    // one; this returns before the \* check, so the picture inside \*\shppict and a field's shown
    // result are kept.
    if (word == u"shppict" || word == u"fldrslt" || word == u"field")
        return;
    // A starred word inside a picture is not skipped; it falls through to the picture words below
    // and is ignored there unless known.
    if (skippedDestination(word) || (star && g.destination != Destination::Picture)) {
        flushText();
        g.destination = Destination::Skip;
        return;
    }
    // Inside Skip every other word, formatting or paragraph, is ignored too.
    if (g.destination == Destination::Skip)
        return;

    if (g.destination == Destination::FontTable) {
        if (word == u"f") {
            m_fontEntry = param;
            m_fontName.clear();
        }
        return;
    }
    if (g.destination == Destination::ColorTable) {
        if (word == u"red")
            m_red = param;
        else if (word == u"green")
            m_green = param;
        else if (word == u"blue")
            m_blue = param;
        return;
    }
    if (g.destination == Destination::Picture) {
        if (word == u"pngblip")
            m_picture.kind = Picture::Png;
        else if (word == u"jpegblip")
            m_picture.kind = Picture::Jpeg;
        else if (word == u"picwgoal")
            m_picture.goalWidth = param;
        else if (word == u"pichgoal")
            m_picture.goalHeight = param;
        else if (word == u"picw")
            m_picture.width = param;
        else if (word == u"pich")
            m_picture.height = param;
        else if (word == u"bin" && param > 0) {
            // Raw bytes follow; they are taken as they are.
            const qsizetype count = std::min<qsizetype>(param, m_in.size() - m_pos);
            for (qsizetype i = 0; i < count; ++i)
                m_picture.binary.append(char(m_in.at(m_pos + i).unicode() & 0xFF));
            m_pos += count;
        }
        return;
    }

    // Control words that stand for characters count towards a \uN fallback.
    if (word == u"u") {
        if (!hasParam)
            return;
        character(QChar(char16_t(param < 0 ? param + 65536 : param)));
        m_skip = g.unicodeSkip;
        return;
    }
    // When a fallback is pending, any other word counts as one unit and does nothing.
    if (consumeSkip())
        return;

    // \page, \sect and \row end a paragraph just like \par; \cell below becomes a tab.
    if (word == u"par" || word == u"page" || word == u"sect" || word == u"row") {
        endParagraph();
    } else if (word == u"line") {
        character(QChar(0x2028));
    } else if (word == u"tab" || word == u"cell") {
        character(QLatin1Char('\t'));
    } else if (word == u"emdash") {
        character(QChar(0x2014));
    } else if (word == u"endash") {
        character(QChar(0x2013));
    } else if (word == u"bullet") {
        character(QChar(0x2022));
    } else if (word == u"lquote") {
        character(QChar(0x2018));
    } else if (word == u"rquote") {
        character(QChar(0x2019));
    } else if (word == u"ldblquote") {
        character(QChar(0x201C));
    } else if (word == u"rdblquote") {
        character(QChar(0x201D));
    } else if (word == u"uc") {
        g.unicodeSkip = std::clamp(param, 0, 8);
    } else if (word == u"deff") {
        m_defaultFont = param;
    } else if (word == u"plain") {
        // \plain resets only character properties; \pard does the same for paragraph ones.
        g.chr = CharState();
    } else if (word == u"f") {
        g.chr.font = param;
    } else if (word == u"fs") {
        // Kept between 2 and 3276 half-points, 1 pt to 1638 pt.
        g.chr.halfPoints = hasParam ? std::clamp(param, 2, 3276) : 24;
    } else if (word == u"b") {
        // A toggle with no number or a nonzero one switches on; \b0 switches off.
        g.chr.bold = !hasParam || param != 0;
    } else if (word == u"i") {
        g.chr.italic = !hasParam || param != 0;
    } else if (word == u"ul") {
        g.chr.underline = !hasParam || param != 0;
    } else if (word == u"ulnone") {
        g.chr.underline = false;
    } else if (word == u"strike") {
        g.chr.strike = !hasParam || param != 0;
    } else if (word == u"super") {
        g.chr.vertical = 1;
    } else if (word == u"sub") {
        g.chr.vertical = -1;
    } else if (word == u"nosupersub") {
        g.chr.vertical = 0;
    } else if (word == u"cf") {
        g.chr.color = param;
    } else if (word == u"pard") {
        g.para = ParaState();
    } else if (word == u"ql") {
        g.para.alignment = Qt::AlignLeft;
        g.para.justified = false;
    } else if (word == u"qr") {
        g.para.alignment = Qt::AlignRight;
        g.para.justified = false;
    } else if (word == u"qc") {
        g.para.alignment = Qt::AlignHCenter;
        g.para.justified = false;
    } else if (word == u"qj") {
        g.para.justified = true;
    } else if (word == u"li") {
        g.para.leftIndent = param;
    } else if (word == u"fi") {
        g.para.firstIndent = param;
    } else if (word == u"ri") {
        g.para.rightIndent = param;
    } else if (word == u"sb") {
        g.para.spaceBefore = param;
    } else if (word == u"sa") {
        g.para.spaceAfter = param;
    } else if (word == u"tqr") {
        g.para.nextTabType = QTextOption::RightTab;
    } else if (word == u"tqc") {
        g.para.nextTabType = QTextOption::CenterTab;
    } else if (word == u"tqdec") {
        g.para.nextTabType = QTextOption::DelimiterTab;
    } else if (word == u"tx") {
        // At most 256 stops per paragraph; \tx720 places one at 36 pt, and a decimal stop aligns
        // on a comma.
        if (g.para.tabs.size() < 256)
            g.para.tabs.append(QTextOption::Tab(param / 20.0, g.para.nextTabType,
                                                g.para.nextTabType == QTextOption::DelimiterTab ? QLatin1Char(',') : QChar()));
        // The type from \tqr, \tqc or \tqdec applies to this stop only.
        g.para.nextTabType = QTextOption::LeftTab;
    }
}

void Parser::groupClosed(const Group &closed)
{
    if (closed.destination == Destination::FontTable && m_fontEntry >= 0 && !m_fontName.trimmed().isEmpty()) {
        // An entry closed without its ';'.
        m_fonts.insert(m_fontEntry, m_fontName.trimmed());
        m_fontName.clear();
    }
    // Only when the \pict group itself closes: after takeLast the stack is one shorter than the
    // depth recorded at \pict.
    if (closed.destination == Destination::Picture && m_pictureDepth == int(m_stack.size()) + 1) {
        m_pictureDepth = -1;
        insertPicture();
    }
}

void Parser::insertPicture()
{
    // Checked after the pop, so top() is the group enclosing the picture; other kinds are dropped,
    // as are pictures inside a non-text destination or whose bytes do not decode.
    if (m_picture.kind == Picture::Unknown || m_stack.isEmpty() || top().destination != Destination::Text)
        return;
    const QByteArray bytes = m_picture.binary.isEmpty() ? QByteArray::fromHex(m_picture.hex) : m_picture.binary;
    QImage image;
    if (!image.loadFromData(bytes, m_picture.kind == Picture::Png ? "PNG" : "JPEG"))
        return;
    // Names are numbered within one read, e.g. rtf-picture-1.png, so each picture is its own
    // resource.
    const QString name = QStringLiteral("rtf-picture-%1.%2").arg(++m_pictureCount).arg(m_picture.kind == Picture::Png ? QStringLiteral("png") : QStringLiteral("jpg"));
    // The encoded bytes are kept so that the picture is written back unchanged.
    m_doc->addResource(QTextDocument::ImageResource, QUrl(name), bytes);
    QTextImageFormat format;
    format.setName(name);
    // Goal sizes are twips; the document measures in points.
    format.setWidth(m_picture.goalWidth > 0 ? m_picture.goalWidth / 20.0 : image.width() * 0.75);
    format.setHeight(m_picture.goalHeight > 0 ? m_picture.goalHeight / 20.0 : image.height() * 0.75);
    ensureBlock();
    m_cursor.insertImage(format);
}

} // namespace

bool RtfReader::read(const QByteArray &rtf, QTextDocument *document)
{
    return read(Windows1252::decode(rtf), document);
}

bool RtfReader::read(const QString &rtf, QTextDocument *document)
{
    m_error.clear();
    // The size limit is checked before parsing; after any failure the document is left empty.
    if (rtf.size() > MaxInput) {
        document->clear();
        m_error = QStringLiteral("O documento RTF é grande demais.");
        return false;
    }
    Parser parser(rtf, document);
    if (!parser.run(&m_error)) {
        document->clear();
        return false;
    }
    return true;
}
