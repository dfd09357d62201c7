/*
 * Edits an INI file as a list of lines, so saving writes back the untouched lines, the line
 * ending, the final newline, the byte order mark and the encoding as they were read. Every lookup
 * walks the lines and classifies each with sectionOf() and keyOf(); section and key names compare
 * case-insensitively. load() must run before the edits (the constructor calls it), and save()
 * writes to the path that load() or saveAs() last set.
 */
#include "components/datalibrary/IniFile.h"

#include "components/text/Windows1252.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace {

bool isComment(const QString &trimmed)
{
    return trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#'));
}

// Name of the section a line opens, or a null string.
QString sectionOf(const QString &line)
{
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return {};
    const int close = t.indexOf(QLatin1Char(']'));
    if (close < 0)
        return {};
    const QString name = t.mid(1, close - 1).trimmed();
    // A null result means the line is no header, so an empty name, as in "[]", is returned as an
    // empty but non-null string.
    return name.isNull() ? QStringLiteral("") : name;
}

// Key a line sets, or a null string for comments, blanks and other text.
QString keyOf(const QString &line)
{
    const QString t = line.trimmed();
    if (t.isEmpty() || isComment(t) || t.startsWith(QLatin1Char('[')))
        return {};
    // The key is the text before the first '='; a line without one is not a key.
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return {};
    return line.left(eq).trimmed();
}

QString valueOf(const QString &line)
{
    // Everything after the first '=' is the value, and one pair of matching quotes is removed: x =
    // "a b" gives a b, while x = "a b' keeps its quotes.
    QString v = line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
    if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return v;
}

bool sameName(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

} // namespace

IniFile::IniFile(const QString &path)
{
    // A failed load is kept as the error, read through lastErrorText().
    load(path);
}

QString IniFile::decodeWindows1252(const QByteArray &bytes)
{
    return Windows1252::decode(bytes);
}

bool IniFile::encodeWindows1252(const QString &text, QByteArray *out)
{
    return Windows1252::encode(text, out);
}

bool IniFile::load(const QString &path)
{
    // Every field is reset first, so a failed load leaves an empty file that saves as UTF-8
    // without a BOM.
    clearError();
    m_path = path;
    m_lines.clear();
    m_eol = QStringLiteral("\n");
    m_finalNewline = true;
    m_bom = false;
    m_exists = false;
    m_encoding = Encoding::Utf8;

    QFile file(path);
    if (!file.exists()) {
        setError(-1, QStringLiteral("O arquivo '%1' não existe.").arg(path));
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        setError(int(file.error()), file.errorString());
        return false;
    }
    QByteArray bytes = file.readAll();
    m_exists = true;

    if (bytes.startsWith("\xEF\xBB\xBF")) {
        m_bom = true;
        bytes.remove(0, 3);
    }
    QString text;
    {
        // Stateless decoding also counts an incomplete sequence at the end as an error; any
        // invalid byte makes the whole file Windows-1252, and saveAs() writes it back that way.
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        text = utf8.decode(bytes);
        if (utf8.hasError()) {
            text = decodeWindows1252(bytes);
            m_encoding = Encoding::Windows1252;
        }
    }
    // An empty file has no lines; text() then gives an empty string, whatever m_finalNewline says.
    if (text.isEmpty())
        return true;
    // One CRLF anywhere makes every line end in CRLF when saved.
    if (text.contains(QLatin1String("\r\n")))
        m_eol = QStringLiteral("\r\n");
    m_lines = text.split(QLatin1Char('\n'));
    // A trailing newline leaves an empty last element, which is dropped and remembered as
    // m_finalNewline.
    m_finalNewline = m_lines.last().isEmpty();
    if (m_finalNewline)
        m_lines.removeLast();
    // Only a '\r' before a '\n' ends a line: one closing the file is text.
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        // Example: a=1\r\nb=2\r yields "a=1" and "b=2\r", the file having no final newline.
        if (m_lines.at(i).endsWith(QLatin1Char('\r')) && (m_finalNewline || i + 1 < m_lines.size()))
            m_lines[i].chop(1);
    }
    return true;
}

int IniFile::findKey(const QString &section, const QString &key) const
{
    bool inSection = false;
    // A repeated header re-enters the section, so the first matching key across all its copies is
    // found.
    for (int i = 0; i < m_lines.size(); ++i) {
        const QString &line = m_lines.at(i);
        const QString s = sectionOf(line);
        if (!s.isNull()) {
            inSection = sameName(s, section);
            continue;
        }
        if (inSection) {
            const QString k = keyOf(line);
            if (!k.isNull() && sameName(k, key))
                return i;
        }
    }
    return -1;
}

QString IniFile::value(const QString &section, const QString &key, const QString &defaultValue) const
{
    const int i = findKey(section, key);
    return i < 0 ? defaultValue : valueOf(m_lines.at(i));
}

bool IniFile::contains(const QString &section, const QString &key) const
{
    return findKey(section, key) >= 0;
}

QStringList IniFile::sections() const
{
    QStringList out;
    for (const QString &line : m_lines) {
        const QString s = sectionOf(line);
        if (s.isNull())
            continue;
        bool seen = false;
        // The first spelling of a name is kept; later ones differing only in case are skipped.
        for (const QString &o : std::as_const(out))
            seen = seen || sameName(o, s);
        if (!seen)
            out << s;
    }
    return out;
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList out;
    bool inSection = false;
    for (const QString &line : m_lines) {
        const QString s = sectionOf(line);
        if (!s.isNull()) {
            inSection = sameName(s, section);
            continue;
        }
        if (!inSection)
            continue;
        const QString k = keyOf(line);
        if (k.isNull())
            continue;
        bool seen = false;
        for (const QString &o : std::as_const(out))
            seen = seen || sameName(o, k);
        if (!seen)
            out << k;
    }
    return out;
}

void IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    const int existing = findKey(section, key);
    if (existing >= 0) {
        // Keep the key as written and the blanks around '='.
        QString &line = m_lines[existing];
        // Example: "Name = old" becomes "Name = new"; the new value is written as given, without
        // quotes.
        int start = line.indexOf(QLatin1Char('=')) + 1;
        while (start < line.size() && (line.at(start) == QLatin1Char(' ') || line.at(start) == QLatin1Char('\t')))
            ++start;
        line = line.left(start) + value;
        return;
    }
    int header = -1;
    for (int i = 0; i < m_lines.size(); ++i) {
        const QString s = sectionOf(m_lines.at(i));
        if (!s.isNull() && sameName(s, section)) {
            header = i;
            break;
        }
    }
    const QString newLine = key + QLatin1Char('=') + value;
    // A section that is not found is appended at the end with its key.
    if (header < 0) {
        m_lines << QLatin1Char('[') + section + QLatin1Char(']') << newLine;
        return;
    }
    // After the section's last key: blank lines and comments that lead into
    // the next section stay with it.
    // A section without keys takes it after the lines that follow its header
    // up to the first blank one.
    int insertAt = -1;
    // Only the first header of the name is searched, and the scan stops at the next header.
    for (int i = header + 1; i < m_lines.size() && sectionOf(m_lines.at(i)).isNull(); ++i) {
        if (!keyOf(m_lines.at(i)).isNull())
            insertAt = i + 1;
    }
    // Example: a header followed by "; note" and a blank line gets the key after the comment and
    // before the blank.
    if (insertAt < 0) {
        insertAt = header + 1;
        while (insertAt < m_lines.size() && sectionOf(m_lines.at(insertAt)).isNull()
               && !m_lines.at(insertAt).trimmed().isEmpty())
            ++insertAt;
    }
    m_lines.insert(insertAt, newLine);
}

bool IniFile::removeKey(const QString &section, const QString &key)
{
    const int i = findKey(section, key);
    if (i < 0)
        return false;
    m_lines.removeAt(i);
    return true;
}

QString IniFile::text() const
{
    QString out = m_lines.join(m_eol);
    // The final newline is written only when there are lines, so an empty file stays empty.
    if (m_finalNewline && !m_lines.isEmpty())
        out += m_eol;
    return out;
}

bool IniFile::save()
{
    return saveAs(m_path);
}

bool IniFile::saveAs(const QString &path)
{
    clearError();
    if (path.isEmpty()) {
        setError(-1, QStringLiteral("Nenhum arquivo foi indicado para gravar."));
        return false;
    }
    QByteArray bytes;
    if (m_encoding == Encoding::Windows1252) {
        // Characters that Windows-1252 lacks make the save fail rather than be replaced.
        if (!encodeWindows1252(text(), &bytes)) {
            setError(-1, QStringLiteral("O arquivo '%1' está em Windows-1252 e o texto contém caracteres que essa codificação não tem.").arg(path));
            return false;
        }
    } else {
        if (m_bom)
            bytes = QByteArrayLiteral("\xEF\xBB\xBF");
        bytes += text().toUtf8();
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit(), so a failed
    // write leaves the old file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        setError(int(file.error()), file.errorString());
        return false;
    }
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        setError(int(file.error()), file.errorString());
        return false;
    }
    // The new path becomes the one save() uses.
    m_path = path;
    m_exists = true;
    return true;
}

QString IniFile::read(const QString &path, const QString &section, const QString &key, const QString &defaultValue)
{
    // Any load failure, a missing file included, gives the default.
    IniFile ini;
    if (!ini.load(path))
        return defaultValue;
    return ini.value(section, key, defaultValue);
}
