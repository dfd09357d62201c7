// The text window's smart texts and the formatting of its boxes.

#include "app/login/Permissions.h"
#include "app/MessageService.h"
#include "app/Session.h"
#include "components/datalibrary/ConnectionHolder.h"
#include "report/stages/StageContext.h"
#include "report/text/FormattingToolbar.h"
#include "report/text/frmTexto.h"
#include "report/text/frmTexto_p.h"
#include "report/text/RichTextBox.h"
#include "report/text/RichTextFormatting.h"
#include "report/text/SmartTextMaker.h"
#include "report/text/SmartTextMarkers.h"
#include "report/text/SmartTextViewer.h"
#include "report/text/TemplateLibrary.h"
#include "report/text/TextCorrectorDialog.h"

#include <QLineEdit>
#include <QTimer>

using namespace frmTextoInternal;

// --- Smart texts ----------------------------------------------------------------

void frmTexto::TI_Preencher()
{
    // Filling runs only while the report box is shown. A chooser set by tests answers in place of
    // the viewer; otherwise a SmartTextViewer on the shared connection is built for this one call
    // and goes away when it returns.
    if (!m_report->isVisible())
        return;
    if (m_chooser) {
        SmartTextFill::run(m_report, context()->ID_Exame_Tipo(), *m_chooser);
        return;
    }
    SmartTextViewer viewer(this, ConnectionHolder::connectionName());
    SmartTextFill::run(m_report, context()->ID_Exame_Tipo(), viewer);
}

void frmTexto::Abre_Texto_Inteligente()
{
    // The maker edits the smart texts of a template, so a template must be chosen (id 0 means
    // none) and its box writable, which happens only with the padlock open.
    if (m_current.id() == 0) {
        Messages::warn(QStringLiteral("Selecione ou adicione um modelo, para acessar o criador de texto inteligente."));
        return;
    }
    if (m_template->isReadOnly()) {
        Messages::warn(QStringLiteral("Destrave o cadeado para poder alterar o modelo."));
        return;
    }
    QTextCursor cursor = m_template->textCursor();
    const QString selected = cursor.selectedText();
    // When the selection is already a marker, its number goes to the maker so that smart text is
    // edited; otherwise 0 asks for a new one.
    const bool editing = SmartTextMarkers::isMarker(selected);
    const int number = editing ? SmartTextMarkers::numberAt(selected, 0) : 0;

    std::optional<int> result;
    // Raised only while the maker runs, so templateSelectionChanged ignores selection changes made
    // during the dialog and does not open the maker again.
    m_startingMaker = true;
    if (m_maker) {
        result = m_maker(number);
    } else {
        SmartTextMaker maker(this, ConnectionHolder::connectionName(), Session::current().currentClinicId,
                             context()->ID_Exame_Tipo(), Session::current().currentProfileId,
                             Permissions::Verifica_Permissão(QStringLiteral("alterarVariaveisdeTextoInteligente")) == 2,
                             Permissions::Verifica_Permissão(QStringLiteral("removerVariaveisdeTextoInteligente")) == 2);
        result = maker.start(number);
    }
    m_startingMaker = false;

    // The box gets its focus and caret back after the dialog; with no result (the maker was
    // cancelled) nothing is inserted.
    m_template->setFocus();
    m_template->setTextCursor(cursor);
    if (!result)
        return;
    // A new marker goes in at the caret without replacing selected text; an edited one replaces
    // the selected marker with the marker of the returned number.
    if (!editing)
        cursor.clearSelection();
    cursor.insertText(SmartTextMarkers::marker(*result));
    m_template->setTextCursor(cursor);
}

void frmTexto::templateSelectionChanged()
{
    // Reacts only to a lone "@" selected in a writable template box, outside a maker run.
    if (m_startingMaker || m_template->isReadOnly() || m_template->textCursor().selectedText() != QLatin1String("@"))
        return;
    // After the mouse or the keys finished selecting.
    QTimer::singleShot(0, this, [this] {
        QTextCursor cursor = m_template->textCursor();
        // Checked again, as the selection, the padlock or a maker run may have changed before the
        // timer fired.
        if (m_startingMaker || m_template->isReadOnly() || cursor.selectedText() != QLatin1String("@"))
            return;
        const int start = cursor.selectionStart();
        // A negative number means no numbered marker starts at this "@". Otherwise the selection
        // is widened to the marker's full NumberedLength, so Abre_Texto_Inteligente sees a marker
        // and edits it.
        if (SmartTextMarkers::numberAt(m_template->toPlainText(), start) < 0)
            return;
        cursor.setPosition(start);
        cursor.setPosition(start + SmartTextMarkers::NumberedLength, QTextCursor::KeepAnchor);
        m_template->setTextCursor(cursor);
        Abre_Texto_Inteligente();
    });
}

// --- Formatting -----------------------------------------------------------------

bool frmTexto::formattingAllowed(RichTextBox *box) const
{
    // The template and auxiliary boxes follow the padlock, the right to use templates and a chosen
    // template; every other writable box follows m_permitted alone.
    if (!box || box->isReadOnly())
        return false;
    if (box == m_template || box == m_auxiliary)
        return m_unlocked && m_mayUseTemplates && m_current.id() != 0;
    return m_permitted;
}

void frmTexto::setActiveBox(RichTextBox *box)
{
    boxGainedFocus(box);
}

void frmTexto::boxGainedFocus(RichTextBox *box)
{
    // The box is recorded even when formatting is refused, and the toolbar is read from the box
    // only when it is allowed; Formatar checks the recorded box again.
    m_active = box;
    const bool allowed = formattingAllowed(box);
    m_toolbar->setKeysEnabled(FormattingToolbar::formattingKeys(), allowed);
    m_toolbar->setKeysEnabled(kOwnKeys, allowed);
    if (allowed)
        RichTextFormatting::RTF_ToolBar(m_toolbar, box);
}

void frmTexto::boxLostFocus(RichTextBox *box)
{
    Q_UNUSED(box)
    // A dialog of the toolbar itself (font, colour) hands the focus back afterwards.
    m_toolbar->setKeysEnabled(FormattingToolbar::formattingKeys(), false);
    m_toolbar->setKeysEnabled(kOwnKeys, false);
}

void frmTexto::followSelection(RichTextBox *box)
{
    // Only the active box drives the toolbar as its selection moves, and never m_auxiliary.
    if (box == m_active && box != m_auxiliary)
        RichTextFormatting::RTF_ToolBar(m_toolbar, box);
}

void frmTexto::Formatar(const QString &key)
{
    // The smart-text and code keys come before the formatting check because they do not format
    // m_active; filling also needs a writable report.
    if (key == QLatin1String("TI_CRIAR")) {
        Abre_Texto_Inteligente();
        return;
    }
    if (key == QLatin1String("TI_PREENCHER")) {
        if (!m_report->isReadOnly())
            TI_Preencher();
        return;
    }
    if (key == QStringLiteral("MODELO_CÓDIGO")) {
        showCodeBox(!m_code->isVisible());
        return;
    }
    if (!formattingAllowed(m_active))
        return;
    // Both indent keys move by indentStepPoints: in for IDENTAR_MAIS, out for IDENTAR_MENOS.
    if (key == QLatin1String("IDENTAR_MAIS") || key == QLatin1String("IDENTAR_MENOS")) {
        RichTextFormatting::indent(m_active, RichTextFormatting::indentStepPoints(), key == QLatin1String("IDENTAR_MAIS"));
        return;
    }
    if (key == QLatin1String("CORRETOR")) {
        runCorrector();
        return;
    }
    RichTextFormatting::RTF_Formatar(m_toolbar, key, m_active);
}

void frmTexto::runCorrector()
{
    // The box is kept so the focus goes back to the same box after the dialog; Formatar has
    // already checked that it is not null.
    RichTextBox *box = m_active;
    TextCorrectorDialog dialog(box, this);
    dialog.run();
    box->setFocus();
}

QString frmTexto::RetornarTexto(RichTextBox *box, int start, int length)
{
    // A null box reads as empty text.
    return SmartTextMarkers::RetornarTexto(box ? box->toPlainText() : QString(), start, length);
}
