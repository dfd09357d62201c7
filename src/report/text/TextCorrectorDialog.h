#pragma once

#include "report/text/TextCorrector.h"

#include <QDialog>

#include <memory>

class QLabel;
class QLineEdit;
class QListWidget;
class QTextEdit;

// The text corrector of the toolbar: walks the misspelt words of a rich-text
// box from its start, offering the dictionary's suggestions. Replacements keep
// the format of the word they replace.
class TextCorrectorDialog : public QDialog
{
    Q_OBJECT
public:
    TextCorrectorDialog(QTextEdit *box, QWidget *parent = nullptr);
    ~TextCorrectorDialog() override;

    // Modal walk over the box; says so when the dictionary is missing or the
    // walk reached the end.
    void run();

    // The steps of the walk, for the buttons and the tests. next() selects the
    // next misspelt word in the box; false at the end of the text.
    bool next();
    void change(const QString &word);
    void changeAll(const QString &word);
    void ignore();
    void ignoreAll();

    QString currentWord() const { return m_word.text; }
    QStringList currentSuggestions() const;
    bool isAvailable() const { return m_corrector->isAvailable(); }

private:
    void replaceAt(int position, int length, const QString &word);

    QTextEdit *m_box;
    std::unique_ptr<TextCorrector> m_corrector;
    TextCorrector::Word m_word{-1, QString()};
    int m_from = 0;
    QLabel *m_notFound = nullptr;
    QListWidget *m_suggestions = nullptr;
    QLineEdit *m_replacement = nullptr;
};
