// The text rules of labels: variables of the templates, wrapping, initials
// and the bytes of both kinds of label printer.
#include "printing/labels/clsEtiqueta.h"

#include "components/text/Windows1252.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace {

// An occurrence "@@name,line,width@@" found in a template.
struct Occurrence
{
    qsizetype start = 0;
    qsizetype end = 0;   // one past the closing "@@"
    int variable = 0;
    int line = 0;
    int width = 0;
    bool assigned = false;
    QString replacement;
};

const QString kMark = QStringLiteral("@@");

bool positiveNumber(const QString &text, int *value)
{
    bool ok = false;
    *value = text.trimmed().toInt(&ok);
    return ok && *value >= 1;
}

// Every well-formed occurrence of the variables, in text order. A name
// followed by anything but "," is another (longer) variable or no variable.
QList<Occurrence> scan(const QString &text, const QStringList &names)
{
    QList<Occurrence> found;
    qsizetype pos = 0;
    for (qsizetype at; (at = text.indexOf(kMark, pos)) >= 0;) {
        pos = at + kMark.size();
        for (int v = 0; v < names.size(); ++v) {
            const QString prefix = kMark + names.at(v) + QLatin1Char(',');
            if (!QStringView(text).mid(at).startsWith(prefix))
                continue;
            const qsizetype inner = at + prefix.size();
            const qsizetype close = text.indexOf(kMark, inner);
            if (close < 0)
                break;
            const QStringList parts = text.mid(inner, close - inner).split(QLatin1Char(','));
            Occurrence o;
            if (parts.size() == 2 && positiveNumber(parts.at(0), &o.line) && positiveNumber(parts.at(1), &o.width)) {
                o.start = at;
                o.end = close + kMark.size();
                o.variable = v;
                found << o;
                pos = o.end;
            }
            break;
        }
    }
    return found;
}

// The value's lines for the occurrences of one variable and one width. From
// the first occurrence's line on, each following line number present gets
// its line; the last one present gets the rest of the value joined by
// blanks, cut to the width. Occurrences left over (a line before the first,
// or after a gap) start a chain of their own.
void assignLines(QList<Occurrence *> group, const QString &value)
{
    if (group.isEmpty())
        return;
    const int width = group.first()->width;
    const QStringList lines = clsEtiqueta::wrap(value, width);
    auto lineAt = [&](int n) { return n - 1 < lines.size() ? lines.at(n - 1) : QString(); };
    auto present = [&](int n) {
        return std::any_of(group.begin(), group.end(), [n](const Occurrence *o) { return o->line == n; });
    };
    auto unassignedWith = [&](int n) {
        QList<Occurrence *> those;
        for (Occurrence *o : group)
            if (!o->assigned && o->line == n)
                those << o;
        return those;
    };
    for (;;) {
        const auto first = std::find_if(group.begin(), group.end(), [](const Occurrence *o) { return !o->assigned; });
        if (first == group.end())
            return;
        for (int n = (*first)->line;; ++n) {
            const QList<Occurrence *> here = unassignedWith(n);
            if (here.isEmpty())
                break;
            const bool last = !present(n + 1);
            const QString text = last ? lines.mid(n - 1).join(QLatin1Char(' ')).left(width).trimmed() : lineAt(n);
            for (Occurrence *o : here) {
                o->replacement = text;
                o->assigned = true;
            }
            if (last)
                break;
        }
    }
}

QString rebuild(const QString &text, const QList<Occurrence> &occurrences)
{
    QString out;
    qsizetype pos = 0;
    for (const Occurrence &o : occurrences) {
        out += QStringView(text).mid(pos, o.start - pos);
        out += o.replacement;
        pos = o.end;
    }
    out += QStringView(text).mid(pos);
    return out;
}

// Code page 437 bytes 0x80 to 0xAF and 0xE0 to 0xFF: its accented letters and
// signs (the block and box-drawing glyphs between them are left out).
const char16_t kCp437Letters[48] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
};
const char16_t kCp437Signs[32] = {
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// The matrix printers' table: capitals the printers lack become plain
// letters, a few signs get bytes of their own, the rest is code page 437.
const QHash<char16_t, char> &matrixTable()
{
    static const QHash<char16_t, char> table = [] {
        QHash<char16_t, char> t;
        for (int i = 0; i < 48; ++i)
            t.insert(kCp437Letters[i], char(0x80 + i));
        for (int i = 0; i < 32; ++i)
            t.insert(kCp437Signs[i], char(0xE0 + i));
        auto plain = [&t](const char16_t *letters, char to) {
            for (; *letters; ++letters)
                t.insert(*letters, to);
        };
        plain(u"ÁÀÃÂ", 'A');
        plain(u"ã", 'a');
        plain(u"ÈÉÊ", 'E');
        plain(u"ÌÍÎ", 'I');
        plain(u"ÒÓÔÕ", 'O');
        plain(u"õ", 'o');
        plain(u"ÙÚÛ", 'U');
        t.insert(u'¤', char(15));
        t.insert(u'¶', char(0x80));
        t.insert(u'§', char(0x80));
        return t;
    }();
    return table;
}

} // namespace

QStringList clsEtiqueta::wrap(const QString &value, int width)
{
    QStringList lines;
    if (width < 1)
        return lines;
    QString rest = value.trimmed();
    while (!rest.isEmpty()) {
        QString line;
        if (rest.size() <= width) {
            line = rest;
            rest.clear();
        } else {
            const qsizetype space = rest.left(width + 1).lastIndexOf(QLatin1Char(' '));
            const qsizetype cut = space > 0 ? space : rest.indexOf(QLatin1Char(' '));
            if (cut > 0) {
                line = rest.left(cut);
                rest = rest.mid(cut + 1).trimmed();
            } else {
                // One word longer than the line: what fits is printed.
                line = rest;
                rest.clear();
            }
        }
        lines << line.trimmed().left(width);
    }
    return lines;
}

QString clsEtiqueta::substituteAll(const QString &text, const QList<QPair<QString, QString>> &values)
{
    QStringList names;
    for (const auto &v : values)
        names << v.first;
    QList<Occurrence> occurrences = scan(text, names);
    for (int v = 0; v < values.size(); ++v) {
        QHash<int, QList<Occurrence *>> byWidth;
        QList<int> widths;
        for (Occurrence &o : occurrences) {
            if (o.variable != v)
                continue;
            if (!byWidth.contains(o.width))
                widths << o.width;
            byWidth[o.width] << &o;
        }
        for (int width : widths)
            assignLines(byWidth.value(width), values.at(v).second);
    }
    return rebuild(text, occurrences);
}

QString clsEtiqueta::VariavelSubstituir(const QString &text, const QString &variable, const QString &value)
{
    return substituteAll(text, {{variable, value}});
}

QString clsEtiqueta::substituteClosed(const QString &text, const QList<QPair<QString, QString>> &values)
{
    QList<Occurrence> occurrences;
    qsizetype pos = 0;
    for (qsizetype at; (at = text.indexOf(kMark, pos)) >= 0;) {
        pos = at + kMark.size();
        for (const auto &v : values) {
            const QString whole = kMark + v.first + kMark;
            if (QStringView(text).mid(at).startsWith(whole)) {
                Occurrence o;
                o.start = at;
                o.end = at + whole.size();
                o.replacement = v.second;
                occurrences << o;
                pos = o.end;
                break;
            }
        }
    }
    return rebuild(text, occurrences);
}

QString clsEtiqueta::PacienteIniciais(const QString &name)
{
    static const QStringList joining{QStringLiteral("DA"), QStringLiteral("DE"), QStringLiteral("DO"), QStringLiteral("DAS"),
                                     QStringLiteral("DOS")};
    QString initials;
    for (const QString &word : name.toUpper().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (word.size() > 1 && !joining.contains(word))
            initials += word.at(0) + QLatin1Char('.');
    }
    return initials;
}

QByteArray clsEtiqueta::matrixLineBytes(const QString &line)
{
    QByteArray bytes;
    bytes.reserve(line.size());
    const auto &table = matrixTable();
    for (QChar c : line) {
        if (c.unicode() < 128)
            bytes += char(c.unicode());
        else
            bytes += table.value(c.unicode(), '?');
    }
    return bytes;
}

QByteArray clsEtiqueta::templateBytes(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (QChar c : text) {
        const int b = Windows1252::byteOf(c);
        bytes += b < 0 ? '?' : char(b);
    }
    return bytes;
}

int clsEtiqueta::matrixLineLength(double centimetres)
{
    if (!(centimetres > 0))
        return 0;
    // Ten characters per inch; a sliver of a character does not print.
    return int(std::floor(centimetres / 2.54 * 10 + 1e-9));
}
