/*
 * Modal spelling walk over one rich-text box. run resets the start offset and calls next, which
 * finds the first misspelt word at or after m_from in the box's plain text, selects it in the box
 * and lists the suggestions. change, changeAll, ignore and ignoreAll each move m_from past the
 * handled word and call next again. When the walk ends during exec, next closes the dialog. A
 * current word position of -1 means no word is pending, and every action then does nothing.
 */
#include "report/text/TextCorrectorDialog.h"

#include "app/MessageService.h"
#include "app/StringTable.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>

TextCorrectorDialog::TextCorrectorDialog(QTextEdit *box, QWidget *parent)
    : QDialog(parent)
    , m_box(box)
    , m_corrector(std::make_unique<TextCorrector>())
{
    setObjectName(QStringLiteral("frmCorretor"));
    setWindowTitle(st(Str::SpellChecker));
    setModal(true);

    m_notFound = new QLabel(this);
    QFont bold = m_notFound->font();
    bold.setBold(true);
    m_notFound->setFont(bold);
    m_replacement = new QLineEdit(this);
    m_suggestions = new QListWidget(this);
    auto *change = new QPushButton(st(Str::ReplaceCaption), this);
    auto *changeAll = new QPushButton(st(Str::ReplaceAllCaption), this);
    auto *ignore = new QPushButton(st(Str::IgnoreCaption), this);
    auto *ignoreAll = new QPushButton(st(Str::IgnoreAllCaption), this);
    auto *close = new QPushButton(st(Str::CloseCaption), this);
    // With change as the default button, Enter replaces the word with the replacement text.
    change->setDefault(true);

    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(st(Str::NotFoundLabel), this), 0, 0);
    grid->addWidget(m_notFound, 0, 1);
    grid->addWidget(new QLabel(st(Str::ReplaceWithLabel), this), 1, 0);
    grid->addWidget(m_replacement, 1, 1);
    grid->addWidget(new QLabel(st(Str::SuggestionsLabel), this), 2, 0, Qt::AlignTop);
    grid->addWidget(m_suggestions, 2, 1, 5, 1);
    grid->addWidget(change, 1, 2);
    grid->addWidget(changeAll, 2, 2);
    grid->addWidget(ignore, 3, 2);
    grid->addWidget(ignoreAll, 4, 2);
    grid->addWidget(close, 5, 2);

    // Picking a suggestion copies it into the replacement field, and change and changeAll take
    // that field's text, so the user can still edit it.
    connect(m_suggestions, &QListWidget::currentTextChanged, m_replacement, &QLineEdit::setText);
    // Activating a suggestion (double-click or Enter) replaces the word straight away.
    connect(m_suggestions, &QListWidget::itemActivated, this, [this] { this->change(m_replacement->text()); });
    connect(change, &QPushButton::clicked, this, [this] { this->change(m_replacement->text()); });
    connect(changeAll, &QPushButton::clicked, this, [this] { this->changeAll(m_replacement->text()); });
    connect(ignore, &QPushButton::clicked, this, &TextCorrectorDialog::ignore);
    connect(ignoreAll, &QPushButton::clicked, this, &TextCorrectorDialog::ignoreAll);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

TextCorrectorDialog::~TextCorrectorDialog() = default;

// Both checks run before exec, so the dialog is never shown when there is no dictionary or no
// misspelt word.
void TextCorrectorDialog::run()
{
    if (!m_corrector->isAvailable()) {
        Messages::warn(QStringLiteral("O dicionário de português do corretor ortográfico não foi encontrado."));
        return;
    }
    // Each run starts from the beginning of the text.
    m_from = 0;
    if (!next()) {
        Messages::show(QStringLiteral("A verificação ortográfica foi concluída."), Messages::defaultTitle(), MessageService::Ok,
                       MessageService::Icon::Information);
        return;
    }
    exec();
}

bool TextCorrectorDialog::next()
{
    // The plain text is read again on each step because replacements shift the positions of later
    // words.
    m_word = m_corrector->nextMisspelt(m_box->toPlainText(), m_from);
    if (m_word.position < 0) {
        m_notFound->clear();
        m_suggestions->clear();
        m_replacement->clear();
        // The dialog is visible only when the walk ends after a user action; the first call from
        // run reports the end itself.
        if (isVisible()) {
            accept();
            Messages::show(QStringLiteral("A verificação ortográfica foi concluída."), Messages::defaultTitle(),
                           MessageService::Ok, MessageService::Icon::Information);
        }
        return false;
    }
    // Plain-text positions are used directly as document cursor positions to select the word, and
    // the box scrolls to show it.
    QTextCursor cursor(m_box->document());
    cursor.setPosition(m_word.position);
    cursor.setPosition(m_word.position + int(m_word.text.size()), QTextCursor::KeepAnchor);
    m_box->setTextCursor(cursor);
    m_box->ensureCursorVisible();
    m_notFound->setText(m_word.text);
    m_suggestions->clear();
    m_suggestions->addItems(m_corrector->suggestions(m_word.text));
    // Selecting row 0 fills the replacement field through currentTextChanged; when there are no
    // suggestions the misspelt word itself is put there.
    if (m_suggestions->count() > 0)
        m_suggestions->setCurrentRow(0);
    else
        m_replacement->setText(m_word.text);
    return true;
}

QStringList TextCorrectorDialog::currentSuggestions() const
{
    QStringList out;
    for (int i = 0; i < m_suggestions->count(); ++i)
        out << m_suggestions->item(i)->text();
    return out;
}

void TextCorrectorDialog::replaceAt(int position, int length, const QString &word)
{
    QTextCursor cursor(m_box->document());
    cursor.setPosition(position);
    cursor.setPosition(position + length, QTextCursor::KeepAnchor);
    // insertText takes the format of the replaced word's last letter.
    cursor.insertText(word);
}

// A read-only box closes the dialog instead of editing it. m_from moves past the inserted word:
// "cassa" replacing a word at position 10 gives 15.
void TextCorrectorDialog::change(const QString &word)
{
    if (m_word.position < 0)
        return;
    if (m_box->isReadOnly()) {
        reject();
        return;
    }
    replaceAt(m_word.position, int(m_word.text.size()), word);
    m_from = m_word.position + int(word.size());
    next();
}

// Replaces the current word and every later word with exactly the same text (case included). The
// edit block makes all replacements a single undo step.
void TextCorrectorDialog::changeAll(const QString &word)
{
    if (m_word.position < 0)
        return;
    if (m_box->isReadOnly()) {
        reject();
        return;
    }
    const QString wrong = m_word.text;
    const int start = m_word.position;
    // From the end, so earlier positions stay valid.
    const QList<TextCorrector::Word> words = TextCorrector::words(m_box->toPlainText());
    QTextCursor edit(m_box->document());
    edit.beginEditBlock();
    for (auto it = words.crbegin(); it != words.crend(); ++it)
        if (it->position >= start && it->text == wrong)
            replaceAt(it->position, int(it->text.size()), word);
    edit.endEditBlock();
    // The walk goes on right after the first replacement, which sits at the original start
    // position.
    m_from = start + int(word.size());
    next();
}

// Skips this occurrence only; the same word later on is offered again.
void TextCorrectorDialog::ignore()
{
    if (m_word.position < 0)
        return;
    m_from = m_word.position + int(m_word.text.size());
    next();
}

void TextCorrectorDialog::ignoreAll()
{
    if (m_word.position < 0)
        return;
    // From now on isCorrect accepts the word in this corrector, so later occurrences are passed
    // over.
    m_corrector->ignore(m_word.text);
    m_from = m_word.position + int(m_word.text.size());
    next();
}
