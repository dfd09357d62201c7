// The page canvas's buttons and options, and what they trigger.

#include "app/StringTable.h"
#include "media/view/ReportView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>

// --- buttons ---------------------------------------------------------------

QAbstractButton *ReportView::button(Action action) const
{
    // value() gives a null pointer when no button is stored for the action.
    return m_buttons.value(int(action));
}

// Writes the signed flag to the attached report object when there is one, else to the local state
// copy, then refreshes the controls.
void ReportView::applySigned(bool value)
{
    if (m_laudo)
        m_laudo->setAssinado(value);
    else
        m_state.Assinado = value;
    refreshControls();
}

// Writes the ready flag to the attached report object when there is one, else to the local state
// copy, then refreshes the controls.
void ReportView::applyReady(bool value)
{
    if (m_laudo)
        m_laudo->setLaudoMarcadoComoPronto(value);
    else
        m_state.LaudoMarcadoComoPronto = value;
    refreshControls();
}

// Runs one toolbar action. Every case, including one whose permission flag is off, ends by
// refreshing the controls.
void ReportView::trigger(Action action)
{
    // Each action checks its flag here too: a disabled button is not the only guard.
    switch (action) {
    case Action::Print:
        // std::max turns a current page of 0 or below into 1, so the first page is sent.
        if (m_state.PodeImprimir)
            Q_EMIT Imprimir(std::max(m_currentPage, 1));
        break;
    case Action::Preview:
        if (m_state.PodeImprimir)
            Q_EMIT PreVisualizar(std::max(m_currentPage, 1));
        break;
    case Action::PrinterSetup:
        if (m_state.PodeConfigurarImpressora)
            Q_EMIT ImpressoraConfigurar();
        break;
    case Action::Sign:
        if (m_state.UsuarioPodeAssinar) {
            // The requested value is the inverse of the current flag. It is passed by pointer, so
            // a receiver may change it before applySigned stores it.
            bool signedNow = !m_state.Assinado;
            Q_EMIT Assinar(&signedNow);
            applySigned(signedNow);
        }
        break;
    case Action::Ready: {
        // Same pattern as signing: the toggled value goes out by pointer, and whatever the
        // receivers leave in it is applied.
        bool ready = !m_state.LaudoMarcadoComoPronto;
        Q_EMIT LaudoPronto(&ready);
        applyReady(ready);
        break;
    }
    case Action::RecordCd:
        if (m_state.permissaoparaGravarCD)
            Q_EMIT GravarCD();
        break;
    case Action::AddPage: {
        // The current page's layout when it is offered, else the first offered.
        const int chosen = m_layoutList->currentIndex() >= 0 ? m_layoutList->currentIndex() : 0;
        // An empty list, or item data that does not convert to a positive number (toInt gives 0),
        // falls back to layout 11.
        const int number = m_layoutList->count() > 0 ? m_layoutList->itemData(chosen).toInt() : 11;
        addPage(number > 0 ? number : 11);
        break;
    }
    case Action::RemovePage:
        // removePage repeats its own checks and does nothing for a locked view, the only page or a
        // page out of range.
        removePage(m_currentPage);
        break;
    }
    refreshControls();
}

void ReportView::fillLayoutList()
{
    // The layouts come from the XML held in the state. If that is empty or fails to parse, they
    // come from the known layouts sorted by number, and if those are empty too, a single unnamed
    // layout 11 is used.
    QList<PrintLayoutEntry> entries;
    if (m_state.ColecaoDeLayouts.isEmpty()
        || !PrintLayoutCollection::fromXml(m_state.ColecaoDeLayouts.toUtf8(), &entries, nullptr))
        entries.clear();
    if (entries.isEmpty()) {
        QList<int> numbers = m_layouts.keys();
        std::sort(numbers.begin(), numbers.end());
        for (int number : numbers)
            entries << PrintLayoutEntry{number, m_layouts.value(number).name};
    }
    if (entries.isEmpty())
        entries << PrintLayoutEntry{11, QString()};
    // The caption is "12 - Name", or just "12" when the entry has no name.
    auto caption = [](const PrintLayoutEntry &entry) {
        return entry.name.isEmpty() ? QString::number(entry.number)
                                    : QStringLiteral("%1 - %2").arg(entry.number).arg(entry.name);
    };

    // Every layout may be marked; the list offers the preferred ones, in
    // their order, once there are any.
    QMenu *menu = m_preferredButton->menu();
    // Later: the list is filled again from within a mark's own signal.
    for (QAction *old : menu->actions()) {
        menu->removeAction(old);
        old->deleteLater();
    }
    for (const PrintLayoutEntry &entry : std::as_const(entries)) {
        QAction *mark = menu->addAction(caption(entry));
        mark->setCheckable(true);
        // Each layout's mark is checked when its number is in m_preferred.
        mark->setChecked(m_preferred.contains(entry.number));
        mark->setData(entry.number);
        const int number = entry.number;
        // When marking is not allowed, the list is rebuilt instead. That resets every mark from
        // m_preferred and so undoes the click.
        connect(mark, &QAction::triggered, this, [this, number](bool on) {
            if (m_state.PodeSelecionarLayoutsPreferidos)
                Q_EMIT LayoutPreferidoAlterado(number, on);
            else
                fillLayoutList();
        });
    }
    QList<PrintLayoutEntry> offered;
    // The offered list follows m_preferred's order, not the XML order. A preferred number with no
    // entry is skipped, and a number listed twice is offered twice.
    if (m_restrictToPreferred)
        for (int number : std::as_const(m_preferred))
            for (const PrintLayoutEntry &entry : std::as_const(entries))
                if (entry.number == number)
                    offered << entry;
    // With no restriction, or when no preferred number matches, every entry is offered.
    if (offered.isEmpty())
        offered = entries;
    // Clearing drops the selection; refreshControls below selects the current page's layout again.
    m_layoutList->clear();
    for (const PrintLayoutEntry &entry : std::as_const(offered))
        m_layoutList->addItem(caption(entry), entry.number);
    refreshControls();
}

void ReportView::setPreferredLayouts(const QList<int> &preferred, bool restrict)
{
    m_preferred = preferred;
    m_restrictToPreferred = restrict;
    fillLayoutList();
}

QList<int> ReportView::offeredLayouts() const
{
    QList<int> out;
    for (int i = 0; i < m_layoutList->count(); ++i)
        out << m_layoutList->itemData(i).toInt();
    return out;
}

void ReportView::refreshControls()
{
    // m_updating stays true only while the widgets are set from the state.
    m_updating = true;
    const bool hasPages = !m_pages.isEmpty();
    // Printing and preview need both the permission and at least one page.
    m_buttons.value(int(Action::Print))->setEnabled(m_state.PodeImprimir && hasPages);
    m_buttons.value(int(Action::Preview))->setEnabled(m_state.PodeImprimir && hasPages);
    m_buttons.value(int(Action::PrinterSetup))->setEnabled(m_state.PodeConfigurarImpressora);
    m_buttons.value(int(Action::Sign))->setEnabled(m_state.UsuarioPodeAssinar);
    m_buttons.value(int(Action::Sign))->setChecked(m_state.Assinado);
    m_buttons.value(int(Action::Ready))->setChecked(m_state.LaudoMarcadoComoPronto);
    m_buttons.value(int(Action::RecordCd))->setEnabled(m_state.permissaoparaGravarCD);
    m_buttons.value(int(Action::AddPage))->setEnabled(editable());
    // At least two pages are required, the same rule removePage enforces.
    m_buttons.value(int(Action::RemovePage))->setEnabled(editable() && m_state.UsuarioPodeRemoverPagina
                                                         && m_pages.size() > 1);
    m_logoText->setChecked(m_state.ImprimirLaudoComLogotipoDescritivo);
    m_logoImages->setChecked(m_state.ImprimirLaudoComLogotipoFotografico);
    // findData gives -1 for a format not in the combo; std::max then selects the first item.
    m_titleFormat->setCurrentIndex(std::max(0, m_titleFormat->findData(m_state.ConfigurarFormatacaoEtapaTitulo)));
    m_stageGrid->setVisible(m_state.PodeVisualizarPainelEtapas);
    m_layoutList->setEnabled(editable() && hasPages);
    m_preferredButton->setEnabled(m_state.PodeSelecionarLayoutsPreferidos);
    // With no page, pageLayout returns 0, and an unoffered layout is not found either. Index -1
    // leaves the combo with no selection.
    const int layoutIndex = m_layoutList->findData(pageLayout(m_currentPage));
    m_layoutList->setCurrentIndex(layoutIndex);
    // The text is the string table's page word followed by, for example, "2 / 5".
    m_pageLabel->setText(hasPages ? QStringLiteral("%1 %2 / %3").arg(st(Str::PageColumn)).arg(m_currentPage).arg(m_pages.size())
                                  : QString());
    m_updating = false;
}
