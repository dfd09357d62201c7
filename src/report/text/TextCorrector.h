#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

class Hunspell;

// The spelling checker of the text window: hunspell with the Brazilian
// Portuguese dictionary (pt_BR.aff and pt_BR.dic), looked up in the folders
// of $DICPATH first and then in the system's dictionary folders.
class TextCorrector
{
public:
    struct Word
    {
        int position = 0;   // index into the plain text
        QString text;
    };

    // The Brazilian Portuguese dictionary of the first folder that has it.
    TextCorrector();
    // A given pair of files.
    TextCorrector(const QString &affixPath, const QString &dictionaryPath);
    ~TextCorrector();
    TextCorrector(const TextCorrector &) = delete;
    TextCorrector &operator=(const TextCorrector &) = delete;

    bool isAvailable() const { return m_hunspell != nullptr; }
    QString dictionaryPath() const { return m_dictionaryPath; }

    // Folders searched for pt_BR.dic, in order.
    static QStringList searchFolders();

    bool isCorrect(const QString &word) const;
    QStringList suggestions(const QString &word) const;
    // Accepts the word for the rest of the session ("Ignorar todas").
    void ignore(const QString &word);

    // The words of `text` that are checked: runs of letters, with inner
    // hyphens and apostrophes; words with digits and smart-text markers are left alone.
    static QList<Word> words(const QString &text);
    // The first misspelt word at or after `from`; position -1 when none.
    Word nextMisspelt(const QString &text, int from) const;

private:
    void open(const QString &affixPath, const QString &dictionaryPath);
    std::string encode(const QString &word) const;
    QString decode(const std::string &word) const;

    std::unique_ptr<Hunspell> m_hunspell;
    QString m_dictionaryPath;
    bool m_utf8 = true;
    QSet<QString> m_ignored;
};
