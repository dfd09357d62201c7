#pragma once

#include "components/datalibrary/DataObject.h"

#include <QString>
#include <QStringList>

// A Windows-style INI file read and edited in place: every line, comment and
// blank keeps its text and order; only the line of a written key changes (or
// one line is added). Sections and keys are compared without case, values are
// trimmed and lose one pair of enclosing quotes, as the Windows profile
// routines do. UTF-8 and Windows-1252 files are both read and written back in
// their own encoding.
class IniFile : public DataObject
{
public:
    enum class Encoding { Utf8, Windows1252 };

    IniFile() = default;
    explicit IniFile(const QString &path);   // load(path)

    // False when the file cannot be read (also when it does not exist); the
    // path is kept so that save() creates it.
    bool load(const QString &path);
    QString path() const { return m_path; }
    bool exists() const { return m_exists; }

    Encoding encoding() const { return m_encoding; }
    void setEncoding(Encoding encoding) { m_encoding = encoding; }

    QString value(const QString &section, const QString &key, const QString &defaultValue = {}) const;
    bool contains(const QString &section, const QString &key) const;
    QStringList sections() const;
    QStringList keys(const QString &section) const;

    void setValue(const QString &section, const QString &key, const QString &value);
    bool removeKey(const QString &section, const QString &key);

    // Writes through QSaveFile: the old file stays whole when writing fails.
    bool save();
    bool saveAs(const QString &path);

    QStringList lines() const { return m_lines; }
    QString text() const;

    // Key of section from the file at `path`, or `defaultValue` when the file,
    // the section or the key is missing.
    static QString read(const QString &path, const QString &section, const QString &key,
                        const QString &defaultValue = {});

    static QString decodeWindows1252(const QByteArray &bytes);
    // False when a character has no Windows-1252 byte.
    static bool encodeWindows1252(const QString &text, QByteArray *out);

private:
    int findKey(const QString &section, const QString &key) const;

    QString m_path;
    QStringList m_lines;
    QString m_eol = QStringLiteral("\n");
    bool m_finalNewline = true;
    bool m_bom = false;
    bool m_exists = false;
    Encoding m_encoding = Encoding::Utf8;
};
