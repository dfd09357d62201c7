// The text window's tabs and how each arranges its main and auxiliary boxes.

#include "app/SettingsStore.h"
#include "report/text/FormattingToolbar.h"
#include "report/text/frmTexto.h"
#include "report/text/RichTextBox.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>

namespace {

// Settings name passed to SettingKeys::textModel; the preference read and the preference save both
// use it, so the report tab's stored view mode lives under a single key.
const QString kReportPreference = QStringLiteral("Laudo");

} // namespace

// --- Tabs and view modes --------------------------------------------------------

int frmTexto::tab() const
{
    return m_tabs->currentIndex();
}

void frmTexto::setTab(int tab)
{
    // The flag is up only while the index moves. tabChanged is then called directly, so the tab's
    // work runs even when the index was already current.
    m_changingTab = true;
    m_tabs->setCurrentIndex(tab);
    m_changingTab = false;
    tabChanged(tab);
}

// Order matters: the template control is saved and new-template mode is left before any panes are
// rearranged. The report tab shows the main pane alone while its auxiliary box is blank, and
// otherwise uses the stored preference. The templates tab reuses its last mode. Any other tab
// keeps its panes as they are.
void frmTexto::tabChanged(int tab)
{
    Modelo_Control_Salvar();
    leaveNewTemplateMode();
    if (tab == TabReport)
        applyView(TabReport, auxiliaryBlank() ? MainOnly : ProcedimentoVisualizaçãoObterPreferencia(TabReport));
    else if (tab == TabTemplates)
        applyView(TabTemplates, m_viewModes[TabTemplates]);
    applyTabControls();
    Foco_Inicial();
}

void frmTexto::applyView(int tab, int mode)
{
    // Only these two tabs have a splitter, main pane and auxiliary pane to arrange.
    if (tab != TabTemplates && tab != TabReport)
        return;
    QSplitter *split = m_splits[tab];
    QWidget *main = m_mainPanes[tab];
    QWidget *auxiliary = m_auxiliaryPanes[tab];
    switch (mode) {
    case MainAboveAuxiliary:
        split->setOrientation(Qt::Vertical);
        // Inserting a widget the splitter already holds moves it. Vertical mode therefore puts
        // main on top, and side-by-side puts the auxiliary pane on the left.
        split->insertWidget(0, main);
        split->insertWidget(1, auxiliary);
        main->show();
        auxiliary->show();
        break;
    case SideBySide:
        split->setOrientation(Qt::Horizontal);
        split->insertWidget(0, auxiliary);
        split->insertWidget(1, main);
        main->show();
        auxiliary->show();
        break;
    // Orientation and pane order stay as the last split mode left them.
    case AuxiliaryOnly:
        main->hide();
        auxiliary->show();
        break;
    default:
        // Any unknown mode is stored as MainOnly, so m_viewModes holds only one of the four modes.
        mode = MainOnly;
        main->show();
        auxiliary->hide();
        break;
    }
    m_viewModes[tab] = mode;
    // The report's auxiliary box is never editable. The templates' auxiliary box is editable only
    // while m_unlocked is set.
    if (tab == TabReport)
        m_reportAuxiliary->setReadOnly(true);
    else
        m_auxiliary->setReadOnly(!m_unlocked);
    refreshViewButtons();
}

void frmTexto::setViewMode(int mode)
{
    const int t = tab();
    if (t != TabTemplates && t != TabReport)
        return;
    applyView(t, mode);
    // Only the two split modes are remembered for the report tab. Choosing MainOnly or
    // AuxiliaryOnly leaves the stored preference unchanged.
    if (t == TabReport && (mode == MainAboveAuxiliary || mode == SideBySide))
        ProcedimentoVisualizaçãoSalvarPreferencia(TabReport, mode);
}

int frmTexto::viewMode(int tab) const
{
    // Returning -1 for other tabs matches no button index, so refreshViewButtons leaves every
    // button unchecked.
    return tab == TabTemplates || tab == TabReport ? m_viewModes[tab] : -1;
}

void frmTexto::refreshViewButtons()
{
    const int mode = viewMode(tab());
    // Button i stands for mode value i, so the buttons must be ordered like the mode values.
    for (int i = 0; i < m_viewButtons.size(); ++i)
        m_viewButtons.at(i)->setChecked(i == mode);
}

int frmTexto::ProcedimentoVisualizaçãoObterPreferencia(int tab) const
{
    // For any tab other than the report, this returns the templates tab's current mode instead of
    // reading settings.
    if (tab != TabReport)
        return m_viewModes[TabTemplates];
    const int mode = SettingsStore().number(SettingKeys::textModel(kReportPreference), MainOnly);
    // Values outside MainAboveAuxiliary..MainOnly fall back to MainOnly. For example, a stored 99
    // gives MainOnly. This relies on those modes being a contiguous range.
    return mode >= MainAboveAuxiliary && mode <= MainOnly ? mode : MainOnly;
}

void frmTexto::ProcedimentoVisualizaçãoSalvarPreferencia(int tab, int mode)
{
    if (tab == TabReport)
        SettingsStore().setNumber(SettingKeys::textModel(kReportPreference), mode);
}

void frmTexto::applyTabControls()
{
    const int t = tab();
    const bool templatesTab = t == TabTemplates;
    const bool reportTab = t == TabReport;
    const bool listed = templateListed();
    m_padlock->setVisible(templatesTab);
    m_toolbar->setKeysEnabled({QStringLiteral("TI_CRIAR")}, templatesTab);
    m_toolbar->setKeysEnabled({QStringLiteral("TI_PREENCHER"), QStringLiteral("MODELO_CÓDIGO")}, reportTab && m_permitted);
    // The code box is hidden whenever the current tab is not the report tab.
    if (!reportTab)
        showCodeBox(false);
    m_list->setEnabled(t != TabSpecial);
    m_viewBar->setVisible(t != TabSpecial);
    m_new->setEnabled(templatesTab && m_mayUseTemplates);
    m_rename->setEnabled(templatesTab && m_mayUseTemplates && listed);
    m_remove->setEnabled(templatesTab && m_mayUseTemplates && listed);
    // Insert needs a listed template and a report that is not read-only. Its label mirrors the
    // button's state.
    m_insert->setEnabled(listed && !m_report->isReadOnly());
    m_insertLabel->setEnabled(m_insert->isEnabled());
    m_template->setEnabled(listed);
    m_auxiliary->setEnabled(listed);
    refreshViewButtons();
}
