/*
 * Drives a Bethesda form as a stage window of seven stacked pages: six answer pages and a final
 * rich-text page, with a toolbar that formats the title box and the text box. Next asks
 * BethesdaSteps::forward to check the current answers and name the following step; the visited
 * steps are pushed on a stack that Previous pops. answers() reads every control into a
 * BethesdaAnswers, and showAnswers() writes one back, raising m_filling so that changed() does not
 * flag the load as an edit. Iniciar() must run first: it opens the exam's record and shows its
 * answers. Reaching the text page with unsaved edits stores the answers and regenerates the text
 * from the user's layout, and the stage save does the same before saving both boxes.
 */
#include "report/bethesda/frmBethesda.h"
#include "report/bethesda/frmBethesda_p.h"

#include "app/MessageService.h"
#include "app/Session.h"
#include "app/StringIds.h"
#include "app/StringTable.h"
#include "report/bethesda/BethesdaText.h"
#include "report/stages/ExamStageRecord.h"
#include "report/stages/StageContext.h"
#include "report/text/FormattingToolbar.h"
#include "report/text/RichTextBox.h"
#include "report/text/RichTextFormatting.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace BethesdaWidgets;

namespace {

// These three hormonal boxes are read-only and have no edit handler; they only get text from code.
const int kReadOnlyBoxes[] = {BethesdaHormonal::Deep, BethesdaHormonal::Maturation2, BethesdaHormonal::Maturation3};

// The group is cleared first; an empty id, or one matching no button, leaves nothing checked.
void checkInGroup(QButtonGroup *group, const std::optional<int> &id)
{
    clearGroup(group);
    if (id)
        if (QAbstractButton *button = group->button(*id))
            button->setChecked(true);
}

// QButtonGroup::checkedId returns -1 when no button is checked, which becomes an empty optional.
std::optional<int> checkedIn(const QButtonGroup *group)
{
    const int id = group->checkedId();
    return id >= 0 ? std::optional<int>(id) : std::nullopt;
}

// A list with nothing chosen shows no item.
QComboBox *list(const QStringList &items, const QString &name, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    box->addItems(items);
    box->setCurrentIndex(-1);
    return box;
}

// An empty text, or one not found in the list, gives index -1 and shows no item; MatchFixedString
// makes the match ignore case.
void choose(QComboBox *box, const QString &text)
{
    box->setCurrentIndex(text.isEmpty() ? -1 : box->findText(text, Qt::MatchFixedString));
}

// Steps 2 to 4 share one heading; the text step and any other index get "Bethesda:".
QString headingOf(int step)
{
    switch (step) {
    case 0: return QStringLiteral("Avaliação da amostra:");
    case 1: return st(2004);
    case 2:
    case 3:
    case 4: return QStringLiteral("Citológico descritivo:");
    case 5: return QStringLiteral("Microbiologia:");
    default: return QStringLiteral("Bethesda:");
    }
}

} // namespace

frmBethesda::frmBethesda(StageContext *context, QWidget *parent)
    : StageWindow(context, parent)
{
    setObjectName(QStringLiteral("frmBethesda"));
    buildWindow();
}

void frmBethesda::buildWindow()
{
    m_title = new RichTextBox(this);
    m_title->setObjectName(QStringLiteral("rtfTitulo"));
    m_title->setMaximumHeight(60);
    m_heading = new QLabel(this);
    m_heading->setObjectName(QStringLiteral("lblPasso"));
    QFont bold = m_heading->font();
    bold.setBold(true);
    m_heading->setFont(bold);

    m_panels = new QStackedWidget(this);
    // The page order is the step numbering used by setStep, headingOf, focus and BethesdaSteps, so
    // a page moved here must move in all of them.
    m_pages = {buildEvaluation(), buildHormonal(), buildDescriptive(), buildSquamous(), buildCells(), buildMicrobiology(),
               buildText()};
    for (QWidget *page : std::as_const(m_pages))
        m_panels->addWidget(page);

    m_previous = new QPushButton(QStringLiteral("&Anterior"), this);
    m_previous->setObjectName(QStringLiteral("cmdAnterior"));
    m_next = new QPushButton(QStringLiteral("&Próximo"), this);
    m_next->setObjectName(QStringLiteral("cmdProximo"));
    connect(m_previous, &QPushButton::clicked, this, &frmBethesda::Anterior);
    connect(m_next, &QPushButton::clicked, this, [this] { Proximo(); });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_previous);
    buttons->addWidget(m_next);

    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->addWidget(new QLabel(st(Str::StageTitleLabel), this));
    main->addWidget(m_title);
    main->addWidget(m_heading);
    main->addWidget(m_panels, 1);
    main->addLayout(buttons);

    // m_text and m_toolbar are created inside buildText() above, so these connections must come
    // after the pages are built.
    for (RichTextBox *box : {m_title, m_text}) {
        // The last box to take focus is remembered, and the toolbar's formatting keys follow
        // whether it can be edited.
        connect(box, &RichTextBox::focusGained, this, [this, box] {
            m_active = box;
            const bool allowed = !box->isReadOnly();
            m_toolbar->setKeysEnabled(FormattingToolbar::formattingKeys(), allowed);
            if (allowed)
                RichTextFormatting::RTF_ToolBar(m_toolbar, box);
        });
        // Leaving either box disables the formatting keys until a box takes focus again.
        connect(box, &RichTextBox::focusLost, this,
                [this] { m_toolbar->setKeysEnabled(FormattingToolbar::formattingKeys(), false); });
        // While the cursor moves in the active editable box, the toolbar is refreshed to show the
        // format at the cursor.
        connect(box, &QTextEdit::cursorPositionChanged, this, [this, box] {
            if (box == m_active && !box->isReadOnly())
                RichTextFormatting::RTF_ToolBar(m_toolbar, box);
        });
    }
    connect(m_toolbar, &FormattingToolbar::keyTriggered, this, [this](const QString &key) {
        // A key pressed before either box took focus goes to the report text box.
        RichTextBox *box = m_active ? m_active : m_text;
        if (!box->isReadOnly())
            RichTextFormatting::RTF_Formatar(m_toolbar, key, box);
    });
    // The window opens on the first step with an empty history, so Previous starts disabled.
    setStep(0);
}

QWidget *frmBethesda::buildEvaluation()
{
    auto *page = new QWidget(this);
    m_evaluationGroup = new QButtonGroup(page);
    // Button ids 0 to 2 are the evaluation codes stored in sampleEvaluation and switched on by
    // BethesdaText::plain.
    const QString captions[3] = {QStringLiteral("&Satisfatória"), QStringLiteral("Satisfatória mas &limitada por:"),
                                 QStringLiteral("&Insatisfatória devido a:")};
    const char *const names[3] = {"optSatisfatoria", "optLimitada", "optInsatisfatoria"};
    for (int i = 0; i < 3; ++i) {
        m_evaluation[i] = new QRadioButton(captions[i], page);
        m_evaluation[i]->setObjectName(QString::fromLatin1(names[i]));
        m_evaluationGroup->addButton(m_evaluation[i], i);
    }
    m_limitedList = list(BethesdaCaptions::limitedReasons(), QStringLiteral("cboLimitada"), page);
    m_limitedText = new QLineEdit(page);
    m_limitedText->setObjectName(QStringLiteral("txtLimitada"));
    m_unsatisfactoryList = list(BethesdaCaptions::unsatisfactoryReasons(), QStringLiteral("cboInsatisfatoria"), page);
    m_unsatisfactoryText = new QLineEdit(page);
    m_unsatisfactoryText->setObjectName(QStringLiteral("txtInsatisfatoria"));

    auto *layout = new QGridLayout(page);
    layout->addWidget(m_evaluation[0], 0, 0, 1, 2);
    layout->addWidget(m_evaluation[1], 1, 0, 1, 2);
    layout->addWidget(m_limitedList, 2, 0);
    layout->addWidget(m_limitedText, 2, 1);
    layout->addWidget(m_evaluation[2], 3, 0, 1, 2);
    layout->addWidget(m_unsatisfactoryList, 4, 0);
    layout->addWidget(m_unsatisfactoryText, 4, 1);
    layout->setRowStretch(5, 1);

    connect(m_evaluationGroup, &QButtonGroup::idClicked, this, &frmBethesda::evaluationChosen);
    // Each reason list has its own free-text box; picking from a list goes through
    // reasonListChanged, and typing only marks the answers changed.
    for (auto [box, text] : {std::pair{m_limitedList, m_limitedText}, std::pair{m_unsatisfactoryList, m_unsatisfactoryText}}) {
        connect(box, &QComboBox::activated, this, [this, box, text] { reasonListChanged(box, text); });
        connect(text, &QLineEdit::textEdited, this, &frmBethesda::changed);
    }
    return page;
}

QWidget *frmBethesda::buildHormonal()
{
    auto *page = new QWidget(this);
    m_impaired = new QCheckBox(QStringLiteral("A&valiação prejudicada"), page);
    m_impaired->setObjectName(QStringLiteral("chkPrejudicada"));

    m_impairedPanel = new QWidget(page);
    m_hormonalList = list(BethesdaCaptions::hormonalReasons(), QStringLiteral("cboHormonal"), m_impairedPanel);
    m_hormonalText = new QLineEdit(m_impairedPanel);
    m_hormonalText->setObjectName(QStringLiteral("txtHormonal"));
    auto *impairedLayout = new QHBoxLayout(m_impairedPanel);
    impairedLayout->setContentsMargins(0, 0, 0, 0);
    impairedLayout->addWidget(m_hormonalList);
    impairedLayout->addWidget(m_hormonalText, 1);

    m_cellsPanel = new QWidget(page);
    auto *grid = new QGridLayout(m_cellsPanel);
    grid->setContentsMargins(0, 0, 0, 0);
    // Captions for the five boxes laid out one per row; boxes 5 to 7 share the sixth row below.
    const int captions[5] = {2005, 2006, 2007, 2008, 2009};
    for (int i = 0; i < 8; ++i) {
        m_hormonal[i] = new QLineEdit(m_cellsPanel);
        m_hormonal[i]->setObjectName(QStringLiteral("txtHormonal%1").arg(i));
        m_hormonal[i]->setMaximumWidth(70);
    }
    // Read-only boxes do not take typed input.
    for (int box : kReadOnlyBoxes)
        m_hormonal[box]->setReadOnly(true);
    for (int i = 0; i < 5; ++i) {
        grid->addWidget(new QLabel(st(captions[i]), m_cellsPanel), i, 0);
        grid->addWidget(m_hormonal[i], i, 1);
    }
    // Sum label placed in column 2 of row 3, beside the fourth box.
    m_cellSum = new QLabel(QStringLiteral("0%"), m_cellsPanel);
    m_cellSum->setObjectName(QStringLiteral("lblSomaCelulas"));
    grid->addWidget(m_cellSum, 3, 2);
    grid->addWidget(new QLabel(st(2010), m_cellsPanel), 5, 0);
    auto *maturation = new QHBoxLayout;
    // The three maturation boxes sit on one line separated by "/" labels, followed by their sum
    // label.
    for (int i = 5; i < 8; ++i) {
        if (i > 5)
            maturation->addWidget(new QLabel(QStringLiteral("/"), m_cellsPanel));
        maturation->addWidget(m_hormonal[i]);
    }
    m_maturationSum = new QLabel(QStringLiteral("0%"), m_cellsPanel);
    m_maturationSum->setObjectName(QStringLiteral("lblSomaMaturacao"));
    maturation->addWidget(m_maturationSum);
    maturation->addStretch(1);
    grid->addLayout(maturation, 5, 1, 1, 3);
    grid->setColumnStretch(3, 1);

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(m_impaired);
    layout->addWidget(m_impairedPanel);
    layout->addWidget(m_cellsPanel);
    layout->addStretch(1);

    connect(m_impaired, &QCheckBox::clicked, this, &frmBethesda::impairedToggled);
    connect(m_hormonalList, &QComboBox::activated, this, &frmBethesda::hormonalReasonChosen);
    connect(m_hormonalText, &QLineEdit::textEdited, this, &frmBethesda::changed);
    // Only the five editable boxes report edits, each passing its own index to hormonalEdited.
    for (int box : {BethesdaHormonal::Cornified, BethesdaHormonal::PreCornified, BethesdaHormonal::Intermediate,
                    BethesdaHormonal::Karyopyknotic, BethesdaHormonal::Maturation1})
        connect(m_hormonal[box], &QLineEdit::textEdited, this, [this, box] { hormonalEdited(box); });
    return page;
}

QWidget *frmBethesda::buildDescriptive()
{
    auto *page = new QWidget(this);
    m_normal = new QCheckBox(QStringLiteral("&Dentro dos limites da normalidade"), page);
    m_normal->setObjectName(QStringLiteral("chkNormal"));
    m_inflammatory = new QCheckBox(QStringLiteral("&Com alterações inflamatórias ou reparativas"), page);
    m_inflammatory->setObjectName(QStringLiteral("chkInflamatorias"));
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(m_normal);
    layout->addWidget(m_inflammatory);
    const QStringList captions = BethesdaCaptions::findings();
    auto *findings = new QGridLayout;
    findings->setContentsMargins(20, 0, 0, 0);
    // Seven findings; the seventh has a free-text box beside it in row 6.
    for (int i = 0; i < 7; ++i) {
        m_findings[i] = new QCheckBox(captions.at(i), page);
        m_findings[i]->setObjectName(QStringLiteral("chkAchado%1").arg(i + 1));
        findings->addWidget(m_findings[i], i, 0);
        connect(m_findings[i], &QCheckBox::clicked, this, [this, i](bool on) {
            // Unchecking the seventh finding clears and disables its text, so stale text does not
            // reach the report.
            if (i == 6) {
                if (!on)
                    m_findingsText->clear();
                m_findingsText->setEnabled(on);
            }
            changed();
        });
    }
    m_findingsText = new QLineEdit(page);
    m_findingsText->setObjectName(QStringLiteral("txtAchadoOutros"));
    findings->addWidget(m_findingsText, 6, 1);
    layout->addLayout(findings);
    layout->addStretch(1);
    connect(m_normal, &QCheckBox::clicked, this, &frmBethesda::normalToggled);
    connect(m_inflammatory, &QCheckBox::clicked, this, &frmBethesda::inflammatoryToggled);
    connect(m_findingsText, &QLineEdit::textEdited, this, &frmBethesda::changed);
    return page;
}

QWidget *frmBethesda::buildSquamous()
{
    auto *page = new QWidget(this);
    auto *group = new QGroupBox(st(2542), page);
    m_squamousAbsent = new QCheckBox(st(2553), group);
    m_squamousAbsent->setObjectName(QStringLiteral("chkEscamosasAusentes"));
    m_herpes = new QCheckBox(BethesdaCaptions::herpes(), group);
    m_herpes->setObjectName(QStringLiteral("chkHerpes"));
    m_papilloma = new QCheckBox(BethesdaCaptions::papilloma(), group);
    m_papilloma->setObjectName(QStringLiteral("chkPapiloma"));
    m_squamousList = list(BethesdaCaptions::squamousChoices(), QStringLiteral("cboEscamosas"), group);
    auto *inner = new QVBoxLayout(group);
    inner->addWidget(m_squamousAbsent);
    inner->addWidget(m_herpes);
    inner->addWidget(m_papilloma);
    inner->addWidget(m_squamousList);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(group);
    layout->addStretch(1);
    // Herpes, papilloma and the list only mark the answers changed; the absent box has its own
    // handler.
    connect(m_squamousAbsent, &QCheckBox::clicked, this, &frmBethesda::squamousAbsentToggled);
    connect(m_herpes, &QCheckBox::clicked, this, &frmBethesda::changed);
    connect(m_papilloma, &QCheckBox::clicked, this, &frmBethesda::changed);
    connect(m_squamousList, &QComboBox::activated, this, &frmBethesda::changed);
    return page;
}

QWidget *frmBethesda::buildCells()
{
    auto *page = new QWidget(this);
    auto *layout = new QGridLayout(page);
    const QString absent = st(2553);
    const QString present = st(2554);
    // Builds a labelled pair of radio buttons in one row; ids 0 and 1 are the values stored for
    // that cell type and map to absent and present in the text.
    auto pair = [&](const QString &caption, const QString &name, std::array<QRadioButton *, 2> &buttons, QButtonGroup *&group,
                    int row) {
        layout->addWidget(new QLabel(caption, page), row, 0);
        group = new QButtonGroup(page);
        for (int i = 0; i < 2; ++i) {
            buttons[i] = new QRadioButton(i == 0 ? absent : present, page);
            buttons[i]->setObjectName(name + (i == 0 ? QStringLiteral("Ausentes") : QStringLiteral("Presentes")));
            group->addButton(buttons[i], i);
            layout->addWidget(buttons[i], row, 1 + i);
        }
        connect(group, &QButtonGroup::idClicked, this, &frmBethesda::changed);
    };
    pair(st(2552) + QStringLiteral(":"), QStringLiteral("optEndocervicais"), m_endocervical, m_endocervicalGroup, 0);
    pair(QStringLiteral("Células endometriais:"), QStringLiteral("optEndometriais"), m_endometrial, m_endometrialGroup, 1);

    layout->addWidget(new QLabel(QStringLiteral("Células de transição:"), page), 2, 0);
    // Transition cells use two checkboxes instead of a button group, so both can end up unchecked
    // after one is clicked again.
    for (int i = 0; i < 2; ++i) {
        m_transition[i] = new QCheckBox(i == 0 ? absent : present, page);
        m_transition[i]->setObjectName(i == 0 ? QStringLiteral("chkTransicaoAusentes") : QStringLiteral("chkTransicaoPresentes"));
        layout->addWidget(m_transition[i], 2, 1 + i);
        connect(m_transition[i], &QCheckBox::clicked, this, [this, i](bool on) {
            // At most one of the two.
            if (on)
                m_transition[1 - i]->setChecked(false);
            changed();
        });
    }

    layout->addWidget(new QLabel(QStringLiteral("Alterações em células glandulares:"), page), 3, 0);
    m_glandularAbsent = new QCheckBox(absent, page);
    m_glandularAbsent->setObjectName(QStringLiteral("chkGlandularesAusentes"));
    layout->addWidget(m_glandularAbsent, 3, 1, 1, 2);
    m_glandularGroup = new QButtonGroup(page);
    const QStringList options = BethesdaCaptions::glandularOptions();
    // Glandular options take rows 4 to 6; their index is stored as glandularOption.
    for (int i = 0; i < 3; ++i) {
        m_glandular[i] = new QRadioButton(options.at(i), page);
        m_glandular[i]->setObjectName(QStringLiteral("optGlandular%1").arg(i));
        m_glandularGroup->addButton(m_glandular[i], i);
        layout->addWidget(m_glandular[i], 4 + i, 1, 1, 2);
    }
    layout->setRowStretch(7, 1);
    connect(m_glandularAbsent, &QCheckBox::clicked, this, &frmBethesda::glandularAbsentToggled);
    connect(m_glandularGroup, &QButtonGroup::idClicked, this, &frmBethesda::changed);
    return page;
}

QWidget *frmBethesda::buildMicrobiology()
{
    auto *page = new QWidget(this);
    auto *layout = new QGridLayout(page);
    const QStringList captions = BethesdaCaptions::microbiology();
    // Nine boxes; the ninth has the free-text box beside it in row 8 and enables it.
    for (int i = 0; i < 9; ++i) {
        m_microbiology[i] = new QCheckBox(captions.at(i), page);
        m_microbiology[i]->setObjectName(QStringLiteral("chkMicrobiologia%1").arg(i));
        layout->addWidget(m_microbiology[i], i, 0);
        connect(m_microbiology[i], &QCheckBox::clicked, this, [this, i](bool on) {
            if (i == 8) {
                // Unchecking the ninth box clears and disables its text.
                if (!on)
                    m_microbiologyText->clear();
                m_microbiologyText->setEnabled(on);
            }
            changed();
        });
    }
    m_microbiologyText = new QLineEdit(page);
    m_microbiologyText->setObjectName(QStringLiteral("txtMicrobiologiaOutros"));
    layout->addWidget(m_microbiologyText, 8, 1);
    layout->setRowStretch(9, 1);
    connect(m_microbiologyText, &QLineEdit::textEdited, this, &frmBethesda::changed);
    return page;
}

QWidget *frmBethesda::buildText()
{
    auto *page = new QWidget(this);
    m_toolbar = new FormattingToolbar(page);
    m_text = new RichTextBox(page);
    m_text->setObjectName(QStringLiteral("rtfBethesda"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_toolbar);
    layout->addWidget(m_text, 1);
    // The formatting keys start disabled until a rich-text box takes focus.
    m_toolbar->setKeysEnabled(FormattingToolbar::formattingKeys(), false);
    return page;
}

// --- Contract ---------------------------------------------------------------

bool frmBethesda::Iniciar()
{
    // Without an exam number the stage cannot open its record and stays unstarted.
    const QString number = context()->Número_Exame();
    if (number.isEmpty()) {
        Messages::warn(st(157));
        return false;
    }
    if (!m_record.open(number)) {
        Messages::error(Messages::failedWhile(QStringLiteral("ler o Bethesda do exame")), m_record.lastErrorNumber(),
                        m_record.lastErrorText());
        return false;
    }
    // The saved answers fill the form before the history and change flag are reset, so loading
    // does not count as an edit.
    showAnswers(m_record.answers());
    m_visited.clear();
    m_changed = false;
    setStep(0);
    // Applies the lock and, when the stage already has text, walks forward to it.
    Bethesda_Controles();
    return true;
}

void frmBethesda::Foco_Inicial()
{
    // Focus::None puts the focus on the first control of the current step.
    focus(BethesdaSteps::Focus::None, -1);
}

void frmBethesda::Bethesda_Controles()
{
    applyLock();
    // With no text yet the user starts on the first step.
    if (m_text->toPlainText().trimmed().isEmpty())
        return;
    // The stage has its text: the walk goes to it without asking anything.
    for (int i = 0; i < 6 && m_next->isEnabled(); ++i)
        if (!forward(true))
            break;
}

void frmBethesda::Exame_Etapa_Controles()
{
    applyLock();
}

void frmBethesda::applyLock()
{
    // The stage texts are loaded into both boxes, and the returned permission locks every answer
    // page before the text step along with the toolbar.
    m_permitted = loadAndLockStageTexts(m_title, m_text);
    for (int i = 0; i < BethesdaSteps::TextStep; ++i)
        m_pages.at(i)->setEnabled(m_permitted);
    m_toolbar->setEnabled(m_permitted);
    if (!m_permitted)
        m_toolbar->setKeysEnabled(FormattingToolbar::formattingKeys(), false);
}

bool frmBethesda::Exame_Etapa_Salvar()
{
    // When the stage command's id is 0 nothing is stored and the save counts as done.
    if (cmdExame_Etapa().id() == 0)
        return true;
    // Pending edits are stored and the text regenerated before saving, so the saved text reflects
    // the current answers.
    if (m_changed && !storeAndGenerate())
        return false;
    return saveStageTexts(m_title, m_text);
}

// --- Steps ------------------------------------------------------------------

bool frmBethesda::Proximo()
{
    return forward(false);
}

void frmBethesda::Anterior()
{
    // An empty history means the user is on the first step reached, so there is nothing to go back
    // to.
    if (m_visited.isEmpty())
        return;
    setStep(m_visited.takeLast());
}

bool frmBethesda::forward(bool review)
{
    // A negative next step means the answers block the move; the outcome then carries a warning
    // and the control to focus.
    const BethesdaSteps::Outcome outcome = BethesdaSteps::forward(m_step, answers(), review);
    if (outcome.next < 0) {
        // In review mode, the automatic walk, a blocked step stops quietly with no message and no
        // focus change.
        if (!review) {
            Messages::warn(outcome.message);
            focus(outcome.focus, outcome.box);
        }
        return false;
    }
    // Reaching the text stores the answers and writes the text anew; a
    // failure keeps the user on this step with the answers unsaved.
    if (outcome.next == BethesdaSteps::TextStep && m_changed && !storeAndGenerate())
        return false;
    // The step being left is pushed only on success, so Previous returns along the path actually
    // taken.
    m_visited << m_step;
    setStep(outcome.next);
    return true;
}

void frmBethesda::setStep(int step)
{
    m_step = step;
    m_panels->setCurrentIndex(step);
    m_heading->setText(headingOf(step));
    // Previous needs history; Next is disabled only on the text step, which also ends the walk in
    // Bethesda_Controles.
    m_previous->setEnabled(!m_visited.isEmpty());
    m_next->setEnabled(step != BethesdaSteps::TextStep);
    // Step 4 is the cells page, whose endocervical choice depends on the sample evaluation.
    if (step == 4)
        enteringCells();
}

void frmBethesda::enteringCells()
{
    const BethesdaAnswers a = answers();
    // A limited sample whose reason is exactly st(2508) fixes the endocervical answer to the first
    // button and locks the pair.
    const bool noEndocervical = BethesdaAnswers::chosen(a.sampleEvaluation, 3) == 1 && a.sampleReason == st(2508);
    m_endocervical[0]->setEnabled(!noEndocervical);
    m_endocervical[1]->setEnabled(!noEndocervical);
    // The answers are marked changed only when the first button had to be checked here.
    if (noEndocervical && !m_endocervical[0]->isChecked()) {
        m_endocervical[0]->setChecked(true);
        changed();
    }
}

bool frmBethesda::storeAndGenerate()
{
    // The layout is read fresh for the current user on each generation; a read failure stops
    // before anything is stored.
    BethesdaLayout layout;
    BethesdaLayoutReader reader;
    if (!reader.read(Session::current().currentUserId, &layout)) {
        Messages::error(Messages::failedWhile(QStringLiteral("verificar o padrão Bethesda")), reader.lastErrorNumber(),
                        reader.lastErrorText());
        return false;
    }
    const BethesdaAnswers a = answers();
    // A failed update returns before the text is replaced, leaving m_changed set so the next
    // attempt retries.
    if (!m_record.update(a)) {
        Messages::error(Messages::failedWhile(QStringLiteral("salvar o Bethesda")), m_record.lastErrorNumber(),
                        m_record.lastErrorText());
        return false;
    }
    const BethesdaText::Result text = BethesdaText::generate(a, layout);
    m_text->setRtf(text.rtf);
    // Flags the text box as modified so the stage save writes the new text.
    m_text->setChanged(true);
    m_changed = false;
    return true;
}

void frmBethesda::focus(BethesdaSteps::Focus focus, int box)
{
    using F = BethesdaSteps::Focus;
    QWidget *target = nullptr;
    switch (focus) {
    case F::EvaluationOptions: target = m_evaluation[0]; break;
    case F::LimitedList: target = m_limitedList; break;
    case F::LimitedText: target = m_limitedText; break;
    case F::UnsatisfactoryList: target = m_unsatisfactoryList; break;
    case F::UnsatisfactoryText: target = m_unsatisfactoryText; break;
    // The box index is clamped to the eight hormonal boxes.
    case F::HormonalBox: target = m_hormonal[qBound(0, box, 7)]; break;
    case F::BenignFindings: target = m_findings[0]; break;
    case F::SquamousAbsent: target = m_squamousAbsent; break;
    case F::GlandularAbsent: target = m_glandularAbsent; break;
    case F::None: {
        QWidget *const first[BethesdaSteps::Count] = {m_evaluation[0], m_impaired, m_normal, m_squamousAbsent,
                                                       m_endocervical[0], m_microbiology[0], m_text};
        // The step is clamped to the page range before picking that page's first control.
        target = first[qBound(0, m_step, BethesdaSteps::Count - 1)];
        break;
    }
    }
    if (target)
        target->setFocus(Qt::OtherFocusReason);
}

// --- Answers ----------------------------------------------------------------

BethesdaAnswers frmBethesda::answers() const
{
    BethesdaAnswers a;
    const std::optional<int> evaluation = checkedIn(m_evaluationGroup);
    // No checked option is stored as NoneChosen.
    a.sampleEvaluation = evaluation.value_or(BethesdaAnswers::NoneChosen);
    // The chosen item of the first list that has one, and its text when typed.
    for (auto [box, text] : {std::pair{m_limitedList, m_limitedText}, std::pair{m_unsatisfactoryList, m_unsatisfactoryText}}) {
        // The limited list is checked first, so when both lists show an item the limited reason
        // wins; its typed text comes from the box beside it.
        if (box->currentIndex() >= 0) {
            a.sampleReason = box->currentText();
            a.sampleReasonText = text->text();
            break;
        }
    }
    a.hormonalImpaired = m_impaired->isChecked();
    if (m_hormonalList->currentIndex() >= 0)
        a.hormonalReason = m_hormonalList->currentText();
    // The typed hormonal text is read even when the list shows nothing.
    a.hormonalReasonText = m_hormonalText->text();
    for (int i = 0; i < 8; ++i)
        a.hormonal[i] = m_hormonal[i]->text();
    // Normal wins over inflammatory when both are checked.
    a.benign = m_normal->isChecked() ? 0 : m_inflammatory->isChecked() ? 1 : BethesdaAnswers::NoneChosen;
    for (int i = 0; i < 7; ++i)
        a.findings[i] = m_findings[i]->isChecked();
    a.findingsText = m_findingsText->text();
    // "Dentro dos limites da normalidade" means no squamous abnormality.
    a.squamousAbsent = m_squamousAbsent->isChecked() || m_normal->isChecked();
    a.squamousHerpes = m_herpes->isChecked();
    a.squamousPapilloma = m_papilloma->isChecked();
    if (m_squamousList->currentIndex() >= 0)
        a.squamousChoice = m_squamousList->currentText();
    a.endometrial = checkedIn(m_endometrialGroup).value_or(BethesdaAnswers::NoneChosen);
    a.endocervical = checkedIn(m_endocervicalGroup).value_or(BethesdaAnswers::NoneChosen);
    // The first transition checkbox wins if both are checked.
    a.transition = m_transition[0]->isChecked() ? 0 : m_transition[1]->isChecked() ? 1 : BethesdaAnswers::NoneChosen;
    a.glandularAbsent = m_glandularAbsent->isChecked();
    a.glandularOption = checkedIn(m_glandularGroup).value_or(BethesdaAnswers::NoneChosen);
    for (int i = 0; i < 9; ++i)
        a.microbiology[i] = m_microbiology[i]->isChecked();
    a.microbiologyText = m_microbiologyText->text();
    return a;
}

void frmBethesda::showAnswers(const BethesdaAnswers &a)
{
    // While set, changed() ignores calls, so filling the controls does not mark the answers as
    // edited.
    m_filling = true;
    // A null leaves the control at its default; 100 leaves both boxes of a pair unchecked.
    checkInGroup(m_evaluationGroup, BethesdaAnswers::chosen(a.sampleEvaluation, 3));
    // Both lists and texts are cleared first; only the list that matches the stored evaluation is
    // filled again.
    m_limitedList->setCurrentIndex(-1);
    m_unsatisfactoryList->setCurrentIndex(-1);
    m_limitedText->clear();
    m_unsatisfactoryText->clear();
    if (const auto evaluation = BethesdaAnswers::chosen(a.sampleEvaluation, 3); evaluation == 1 || evaluation == 2) {
        QComboBox *box = *evaluation == 1 ? m_limitedList : m_unsatisfactoryList;
        QLineEdit *text = *evaluation == 1 ? m_limitedText : m_unsatisfactoryText;
        choose(box, a.sampleReason);
        text->setText(a.sampleReasonText);
    }
    m_impaired->setChecked(a.hormonalImpaired.value_or(false));
    choose(m_hormonalList, a.hormonalReason);
    m_hormonalText->setText(a.hormonalReasonText);
    for (int i = 0; i < 8; ++i)
        m_hormonal[i]->setText(a.hormonal[i]);
    // The sum labels are refreshed from the values just loaded.
    showHormonalSums();
    const std::optional<int> benign = BethesdaAnswers::chosen(a.benign, 2);
    m_normal->setChecked(benign == 0);
    m_inflammatory->setChecked(benign == 1);
    for (int i = 0; i < 7; ++i)
        m_findings[i]->setChecked(a.findings[i]);
    m_findingsText->setText(a.findingsText);
    m_squamousAbsent->setChecked(a.squamousAbsent.value_or(false));
    m_herpes->setChecked(a.squamousHerpes);
    m_papilloma->setChecked(a.squamousPapilloma);
    choose(m_squamousList, a.squamousChoice);
    checkInGroup(m_endocervicalGroup, BethesdaAnswers::chosen(a.endocervical, 2));
    checkInGroup(m_endometrialGroup, BethesdaAnswers::chosen(a.endometrial, 2));
    const std::optional<int> transition = BethesdaAnswers::chosen(a.transition, 2);
    m_transition[0]->setChecked(transition == 0);
    m_transition[1]->setChecked(transition == 1);
    m_glandularAbsent->setChecked(a.glandularAbsent.value_or(false));
    checkInGroup(m_glandularGroup, BethesdaAnswers::chosen(a.glandularOption, 3));
    for (int i = 0; i < 9; ++i)
        m_microbiology[i]->setChecked(a.microbiology[i]);
    m_microbiologyText->setText(a.microbiologyText);
    m_filling = false;

    // What is enabled follows what is chosen.
    const std::optional<int> evaluation = checkedIn(m_evaluationGroup);
    m_limitedList->setEnabled(evaluation == 1);
    m_limitedText->setEnabled(evaluation == 1 && lastItemChosen(m_limitedList));
    m_unsatisfactoryList->setEnabled(evaluation == 2);
    m_unsatisfactoryText->setEnabled(evaluation == 2 && lastItemChosen(m_unsatisfactoryList));
    m_impairedPanel->setVisible(m_impaired->isChecked());
    m_cellsPanel->setVisible(!m_impaired->isChecked());
    const QString reason = m_hormonalList->currentText();
    // The hormonal text is enabled only for the "others" or limited-sample caption, matched here
    // case-sensitively.
    m_hormonalText->setEnabled(m_hormonalList->currentIndex() >= 0
                               && (reason == BethesdaCaptions::others() || reason == BethesdaCaptions::limitedSample()));
    for (QCheckBox *finding : m_findings)
        finding->setEnabled(m_inflammatory->isChecked());
    // The findings text needs both the inflammatory box and the seventh finding checked.
    m_findingsText->setEnabled(m_inflammatory->isChecked() && m_findings[6]->isChecked());
    for (QWidget *w : std::initializer_list<QWidget *>{m_herpes, m_papilloma, m_squamousList})
        w->setEnabled(!m_squamousAbsent->isChecked());
    for (QRadioButton *option : m_glandular)
        option->setEnabled(!m_glandularAbsent->isChecked());
    m_microbiologyText->setEnabled(m_microbiology[8]->isChecked());
}

void frmBethesda::changed()
{
    // m_changed drives regeneration on reaching the text step and during the stage save.
    if (!m_filling)
        m_changed = true;
}

