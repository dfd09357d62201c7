// The text window's template library: the list, choosing, saving, creating,
// renaming and removing templates, the padlock and inserting into the report.

#include "app/ConfigReader.h"
#include "app/login/Permissions.h"
#include "app/MessageService.h"
#include "app/Session.h"
#include "app/StringTable.h"
#include "components/text/RtfDocuments.h"
#include "report/stages/ExamStageRecord.h"
#include "report/stages/StageContext.h"
#include "report/text/FormattingToolbar.h"
#include "report/text/frmTexto.h"
#include "report/text/RichText.h"
#include "report/text/RichTextBox.h"
#include "report/text/TemplateLibrary.h"
#include "report/text/TextPrompt.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QRadioButton>
#include <QToolButton>

namespace {

QIcon padlockIcon(int digit)
{
    // A picture named cadeado<digit>.gif in the configured pictures folder is used if it exists;
    // otherwise the padlock is drawn.
    const QString file = ConfigReader::current().value(ConfigKeys::InterfacePicturesFolder)
                         + QStringLiteral("cadeado%1.gif").arg(digit);
    if (QFileInfo::exists(file))
        return QIcon(file);
    // 0 and 2 open, 1 and 3 closed; 2 and 3 greyed.
    const bool open = digit == 0 || digit == 2;
    const QColor ink = digit >= 2 ? QColor(160, 160, 160) : QColor(120, 90, 20);
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ink, 2));
    p.setBrush(Qt::NoBrush);
    // When open, the shackle moves 3 pixels right and only its right leg reaches the body; when
    // closed, both legs at 6 and 16 meet the body.
    p.drawArc(QRect(open ? 9 : 6, 2, 10, 12), 0, 180 * 16);
    p.drawLine(open ? 19 : 16, 8, open ? 19 : 16, 10);
    if (!open)
        p.drawLine(6, 8, 6, 10);
    p.setBrush(ink);
    p.drawRoundedRect(QRect(3, 10, 16, 10), 2, 2);
    return QIcon(pixmap);
}

} // namespace

// --- Template library -----------------------------------------------------------

int frmTexto::Modelo_Tipo() const
{
    // The references option lists reference texts; otherwise templates.
    return m_references->isChecked() ? TemplateRecord::Reference : TemplateRecord::Template;
}

bool frmTexto::templateListed() const
{
    return m_list->count() > 0;
}

bool frmTexto::auxiliaryBlank() const
{
    // Counts as blank also when no template is chosen.
    return m_current.id() == 0 || RichText::plain(m_current.auxiliaryRtf).trimmed().isEmpty();
}

void frmTexto::Modelo_Lista_Preencher(int templateId)
{
    // Refilling first ends new-template mode, which relocks the boxes if they were open only for
    // that template.
    leaveNewTemplateMode();
    TemplateLibrary library;
    TemplateLibrary::Query query;
    query.examType = context()->ID_Exame_Tipo();
    query.stageConfigurationId = cmdExame_Etapa().configurationId();
    query.kind = Modelo_Tipo();
    query.allOfType = m_all->isChecked();
    query.search = m_search->text();
    // A failed fill is reported, but the list is still rebuilt from the library's entries.
    if (!library.fill(query))
        Messages::error(Messages::failedWhile(QStringLiteral("preencher a lista de modelos")), library.lastErrorNumber(),
                        library.lastErrorText());
    m_fillingList = true;
    m_list->clear();
    for (const TemplateLibrary::Entry &e : library.entries()) {
        auto *item = new QListWidgetItem(e.title, m_list);
        item->setData(Qt::UserRole, e.id);
    }
    // For example, a templateId found at index 2 gives row 2. An id of 0, or an id that is not
    // found, gives the first row, or -1 when the list is empty; selectTemplate then loads id 0,
    // which means no template.
    int row = templateId > 0 ? library.indexOf(templateId) : -1;
    if (row < 0 && m_list->count() > 0)
        row = 0;
    m_list->setCurrentRow(row);
    m_fillingList = false;
    // The template in the boxes was saved by the caller: load the new choice as is.
    m_current.clear();
    selectTemplate(row, false);
}

void frmTexto::refillFromSearch()
{
    // The search refills the list only after the pending edits are saved; if the save fails the
    // list stays as it is.
    if (Modelo_Control_Salvar())
        Modelo_Lista_Preencher(0);
}

void frmTexto::selectTemplate(int row, bool fromUser)
{
    leaveNewTemplateMode();
    // When the save fails, the list's current row is moved back to the template still in the
    // boxes, with m_fillingList raised while the row is changed.
    if (!Modelo_Control_Salvar()) {
        // The edits stay in the boxes until they can be saved.
        m_fillingList = true;
        for (int i = 0; i < m_list->count(); ++i)
            if (m_list->item(i)->data(Qt::UserRole).toInt() == m_current.id())
                m_list->setCurrentRow(i);
        m_fillingList = false;
        return;
    }
    // A row outside the list gives id 0, that is, no template.
    const int id = row >= 0 && row < m_list->count() ? m_list->item(row)->data(Qt::UserRole).toInt() : 0;
    if (!loadCurrentTemplate(id))
        return;  // gone: the list was refilled
    // The insert question is asked only for a user's choice of a real template, while the report
    // tab shows and the report is writable.
    if (fromUser && m_current.id() != 0 && tab() == TabReport && !m_report->isReadOnly()
        && Messages::show(QStringLiteral("Tem certeza que deseja adicionar o modelo no texto descritivo?"), Messages::defaultTitle(),
                          MessageService::Ok | MessageService::Cancel, MessageService::Icon::Question)
               == MessageService::Ok)
        insertIntoReport(m_template->rtf());
    applyTabControls();
    // F5 follows a user's choice, except while the search box is being typed in.
    if (fromUser && !m_searchTyping)
        handleFunctionKey(Qt::Key_F5);
}

bool frmTexto::loadCurrentTemplate(int templateId)
{
    // Id 0 clears the record and then fills the boxes from the cleared record.
    if (templateId == 0) {
        m_current.clear();
    } else if (!m_current.loadById(templateId)) {
        // A read error is only shown. A template that is not found refills the list, which picks
        // another row and goes through selectTemplate again, so the caller must stop.
        if (m_current.hasError()) {
            Messages::error(Messages::failedWhile(QStringLiteral("carregar o modelo")), m_current.lastErrorNumber(),
                            m_current.lastErrorText());
        } else {
            Messages::warn(QStringLiteral("Não foi localizado o modelo, a lista será repreenchida."));
            Modelo_Lista_Preencher(0);
        }
        return false;
    }
    m_template->setRtf(m_current.textRtf);
    m_auxiliary->setRtf(m_current.auxiliaryRtf);
    // The report tab's auxiliary box mirrors the auxiliary text of the templates tab.
    m_reportAuxiliary->setRtf(m_current.auxiliaryRtf);
    return true;
}

bool frmTexto::Modelo_Control_Salvar()
{
    // Returns true when nothing needs saving: no template is chosen or neither box changed, so
    // callers go on.
    if (m_current.id() == 0)
        return true;
    const bool textChanged = m_template->isChanged();
    const bool auxiliaryChanged = m_auxiliary->isChanged();
    if (!textChanged && !auxiliaryChanged)
        return true;
    // The edits go into a copy. If the update fails, m_current keeps the stored values and the
    // boxes keep their change flags, so a later call tries again.
    TemplateRecord record = m_current;
    if (textChanged) {
        record.textRtf = m_template->rtf();
        // The plain text is stored beside the RTF of each box that changed.
        record.text = RichText::plain(record.textRtf);
    }
    if (auxiliaryChanged) {
        record.auxiliaryRtf = m_auxiliary->rtf();
        record.auxiliary = RichText::plain(record.auxiliaryRtf);
    }
    if (!record.update(Session::current().currentUserId)) {
        Messages::error(Messages::failedWhile(QStringLiteral("atualizar o modelo")), record.lastErrorNumber(),
                        record.lastErrorText());
        return false;
    }
    m_current = record;
    m_template->setChanged(false);
    m_auxiliary->setChanged(false);
    // The report tab's copy of the auxiliary text is refreshed from the saved record.
    m_reportAuxiliary->setRtf(m_current.auxiliaryRtf);
    return true;
}

void frmTexto::newTemplate()
{
    // A permission level of 0 refuses.
    if (Permissions::Verifica_Permissão(QStringLiteral("CriarModelos")) == 0) {
        Messages::warn(QStringLiteral("O usuário não tem permissão para criar novos modelos."));
        return;
    }
    if (!Modelo_Control_Salvar())
        return;
    // The boxes open while the title is asked. m_padlockHeld disables the padlock and lets
    // setTemplatesUnlocked keep them open. On every exit without a new template, restore drops the
    // hold and goes back to the earlier lock state, which still needs the right to alter
    // templates.
    const bool wasUnlocked = m_unlocked;
    m_padlockHeld = true;
    m_unlocked = true;
    m_template->setReadOnly(false);
    m_auxiliary->setReadOnly(false);
    applyPadlock();
    auto restore = [&] {
        m_padlockHeld = false;
        setTemplatesUnlocked(wasUnlocked);
    };

    const bool reference = Modelo_Tipo() == TemplateRecord::Reference;
    const QString question = reference
        ? QStringLiteral("Digite o título do texto referencial a ser salvo, caso não deseje salvar clique em cancelar ou deixe o título em branco.")
        : QStringLiteral("Digite o título do modelo a ser salvo, caso não deseje salvar clique em cancelar ou deixe o título em branco.");
    const QString caption = reference ? QStringLiteral("Título do Texto Referencial") : QStringLiteral("Título do Modelo de Laudo Descritivo");
    // Loops until a valid title that is not in use is saved, or until the user cancels, leaves the
    // title blank or declines to retry.
    for (;;) {
        const std::optional<QString> answer = TextPrompt::ask(this, question, caption);
        if (!answer || answer->trimmed().isEmpty()) {
            restore();
            return;
        }
        const QString title = answer->trimmed();
        // The search is cleared without emitting signals, so the refill below lists the new
        // template with no filter.
        m_search->blockSignals(true);
        m_search->clear();
        m_search->blockSignals(false);
        QString invalid;
        if (!TemplateRecord::validateTitle(title, &invalid)) {
            Messages::warn(invalid);
            continue;
        }
        TemplateRecord record;
        // Titles must be unique within the stage configuration; OK asks again, Cancel gives up.
        if (record.titleUsed(cmdExame_Etapa().configurationId(), title)) {
            if (Messages::show(QStringLiteral("Já existe um modelo com o título '") + title + QStringLiteral("'.") + QLatin1Char('\n')
                                   + QStringLiteral("Para alterar o título e tentar novamente clique 'OK'"),
                               Messages::defaultTitle(), MessageService::Ok | MessageService::Cancel)
                == MessageService::Ok)
                continue;
            restore();
            return;
        }
        record.title = title;
        record.stageConfigurationId = cmdExame_Etapa().configurationId();
        record.kind = Modelo_Tipo();
        // Both texts of a new template start as an empty report document.
        record.textRtf = RtfDocuments::emptyReport();
        record.auxiliaryRtf = RtfDocuments::emptyReport();
        if (!record.insert(Session::current().currentUserId)) {
            if (Messages::show(QStringLiteral("Ao salvar o novo modelo, ocorreu o seguinte erro: ") + QStringLiteral("\n\n")
                                   + QString::number(record.lastErrorNumber()) + QStringLiteral(" - ") + record.lastErrorText()
                                   + QStringLiteral("\n\n") + QStringLiteral("Caso deseje tentar novamente clique 'OK'."),
                               Messages::defaultTitle(), MessageService::Ok | MessageService::Cancel)
                == MessageService::Ok)
                continue;
            restore();
            return;
        }
        // The hold is released before the refill, which selects the new template. When the user
        // may not alter templates, m_newMark then lets setTemplatesUnlocked open the boxes for
        // this template only, until leaveNewTemplateMode clears it.
        m_padlockHeld = false;
        Modelo_Lista_Preencher(record.id());
        if (!m_mayAlterTemplates)
            m_newMark = true;
        setTemplatesUnlocked(true);
        (m_mainPanes[TabTemplates]->isVisible() ? m_template : m_auxiliary)->setFocus();
        return;
    }
}

void frmTexto::renameTemplate()
{
    if (Permissions::Verifica_Permissão(QStringLiteral("RenomearModelos")) == 0) {
        Messages::warn(QStringLiteral("O usuário não tem permissão para criar renomear modelos."));
        return;
    }
    if (m_current.id() == 0) {
        Messages::warn(QStringLiteral("Não existe modelos para serem renomeados."));
        return;
    }
    if (!Modelo_Control_Salvar())
        return;
    TemplateRecord record;
    // The record is read again from the store, so the rename works on the stored title and fields
    // after the save above.
    if (!record.loadById(m_current.id())) {
        Messages::warn(QStringLiteral("Não foi localizado o modelo a ser renomeado."));
        return;
    }
    for (;;) {
        const std::optional<QString> answer = TextPrompt::ask(this, QStringLiteral("Digite o novo título."),
                                                              QStringLiteral("Renomear título"), record.title);
        // Cancel, a blank title or the unchanged title ends without saving.
        if (!answer || answer->trimmed().isEmpty() || answer->trimmed() == record.title)
            return;
        const QString title = answer->trimmed();
        QString invalid;
        if (!TemplateRecord::validateTitle(title, &invalid)) {
            Messages::warn(invalid);
            continue;
        }
        // The template's own id is passed, so its current title does not count as used.
        if (record.titleUsed(record.stageConfigurationId, title, record.id())) {
            if (Messages::show(QStringLiteral("Já existe um modelo com o título '") + title + QStringLiteral("'.") + QLatin1Char('\n')
                                   + QStringLiteral("Para alterar o título e tentar novamente clique 'OK'"),
                               Messages::defaultTitle(), MessageService::Ok | MessageService::Cancel)
                == MessageService::Ok)
                continue;
            return;
        }
        const QString before = record.title;
        record.title = title;
        if (!record.update(Session::current().currentUserId)) {
            // The title is put back, so a retry compares with and offers the stored title.
            record.title = before;
            if (Messages::show(QStringLiteral("Ao salvar o modelo, ocorreu o seguinte erro: ") + QStringLiteral("\n\n")
                                   + QString::number(record.lastErrorNumber()) + QStringLiteral(" - ") + record.lastErrorText()
                                   + QStringLiteral("\n\n") + QStringLiteral("Caso deseje tentar novamente clique 'OK'."),
                               Messages::defaultTitle(), MessageService::Ok | MessageService::Cancel)
                == MessageService::Ok)
                continue;
            return;
        }
        // The refill keeps the renamed template selected and shows its new title in the list.
        Modelo_Lista_Preencher(record.id());
        return;
    }
}

void frmTexto::removeTemplate()
{
    if (Permissions::Verifica_Permissão(QStringLiteral("RemoverModelos")) == 0) {
        Messages::warn(QStringLiteral("O usuário não tem permissão para remover modelos."));
        return;
    }
    if (m_current.id() == 0) {
        Messages::warn(QStringLiteral("Selecione um modelo."));
        return;
    }
    if (!Modelo_Control_Salvar())
        return;
    if (!Messages::ask(QStringLiteral("Tem certeza de que deseja apagar o modelo '") + m_current.title + QStringLiteral("'?")))
        return;
    leaveNewTemplateMode();
    // The next choice is the row below, else the row above, else 0 (no template). For example,
    // removing the second of three picks the third, removing the last of three picks the second,
    // and removing the only one picks 0.
    const int row = m_list->currentRow();
    int next = 0;
    if (row + 1 < m_list->count())
        next = m_list->item(row + 1)->data(Qt::UserRole).toInt();
    else if (row > 0)
        next = m_list->item(row - 1)->data(Qt::UserRole).toInt();
    TemplateRecord record = m_current;
    if (!record.remove(Session::current().currentUserId)) {
        Messages::error(Messages::failedWhile(QStringLiteral("remover o modelo")), record.lastErrorNumber(),
                        record.lastErrorText());
        return;
    }
    // Once removed, the template is no longer current while the list refills.
    m_current.clear();
    Modelo_Lista_Preencher(next);
}

// --- Padlock --------------------------------------------------------------------

void frmTexto::setTemplatesUnlocked(bool unlocked)
{
    // The boxes open only with the right to alter templates, a new template of the user's own
    // (m_newMark), or while a title is asked; otherwise a request to unlock locks them. On the
    // report tab m_auxiliary keeps its read-only state, and an active template box gets its
    // toolbar keys again.
    m_unlocked = unlocked && (m_mayAlterTemplates || m_newMark || m_padlockHeld);
    m_template->setReadOnly(!m_unlocked);
    if (tab() != TabReport)
        m_auxiliary->setReadOnly(!m_unlocked);
    applyPadlock();
    if (m_active == m_template || m_active == m_auxiliary)
        boxGainedFocus(m_active);
}

void frmTexto::applyPadlock()
{
    const bool enabled = !m_padlockHeld && m_mayUseTemplates && (m_mayAlterTemplates || m_newMark);
    m_padlock->setEnabled(enabled);
    // Digits: 0 open, 1 closed, 2 open but disabled, 3 closed and disabled. For example, an
    // unlocked padlock while a title is asked gives 2.
    m_padlockDigit = m_unlocked ? (enabled ? 0 : 2) : (enabled ? 1 : 3);
    m_padlock->setIcon(padlockIcon(m_padlockDigit));
    m_padlock->setToolTip(m_unlocked ? st(Str::LockTemplates) : st(Str::UnlockTemplates));
}

void frmTexto::togglePadlock()
{
    // The padlock toggles only under the same rule that enables it, apart from the hold.
    if (!m_mayUseTemplates || !(m_mayAlterTemplates || m_newMark))
        return;
    setTemplatesUnlocked(!m_unlocked);
    m_template->setFocus();
}

void frmTexto::leaveNewTemplateMode()
{
    // New-template mode ends on the next refill, selection or removal; ending it relocks the boxes
    // unless the user may alter templates.
    if (!m_newMark)
        return;
    m_newMark = false;
    setTemplatesUnlocked(false);
}

// --- Inserting ------------------------------------------------------------------

void frmTexto::insertIntoReport(const QString &rtf)
{
    QTextCursor cursor = m_report->textCursor();
    // A single edit block, so one undo removes the whole insertion.
    cursor.beginEditBlock();
    RichText::insertRtf(cursor, rtf);
    cursor.endEditBlock();
    m_report->setTextCursor(cursor);
    m_report->setChanged(true);
}

void frmTexto::insertSelectedTemplate()
{
    // Needs a listed, chosen template and a writable report.
    if (!templateListed() || m_current.id() == 0 || m_report->isReadOnly())
        return;
    // The template box's caret and selection are put back after its RTF is read.
    const QTextCursor kept = m_template->textCursor();
    insertIntoReport(m_template->rtf());
    m_template->setTextCursor(kept);
    setTab(TabReport);
    setActiveBox(m_report);
    m_report->setFocus();
    handleFunctionKey(Qt::Key_F5);
}

void frmTexto::insertByCode(const QString &code)
{
    if (m_report->isReadOnly()) {
        Messages::warn(QStringLiteral("Etapa não pode ser modificada."));
        return;
    }
    if (code.trimmed().isEmpty()) {
        Messages::warn(QStringLiteral("Digite o código do texto."));
        return;
    }
    TemplateRecord record;
    // The code is looked up within the stage configuration, and a read error is told apart from a
    // code that is not found; a found template whose plain text is empty inserts nothing.
    if (!record.loadByCode(cmdExame_Etapa().configurationId(), code)) {
        if (record.hasError())
            Messages::error(Messages::failedWhile(QStringLiteral("localizar o modelo")), record.lastErrorNumber(),
                            record.lastErrorText());
        else
            Messages::warn(QStringLiteral("Não foi localizado o modelo de código '") + code + QStringLiteral("'."));
    } else if (!record.text.isEmpty()) {
        insertIntoReport(record.textRtf);
    }
    // The code is selected in every case, so the next code typed replaces it.
    m_code->selectAll();
}

void frmTexto::showCodeBox(bool shown)
{
    // The code box shows only on the report tab, and the toolbar key's pressed state follows
    // whether it shows.
    const bool allowed = shown && tab() == TabReport;
    m_code->setVisible(allowed);
    m_toolbar->setPressed(QStringLiteral("MODELO_CÓDIGO"), allowed);
    if (allowed)
        m_code->setFocus();
}
