/*
 * Checks spelling with Hunspell. The default constructor searches the dictionary folders for the
 * pt_BR file pair, and open builds the Hunspell object and notes whether the dictionary uses
 * UTF-8. encode and decode convert words between QString and the dictionary's bytes. words splits
 * text into the runs to check, and nextMisspelt uses it with isCorrect, which also takes account
 * of the session's ignore list. Without a dictionary every word counts as correct and there are no
 * suggestions.
 */
#include "report/text/TextCorrector.h"

#include <QDir>
#include <QFileInfo>
#include <QStringConverter>

#include <hunspell.hxx>

namespace {

// File names joined to each search folder in turn.
const QString kAffix = QStringLiteral("pt_BR.aff");
const QString kDictionary = QStringLiteral("pt_BR.dic");

// Combining marks count as part of a word so that decomposed accented letters do not split it;
// digits are handled separately in words.
bool isWordChar(QChar c)
{
    return c.isLetter() || c.isMark();
}

} // namespace

// Tries the folders in order and stops at the first one where both files exist and Hunspell
// opened; if none qualifies m_hunspell stays null.
TextCorrector::TextCorrector()
{
    for (const QString &folder : searchFolders()) {
        const QDir dir(folder);
        if (QFileInfo::exists(dir.filePath(kAffix)) && QFileInfo::exists(dir.filePath(kDictionary))) {
            open(dir.filePath(kAffix), dir.filePath(kDictionary));
            if (isAvailable())
                return;
        }
    }
}

// If either file is missing no checker is created and isAvailable() is false.
TextCorrector::TextCorrector(const QString &affixPath, const QString &dictionaryPath)
{
    if (QFileInfo::exists(affixPath) && QFileInfo::exists(dictionaryPath))
        open(affixPath, dictionaryPath);
}

TextCorrector::~TextCorrector() = default;

// DICPATH entries are split on ':' and empty ones are dropped; the fixed system folders always
// follow them.
QStringList TextCorrector::searchFolders()
{
    // DICPATH is where hunspell's own tools look first.
    QStringList folders = qEnvironmentVariable("DICPATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    folders << QStringLiteral("/usr/share/hunspell") << QStringLiteral("/usr/share/myspell")
            << QStringLiteral("/usr/share/myspell/dicts") << QStringLiteral("/usr/local/share/hunspell");
    return folders;
}

void TextCorrector::open(const QString &affixPath, const QString &dictionaryPath)
{
    // encodeName gives the paths in the local file-name encoding, since Hunspell takes C strings.
    const QByteArray aff = QFile::encodeName(affixPath);
    const QByteArray dic = QFile::encodeName(dictionaryPath);
    m_hunspell = std::make_unique<Hunspell>(aff.constData(), dic.constData());
    const QString encoding = QString::fromStdString(m_hunspell->get_dict_encoding()).toUpper();
    // An empty encoding name is treated as UTF-8; any other name makes encode and decode use
    // Latin-1.
    m_utf8 = encoding.isEmpty() || encoding == QLatin1String("UTF-8") || encoding == QLatin1String("UTF8");
    m_dictionaryPath = dictionaryPath;
}

std::string TextCorrector::encode(const QString &word) const
{
    return m_utf8 ? word.toStdString() : word.toLatin1().toStdString();
}

QString TextCorrector::decode(const std::string &word) const
{
    return m_utf8 ? QString::fromStdString(word) : QString::fromLatin1(word.data(), qsizetype(word.size()));
}

bool TextCorrector::isCorrect(const QString &word) const
{
    // Ignored words are stored and compared in lower case, so ignoring "Teste" also accepts
    // "teste" and "TESTE".
    if (!m_hunspell || word.isEmpty() || m_ignored.contains(word.toLower()))
        return true;
    return m_hunspell->spell(encode(word));
}

QStringList TextCorrector::suggestions(const QString &word) const
{
    QStringList out;
    if (!m_hunspell)
        return out;
    // Each suggestion is decoded with the same encoding used to send the word.
    for (const std::string &s : m_hunspell->suggest(encode(word)))
        out << decode(s);
    return out;
}

void TextCorrector::ignore(const QString &word)
{
    m_ignored.insert(word.toLower());
}

// A run starts at a letter, mark or digit. Inner hyphens and apostrophes are kept only after the
// run's first character and before a letter. Runs containing digits, runs right after '@'
// (smart-text markers) and one-character runs are dropped. Example: in "bem-vindo x 3D @campo"
// only "bem-vindo" at position 0 is kept, while in "bem- vindo" the hyphen ends the word "bem".
QList<TextCorrector::Word> TextCorrector::words(const QString &text)
{
    QList<Word> out;
    int i = 0;
    const int n = int(text.size());
    while (i < n) {
        if (!isWordChar(text.at(i)) && !text.at(i).isDigit()) {
            ++i;
            continue;
        }
        const int start = i;
        // Marking a run after '@' as having digits makes the length check below discard it.
        bool digits = start > 0 && text.at(start - 1) == QLatin1Char('@');
        while (i < n) {
            const QChar c = text.at(i);
            if (isWordChar(c)) {
                ++i;
            } else if (c.isDigit()) {
                digits = true;
                ++i;
            } else if ((c == QLatin1Char('-') || c == QLatin1Char('\'') || c == QChar(0x2019)) && i + 1 < n
                       && isWordChar(text.at(i + 1)) && i > start) {
                ++i;
            } else {
                break;
            }
        }
        if (!digits && i - start > 1)
            out << Word{start, text.mid(start, i - start)};
    }
    return out;
}

TextCorrector::Word TextCorrector::nextMisspelt(const QString &text, int from) const
{
    // The whole text is split on every call and words before `from` are skipped; the result has no
    // cache.
    for (const Word &w : words(text))
        if (w.position >= from && !isCorrect(w.text))
            return w;
    // Position -1 with a null text means there is no misspelt word left.
    return Word{-1, QString()};
}
