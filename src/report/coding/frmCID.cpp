/*
 * Builds the coding stage window for one ExamCoding kind and connects its widgets to that object.
 * Iniciar sets the stage's lock state, runs an empty search and loads the organs (ICD-10) and the
 * exam's attached codes. The search boxes and the ICD-O tab bar fill m_found and the upper grid,
 * and the add and remove buttons act on the current rows. Both grids are kept index-aligned with
 * m_found and m_attached. A successful add or remove sets m_codesChanged, and Exame_Etapa_Salvar
 * then regenerates the report text into the hidden m_duble before saving it with the title.
 */
#include "report/coding/frmCID.h"

#include "app/StringTable.h"
#include "components/datalibrary/ExamCodeRecord.h"
#include "report/stages/ExamStageRecord.h"
#include "report/stages/StageContext.h"
#include "report/text/FormattingToolbar.h"
#include "report/text/RichTextBox.h"
#include "report/text/RichTextFormatting.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// What no code matches, so the search grid starts empty.
const QString kNoCode = QStringLiteral("~~");

QTableWidget *grid(const QString &name, const QStringList &headers, QWidget *parent)
{
    // The grid is read-only and single-row, so currentRow() always names the one code that add or
    // remove acts on.
    auto *table = new QTableWidget(0, int(headers.size()), parent);
    table->setObjectName(name);
    table->setHorizontalHeaderLabels(headers);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

void fillRow(QTableWidget *table, int row, const QStringList &cells)
{
    for (int c = 0; c < cells.size(); ++c)
        table->setItem(row, c, new QTableWidgetItem(cells.at(c)));
}

// Keeps the pointer an hourglass while attaching or removing.
struct BusyCursor
{
    // The cursor is restored in the destructor, so every return path out of addSelected and
    // removeSelected undoes the hourglass.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

frmCID::frmCID(ExamCoding::Kind kind, StageContext *context, QWidget *parent)
    : StageWindow(context, parent)
    , m_coding(kind)
{
    // The object name depends on the kind, giving each of the two coding windows its own name.
    setObjectName(kind == ExamCoding::Kind::Icd10 ? QStringLiteral("frmCID_10") : QStringLiteral("frmCID_O"));
    buildWindow();
}

frmCID::~frmCID() = default;

void frmCID::buildWindow()
{
    const bool icd10 = isIcd10();
    m_codeBox = new QLineEdit(this);
    m_codeBox->setObjectName(QStringLiteral("txtCódigo"));
    m_textBox = new QLineEdit(this);
    m_textBox->setObjectName(QStringLiteral("txtTexto"));
    auto *codeLabel = new QLabel(st(Str::CodeSearchLabel), this);
    codeLabel->setBuddy(m_codeBox);
    auto *textLabel = new QLabel(st(Str::TextLabel), this);
    textLabel->setBuddy(m_textBox);

    // The ICD-10 exam grid has an extra leading organ column. loadExamCodes fills rows to match
    // each layout.
    m_searchGrid = grid(QStringLiteral("dtGridCID"), {st(Str::TemplateCode), st(Str::TextColumn)}, this);
    m_examGrid = grid(QStringLiteral("dtGridCIDExame"),
                      icd10 ? QStringList{st(Str::OrganColumn), st(Str::TemplateCode), st(Str::TextColumn)}
                            : QStringList{st(Str::TemplateCode), st(Str::TextColumn)},
                      this);

    m_add = new QPushButton(QStringLiteral("⇩"), this);
    m_add->setObjectName(QStringLiteral("cmdCID_Adicionar"));
    m_add->setToolTip(st(icd10 ? Str::AddIcd10Tip : Str::AddIcdOTip));
    m_remove = new QPushButton(QStringLiteral("⇧"), this);
    m_remove->setObjectName(QStringLiteral("cmdCID_Remover"));
    m_remove->setToolTip(st(icd10 ? Str::RemoveIcd10Tip : Str::RemoveIcdOTip));

    m_title = new RichTextBox(this);
    m_title->setObjectName(QStringLiteral("rtfTítuloEtapa"));
    m_title->setFixedHeight(48);
    // The report text is made here and saved from here; it is never shown.
    m_duble = new RichTextBox(this);
    m_duble->setObjectName(QStringLiteral("rtfDuble"));
    m_duble->hide();
    m_toolbar = new FormattingToolbar(this);
    // The toolbar starts disabled and is enabled only while an editable title has focus.
    RichTextFormatting::RTF_Foco(m_toolbar, false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(st(icd10 ? Str::Icd10Caption : Str::IcdOCaption), this));
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(codeLabel);
    searchRow->addWidget(m_codeBox);
    searchRow->addWidget(textLabel);
    searchRow->addWidget(m_textBox, 2);
    layout->addLayout(searchRow);
    // Only ICD-O gets tabs and only ICD-10 gets the organ box. Each remaining pointer stays null,
    // and currentTable and addSelected check the kind or the pointer before using them.
    if (!icd10) {
        m_tabs = new QTabBar(this);
        m_tabs->setObjectName(QStringLiteral("TabStrip1"));
        m_tabs->addTab(st(Str::TopographyTab));
        m_tabs->addTab(st(Str::MorphologyTab));
        layout->addWidget(m_tabs);
    }
    layout->addWidget(m_searchGrid, 3);
    auto *buttonRow = new QHBoxLayout;
    if (icd10) {
        m_organs = new QComboBox(this);
        m_organs->setObjectName(QStringLiteral("dtcboOrgão"));
        m_organs->setMinimumWidth(160);
        auto *organLabel = new QLabel(st(Str::OrganLabel), this);
        organLabel->setBuddy(m_organs);
        buttonRow->addWidget(organLabel);
        buttonRow->addWidget(m_organs);
    }
    buttonRow->addStretch();
    buttonRow->addWidget(m_add);
    buttonRow->addWidget(m_remove);
    buttonRow->addStretch();
    layout->addLayout(buttonRow);
    layout->addWidget(new QLabel(st(icd10 ? Str::Icd10ExamLabel : Str::IcdOExamLabel), this));
    layout->addWidget(m_examGrid, 2);
    layout->addWidget(new QLabel(st(Str::StageTitleLabel), this));
    layout->addWidget(m_toolbar);
    layout->addWidget(m_title);
    layout->addWidget(m_duble);

    // Typing in one box clears the other; clear() is no typing, so the
    // cleared box starts no search of its own.
    connect(m_codeBox, &QLineEdit::textEdited, this, &frmCID::searchByCode);
    connect(m_textBox, &QLineEdit::textEdited, this, &frmCID::searchByText);
    if (m_tabs)
        connect(m_tabs, &QTabBar::currentChanged, this, &frmCID::tabChanged);
    connect(m_add, &QPushButton::clicked, this, &frmCID::addSelected);
    connect(m_remove, &QPushButton::clicked, this, &frmCID::removeSelected);
    // Activating a row does what the button does, but only while the button is enabled, so a
    // locked stage cannot be changed by double-clicking either.
    connect(m_searchGrid, &QTableWidget::itemActivated, this, [this] {
        if (m_add->isEnabled())
            addSelected();
    });
    connect(m_examGrid, &QTableWidget::itemActivated, this, [this] {
        // The row-count check stops activation on an empty grid from reaching remove's "no code
        // attached" warning.
        if (m_remove->isEnabled() && m_examGrid->rowCount() > 0)
            removeSelected();
    });
    connect(m_title, &RichTextBox::focusGained, this, [this] {
        RichTextFormatting::RTF_Foco(m_toolbar, !m_title->isReadOnly());
        RichTextFormatting::RTF_ToolBar(m_toolbar, m_title);
    });
    connect(m_title, &RichTextBox::focusLost, this, [this] { RichTextFormatting::RTF_Foco(m_toolbar, false); });
    connect(m_title, &QTextEdit::cursorPositionChanged, this, [this] {
        // The toolbar's state follows the cursor only while the title has focus; cursor moves made
        // in code do not update it.
        if (m_title->hasFocus())
            RichTextFormatting::RTF_ToolBar(m_toolbar, m_title);
    });
    connect(m_toolbar, &FormattingToolbar::keyTriggered, this, [this](const QString &key) {
        if (!m_title->isReadOnly())
            RichTextFormatting::RTF_Formatar(m_toolbar, key, m_title);
    });
}

// --- Contract -------------------------------------------------------------------

bool frmCID::Iniciar()
{
    // The flag is cleared before loading, so codes attached in an earlier session are not treated
    // as a change.
    m_codesChanged = false;
    Exame_Etapa_Controles();
    if (isIcd10())
        m_coding.configureOrganRequired(cmdExame_Etapa().configurationId());
    // The empty starting search uses the code column. A failed read has already shown its message,
    // and the window still opens without the later lists.
    if (!runSearch(true, kNoCode))
        return true;
    if (isIcd10() && !loadOrgans())
        return true;
    loadExamCodes();
    return true;
}

void frmCID::Exame_Etapa_Controles()
{
    applyLock(loadAndLockStageTexts(m_title, nullptr));
}

void frmCID::applyLock(bool permitted)
{
    // Add and remove share one lock, so double-click activation on either grid follows the same
    // permission.
    m_add->setEnabled(permitted);
    m_remove->setEnabled(permitted);
    if (m_title->hasFocus())
        RichTextFormatting::RTF_Foco(m_toolbar, !m_title->isReadOnly());
}

bool frmCID::Exame_Etapa_Salvar()
{
    // A stage record id of 0 means there is nothing to save, so saving reports success.
    if (cmdExame_Etapa().id() == 0)
        return true;
    if (m_codesChanged) {
        bool settingsFound = true;
        const std::optional<QString> rtf
            = m_coding.reportText(cmdExame_Etapa().configurationId(), context()->Número_Exame(), &settingsFound);
        if (rtf) {
            m_duble->setRtf(*rtf);
            m_duble->setChanged(true);
        } else if (settingsFound) {
            // The codes could not be read: the next save tries again.
            return false;
        }
        // Without settings the stage's text stays as it is; the user was told.
    }
    if (!saveStageTexts(m_title, m_duble))
        return false;
    // The flag is cleared only after a successful save, so a failed save regenerates the text on
    // the next attempt.
    m_codesChanged = false;
    return true;
}

// --- Searching -------------------------------------------------------------------

int frmCID::currentTable() const
{
    if (isIcd10())
        return ExamCodeRecord::Icd10;
    // Tab index 0 is topography and index 1 is morphology, the order in which buildWindow added
    // them.
    return m_tabs->currentIndex() == 0 ? ExamCodeRecord::Topography : ExamCodeRecord::Morphology;
}

void frmCID::searchByCode(const QString &text)
{
    // The box is written only when its text differs, so the user's cursor position is left alone
    // while typing.
    if (m_codeBox->text() != text)
        m_codeBox->setText(text);
    m_textBox->clear();
    runSearch(true, text);
}

void frmCID::searchByText(const QString &text)
{
    if (m_textBox->text() != text)
        m_textBox->setText(text);
    m_codeBox->clear();
    runSearch(false, text);
}

void frmCID::tabChanged()
{
    // A tab switch repeats whichever search is active: by code if the code box has text, otherwise
    // by the text box, which may be empty.
    if (!m_codeBox->text().isEmpty())
        runSearch(true, m_codeBox->text());
    else
        runSearch(false, m_textBox->text());
}

bool frmCID::runSearch(bool byCode, const QString &text)
{
    const std::optional<QList<ExamCoding::Code>> found = m_coding.search(byCode, text, currentTable());
    if (!found)
        return false;
    // A failed search returns before this point and keeps the previous rows. Otherwise the grid is
    // resized to exactly m_found's size, so row r always shows m_found[r].
    m_found = *found;
    m_searchGrid->setRowCount(int(m_found.size()));
    for (int r = 0; r < m_found.size(); ++r)
        fillRow(m_searchGrid, r, {m_found.at(r).code, m_found.at(r).text});
    if (!m_found.isEmpty())
        m_searchGrid->setCurrentCell(0, 0);
    return true;
}

// --- The exam's codes ------------------------------------------------------------

bool frmCID::loadOrgans()
{
    const std::optional<QList<ExamCoding::Organ>> organs = m_coding.organs(context()->ID_Exame_Tipo());
    if (!organs)
        return false;
    m_organs->clear();
    for (const ExamCoding::Organ &organ : *organs)
        m_organs->addItem(organ.name, organ.id);
    // No organ is chosen until the user chooses one.
    m_organs->setCurrentIndex(-1);
    return true;
}

bool frmCID::loadExamCodes()
{
    const std::optional<QList<ExamCoding::Attached>> codes = m_coding.attached(context()->Número_Exame());
    if (!codes)
        return false;
    m_attached = *codes;
    m_examGrid->setRowCount(int(m_attached.size()));
    for (int r = 0; r < m_attached.size(); ++r) {
        const ExamCoding::Attached &a = m_attached.at(r);
        if (isIcd10())
            fillRow(m_examGrid, r, {a.organ, a.code, a.text});
        else
            fillRow(m_examGrid, r, {a.code, a.text});
    }
    if (!m_attached.isEmpty())
        m_examGrid->setCurrentCell(int(m_attached.size()) - 1, 0);
    return true;
}

void frmCID::addSelected()
{
    std::optional<ExamCoding::Code> code;
    const int row = m_searchGrid->currentRow();
    // A stale or missing selection passes nullopt, and add then asks the user to pick a code.
    if (row >= 0 && row < m_found.size())
        code = m_found.at(row);
    const int organ = m_organs && m_organs->currentIndex() >= 0 ? m_organs->currentData().toInt() : 0;
    BusyCursor busy;
    if (m_coding.add(context()->Número_Exame(), cmdExame_Etapa().ready(), context()->Exame_Assinado(), code, currentTable(), organ)
        != ExamCoding::Outcome::Done)
        return;
    // Only Done marks a change and reloads the grid; a refusal or failure leaves both the list and
    // the flag as they were.
    m_codesChanged = true;
    loadExamCodes();
}

void frmCID::removeSelected()
{
    std::optional<ExamCoding::Attached> attached;
    const int row = m_examGrid->currentRow();
    // The row is looked up in m_attached, so removal uses its examCodeId and not the text shown in
    // the grid.
    if (row >= 0 && row < m_attached.size())
        attached = m_attached.at(row);
    BusyCursor busy;
    if (m_coding.remove(cmdExame_Etapa().ready(), context()->Exame_Assinado(), attached) != ExamCoding::Outcome::Done)
        return;
    m_codesChanged = true;
    loadExamCodes();
}
