/*
 * Shows a stage's title and report text with a formatting toolbar on one page of a stack, and a
 * Bethesda 2006 questionnaire on the other, and switches between them. Bethesda_Controles loads
 * the texts and the lock into m_permitted, which gates the step-by-step button, the toolbar and
 * startQuestionnaire; it also opens the questionnaire by itself on a blank editable text. The
 * questionnaire's concluded and cancelled signals both bring the text page back, and a successful
 * conclusion first copies its RTF into the report text. Saving stores the pending answers of an
 * open questionnaire before the texts are written.
 */
#include "report/bethesda/frmBethesda2006.h"

#include "app/MessageService.h"
#include "app/Session.h"
#include "app/StringIds.h"
#include "app/StringTable.h"
#include "components/datalibrary/ConnectionHolder.h"
#include "report/bethesda/Bethesda2006Questionnaire.h"
#include "report/bethesda/Bethesda2006Store.h"
#include "report/stages/ExamStageRecord.h"
#include "report/stages/StageContext.h"
#include "report/text/FormattingToolbar.h"
#include "report/text/RichTextBox.h"
#include "report/text/RichTextFormatting.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

frmBethesda2006::frmBethesda2006(StageContext *context, QWidget *parent)
    : StageWindow(context, parent)
{
    setObjectName(QStringLiteral("frmBethesda2006"));
    m_textPanel = new QWidget(this);
    m_title = new RichTextBox(m_textPanel);
    m_title->setObjectName(QStringLiteral("rtfTitulo"));
    m_title->setMaximumHeight(60);
    m_toolbar = new FormattingToolbar(m_textPanel);
    m_text = new RichTextBox(m_textPanel);
    m_text->setObjectName(QStringLiteral("rtfBethesda"));
    m_stepByStep = new QPushButton(QStringLiteral("Bethesda &passo a passo"), m_textPanel);
    m_stepByStep->setObjectName(QStringLiteral("cmdBethesda"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_stepByStep);
    auto *panel = new QVBoxLayout(m_textPanel);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->addWidget(new QLabel(st(Str::StageTitleLabel), m_textPanel));
    panel->addWidget(m_title);
    panel->addWidget(m_toolbar);
    panel->addWidget(m_text, 1);
    panel->addLayout(buttons);

    // The text panel is added first, so it is the page shown until startQuestionnaire switches the
    // stack.
    m_questionnaire = new Bethesda2006Questionnaire(this);
    m_stack = new QStackedWidget(this);
    m_stack->addWidget(m_textPanel);
    m_stack->addWidget(m_questionnaire);
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->addWidget(m_stack);

    // Formatting keys stay off until an editable box gains focus.
    m_toolbar->setKeysEnabled(FormattingToolbar::formattingKeys(), false);
    for (RichTextBox *box : {m_title, m_text}) {
        // The focused box becomes the toolbar's target; keys are enabled only when that box can be
        // edited, and the toolbar then reflects the formatting at its cursor.
        connect(box, &RichTextBox::focusGained, this, [this, box] {
            m_active = box;
            const bool allowed = !box->isReadOnly();
            m_toolbar->setKeysEnabled(FormattingToolbar::formattingKeys(), allowed);
            if (allowed)
                RichTextFormatting::RTF_ToolBar(m_toolbar, box);
        });
        // Losing focus disables the keys but keeps m_active, so the toolbar still knows which box
        // was last used.
        connect(box, &RichTextBox::focusLost, this,
                [this] { m_toolbar->setKeysEnabled(FormattingToolbar::formattingKeys(), false); });
        // Cursor moves refresh the toolbar only for the box that last gained focus, so moves in
        // the other box do not overwrite its state.
        connect(box, &QTextEdit::cursorPositionChanged, this, [this, box] {
            if (box == m_active && !box->isReadOnly())
                RichTextFormatting::RTF_ToolBar(m_toolbar, box);
        });
    }
    connect(m_toolbar, &FormattingToolbar::keyTriggered, this, [this](const QString &key) {
        // Before any box has gained focus, key presses go to the report text; a read-only target
        // ignores them.
        RichTextBox *box = m_active ? m_active : m_text;
        if (!box->isReadOnly())
            RichTextFormatting::RTF_Formatar(m_toolbar, key, box);
    });
    // The result is dropped; startQuestionnaire reports its own failures.
    connect(m_stepByStep, &QPushButton::clicked, this, [this] { startQuestionnaire(); });
    connect(m_questionnaire, &Bethesda2006Questionnaire::concluded, this, &frmBethesda2006::cmdBethesda_Concluir);
    connect(m_questionnaire, &Bethesda2006Questionnaire::cancelled, this, &frmBethesda2006::cmdBethesda_Cancelar);
}

bool frmBethesda2006::Iniciar()
{
    // Always returns true; the lock and texts are applied through Bethesda_Controles.
    Bethesda_Controles();
    return true;
}

void frmBethesda2006::Foco_Inicial()
{
    if (isQuestionnaireShown())
        m_questionnaire->setFocus(Qt::OtherFocusReason);
    else
        m_text->setFocus(Qt::OtherFocusReason);
}

void frmBethesda2006::Bethesda_Controles()
{
    // m_permitted is kept for startQuestionnaire, which refuses silently when it is false.
    m_permitted = loadAndLockStageTexts(m_title, m_text);
    m_stepByStep->setEnabled(m_permitted);
    m_toolbar->setEnabled(m_permitted);
    if (!m_permitted) {
        // A stage that may no longer be altered shows its text, never the questionnaire.
        if (isQuestionnaireShown())
            showTextPanel();
        return;
    }
    // Opens the questionnaire only when the text is blank after trimming, the questionnaire is not
    // already shown, and an exam number exists; the number check keeps this automatic start from
    // raising startQuestionnaire's warning.
    if (m_text->toPlainText().trimmed().isEmpty() && !isQuestionnaireShown() && !context()->Número_Exame().isEmpty())
        startQuestionnaire();
}

bool frmBethesda2006::isQuestionnaireShown() const
{
    return m_stack->currentWidget() == m_questionnaire;
}

bool frmBethesda2006::startQuestionnaire()
{
    const QString number = context()->Número_Exame();
    // Without an exam number the user is warned and nothing is shown.
    if (number.isEmpty()) {
        Messages::warn(st(157));
        return false;
    }
    // A locked stage refuses without a message; Bethesda_Controles has also disabled the button in
    // that case.
    if (!m_permitted)
        return false;
    const int userId = Session::current().currentUserId;
    // The user's questionnaire layout is read first; a read failure is reported with the store's
    // error number and text, and the start stops.
    Bethesda2006Store settings;
    Bethesda2006Layout layout;
    if (!settings.readLayout(userId, &layout)) {
        Messages::error(Messages::failedWhile(QStringLiteral("verificar o padrão Bethesda 2006")), settings.lastErrorNumber(),
                        settings.lastErrorText());
        return false;
    }
    // The questionnaire loads the exam's answers on the current connection, with that layout and
    // user.
    if (!m_questionnaire->start(number, ConnectionHolder::connectionName(), layout, userId)) {
        Messages::error(Messages::failedWhile(QStringLiteral("ler as respostas do Bethesda 2006")),
                        m_questionnaire->lastErrorNumber(), m_questionnaire->lastErrorText());
        return false;
    }
    // The stack switches only after both reads succeed, so any failure leaves the text page in
    // view.
    m_stack->setCurrentWidget(m_questionnaire);
    return true;
}

void frmBethesda2006::showTextPanel()
{
    m_stack->setCurrentWidget(m_textPanel);
}

void frmBethesda2006::cmdBethesda_Concluir(bool saved)
{
    // A failed store reports the questionnaire's error and leaves the report text untouched.
    if (!saved) {
        // The questionnaire stays with the user's answers.
        Messages::error(Messages::failedWhile(QStringLiteral("salvar o Bethesda")), m_questionnaire->lastErrorNumber(),
                        m_questionnaire->lastErrorText());
        return;
    }
    // The generated RTF replaces the whole report text and is marked changed, so the next stage
    // save writes it.
    m_text->setRtf(m_questionnaire->rtf());
    m_text->setChanged(true);
    showTextPanel();
}

void frmBethesda2006::cmdBethesda_Cancelar()
{
    showTextPanel();
}

bool frmBethesda2006::Exame_Etapa_Salvar()
{
    // A stage record with id 0 has nothing to store and counts as saved.
    if (cmdExame_Etapa().id() == 0)
        return true;
    // Answers changed in an open questionnaire are stored first, as "Concluir" stores them.
    if (isQuestionnaireShown() && m_questionnaire->isChanged() && !m_questionnaire->conclude())
        return false;
    // A failed conclude above returns false before this line, so the texts are written only after
    // the open answers are stored.
    return saveStageTexts(m_title, m_text);
}
