/*
 * Lays out a stage window with a side panel on the left and the title box, formatting toolbar and
 * report box on the right, in a 2:3 width ratio. The toolbar acts on m_active, the box that last
 * gained focus. Its keys are enabled only while that box is editable and the last applied lock
 * permitted altering. Formatar sends the two indentation keys to RichTextFormatting::indent and
 * every other key to RTF_Formatar.
 */
#include "report/forms/FormStageWindow.h"

#include "app/StringTable.h"
#include "report/text/FormattingToolbar.h"
#include "report/text/RichTextBox.h"
#include "report/text/RichTextFormatting.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Index 0 indents more and index 1 indents less; Formatar picks the direction by comparing the key
// with index 0.
const QStringList kIndentKeys{QStringLiteral("IDENTAR_MAIS"), QStringLiteral("IDENTAR_MENOS")};

// Draws the glyph centred on a transparent 20-pixel square to serve as the toolbar icon.
QIcon arrow(const QString &text)
{
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(11);
    font.setBold(true);
    p.setFont(font);
    p.drawText(pixmap.rect(), Qt::AlignCenter, text);
    return QIcon(pixmap);
}

} // namespace

FormStageWindow::FormStageWindow(StageContext *context, QWidget *parent)
    : StageWindow(context, parent)
{
    m_title = new RichTextBox(this);
    m_title->setObjectName(QStringLiteral("rtfTítuloEtapa"));
    m_title->setFixedHeight(48);
    m_report = new RichTextBox(this);
    m_report->setObjectName(QStringLiteral("rtfDescritivo"));
    m_toolbar = new FormattingToolbar(this);
    m_toolbar->addSeparator();
    m_toolbar->addKeyed(kIndentKeys.at(1), arrow(QStringLiteral("⇤")), QStringLiteral("<"), st(Str::IndentLess));
    m_toolbar->addKeyed(kIndentKeys.at(0), arrow(QStringLiteral("⇥")), QStringLiteral(">"), st(Str::IndentMore));
    // All keys start disabled until a box that allows formatting gains focus.
    m_toolbar->setKeysEnabled(FormattingToolbar::formattingKeys() + kIndentKeys, false);

    m_side = new QVBoxLayout;
    auto *texts = new QVBoxLayout;
    texts->addWidget(new QLabel(st(Str::StageTitleLabel), this));
    texts->addWidget(m_title);
    texts->addWidget(m_toolbar);
    texts->addWidget(new QLabel(st(Str::ReportLabel), this));
    texts->addWidget(m_report, 1);
    auto *main = new QHBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->addLayout(m_side, 2);
    main->addLayout(texts, 3);

    for (RichTextBox *box : {m_title, m_report}) {
        connect(box, &RichTextBox::focusGained, this, [this, box] { gained(box); });
        // Losing focus disables the keys but keeps m_active, so Exame_Etapa_Controles can
        // re-enable them for that box.
        connect(box, &RichTextBox::focusLost, this, [this] {
            m_toolbar->setKeysEnabled(FormattingToolbar::formattingKeys() + kIndentKeys, false);
        });
        connect(box, &QTextEdit::cursorPositionChanged, this, [this, box] {
            // Only the active, editable box refreshes the toolbar's state from its cursor.
            if (box == m_active && formattingAllowed(box))
                RichTextFormatting::RTF_ToolBar(m_toolbar, box);
        });
    }
    connect(m_toolbar, &FormattingToolbar::keyTriggered, this, &FormStageWindow::Formatar);
}

bool FormStageWindow::formattingAllowed(RichTextBox *box) const
{
    return box && !box->isReadOnly() && m_permitted;
}

void FormStageWindow::gained(RichTextBox *box)
{
    m_active = box;
    const bool allowed = formattingAllowed(box);
    m_toolbar->setKeysEnabled(FormattingToolbar::formattingKeys() + kIndentKeys, allowed);
    if (allowed)
        RichTextFormatting::RTF_ToolBar(m_toolbar, box);
}

void FormStageWindow::Formatar(const QString &key)
{
    if (!formattingAllowed(m_active))
        return;
    if (kIndentKeys.contains(key)) {
        RichTextFormatting::indent(m_active, RichTextFormatting::indentStepPoints(), key == kIndentKeys.at(0));
        return;
    }
    RichTextFormatting::RTF_Formatar(m_toolbar, key, m_active);
}

bool FormStageWindow::Exame_Etapa_Salvar()
{
    return saveStageTexts(m_title, m_report);
}

void FormStageWindow::Exame_Etapa_Controles()
{
    m_permitted = loadAndLockStageTexts(m_title, m_report);
    applyLock(m_permitted);
    // Running gained again applies the new permission to the toolbar at once.
    if (m_active)
        gained(m_active);
}

void FormStageWindow::Foco_Inicial()
{
    // Set directly so that Formatar targets the report box even before any focusGained signal.
    m_active = m_report;
    m_report->setFocus();
}

void FormStageWindow::replaceReport(const QString &rtf)
{
    m_report->setRtf(rtf);
    // Marked as changed so the next save writes the generated text.
    m_report->setChanged(true);
}
