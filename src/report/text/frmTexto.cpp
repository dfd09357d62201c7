/*
 * Builds the text window: a template library column (kind, all-types check box, search, list,
 * library buttons) and a right side with the stage title box, the formatting toolbar and three
 * tabs for templates, report and special fields. Iniciar reads the permissions and view
 * preferences, adds the special fields that are set to show, loads the stage texts and the
 * template list, locks the templates and chooses the first tab. prepareClose saves the stage data
 * and the template, attempting both even when one fails.
 */
#include "report/text/frmTexto.h"

#include "app/login/Permissions.h"
#include "app/MessageService.h"
#include "app/StringTable.h"
#include "components/datalibrary/DataEnvironment.h"
#include "components/datalibrary/Recordset.h"
#include "report/stages/ExamStageRecord.h"
#include "report/stages/StageContext.h"
#include "report/text/FormattingToolbar.h"
#include "report/text/frmTexto_p.h"
#include "report/text/RichTextBox.h"
#include "report/text/StageExtraFields.h"
#include "report/text/TemplateLibrary.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace frmTextoInternal;

namespace {

// Draws the 20x20 view-mode icon. The default branch covers MainOnly and any other value.
QIcon viewIcon(int mode)
{
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    const QColor main(60, 90, 160), aux(200, 170, 60);
    switch (mode) {
    case frmTexto::MainAboveAuxiliary:
        p.fillRect(QRect(2, 2, 16, 9), main);
        p.fillRect(QRect(2, 12, 16, 6), aux);
        break;
    case frmTexto::SideBySide:
        p.fillRect(QRect(2, 2, 6, 16), aux);
        p.fillRect(QRect(9, 2, 9, 16), main);
        break;
    case frmTexto::AuxiliaryOnly:
        p.fillRect(QRect(2, 2, 16, 16), aux);
        break;
    default:
        p.fillRect(QRect(2, 2, 16, 16), main);
        break;
    }
    return QIcon(pixmap);
}

// Puts the caption above the box; the box takes the extra height.
QWidget *labelled(const QString &caption, QWidget *box, QWidget *parent)
{
    auto *pane = new QWidget(parent);
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(new QLabel(caption, pane));
    layout->addWidget(box, 1);
    return pane;
}

} // namespace

frmTexto::frmTexto(StageContext *context, QWidget *parent)
    : StageWindow(context, parent)
{
    setObjectName(QStringLiteral("frmTexto"));
    buildWindow();
}

frmTexto::~frmTexto() = default;

// Widgets are created first and wired at the end, so state set during construction triggers no
// handlers.
void frmTexto::buildWindow()
{
    m_title = new RichTextBox(this);
    m_title->setObjectName(QStringLiteral("rtfTítuloEtapa"));
    m_title->setFixedHeight(48);

    // The library side.
    m_templates = new QRadioButton(st(Str::TemplatesTab), this);
    // Checked before the toggled connection exists, so building the window does not refill the
    // list.
    m_templates->setChecked(true);
    m_references = new QRadioButton(st(Str::ReferencesTab), this);
    auto *kinds = new QButtonGroup(this);
    kinds->addButton(m_templates);
    kinds->addButton(m_references);
    m_all = new QCheckBox(st(Str::AllTemplates), this);
    m_all->setToolTip(st(Str::AllTemplatesTip));
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("txtPesquisa"));
    auto *searchLabel = new QLabel(st(Str::SearchCaption), this);
    searchLabel->setBuddy(m_search);
    m_clear = new QPushButton(st(Str::ClearCaption), this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lstModelos"));
    m_new = new QPushButton(st(Str::NewTemplate), this);
    m_rename = new QPushButton(st(Str::RenameTemplate), this);
    m_remove = new QPushButton(st(Str::RemoveTemplate), this);
    m_padlock = new QToolButton(this);
    m_padlock->setObjectName(QStringLiteral("cmdCadeado"));
    m_padlock->setAutoRaise(true);
    m_padlock->setIconSize(QSize(22, 22));
    m_code = new QLineEdit(this);
    m_code->setObjectName(QStringLiteral("txtCódigo"));
    // The field length matches the length the template record allows for codes.
    m_code->setMaxLength(TemplateRecord::CodeMaxLength);
    m_code->setPlaceholderText(st(Str::TemplateCode));
    m_code->setMaximumWidth(80);
    m_code->hide();

    auto *library = new QVBoxLayout;
    auto *kindRow = new QHBoxLayout;
    kindRow->addWidget(m_templates);
    kindRow->addWidget(m_references);
    kindRow->addStretch();
    library->addLayout(kindRow);
    library->addWidget(m_all);
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(searchLabel);
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(m_clear);
    library->addLayout(searchRow);
    library->addWidget(m_list, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_new);
    buttons->addWidget(m_rename);
    buttons->addWidget(m_remove);
    buttons->addWidget(m_padlock);
    library->addLayout(buttons);

    // Toolbar: the shared formatting buttons and the text window's own.
    m_toolbar = new FormattingToolbar(this);
    m_toolbar->addSeparator();
    // Texts longer than two characters (such as "ABC") get the 8-pixel font so they fit the
    // 20-pixel icon; shorter ones get 11 pixels.
    auto letters = [](const QString &text) {
        QPixmap pixmap(20, 20);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(text.size() > 2 ? 8 : 11);
        font.setBold(true);
        p.setFont(font);
        p.drawText(pixmap.rect(), Qt::AlignCenter, text);
        return QIcon(pixmap);
    };
    m_toolbar->addKeyed(QStringLiteral("IDENTAR_MENOS"), letters(QStringLiteral("⇤")), QStringLiteral("<"), st(Str::IndentLess));
    m_toolbar->addKeyed(QStringLiteral("IDENTAR_MAIS"), letters(QStringLiteral("⇥")), QStringLiteral(">"), st(Str::IndentMore));
    m_toolbar->addKeyed(QStringLiteral("CORRETOR"), letters(QStringLiteral("ABC")), QStringLiteral("ABC"), st(Str::SpellChecker));
    m_toolbar->addSeparator();
    m_toolbar->addKeyed(QStringLiteral("TI_CRIAR"), letters(QStringLiteral("@+")), QStringLiteral("@+"), st(Str::CreateSmartText));
    m_toolbar->addKeyed(QStringLiteral("TI_PREENCHER"), letters(QStringLiteral("@")), QStringLiteral("@"), st(Str::FillSmartText));
    m_toolbar->addKeyed(QStringLiteral("MODELO_CÓDIGO"), letters(QStringLiteral("#")), QStringLiteral("#"), st(Str::InsertTemplateByCode), true);
    m_toolbar->addWidget(m_code);
    // The window's own toolbar keys start disabled.
    m_toolbar->setKeysEnabled(kOwnKeys, false);

    m_viewBar = new QWidget(this);
    auto *viewRow = new QHBoxLayout(m_viewBar);
    viewRow->setContentsMargins(0, 0, 0, 0);
    auto *viewGroup = new QButtonGroup(this);
    // The tips follow the mode numbers 0 to 3 that also go to viewIcon, to the button group ids
    // and to setViewMode.
    const int viewTips[] = {Str::ViewMainAboveAuxiliary, Str::ViewSideBySide, Str::ViewAuxiliaryOnly, Str::ViewMainOnly};
    for (int mode = 0; mode < 4; ++mode) {
        auto *button = new QToolButton(m_viewBar);
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setIcon(viewIcon(mode));
        button->setToolTip(st(viewTips[mode]));
        viewGroup->addButton(button, mode);
        viewRow->addWidget(button);
        m_viewButtons << button;
        connect(button, &QToolButton::clicked, this, [this, mode] { setViewMode(mode); });
    }

    // Tabs.
    m_tabs = new QTabWidget(this);
    auto *templatePage = new QWidget(m_tabs);
    m_template = new RichTextBox(templatePage);
    m_template->setObjectName(QStringLiteral("rtfModelo"));
    m_auxiliary = new RichTextBox(templatePage);
    m_auxiliary->setObjectName(QStringLiteral("rtfProcedimento"));
    // The template and report tabs share the same layout: a splitter with a main pane and an
    // auxiliary pane, stored in arrays indexed by tab.
    m_splits[TabTemplates] = new QSplitter(templatePage);
    m_mainPanes[TabTemplates] = labelled(st(Str::TemplateLabel), m_template, m_splits[TabTemplates]);
    m_auxiliaryPanes[TabTemplates] = labelled(st(Str::AuxiliaryTextLabel), m_auxiliary, m_splits[TabTemplates]);
    m_splits[TabTemplates]->addWidget(m_mainPanes[TabTemplates]);
    m_splits[TabTemplates]->addWidget(m_auxiliaryPanes[TabTemplates]);
    m_insert = new QPushButton(QStringLiteral("⇩"), templatePage);
    m_insert->setObjectName(QStringLiteral("cmdInserir"));
    m_insertLabel = new QLabel(st(Str::InsertTemplateTip), templatePage);
    auto *templateLayout = new QVBoxLayout(templatePage);
    templateLayout->addWidget(m_splits[TabTemplates], 1);
    auto *insertRow = new QHBoxLayout;
    insertRow->addWidget(m_insert);
    insertRow->addWidget(m_insertLabel);
    insertRow->addStretch();
    templateLayout->addLayout(insertRow);

    auto *reportPage = new QWidget(m_tabs);
    m_report = new RichTextBox(reportPage);
    m_report->setObjectName(QStringLiteral("rtfDescritivo"));
    m_reportAuxiliary = new RichTextBox(reportPage);
    m_reportAuxiliary->setObjectName(QStringLiteral("rtfProcedimentoLaudo"));
    // The report's auxiliary text can only be read.
    m_reportAuxiliary->setReadOnly(true);
    m_splits[TabReport] = new QSplitter(reportPage);
    m_mainPanes[TabReport] = labelled(st(Str::ReportLabel), m_report, m_splits[TabReport]);
    m_auxiliaryPanes[TabReport] = labelled(st(Str::AuxiliaryTextLabel), m_reportAuxiliary, m_splits[TabReport]);
    m_splits[TabReport]->addWidget(m_mainPanes[TabReport]);
    m_splits[TabReport]->addWidget(m_auxiliaryPanes[TabReport]);
    auto *reportLayout = new QVBoxLayout(reportPage);
    reportLayout->addWidget(m_splits[TabReport], 1);

    m_specialPage = new QWidget(m_tabs);
    auto *specialLayout = new QFormLayout(m_specialPage);
    // addSpecialField gets this QFormLayout back through m_specialPage->layout().
    Q_UNUSED(specialLayout)

    m_tabs->addTab(templatePage, st(Str::TemplatesTab));
    m_tabs->addTab(reportPage, st(Str::ReportTab));
    m_tabs->addTab(m_specialPage, st(Str::SpecialFieldsTab));

    // The view modes sit beside the tabs they arrange.
    m_tabs->setCornerWidget(m_viewBar, Qt::TopRightCorner);

    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(st(Str::StageTitleLabel), this));
    right->addWidget(m_title);
    right->addWidget(m_toolbar);
    right->addWidget(m_tabs, 1);

    auto *main = new QHBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->addLayout(library, 1);
    // The library column and the right side share the width 1 to 3.
    main->addLayout(right, 3);

    // Wiring.
    for (RichTextBox *box : {m_title, m_template, m_auxiliary, m_report}) {
        connect(box, &RichTextBox::focusGained, this, [this, box] { boxGainedFocus(box); });
        connect(box, &RichTextBox::focusLost, this, [this, box] { boxLostFocus(box); });
        connect(box, &QTextEdit::cursorPositionChanged, this, [this, box] { followSelection(box); });
    }
    connect(m_template, &QTextEdit::selectionChanged, this, [this] { templateSelectionChanged(); });
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        // While the list is being refilled, row changes do not select a template.
        if (!m_fillingList)
            selectTemplate(row, true);
    });
    connect(m_list, &QListWidget::itemActivated, this, [this] {
        // Activating an entry inserts the template only on the templates tab and only while the
        // insert button is enabled.
        if (tab() == TabTemplates && m_insert->isEnabled())
            insertSelectedTemplate();
    });
    // m_searchTyping is true only during refills that come from the search field itself; clearing
    // the search does not set it.
    connect(m_search, &QLineEdit::textEdited, this, [this] {
        m_searchTyping = true;
        refillFromSearch();
        m_searchTyping = false;
    });
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        m_searchTyping = true;
        refillFromSearch();
        m_searchTyping = false;
    });
    connect(m_clear, &QPushButton::clicked, this, [this] {
        m_search->clear();
        refillFromSearch();
        m_search->setFocus();
    });
    // toggled fires for the button turned off and for the one turned on; acting only on `on`
    // refills once per switch.
    connect(m_templates, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            refillFromSearch();
    });
    connect(m_references, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            refillFromSearch();
    });
    connect(m_all, &QCheckBox::toggled, this, [this] { refillFromSearch(); });
    connect(m_new, &QPushButton::clicked, this, &frmTexto::newTemplate);
    connect(m_rename, &QPushButton::clicked, this, &frmTexto::renameTemplate);
    connect(m_remove, &QPushButton::clicked, this, &frmTexto::removeTemplate);
    connect(m_padlock, &QToolButton::clicked, this, &frmTexto::togglePadlock);
    connect(m_insert, &QPushButton::clicked, this, &frmTexto::insertSelectedTemplate);
    connect(m_code, &QLineEdit::returnPressed, this, [this] { insertByCode(m_code->text()); });
    connect(m_toolbar, &FormattingToolbar::keyTriggered, this, &frmTexto::Formatar);
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        // m_changingTab suppresses tabChanged while the tab is changed from code.
        if (!m_changingTab)
            tabChanged(index);
    });
}

// --- Contract -----------------------------------------------------------------

bool frmTexto::Iniciar()
{
    // Any nonzero permission value counts as granted.
    m_mayUseTemplates = Permissions::Verifica_Permissão(QStringLiteral("Modelo")) != 0;
    m_mayAlterTemplates = Permissions::Verifica_Permissão(QStringLiteral("alterarModelos")) != 0;
    // Only the report tab keeps a saved view preference; the templates tab always starts with the
    // main text above the auxiliary one.
    m_viewModes[TabReport] = ProcedimentoVisualizaçãoObterPreferencia(TabReport);
    m_viewModes[TabTemplates] = MainAboveAuxiliary;

    // The special fields must exist before Exame_Etapa_Controles, which fills every field in
    // m_special.
    loadStageExtraFields();
    Exame_Etapa_Controles();
    Modelo_Lista_Preencher(0);
    setTemplatesUnlocked(false);

    // An empty report (blank text only) opens on the templates tab.
    if (m_report->toPlainText().trimmed().isEmpty())
        setTab(TabTemplates);
    else
        setTab(TabReport);

    context()->ManterFoco(this);
    return true;
}

void frmTexto::Foco_Inicial()
{
    RichTextBox *box = tab() == TabTemplates ? m_template : m_report;
    // On the special tab the first visible field gets focus; with none visible nothing does.
    if (tab() == TabSpecial) {
        for (QLineEdit *field : std::as_const(m_special)) {
            if (field->isVisibleTo(this)) {
                field->setFocus();
                return;
            }
        }
        return;
    }
    setActiveBox(box);
    box->setFocus();
}

void frmTexto::Exame_Etapa_Controles()
{
    // m_permitted decides below whether the special fields can be edited.
    m_permitted = loadAndLockStageTexts(m_title, m_report);
    ExamStageExtraFields values;
    values.load(context()->Número_Exame());
    for (auto it = m_special.cbegin(); it != m_special.cend(); ++it) {
        // A field the user edited but has not saved keeps the typed text instead of the stored
        // value.
        if (!m_specialChanged.value(it.key()))
            it.value()->setText(values.value(it.key()));
        it.value()->setReadOnly(!m_permitted);
    }
    applyTabControls();
    // Repeats the focus handling for the active box so it reflects the reloaded state.
    if (m_active)
        boxGainedFocus(m_active);
}

bool frmTexto::Exame_Etapa_Salvar()
{
    // With no exam stage row (id 0) there is nothing to save and closing goes ahead.
    if (cmdExame_Etapa().id() == 0)
        return true;
    // The stage texts are not saved when the special fields fail.
    if (!Modelo_StageExtraFieldsSalvar())
        return false;
    return saveStageTexts(m_title, m_report);
}

bool frmTexto::prepareClose()
{
    // Both results go into variables first, so the template is saved even when the stage save
    // fails.
    const bool stage = Exame_Etapa_Salvar();
    const bool templ = Modelo_Control_Salvar();
    return stage && templ;
}

bool frmTexto::handleFunctionKey(int key)
{
    switch (key) {
    // F5 fills smart text only when its toolbar action and the toolbar can be used, but the key is
    // consumed in every case.
    case Qt::Key_F5: {
        QAction *fill = m_toolbar->action(QStringLiteral("TI_PREENCHER"));
        if (fill->isVisible() && fill->isEnabled() && m_toolbar->isVisible())
            TI_Preencher();
        return true;
    }
    case Qt::Key_F6:
        // From the special tab, F6 also goes to the templates tab.
        setTab(tab() == TabTemplates ? TabReport : TabTemplates);
        return true;
    case Qt::Key_F7:
        // F7 reselects the current template only on the report tab.
        if (tab() == TabReport)
            selectTemplate(m_list->currentRow(), true);
        return true;
    default:
        return false;
    }
}

QList<int> frmTexto::caretPositions() const
{
    // Order is template, auxiliary, report; restoreCaretPositions uses the same order.
    return {m_template->textCursor().position(), m_auxiliary->textCursor().position(), m_report->textCursor().position()};
}

void frmTexto::restoreCaretPositions(const QList<int> &positions)
{
    const RichTextBox *const boxes[] = {m_template, m_auxiliary, m_report};
    // Entries beyond three are ignored; a shorter list restores only the first boxes.
    for (int i = 0; i < qMin(int(positions.size()), 3); ++i) {
        auto *box = const_cast<RichTextBox *>(boxes[i]);
        QTextCursor cursor = box->textCursor();
        // Clamped to the document: a saved 120 in a 50-character text (characterCount 51) becomes
        // 50.
        cursor.setPosition(qBound(0, positions.at(i), box->document()->characterCount() - 1));
        box->setTextCursor(cursor);
    }
}

// --- Special fields -----------------------------------------------------------

void frmTexto::addSpecialField(const QString &column, int captionId)
{
    // The layout is the QFormLayout created in buildWindow.
    auto *form = static_cast<QFormLayout *>(m_specialPage->layout());
    auto *field = new QLineEdit(m_specialPage);
    field->setObjectName(QStringLiteral("txt") + column);
    field->setMaxLength(StageExtraFields::maxLength(column));
    if (StageExtraFields::isNumeric(column))
        field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,4}")), field));
    field->setMaximumWidth(120);
    auto *label = new QLabel(st(captionId), m_specialPage);
    form->addRow(label, field);
    m_special.insert(column, field);
    m_specialLabels.insert(column, label);
    // textEdited fires only for user edits, so setText from Exame_Etapa_Controles does not mark a
    // field as changed.
    connect(field, &QLineEdit::textEdited, this, [this, column] { m_specialChanged.insert(column, true); });
}

void frmTexto::loadStageExtraFields()
{
    StageStageExtraFieldsRecord record;
    record.load(cmdExame_Etapa().configurationId());
    const QStringList shown = record.shown();
    // The captions are paired by index with the order of StageExtraFields::columns().
    const int captions[] = {Str::BlocksLabel, Str::CellBlockLabel, Str::FragmentsLabel, Str::SlidesLabel, Str::BottlesLabel};
    const QStringList columns = StageExtraFields::columns();
    for (int i = 0; i < columns.size(); ++i)
        if (shown.contains(columns.at(i)))
            addSpecialField(columns.at(i), captions[i]);
    // The special tab is hidden when the stage configuration shows no field.
    m_tabs->setTabVisible(TabSpecial, !shown.isEmpty());
}

bool frmTexto::Modelo_StageExtraFieldsSalvar()
{
    QMap<QString, QString> changed;
    // Only fields marked as edited are written; untouched ones keep their stored value.
    for (auto it = m_specialChanged.cbegin(); it != m_specialChanged.cend(); ++it)
        if (it.value())
            changed.insert(it.key(), m_special.value(it.key())->text());
    // With nothing edited no write is made and saving goes on.
    if (changed.isEmpty())
        return true;
    ExamStageExtraFields fields;
    if (!fields.write(context()->Número_Exame(), changed)) {
        Messages::error(Messages::failedWhile(QStringLiteral("salvar os campos especiais do exame")),
                        fields.lastErrorNumber(), fields.lastErrorText());
        return false;
    }
    // Clearing the flags lets the next Exame_Etapa_Controles load the stored values again and
    // prevents a second write.
    m_specialChanged.clear();
    // The main window's exam row follows when it shows this exam and holds no edit.
    if (Recordset *exam = DataEnvironment::instance().recordset(QStringLiteral("rsExame"));
        exam && exam->isOpen() && !exam->isDirty() && exam->recordCount() > 0
        && exam->value(QStringLiteral("Número_Exame")).toString() == context()->Número_Exame())
        exam->requery();
    // The requery applies only if the main window's open exam row is this exam and has no unsaved
    // edit; otherwise it is left as is.
    return true;
}
