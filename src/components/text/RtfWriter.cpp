#include "components/text/RtfWriter.h"

#include "components/text/Windows1252.h"

#include <QBuffer>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>

#include <cmath>

namespace {

// The three fonts every document of the program starts with.
const char *const kStandardFonts[] = {"{\\f0\\fswiss MS Sans Serif;}", "{\\f1\\froman\\fcharset2 Symbol;}",
                                      "{\\f2\\fswiss Arial;}"};
// Must stay in the order of kStandardFonts: fontIndex returns positions in this list, and run
// writes the entry at that same position as \f0 to \f2.
const char *const kStandardNames[] = {"MS Sans Serif", "Symbol", "Arial"};

// Points to twips, a twentieth of a point, rounded: 12.5 pt gives 250.
int twips(qreal points)
{
    return int(std::lround(points * 20.0));
}

QString familyOf(const QTextCharFormat &format)
{
    // fontFamily() asserts when no family is set, so the list is read directly.
    const QStringList families = format.property(QTextFormat::FontFamilies).toStringList();
    return families.isEmpty() ? QString() : families.first();
}

class Writer
{
public:
    explicit Writer(const QTextDocument &document)
        : m_doc(document)
    {
        for (const char *name : kStandardNames)
            m_fonts << QString::fromLatin1(name);
        // Black is entry 0 of the colour table, so a black foreground gets \cf0.
        m_colors << QColor(Qt::black);
    }

    QByteArray run();

private:
    int fontIndex(const QString &family);
    int colorIndex(const QColor &color);
    QByteArray charCodes(const QTextCharFormat &format);
    QByteArray blockCodes(const QTextBlockFormat &format) const;
    void text(const QString &text, QByteArray *out) const;
    QByteArray picture(const QTextImageFormat &format) const;

    const QTextDocument &m_doc;
    QStringList m_fonts;
    QList<QColor> m_colors;
};

int Writer::fontIndex(const QString &family)
{
    if (family.isEmpty())
        return 2;  // Arial, the program's report font
    // Matched without case, so "arial" reuses \f2. A new family is appended, and its index becomes
    // its \f number.
    for (int i = 0; i < m_fonts.size(); ++i)
        if (m_fonts.at(i).compare(family, Qt::CaseInsensitive) == 0)
            return i;
    m_fonts << family;
    return int(m_fonts.size()) - 1;
}

int Writer::colorIndex(const QColor &color)
{
    const QRgb rgb = color.rgb();
    // Compared by rgb(), which drops alpha, so colours that differ only in transparency share one
    // entry.
    for (int i = 0; i < m_colors.size(); ++i)
        if (m_colors.at(i).rgb() == rgb)
            return i;
    m_colors << color;
    return int(m_colors.size()) - 1;
}

QByteArray Writer::charCodes(const QTextCharFormat &format)
{
    // \plain first resets every character property, so each fragment's codes stand alone and
    // nothing has to be undone.
    QByteArray out = "\\plain\\f" + QByteArray::number(fontIndex(familyOf(format)));
    // RTF sizes are half-points. An unset size counts as 10 pt and is written as \fs20, and 10.3
    // pt rounds to \fs21.
    const qreal size = format.fontPointSize() > 0 ? format.fontPointSize() : 10.0;
    out += "\\fs" + QByteArray::number(int(std::lround(size * 2)));
    if (format.fontWeight() >= QFont::DemiBold)
        out += "\\b";
    if (format.fontItalic())
        out += "\\i";
    if (format.fontUnderline())
        out += "\\ul";
    if (format.fontStrikeOut())
        out += "\\strike";
    if (format.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        out += "\\super";
    else if (format.verticalAlignment() == QTextCharFormat::AlignSubScript)
        out += "\\sub";
    // Only an explicit brush gets \cf; otherwise the reader's default colour applies.
    if (format.hasProperty(QTextFormat::ForegroundBrush) && format.foreground().style() != Qt::NoBrush)
        out += "\\cf" + QByteArray::number(colorIndex(format.foreground().color()));
    return out;
}

QByteArray Writer::blockCodes(const QTextBlockFormat &format) const
{
    // \pard resets paragraph properties, so the tabs and indents of the previous paragraph do not
    // carry over.
    QByteArray out = "\\pard";
    for (const QTextOption::Tab &tab : format.tabPositions()) {
        // The code for the kind of tab must come before its \tx; left tabs need none.
        if (tab.type == QTextOption::RightTab)
            out += "\\tqr";
        else if (tab.type == QTextOption::CenterTab)
            out += "\\tqc";
        else if (tab.type == QTextOption::DelimiterTab)
            out += "\\tqdec";
        out += "\\tx" + QByteArray::number(twips(tab.position));
    }
    const Qt::Alignment align = format.alignment() & Qt::AlignHorizontal_Mask;
    // Left alignment is the RTF default and gets no code. Justify is tested first, so it wins over
    // the other bits.
    if (align & Qt::AlignJustify)
        out += "\\qj";
    else if (align & Qt::AlignHCenter)
        out += "\\qc";
    else if (align & Qt::AlignRight)
        out += "\\qr";
    const struct { const char *code; qreal value; } indents[] = {
        {"\\li", format.leftMargin()}, {"\\fi", format.textIndent()}, {"\\ri", format.rightMargin()},
        {"\\sb", format.topMargin()},  {"\\sa", format.bottomMargin()},
    };
    // A margin that rounds to 0 twips is left out, e.g. 0.02 pt.
    for (const auto &indent : indents)
        if (twips(indent.value) != 0)
            out += indent.code + QByteArray::number(twips(indent.value));
    return out;
}

void Writer::text(const QString &text, QByteArray *out) const
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out->append('\\');
            out->append(char(u));
        } else if (u == '\t') {
            out->append("\\tab ");
        } else if (u == 0x2028 || u == '\n' || u == '\r') {
            out->append("\\line ");
        } else if (u == 0x00A0) {
            out->append("\\~");
        } else if (u == QChar::ObjectReplacementCharacter) {
            // Pictures are written from their fragment.
        } else if (u >= 0x20 && u < 0x80) {
            out->append(char(u));
        } else if (const int byte = Windows1252::byteOf(c); byte >= 0x80) {
            out->append("\\'" + QByteArray::number(byte, 16).rightJustified(2, '0'));
        } else if (u < 0x20) {
            // Other control characters have no place in a report text.
        } else {
            out->append("\\u" + QByteArray::number(qint16(u)) + '?');
        }
    }
}

QByteArray Writer::picture(const QTextImageFormat &format) const
{
    // The resource may be encoded bytes, a QImage or a QPixmap; only the bytes keep their original
    // encoding.
    const QVariant resource = m_doc.resource(QTextDocument::ImageResource, QUrl(format.name()));
    QByteArray bytes;
    QImage image;
    if (resource.typeId() == QMetaType::QByteArray) {
        bytes = resource.toByteArray();
        image.loadFromData(bytes);
    } else if (resource.typeId() == QMetaType::QImage) {
        image = resource.value<QImage>();
    } else if (resource.typeId() == QMetaType::QPixmap) {
        image = resource.value<QPixmap>().toImage();
    }
    if (image.isNull())
        return {};
    const bool jpeg = bytes.startsWith("\xFF\xD8");
    // JPEG or PNG bytes are written unchanged. A QImage or QPixmap, or bytes of any other format,
    // are encoded as PNG into the same array.
    if (!jpeg && !bytes.startsWith("\x89PNG")) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    // The format's size in points, or else 0.75 point per pixel: 200 pixels give 150 pt, written
    // as 3000 twips.
    const qreal width = format.width() > 0 ? format.width() : image.width() * 0.75;
    const qreal height = format.height() > 0 ? format.height() : image.height() * 0.75;
    QByteArray out = "{\\pict";
    out += jpeg ? "\\jpegblip" : "\\pngblip";
    out += "\\picw" + QByteArray::number(image.width()) + "\\pich" + QByteArray::number(image.height());
    out += "\\picwgoal" + QByteArray::number(twips(width)) + "\\pichgoal" + QByteArray::number(twips(height));
    const QByteArray hex = bytes.toHex();
    for (qsizetype i = 0; i < hex.size(); i += 128)
        out += "\r\n" + hex.mid(i, 128);
    out += "}";
    return out;
}

QByteArray Writer::run()
{
    QByteArray body;
    for (QTextBlock block = m_doc.begin(); block.isValid(); block = block.next()) {
        body += blockCodes(block.blockFormat());
        bool empty = true;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat format = fragment.charFormat();
            // Adjacent identical images share one fragment, with one object replacement character
            // each, so one picture is written per character.
            if (format.isImageFormat()) {
                const QString text = fragment.text();
                for (qsizetype i = 0; i < text.size(); ++i)
                    body += picture(format.toImageFormat());
                empty = false;
                continue;
            }
            // The space ends the last control word, so text that starts with a letter or digit is
            // not read as part of it.
            body += charCodes(format) + ' ';
            text(fragment.text(), &body);
            empty = false;
        }
        // An empty paragraph still gets the block's character codes, so its line keeps its font
        // and size.
        if (empty)
            body += charCodes(block.charFormat());
        body += "\r\n\\par ";
    }
    QByteArray out = "{\\rtf1\\ansi\\deff0\\deftab720{\\fonttbl";
    for (int i = 0; i < m_fonts.size(); ++i) {
        // The three standard fonts keep their family and charset codes. Added ones are written as
        // \fnil, with the name escaped like body text.
        if (i < 3) {
            out += kStandardFonts[i];
            continue;
        }
        QByteArray name;
        text(m_fonts.at(i), &name);
        out += "{\\f" + QByteArray::number(i) + "\\fnil " + name + ";}";
    }
    out += "}\r\n{\\colortbl";
    for (const QColor &color : m_colors)
        out += "\\red" + QByteArray::number(color.red()) + "\\green" + QByteArray::number(color.green()) + "\\blue"
               + QByteArray::number(color.blue()) + ';';
    out += "}\r\n\\deflang1046" + body + "}\r\n";
    return out;
}

} // namespace

QByteArray RtfWriter::write(const QTextDocument &document)
{
    return Writer(document).run();
}
