/*
 * Builds the questionnaire as five titled sections, with one check box per catalogue item and a
 * line edit beside each item that needs words, and keeps the controls, the answers and the store
 * in step. Each user edit goes to changed(), which marks the questionnaire changed and runs
 * applyRules(). applyRules() enables each part according to rejection, adequacy and the chosen
 * items, then shows the conclusion that answers() leads to. setAnswers() fills every control while
 * m_filling is set, so filling is not counted as a change. start() loads an exam's answers through
 * the store, and conclude() either shows the refusal or saves and emits concluded().
 */
#include "report/bethesda/Bethesda2006Questionnaire.h"

#include "app/MessageService.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

using Bethesda2006Catalog::List;

namespace {

// Builds the "key/code" key used by m_boxes and m_texts; addItems() and every lookup must use this
// same form.
QString keyOf(List list, const QString &code)
{
    return Bethesda2006Catalog::key(list) + QLatin1Char('/') + code;
}

// Object names for the tests: the prefix, the last dot-separated part of the list's key, an
// underscore and the code, with hyphens turned into underscores. For example, key "x.y", code
// "outras-causas" and prefix "chk_" give "chk_y_outras_causas".
QString objectNameOf(const QString &prefix, List list, const QString &code)
{
    // section() with -1 takes the last field; a key without a dot is used whole.
    QString name = prefix + Bethesda2006Catalog::key(list).section(QLatin1Char('.'), -1) + QLatin1Char('_') + code;
    name.replace(QLatin1Char('-'), QLatin1Char('_'));
    return name;
}

// A caption over a group of items inside a section.
QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setItalic(true);
    label->setFont(font);
    return label;
}

} // namespace

Bethesda2006Questionnaire::Bethesda2006Questionnaire(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Bethesda2006Questionnaire"));
    // The content widget gets no parent here; the scroll area takes it over when setWidget() is
    // called below.
    auto *content = new QWidget;
    auto *sections = new QVBoxLayout(content);

    // Pre-analytical evaluation.
    {
        // section() returns a box with no parent; it is reparented when added to the sections
        // layout.
        QGroupBox *box = section(QStringLiteral("Avaliação pré-analítica"), QStringLiteral("avaliacaoPreAnalitica"));
        auto *layout = new QGridLayout(box);
        m_accepted = new QRadioButton(QStringLiteral("Amostra &aceita"), box);
        m_accepted->setObjectName(QStringLiteral("optAmostraAceita"));
        m_rejectedOption = new QRadioButton(QStringLiteral("Amostra &rejeitada por:"), box);
        m_rejectedOption->setObjectName(QStringLiteral("optAmostraRejeitada"));
        // The group makes the two options exclusive; user clicks on either one reach changed()
        // through idClicked.
        auto *group = new QButtonGroup(box);
        group->addButton(m_accepted, 0);
        group->addButton(m_rejectedOption, 1);
        layout->addWidget(m_accepted, 0, 0, 1, 2);
        layout->addWidget(m_rejectedOption, 1, 0, 1, 2);
        m_rejectionPanel = new QWidget(box);
        auto *panel = new QGridLayout(m_rejectionPanel);
        panel->setContentsMargins(20, 0, 0, 0);
        // Rejection reasons go in their own indented panel so that applyRules() can enable or
        // disable them all at once.
        addItems(List::RejectionReasons, m_rejectionPanel, panel, 0);
        layout->addWidget(m_rejectionPanel, 2, 0, 1, 2);
        // idClicked fires on clicks only and not on setChecked(), so setAnswers() does not trigger
        // it.
        connect(group, &QButtonGroup::idClicked, this, &Bethesda2006Questionnaire::changed);
        sections->addWidget(box);
    }

    // Adequacy of the material.
    {
        QGroupBox *box = section(QStringLiteral("Adequabilidade do material"), QStringLiteral("adequabilidade"));
        auto *layout = new QGridLayout(box);
        m_satisfactory = new QRadioButton(QStringLiteral("&Satisfatória"), box);
        m_satisfactory->setObjectName(QStringLiteral("optSatisfatoria"));
        m_unsatisfactory = new QRadioButton(QStringLiteral("&Insatisfatória para avaliação oncótica devido a:"), box);
        m_unsatisfactory->setObjectName(QStringLiteral("optInsatisfatoria"));
        auto *group = new QButtonGroup(box);
        // Kept so that setAnswers() can lift exclusivity and show neither adequacy option checked.
        m_adequacyGroup = group;
        group->addButton(m_satisfactory, 0);
        group->addButton(m_unsatisfactory, 1);
        layout->addWidget(m_satisfactory, 0, 0, 1, 2);
        layout->addWidget(m_unsatisfactory, 1, 0, 1, 2);
        m_unsatisfactoryPanel = new QWidget(box);
        auto *panel = new QGridLayout(m_unsatisfactoryPanel);
        panel->setContentsMargins(20, 0, 0, 0);
        addItems(List::UnsatisfactoryReasons, m_unsatisfactoryPanel, panel, 0);
        layout->addWidget(m_unsatisfactoryPanel, 2, 0, 1, 2);
        layout->addWidget(caption(QStringLiteral("Epitélios representados na amostra:"), box), 3, 0, 1, 2);
        auto *epithelia = new QGridLayout;
        // Epithelia are laid out three per row; the remaining lists use the default of one per
        // row.
        addItems(List::Epithelia, box, epithelia, 0, 3);
        layout->addLayout(epithelia, 4, 0, 1, 2);
        connect(group, &QButtonGroup::idClicked, this, &Bethesda2006Questionnaire::changed);
        sections->addWidget(box);
    }

    // Descriptive diagnosis.
    {
        QGroupBox *box = section(QStringLiteral("Diagnóstico descritivo"), QStringLiteral("diagnosticoDescritivo"));
        auto *layout = new QGridLayout(box);
        int row = 0;
        m_normal = new QCheckBox(QStringLiteral("&Dentro dos limites da normalidade no material examinado"), box);
        m_normal->setObjectName(QStringLiteral("chkDentroDosLimites"));
        layout->addWidget(m_normal, row++, 0, 1, 2);
        // clicked rather than toggled, so only user clicks count as changes.
        connect(m_normal, &QCheckBox::clicked, this, &Bethesda2006Questionnaire::changed);
        // The four captioned lists of the diagnosis, in the order shown; each gets a caption row
        // and then an indented grid row.
        const std::pair<QString, List> groups[] = {
            {QStringLiteral("Alterações celulares benignas reativas ou reparativas:"), List::Benign},
            {QStringLiteral("Células atípicas de significado indeterminado:"), List::Undetermined},
            {QStringLiteral("Atipias em células escamosas:"), List::Squamous},
            {QStringLiteral("Atipias em células glandulares:"), List::Glandular},
        };
        for (const auto &[title, list] : groups) {
            layout->addWidget(caption(title, box), row++, 0, 1, 2);
            auto *items = new QGridLayout;
            items->setContentsMargins(20, 0, 0, 0);
            addItems(list, box, items, 0);
            layout->addLayout(items, row++, 0, 1, 2);
        }
        layout->addWidget(new QLabel(QStringLiteral("Outras neoplasias malignas:"), box), row, 0);
        m_otherNeoplasia = new QLineEdit(box);
        m_otherNeoplasia->setObjectName(QStringLiteral("txtOutrasNeoplasias"));
        layout->addWidget(m_otherNeoplasia, row++, 1);
        // textEdited rather than textChanged, so setText() in setAnswers() does not mark the
        // questionnaire changed.
        connect(m_otherNeoplasia, &QLineEdit::textEdited, this, &Bethesda2006Questionnaire::changed);
        m_endometrial = new QCheckBox(QStringLiteral("Presença de células &endometriais (na pós-menopausa ou acima de 40 anos, "
                                                     "fora do período menstrual)"),
                                      box);
        m_endometrial->setObjectName(QStringLiteral("chkCelulasEndometriais"));
        layout->addWidget(m_endometrial, row++, 0, 1, 2);
        connect(m_endometrial, &QCheckBox::clicked, this, &Bethesda2006Questionnaire::changed);
        sections->addWidget(box);
    }

    // Microbiology.
    {
        QGroupBox *box = section(QStringLiteral("Microbiologia"), QStringLiteral("microbiologia"));
        auto *layout = new QGridLayout(box);
        // Microbiology items go straight into the section's grid, with no caption and no indent.
        addItems(List::Microbiology, box, layout, 0);
        sections->addWidget(box);
    }

    // Conclusion.
    {
        QGroupBox *box = section(QStringLiteral("Conclusão"), QStringLiteral("conclusao"));
        auto *layout = new QVBoxLayout(box);
        m_conclusion = new QLabel(box);
        m_conclusion->setObjectName(QStringLiteral("lblConclusao"));
        m_conclusion->setWordWrap(true);
        QFont font = m_conclusion->font();
        font.setBold(true);
        m_conclusion->setFont(font);
        layout->addWidget(m_conclusion);
        layout->addWidget(new QLabel(QStringLiteral("Observação:"), box));
        m_note = new QLineEdit(box);
        m_note->setObjectName(QStringLiteral("txtObservacao"));
        layout->addWidget(m_note);
        connect(m_note, &QLineEdit::textEdited, this, &Bethesda2006Questionnaire::changed);
        sections->addWidget(box);
    }
    sections->addStretch(1);

    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setWidget(content);

    m_concludeButton = new QPushButton(QStringLiteral("C&oncluir"), this);
    m_concludeButton->setObjectName(QStringLiteral("cmdConcluir"));
    m_cancelButton = new QPushButton(QStringLiteral("&Cancelar"), this);
    m_cancelButton->setObjectName(QStringLiteral("cmdCancelar"));
    // The lambda drops conclude()'s return value; listeners learn the outcome through concluded().
    connect(m_concludeButton, &QPushButton::clicked, this, [this] { conclude(); });
    connect(m_cancelButton, &QPushButton::clicked, this, &Bethesda2006Questionnaire::cancel);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_concludeButton);
    buttons->addWidget(m_cancelButton);

    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    auto *heading = new QLabel(QStringLiteral("Bethesda 2006 - Nomenclatura Brasileira para Laudos Cervicais"), this);
    QFont font = heading->font();
    font.setBold(true);
    heading->setFont(font);
    main->addWidget(heading);
    main->addWidget(m_scroll, 1);
    main->addLayout(buttons);
    // Filling with empty answers sets the first state of every control and runs applyRules() once,
    // so enablement and the conclusion label are right before start().
    setAnswers(Bethesda2006Answers());
}

// Registers the box under `name`. applyRules() and conclude() look sections up by this name, so
// the names must match those that refusal() reports.
QGroupBox *Bethesda2006Questionnaire::section(const QString &title, const QString &name)
{
    auto *box = new QGroupBox(title);
    box->setObjectName(QStringLiteral("grp_") + name);
    m_sections.insert(name, box);
    return box;
}

// Places the items of `list` row by row, `columns` per row, starting at `row`. Each item uses two
// grid columns: the box at column*2 and its text at column*2+1. With 3 columns and five items, row
// r holds items 0–2 at columns 0, 2 and 4, and row r+1 holds items 3–4 at columns 0 and 2.
void Bethesda2006Questionnaire::addItems(List list, QWidget *parent, QGridLayout *layout, int row, int columns)
{
    int column = 0;
    for (const Bethesda2006Catalog::Item &item : Bethesda2006Catalog::items(list)) {
        auto *box = new QCheckBox(item.caption, parent);
        box->setObjectName(objectNameOf(QStringLiteral("chk_"), list, item.code));
        // QHash::insert replaces an existing entry, so a repeated code in one list would keep only
        // its last box.
        m_boxes.insert(keyOf(list, item.code), box);
        layout->addWidget(box, row, column * 2);
        connect(box, &QCheckBox::clicked, this, &Bethesda2006Questionnaire::changed);
        if (item.needsText) {
            auto *text = new QLineEdit(parent);
            text->setObjectName(objectNameOf(QStringLiteral("txt_"), list, item.code));
            m_texts.insert(keyOf(list, item.code), text);
            layout->addWidget(text, row, column * 2 + 1);
            connect(text, &QLineEdit::textEdited, this, &Bethesda2006Questionnaire::changed);
        }
        // row is a copy, so moving to the next row here does not affect the caller's row count.
        if (++column == columns) {
            column = 0;
            ++row;
        }
    }
}

QCheckBox *Bethesda2006Questionnaire::itemBox(List list, const QString &code) const
{
    return m_boxes.value(keyOf(list, code));
}

QLineEdit *Bethesda2006Questionnaire::itemText(List list, const QString &code) const
{
    return m_texts.value(keyOf(list, code));
}

// Walks the catalogue rather than the hash, so codes come out in catalogue order. The box is
// dereferenced directly because addItems() created one for every item.
QStringList Bethesda2006Questionnaire::chosen(List list) const
{
    QStringList codes;
    for (const Bethesda2006Catalog::Item &item : Bethesda2006Catalog::items(list))
        if (itemBox(list, item.code)->isChecked())
            codes << item.code;
    return codes;
}

// Empty for items that have no text field.
QString Bethesda2006Questionnaire::typed(List list, const QString &code) const
{
    const QLineEdit *text = itemText(list, code);
    return text ? text->text() : QString();
}

// Reads every control, disabled ones included, and then lets normalise() order the lists and drop
// the texts of unchosen items.
Bethesda2006Answers Bethesda2006Questionnaire::answers() const
{
    Bethesda2006Answers a;
    a.rejected = m_rejectedOption->isChecked();
    a.rejectionReasons = chosen(List::RejectionReasons);
    a.rejectionExternal = typed(List::RejectionReasons, QStringLiteral("causas-alheias"));
    a.rejectionOther = typed(List::RejectionReasons, QStringLiteral("outras-causas"));
    // None is possible only when neither option is checked, which happens only after setAnswers()
    // with None, since the exclusive group does not let the user uncheck both.
    a.adequacy = m_satisfactory->isChecked()     ? Bethesda2006Answers::Adequacy::Satisfactory
               : m_unsatisfactory->isChecked() ? Bethesda2006Answers::Adequacy::Unsatisfactory
                                               : Bethesda2006Answers::Adequacy::None;
    a.unsatisfactoryReasons = chosen(List::UnsatisfactoryReasons);
    a.unsatisfactoryOther = typed(List::UnsatisfactoryReasons, QStringLiteral("outros"));
    a.epithelia = chosen(List::Epithelia);
    a.normal = m_normal->isChecked();
    a.benign = chosen(List::Benign);
    a.benignOther = typed(List::Benign, QStringLiteral("outras"));
    a.undetermined = chosen(List::Undetermined);
    a.squamous = chosen(List::Squamous);
    a.glandular = chosen(List::Glandular);
    a.otherNeoplasia = m_otherNeoplasia->text();
    a.endometrialCells = m_endometrial->isChecked();
    a.microbiology = chosen(List::Microbiology);
    a.microbiologyOther = typed(List::Microbiology, QStringLiteral("outros"));
    a.conclusionNote = m_note->text();
    a.normalise();
    return a;
}

void Bethesda2006Questionnaire::setAnswers(const Bethesda2006Answers &given)
{
    // Normalising a copy first keeps texts of unchosen items out of the fields.
    Bethesda2006Answers a = given;
    a.normalise();
    m_filling = true;
    // Both options are set explicitly so that neither keeps its earlier state.
    m_accepted->setChecked(!a.rejected);
    m_rejectedOption->setChecked(a.rejected);
    const std::pair<List, const QStringList *> lists[] = {
        {List::RejectionReasons, &a.rejectionReasons}, {List::UnsatisfactoryReasons, &a.unsatisfactoryReasons},
        {List::Epithelia, &a.epithelia},               {List::Benign, &a.benign},
        {List::Undetermined, &a.undetermined},         {List::Squamous, &a.squamous},
        {List::Glandular, &a.glandular},               {List::Microbiology, &a.microbiology},
    };
    // Every box in every list is set, so boxes left from earlier answers are cleared.
    for (const auto &[list, codes] : lists)
        for (const Bethesda2006Catalog::Item &item : Bethesda2006Catalog::items(list))
            itemBox(list, item.code)->setChecked(codes->contains(item.code));
    // Items without a text field are skipped.
    auto setTyped = [this](List list, const char *code, const QString &text) {
        if (QLineEdit *box = itemText(list, QString::fromLatin1(code)))
            box->setText(text);
    };
    setTyped(List::RejectionReasons, "causas-alheias", a.rejectionExternal);
    setTyped(List::RejectionReasons, "outras-causas", a.rejectionOther);
    setTyped(List::UnsatisfactoryReasons, "outros", a.unsatisfactoryOther);
    setTyped(List::Benign, "outras", a.benignOther);
    setTyped(List::Microbiology, "outros", a.microbiologyOther);
    // Neither adequacy option is chosen until the user chooses one.
    m_adequacyGroup->setExclusive(false);
    m_satisfactory->setChecked(a.adequacy == Bethesda2006Answers::Adequacy::Satisfactory);
    m_unsatisfactory->setChecked(a.adequacy == Bethesda2006Answers::Adequacy::Unsatisfactory);
    m_adequacyGroup->setExclusive(true);
    m_normal->setChecked(a.normal);
    m_otherNeoplasia->setText(a.otherNeoplasia);
    m_endometrial->setChecked(a.endometrialCells);
    m_note->setText(a.conclusionNote);
    // Cleared before applyRules() so that later user edits count again; applyRules() itself does
    // not check the flag.
    m_filling = false;
    applyRules();
}

// Disabling a control leaves its checked state and text as they are; only enablement and the
// conclusion label change here.
void Bethesda2006Questionnaire::applyRules()
{
    const bool rejected = m_rejectedOption->isChecked();
    // Satisfactory counts only when the sample is not rejected, so diagnosis and microbiology stay
    // disabled for a rejected sample even if the option is checked.
    const bool satisfactory = !rejected && m_satisfactory->isChecked();
    m_rejectionPanel->setEnabled(rejected);
    // These names must match those given to section() in the constructor, because value() returns
    // null for any other name.
    m_sections.value(QStringLiteral("adequabilidade"))->setEnabled(!rejected);
    m_unsatisfactoryPanel->setEnabled(!rejected && m_unsatisfactory->isChecked());
    m_sections.value(QStringLiteral("diagnosticoDescritivo"))->setEnabled(satisfactory);
    m_sections.value(QStringLiteral("microbiologia"))->setEnabled(satisfactory);
    // Each text field is enabled only while its item's box is checked.
    for (auto it = m_texts.cbegin(); it != m_texts.cend(); ++it)
        it.value()->setEnabled(m_boxes.value(it.key())->isChecked());
    m_conclusion->setText(answers().conclusion());
}

void Bethesda2006Questionnaire::changed()
{
    // Ignores notifications raised while setAnswers() fills the controls.
    if (m_filling)
        return;
    m_changed = true;
    applyRules();
}

bool Bethesda2006Questionnaire::start(const QString &examNumber, const QString &connectionName,
                                      const Bethesda2006Layout &layout, int userId)
{
    // A new store for the given connection replaces the previous one before anything is read.
    m_store = Bethesda2006Store(connectionName);
    Bethesda2006Answers stored;
    bool found = false;
    // On a failed read this returns before any member is set, so the previous exam stays in place.
    if (!m_store.load(examNumber, &stored, &found))
        return false;
    m_examNumber = examNumber;
    m_layout = layout;
    m_userId = userId;
    // An exam with no stored answers starts from empty answers.
    setAnswers(found ? stored : Bethesda2006Answers());
    // Reset after filling, so the loaded answers do not count as a change.
    m_changed = false;
    m_refusedSection.clear();
    m_scroll->ensureVisible(0, 0);
    return true;
}

// A refusal returns false without emitting a signal; otherwise concluded() is emitted with the
// outcome of the save, whether it succeeded or failed.
bool Bethesda2006Questionnaire::conclude()
{
    const Bethesda2006Answers a = answers();
    QString section;
    const QString refusal = a.refusal(&section);
    if (!refusal.isEmpty()) {
        // Kept so the tests can read through refusedSection() which section was pointed at.
        m_refusedSection = section;
        Messages::warn(refusal);
        if (QGroupBox *box = m_sections.value(section)) {
            m_scroll->ensureWidgetVisible(box);
            box->setFocus(Qt::OtherFocusReason);
            // Focuses the first control inside the section, when the focus chain right after the
            // box leads into it.
            if (QWidget *next = box->nextInFocusChain(); next && box->isAncestorOf(next))
                next->setFocus(Qt::OtherFocusReason);
        }
        return false;
    }
    m_refusedSection.clear();
    const bool saved = m_store.save(m_examNumber, a, m_layout, m_userId);
    // m_changed is cleared only when the save succeeds, so a failed save still counts as unsaved
    // changes.
    if (saved)
        m_changed = false;
    Q_EMIT concluded(saved);
    return saved;
}

// Emits only; the answers and the store are left as they are.
void Bethesda2006Questionnaire::cancel()
{
    Q_EMIT cancelled();
}
