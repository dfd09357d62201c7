// The page canvas's buttons and options, and what they trigger.

#include "app/StringTable.h"
#include "media/view/ReportView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTreeWidget>

#include <algorithm>

// --- buttons ---------------------------------------------------------------

QAbstractButton *ReportView::button(Action action) const
{
    return m_buttons.value(int(action));
}

void ReportView::applySigned(bool value)
{
    if (m_laudo)
        m_laudo->setAssinado(value);
    else
        m_state.Assinado = value;
    refreshControls();
}

void ReportView::applyReady(bool value)
{
    if (m_laudo)
        m_laudo->setLaudoMarcadoComoPronto(value);
    else
        m_state.LaudoMarcadoComoPronto = value;
    refreshControls();
}

void ReportView::trigger(Action action)
{
    // Each action checks its flag here too: a disabled button is not the only guard.
    switch (action) {
    case Action::Print:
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
            bool signedNow = !m_state.Assinado;
            Q_EMIT Assinar(&signedNow);
            applySigned(signedNow);
        }
        break;
    case Action::Ready: {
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
        const int number = m_layoutList->count() > 0 ? m_layoutList->currentData().toInt() : 11;
        addPage(number > 0 ? number : 11);
        break;
    }
    case Action::RemovePage:
        removePage(m_currentPage);
        break;
    }
    refreshControls();
}

void ReportView::fillLayoutList()
{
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
    m_layoutList->clear();
    for (const PrintLayoutEntry &entry : std::as_const(entries))
        m_layoutList->addItem(entry.name.isEmpty() ? QString::number(entry.number)
                                                   : QStringLiteral("%1 - %2").arg(entry.number).arg(entry.name),
                              entry.number);
    refreshControls();
}

void ReportView::refreshControls()
{
    m_updating = true;
    const bool hasPages = !m_pages.isEmpty();
    m_buttons.value(int(Action::Print))->setEnabled(m_state.PodeImprimir && hasPages);
    m_buttons.value(int(Action::Preview))->setEnabled(m_state.PodeImprimir && hasPages);
    m_buttons.value(int(Action::PrinterSetup))->setEnabled(m_state.PodeConfigurarImpressora);
    m_buttons.value(int(Action::Sign))->setEnabled(m_state.UsuarioPodeAssinar);
    m_buttons.value(int(Action::Sign))->setChecked(m_state.Assinado);
    m_buttons.value(int(Action::Ready))->setChecked(m_state.LaudoMarcadoComoPronto);
    m_buttons.value(int(Action::RecordCd))->setEnabled(m_state.permissaoparaGravarCD);
    m_buttons.value(int(Action::AddPage))->setEnabled(editable());
    m_buttons.value(int(Action::RemovePage))->setEnabled(editable() && m_state.UsuarioPodeRemoverPagina
                                                         && m_pages.size() > 1);
    m_logoText->setChecked(m_state.ImprimirLaudoComLogotipoDescritivo);
    m_logoImages->setChecked(m_state.ImprimirLaudoComLogotipoFotografico);
    m_titleFormat->setCurrentIndex(std::max(0, m_titleFormat->findData(m_state.ConfigurarFormatacaoEtapaTitulo)));
    m_stageGrid->setVisible(m_state.PodeVisualizarPainelEtapas);
    m_layoutList->setEnabled(editable() && hasPages);
    const int layoutIndex = m_layoutList->findData(pageLayout(m_currentPage));
    m_layoutList->setCurrentIndex(layoutIndex);
    m_pageLabel->setText(hasPages ? QStringLiteral("%1 %2 / %3").arg(st(Str::PageColumn)).arg(m_currentPage).arg(m_pages.size())
                                  : QString());
    m_updating = false;
}
