/*
 * Modal dialog that creates, edits and removes the smart texts of one clinic and exam type. The
 * list on the left is filled from SmartTextStore. Picking an entry loads it into m_text, the
 * single record being edited; its phrases appear in a two-column table of text and follow-up
 * number, with a row of format controls for the selected phrase. Edits set m_dirty, and switching
 * texts, New and OK first save a dirty editable text, staying put when that save fails. m_filling
 * is raised while the code fills the list, table or controls itself, so their change signals are
 * not taken as user edits.
 */
#include "report/text/SmartTextMaker.h"

#include "app/MessageService.h"
#include "app/Session.h"
#include "app/StringTable.h"
#include "report/text/SmartTextMarkers.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QIcon swatch(const QColor &color)
{
    QPixmap pixmap(16, 16);
    // An invalid colour, which means the phrase keeps the colour at the marker, shows as a
    // transparent square.
    pixmap.fill(color.isValid() ? color : QColor(Qt::transparent));
    return QIcon(pixmap);
}

} // namespace

SmartTextMaker::SmartTextMaker(QWidget *parent, const QString &connectionName, int clinicId, int examType, int profileId,
                               bool mayAlter, bool mayRemove)
    : QDialog(parent)
    , m_connection(connectionName)
    , m_clinicId(clinicId)
    , m_examType(examType)
    , m_profileId(profileId)
    , m_mayAlter(mayAlter)
    , m_mayRemove(mayRemove)
{
    setObjectName(QStringLiteral("frmTextoInteligenteMaker"));
    setWindowTitle(st(Str::SmartTextMakerTitle));
    setModal(true);

    m_list = new QListWidget(this);
    m_newButton = new QPushButton(st(Str::NewCaption), this);
    m_removeButton = new QPushButton(st(Str::RemoveCaption), this);
    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(st(Str::SmartTextsLabel), this));
    left->addWidget(m_list, 1);
    auto *listButtons = new QHBoxLayout;
    listButtons->addWidget(m_newButton);
    listButtons->addWidget(m_removeButton);
    left->addLayout(listButtons);

    m_name = new QLineEdit(this);
    m_table = new QTableWidget(0, 2, this);
    m_table->setHorizontalHeaderLabels({st(Str::PhraseCaption), st(Str::NextCaption)});
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);

    m_bold = new QCheckBox(st(Str::Bold), this);
    m_italic = new QCheckBox(st(Str::Italic), this);
    m_underline = new QCheckBox(st(Str::Underline), this);
    m_font = new QComboBox(this);
    // Index 0 is an empty family, standing for keeping the font at the marker.
    m_font->addItem(QString());
    m_font->addItems(QFontDatabase::families());
    m_size = new QDoubleSpinBox(this);
    // 0 displays as "-" through the special value text and means the size is kept.
    m_size->setRange(0, 72);
    m_size->setDecimals(1);
    m_size->setSpecialValueText(QStringLiteral("-"));
    m_color = new QToolButton(this);
    m_color->setToolTip(st(Str::FontColour));
    m_noColor = new QToolButton(this);
    m_noColor->setText(QStringLiteral("×"));
    auto *format = new QHBoxLayout;
    format->addWidget(new QLabel(st(Str::FormatLabel), this));
    for (QWidget *w : std::initializer_list<QWidget *>{m_bold, m_italic, m_underline, m_font, m_size, m_color, m_noColor})
        format->addWidget(w);
    format->addStretch();

    auto *phraseButtons = new QHBoxLayout;
    for (int id : {Str::AddPhrase, Str::RemovePhrase, Str::MoveUp, Str::MoveDown}) {
        auto *b = new QPushButton(st(id), this);
        m_phraseButtons << b;
        phraseButtons->addWidget(b);
    }
    phraseButtons->addStretch();

    auto *right = new QVBoxLayout;
    auto *nameRow = new QFormLayout;
    nameRow->addRow(st(Str::NameLabel), m_name);
    right->addLayout(nameRow);
    right->addWidget(new QLabel(st(Str::PhrasesLabel), this));
    right->addWidget(m_table, 1);
    right->addLayout(format);
    right->addLayout(phraseButtons);

    auto *buttons = new QDialogButtonBox(this);
    // ApplyRole saves without closing the dialog, while OK and Cancel go through confirm and
    // reject.
    QPushButton *saveButton = buttons->addButton(st(Str::SaveCaption), QDialogButtonBox::ApplyRole);
    buttons->addButton(st(Str::OkCaption), QDialogButtonBox::AcceptRole);
    buttons->addButton(st(Str::CancelCaption), QDialogButtonBox::RejectRole);

    auto *body = new QHBoxLayout;
    body->addLayout(left, 1);
    body->addLayout(right, 3);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addWidget(buttons);
    resize(720, 420);

    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        // Ignored while fillList repopulates the list, and when the row's number (kept in
        // Qt::UserRole) is the text already loaded.
        if (m_filling || row < 0)
            return;
        const int number = m_list->item(row)->data(Qt::UserRole).toInt();
        if (number == m_text.number)
            return;
        // A dirty editable text is saved before it is left; if the save fails, the current text
        // stays loaded.
        if (m_dirty && isEditable() && !save())
            return;
        open(number);
    });
    connect(m_newButton, &QPushButton::clicked, this, [this] {
        if (m_dirty && isEditable() && !save())
            return;
        // open(0) starts a blank, unsaved text.
        open(0);
        m_name->setFocus();
    });
    connect(m_removeButton, &QPushButton::clicked, this, &SmartTextMaker::removeSmartText);
    connect(m_name, &QLineEdit::textEdited, this, [this] { m_dirty = true; });
    connect(m_table, &QTableWidget::itemChanged, this, [this] {
        // Programmatic table fills set m_filling, so only user edits mark the text dirty.
        if (!m_filling)
            m_dirty = true;
    });
    connect(m_table, &QTableWidget::currentCellChanged, this, [this] { phraseSelected(); });
    for (QCheckBox *box : {m_bold, m_italic, m_underline})
        connect(box, &QCheckBox::toggled, this, &SmartTextMaker::formatEdited);
    connect(m_font, &QComboBox::currentIndexChanged, this, &SmartTextMaker::formatEdited);
    connect(m_size, &QDoubleSpinBox::valueChanged, this, &SmartTextMaker::formatEdited);
    connect(m_color, &QToolButton::clicked, this, [this] {
        const int row = m_table->currentRow();
        // Colour edits need a selected phrase and an editable text. They write straight to m_text
        // because formatEdited never touches the colour.
        if (row < 0 || row >= m_text.phrases.size() || !isEditable())
            return;
        const QColor color = QColorDialog::getColor(m_text.phrases.at(row).color, this);
        // Cancelling the dialog yields an invalid colour, which leaves the phrase as it was.
        if (!color.isValid())
            return;
        m_text.phrases[row].color = color;
        m_color->setIcon(swatch(color));
        m_dirty = true;
    });
    connect(m_noColor, &QToolButton::clicked, this, [this] {
        const int row = m_table->currentRow();
        if (row < 0 || row >= m_text.phrases.size() || !isEditable())
            return;
        // An invalid colour removes the phrase's own colour.
        m_text.phrases[row].color = QColor();
        m_color->setIcon(swatch(QColor()));
        m_dirty = true;
    });
    connect(m_phraseButtons.at(0), &QPushButton::clicked, this, [this] { addPhrase(); });
    connect(m_phraseButtons.at(1), &QPushButton::clicked, this, &SmartTextMaker::removePhrase);
    connect(m_phraseButtons.at(2), &QPushButton::clicked, this, [this] { movePhrase(-1); });
    connect(m_phraseButtons.at(3), &QPushButton::clicked, this, [this] { movePhrase(+1); });
    connect(saveButton, &QPushButton::clicked, this, &SmartTextMaker::save);
    connect(buttons, &QDialogButtonBox::accepted, this, &SmartTextMaker::confirm);
    connect(buttons, &QDialogButtonBox::rejected, this, &SmartTextMaker::reject);
}

SmartTextMaker::~SmartTextMaker() = default;

std::optional<int> SmartTextMaker::start(int number)
{
    open(number);
    // exec blocks until confirm or reject has set or cleared m_result.
    exec();
    return m_result;
}

bool SmartTextMaker::isEditable() const
{
    // A new text (number 0) is always editable; a stored one is editable only with mayAlter.
    return m_text.number == 0 || m_mayAlter;
}

void SmartTextMaker::fillList()
{
    // m_filling keeps clear and setCurrentItem from reaching the row-change handler.
    m_filling = true;
    m_list->clear();
    QList<SmartTextStore::SmartText> all;
    SmartTextStore store(m_connection);
    // A failed read is reported, and the list then shows whatever was returned, possibly nothing.
    if (!store.list(m_clinicId, m_examType, &all))
        Messages::error(Messages::failedWhile(QStringLiteral("ler os textos inteligentes")), store.lastErrorNumber(),
                        store.lastErrorText());
    for (const SmartTextStore::SmartText &t : std::as_const(all)) {
        auto *item = new QListWidgetItem(SmartTextMarkers::marker(t.number) + QStringLiteral(" - ") + t.name, m_list);
        item->setData(Qt::UserRole, t.number);
        // Reselects the loaded text so the list highlights it.
        if (t.number == m_text.number)
            m_list->setCurrentItem(item);
    }
    m_filling = false;
}

void SmartTextMaker::open(int number)
{
    // Starts from a blank record bound to this dialog's clinic and exam type; a number of 0 or
    // less stays blank.
    m_text = SmartTextStore::SmartText();
    m_text.clinicId = m_clinicId;
    m_text.examType = m_examType;
    if (number > 0) {
        SmartTextStore store(m_connection);
        if (!store.load(number, &m_text)) {
            // A store error and a text that was simply not found give different messages. Either
            // way, the dialog falls back to a blank text.
            if (store.hasError())
                Messages::error(Messages::failedWhile(QStringLiteral("ler o texto inteligente")), store.lastErrorNumber(),
                                store.lastErrorText());
            else
                Messages::warn(QStringLiteral("Não foi localizado o texto inteligente ") + SmartTextMarkers::marker(number)
                               + QStringLiteral("."));
            m_text = SmartTextStore::SmartText();
            m_text.clinicId = m_clinicId;
            m_text.examType = m_examType;
        }
    }
    fillList();
    m_name->setText(m_text.name);
    showPhrases();
    // Cleared after the fills, which may emit change signals, so a freshly opened text starts
    // clean.
    m_dirty = false;
    applyEditable();
}

void SmartTextMaker::showPhrases()
{
    m_filling = true;
    // Rebuilds every row from m_text, leaving column 1 empty for a follow-up of 0.
    m_table->setRowCount(int(m_text.phrases.size()));
    for (int row = 0; row < m_text.phrases.size(); ++row) {
        const SmartTextStore::Phrase &p = m_text.phrases.at(row);
        m_table->setItem(row, 0, new QTableWidgetItem(p.text));
        m_table->setItem(row, 1, new QTableWidgetItem(p.followUp > 0 ? QString::number(p.followUp) : QString()));
    }
    m_filling = false;
    // Selects the first phrase, then syncs the format controls, which clears them when there is no
    // phrase.
    if (!m_text.phrases.isEmpty())
        m_table->setCurrentCell(0, 0);
    phraseSelected();
}

void SmartTextMaker::applyEditable()
{
    const bool editable = isEditable();
    m_name->setReadOnly(!editable);
    m_table->setEditTriggers(editable ? QAbstractItemView::AllEditTriggers : QAbstractItemView::NoEditTriggers);
    for (QWidget *w : std::initializer_list<QWidget *>{m_bold, m_italic, m_underline, m_font, m_size, m_color, m_noColor})
        w->setEnabled(editable);
    for (QPushButton *b : std::as_const(m_phraseButtons))
        b->setEnabled(editable);
    // Removal needs mayRemove and a stored text.
    m_removeButton->setEnabled(m_mayRemove && m_text.number > 0);
}

void SmartTextMaker::phraseSelected()
{
    const int row = m_table->currentRow();
    const bool has = row >= 0 && row < m_text.phrases.size();
    // With no selected row, a default phrase is shown, so the controls appear cleared.
    const SmartTextStore::Phrase p = has ? m_text.phrases.at(row) : SmartTextStore::Phrase();
    // m_filling stops formatEdited from writing these values back into the phrase.
    m_filling = true;
    m_bold->setChecked(p.bold);
    m_italic->setChecked(p.italic);
    m_underline->setChecked(p.underline);
    const int font = m_font->findText(p.font);
    // A family that is not in the combo box falls back to the empty entry at index 0.
    m_font->setCurrentIndex(font >= 0 ? font : 0);
    m_size->setValue(p.size);
    m_color->setIcon(swatch(p.color));
    m_filling = false;
}

void SmartTextMaker::formatEdited()
{
    const int row = m_table->currentRow();
    // Copies every format control except colour into the selected phrase; colour is set only by
    // its two buttons.
    if (m_filling || row < 0 || row >= m_text.phrases.size())
        return;
    SmartTextStore::Phrase &p = m_text.phrases[row];
    p.bold = m_bold->isChecked();
    p.italic = m_italic->isChecked();
    p.underline = m_underline->isChecked();
    p.font = m_font->currentText();
    p.size = m_size->value();
    m_dirty = true;
}

void SmartTextMaker::readTable()
{
    // Copies only the phrase-text column back into m_text; follow-up numbers are parsed in save.
    for (int row = 0; row < m_text.phrases.size() && row < m_table->rowCount(); ++row) {
        const QTableWidgetItem *text = m_table->item(row, 0);
        m_text.phrases[row].text = text ? text->text() : QString();
    }
}

void SmartTextMaker::addPhrase(const QString &text, int followUp)
{
    if (!isEditable())
        return;
    // The typed texts are captured first because showPhrases rebuilds the table from m_text.
    readTable();
    SmartTextStore::Phrase p;
    p.text = text;
    p.followUp = followUp;
    m_text.phrases << p;
    showPhrases();
    // Selects the new phrase, which is the last row.
    m_table->setCurrentCell(int(m_text.phrases.size()) - 1, 0);
    m_dirty = true;
}

void SmartTextMaker::removePhrase()
{
    const int row = m_table->currentRow();
    if (!isEditable() || row < 0 || row >= m_text.phrases.size())
        return;
    readTable();
    m_text.phrases.removeAt(row);
    showPhrases();
    m_dirty = true;
}

void SmartTextMaker::movePhrase(int delta)
{
    const int row = m_table->currentRow();
    const int to = row + delta;
    // Moving the first row up or the last row down is ignored. Example: with 3 phrases, row 2 with
    // +1 gives 3, which is out of range.
    if (!isEditable() || row < 0 || to < 0 || to >= m_text.phrases.size())
        return;
    readTable();
    m_text.phrases.swapItemsAt(row, to);
    showPhrases();
    // The selection follows the moved phrase.
    m_table->setCurrentCell(to, 0);
    m_dirty = true;
}

bool SmartTextMaker::save()
{
    if (!isEditable()) {
        Messages::warn(QStringLiteral("O usuário não tem permissão para alterar textos inteligentes."));
        return false;
    }
    readTable();
    m_text.name = m_name->text().trimmed();
    // The trimmed name is required, and an empty one puts the focus back on the name field.
    if (m_text.name.isEmpty()) {
        Messages::warn(QStringLiteral("Digite o nome do texto inteligente."));
        m_name->setFocus();
        return false;
    }
    for (int row = 0; row < m_table->rowCount() && row < m_text.phrases.size(); ++row) {
        const QTableWidgetItem *cell = m_table->item(row, 1);
        const QString value = cell ? cell->text().trimmed() : QString();
        bool ok = true;
        // An empty cell means no follow-up (0). Text that is not an integer, or lies outside
        // 0..MaxNumber, stops the save and selects that cell.
        const int followUp = value.isEmpty() ? 0 : value.toInt(&ok);
        if (!ok || followUp < 0 || followUp > SmartTextStore::MaxNumber) {
            Messages::warn(QStringLiteral("O texto inteligente seguinte deve ser um número de 0 a 999."));
            m_table->setCurrentCell(row, 1);
            return false;
        }
        m_text.phrases[row].followUp = followUp;
    }
    SmartTextStore store(m_connection);
    // On failure m_dirty stays set, so a later switch or OK tries to save again.
    if (!store.save(&m_text, Session::current().currentUserId)) {
        Messages::error(Messages::failedWhile(QStringLiteral("salvar o texto inteligente")), store.lastErrorNumber(),
                        store.lastErrorText());
        return false;
    }
    m_dirty = false;
    // Refreshes the list to show the saved name and recomputes editability for the record now in
    // m_text.
    fillList();
    applyEditable();
    return true;
}

bool SmartTextMaker::confirm()
{
    // OK on a new text with no name and no phrases is refused with a warning.
    if (m_text.number == 0 && m_name->text().trimmed().isEmpty() && m_text.phrases.isEmpty()) {
        Messages::warn(QStringLiteral("Selecione ou crie um texto inteligente."));
        return false;
    }
    // A new text is saved even when unedited; a failed save keeps the dialog open.
    if ((m_dirty || m_text.number == 0) && !save())
        return false;
    // The result is the text's number as it stands after any save.
    m_result = m_text.number;
    QDialog::accept();
    return true;
}

bool SmartTextMaker::removeSmartText()
{
    if (!m_mayRemove) {
        Messages::warn(QStringLiteral("O usuário não tem permissão para remover textos inteligentes."));
        return false;
    }
    // A new, unsaved text has nothing to remove and is left as it is.
    if (m_text.number == 0)
        return false;
    if (!Messages::ask(QStringLiteral("Tem certeza de que deseja apagar o texto inteligente '") + m_text.name + QStringLiteral("'?")))
        return false;
    SmartTextStore store(m_connection);
    if (!store.remove(m_text.number, Session::current().currentUserId)) {
        Messages::error(Messages::failedWhile(QStringLiteral("remover o texto inteligente")), store.lastErrorNumber(),
                        store.lastErrorText());
        return false;
    }
    // After removal, the dialog shows a blank new text and a refreshed list.
    open(0);
    return true;
}

void SmartTextMaker::reject()
{
    // Cleared so that start reports a cancel even if an earlier value was set.
    m_result.reset();
    QDialog::reject();
}
