/*
 * Keeps the Bethesda form's answers consistent as the user edits them. Each handler clears,
 * enables or disables dependent controls, or recomputes the hormonal sums, and ends by calling
 * changed() so the form counts as unsaved. The handlers cover steps 0 to 4 and share the
 * BethesdaWidgets helpers clearGroup and lastItemChosen. hormonalReasonChosen reads the step 0
 * answers through answers(), so its result depends on that panel's current state.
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

// The rules inside the form's panels: what one answer clears, enables or
// computes in the others.

using namespace BethesdaWidgets;

// index is the chosen evaluation option. Option 0 has no list, so lists[0] is a placeholder that
// the loop skips, and choosing option 0 clears and disables both lists. For example, index 2
// clears and disables the limited-sample list and text and enables the unsatisfactory list, whose
// text opens only if its last item is already chosen.
void frmBethesda::evaluationChosen(int index)
{
    // The lists and texts of the other options are cleared and disabled.
    const std::pair<QComboBox *, QLineEdit *> lists[3] = {
        {nullptr, nullptr}, {m_limitedList, m_limitedText}, {m_unsatisfactoryList, m_unsatisfactoryText}};
    for (int i = 1; i < 3; ++i) {
        auto [box, text] = lists[i];
        if (i != index) {
            box->setCurrentIndex(-1);
            text->clear();
        }
        box->setEnabled(i == index);
        text->setEnabled(i == index && lastItemChosen(box));
    }
    changed();
}

void frmBethesda::reasonListChanged(QComboBox *box, QLineEdit *text)
{
    // The text box serves the list's last item ("Outros") only.
    const bool typed = lastItemChosen(box);
    // Any other choice, including no selection at index -1, clears the typed text so a stale
    // reason is not kept.
    if (!typed)
        text->clear();
    text->setEnabled(typed);
    changed();
}

void frmBethesda::impairedToggled(bool on)
{
    // Marking impaired zeroes all eight hormonal boxes, shows their sums and swaps in the impaired
    // panel; unmarking clears and disables the impaired reason.
    if (on) {
        for (QLineEdit *box : m_hormonal)
            box->setText(QStringLiteral("0"));
        showHormonalSums();
    } else {
        m_hormonalList->setCurrentIndex(-1);
        m_hormonalText->clear();
        m_hormonalText->setEnabled(false);
    }
    m_impairedPanel->setVisible(on);
    m_cellsPanel->setVisible(!on);
    changed();
}

void frmBethesda::hormonalReasonChosen(int index)
{
    // The reason is compared by its caption, so the list's item texts must match the
    // BethesdaCaptions values.
    const QString reason = m_hormonalList->itemText(index);
    if (reason == BethesdaCaptions::limitedSample()) {
        // The reason given at step 0, its typed text (and a blank) for "Outros".
        const BethesdaAnswers a = answers();
        QString fill;
        // The fill comes from step 0 only when option 1 is chosen there; otherwise the text is
        // left blank but enabled. When that reason is "Outros" in any letter case, the typed text
        // is copied with a trailing blank: typed text "abc" gives "abc ".
        if (BethesdaAnswers::chosen(a.sampleEvaluation, 3) == 1)
            fill = a.sampleReason.compare(BethesdaCaptions::others(), Qt::CaseInsensitive) == 0
                ? a.sampleReasonText + QStringLiteral(" ")
                : a.sampleReason;
        m_hormonalText->setText(fill);
        m_hormonalText->setEnabled(true);
    } else if (reason == BethesdaCaptions::others()) {
        m_hormonalText->clear();
        m_hormonalText->setEnabled(true);
    } else {
        m_hormonalText->clear();
        m_hormonalText->setEnabled(false);
    }
    changed();
}

void frmBethesda::hormonalEdited(int box)
{
    BethesdaHormonal::Boxes boxes;
    for (int i = 0; i < 8; ++i)
        boxes[i] = m_hormonal[i]->text();
    const BethesdaHormonal::Result result = BethesdaHormonal::changed(boxes, box);
    // The form is marked changed even when the edit is refused.
    changed();
    // On refusal the warning uses result.messageId, focus goes to result.box, and neither the
    // other boxes nor the sums are updated.
    if (!result.ok) {
        Messages::warn(st(result.messageId));
        m_hormonal[result.box]->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The edited box is never rewritten, so it keeps what was typed; each other box is set only
    // when its text differs from the computed one.
    for (int i = 0; i < 8; ++i)
        if (i != box && m_hormonal[i]->text() != result.boxes[i])
            m_hormonal[i]->setText(result.boxes[i]);
    m_cellSum->setText(result.cellSum);
    m_maturationSum->setText(result.maturationSum);
}

void frmBethesda::showHormonalSums()
{
    BethesdaHormonal::Boxes boxes;
    for (int i = 0; i < 8; ++i)
        boxes[i] = m_hormonal[i]->text();
    // Unlike hormonalEdited, this only shows the sums and checks nothing.
    m_cellSum->setText(BethesdaHormonal::cellSum(boxes));
    m_maturationSum->setText(BethesdaHormonal::maturationSum(boxes));
}

void frmBethesda::normalToggled(bool on)
{
    if (on) {
        m_inflammatory->setChecked(false);
        // Normal rules out the inflammatory findings, so they are unchecked and disabled together
        // with their text.
        for (QCheckBox *finding : m_findings) {
            finding->setChecked(false);
            finding->setEnabled(false);
        }
        m_findingsText->clear();
        m_findingsText->setEnabled(false);
        // Within normal limits: no squamous abnormality either.
        m_squamousAbsent->setChecked(true);
        // The direct call applies the squamous clearing and disabling even when the box was
        // already checked and setChecked changed nothing.
        squamousAbsentToggled(true);
    }
    changed();
}

void frmBethesda::inflammatoryToggled(bool on)
{
    if (on)
        m_normal->setChecked(false);
    // Findings are enabled exactly while inflammatory is on; turning it off also unchecks them and
    // clears their text.
    for (QCheckBox *finding : m_findings) {
        if (!on)
            finding->setChecked(false);
        finding->setEnabled(on);
    }
    if (!on)
        m_findingsText->clear();
    // The findings text opens only when the seventh finding box is checked as well.
    m_findingsText->setEnabled(on && m_findings[6]->isChecked());
    changed();
}

void frmBethesda::squamousAbsentToggled(bool on)
{
    // Absent unchecks herpes and papilloma and deselects the list; in either state, the three
    // controls are enabled only while absent is off.
    if (on) {
        m_herpes->setChecked(false);
        m_papilloma->setChecked(false);
        m_squamousList->setCurrentIndex(-1);
    }
    for (QWidget *w : std::initializer_list<QWidget *>{m_herpes, m_papilloma, m_squamousList})
        w->setEnabled(!on);
    changed();
}

void frmBethesda::glandularAbsentToggled(bool on)
{
    // clearGroup lifts exclusivity for the uncheck, because an exclusive group does not let its
    // checked option be unchecked.
    if (on)
        clearGroup(m_glandularGroup);
    for (QRadioButton *option : m_glandular)
        option->setEnabled(!on);
    changed();
}
