// The page canvas's pages and slots: the arrangement document, and adding,
// removing and re-laying pages and moving images between slots.

#include "media/pages/ZazudUroduLayouts.h"
#include "media/view/ReportView.h"

#include <algorithm>

// --- Pages ------------------------------------------------------------------

QString ReportView::document() const
{
    // Writes one layout entry per page, in page order, with its number and its slot paths up to
    // the last filled slot. Trailing empty slots are dropped and inner ones become UNDEFINED, so
    // slots [a, "", b, ""] give a, UNDEFINED, b.
    clsZazudUroduLayouts layouts;
    for (const Page &page : m_pages) {
        clsZazudUroduLayout &layout = layouts.Adicionar();
        layout.Num_Layout = page.layout;
        int last = int(page.images.size()) - 1;
        while (last >= 0 && page.images.at(last).isEmpty())
            --last;
        for (int i = 0; i <= last; ++i)
            layout.OBJs().Adicionar({page.images.at(i).isEmpty() ? QStringLiteral("UNDEFINED") : page.images.at(i), QString()});
    }
    return layouts.Texto();
}

bool ReportView::isChanged() const
{
    // The whole text is compared, so edits that return to the arrangement saved by markUnchanged
    // count as unchanged.
    return document() != m_baseline;
}

void ReportView::markUnchanged()
{
    m_baseline = document();
}

void ReportView::setArrangementLocked(bool locked)
{
    m_locked = locked;
    refreshControls();
}

int ReportView::pageLayout(int page) const
{
    // Pages are numbered from 1; out of range gives layout 0, and slotCount and slotPaths give 0
    // and an empty list alike.
    return page >= 1 && page <= m_pages.size() ? m_pages.at(page - 1).layout : 0;
}

int ReportView::slotCount(int page) const
{
    return page >= 1 && page <= m_pages.size() ? int(m_pages.at(page - 1).images.size()) : 0;
}

QStringList ReportView::slotPaths(int page) const
{
    return page >= 1 && page <= m_pages.size() ? m_pages.at(page - 1).images : QStringList();
}

void ReportView::setCurrentPage(int page)
{
    // An out-of-range page or the page already shown is ignored, so rebuild runs only on a real
    // change.
    if (page < 1 || page > m_pages.size() || page == m_currentPage)
        return;
    m_currentPage = page;
    rebuild();
}

QString ReportView::slotName(int slot)
{
    return QStringLiteral("Imagem%1").arg(slot);
}

int ReportView::slotIndex(const QString &name)
{
    const QString prefix = QStringLiteral("Imagem");
    if (!name.startsWith(prefix, Qt::CaseInsensitive))
        return 0;
    bool ok = false;
    const int slot = name.mid(prefix.size()).toInt(&ok);
    return ok && slot > 0 ? slot : 0;
}

bool ReportView::validSlot(int page, int slot) const
{
    return page >= 1 && page <= m_pages.size() && slot >= 1 && slot <= m_pages.at(page - 1).images.size();
}

bool ReportView::editable() const
{
    return !m_locked;
}

void ReportView::edited()
{
    // Every successful edit passes through here: the view is rebuilt first, then
    // arrangementChanged is emitted.
    rebuild();
    Q_EMIT arrangementChanged();
}

bool ReportView::addPage(int layoutNumber)
{
    if (!editable() || layoutNumber <= 0)
        return false;
    Page page;
    page.layout = layoutNumber;
    fitSlots(page);
    m_pages << page;
    // The new page, always appended last, becomes the current page.
    m_currentPage = int(m_pages.size());
    edited();
    return true;
}

bool ReportView::removePage(int page)
{
    // The only remaining page is never removed.
    if (!editable() || !m_state.UsuarioPodeRemoverPagina || page < 1 || page > m_pages.size() || m_pages.size() <= 1)
        return false;
    m_pages.removeAt(page - 1);
    // Only a current page past the new end moves. Removing page 2 with page 3 of 5 current keeps
    // number 3, which now shows the old page 4.
    m_currentPage = std::min(m_currentPage, int(m_pages.size()));
    edited();
    return true;
}

bool ReportView::setPageLayout(int page, int layoutNumber)
{
    if (!editable() || page < 1 || page > m_pages.size() || layoutNumber <= 0)
        return false;
    Page &target = m_pages[page - 1];
    // An unchanged layout succeeds without edited(), so no change signal is emitted.
    if (target.layout == layoutNumber)
        return true;
    target.layout = layoutNumber;
    // A layout with fewer slots lets the extra images go back to the strip.
    if (m_layouts.contains(layoutNumber))
        target.images = target.images.mid(0, m_layouts.value(layoutNumber).imageSlots.size());
    fitSlots(target);
    edited();
    return true;
}

bool ReportView::moveImage(int fromPage, int fromSlot, int toPage, int toSlot)
{
    if (!editable() || !validSlot(fromPage, fromSlot) || !validSlot(toPage, toSlot))
        return false;
    if (fromPage == toPage && fromSlot == toSlot)
        return true;
    // These are references into the page lists. The swap therefore exchanges images with a filled
    // target, or moves the image into an empty one.
    QString &from = m_pages[fromPage - 1].images[fromSlot - 1];
    QString &to = m_pages[toPage - 1].images[toSlot - 1];
    // An empty source slot has nothing to move and fails.
    if (from.isEmpty())
        return false;
    std::swap(from, to);
    m_currentPage = toPage;
    edited();
    return true;
}

bool ReportView::clearSlot(int page, int slot)
{
    // Clearing an already empty slot fails, so no change is signalled.
    if (!editable() || !validSlot(page, slot) || m_pages.at(page - 1).images.at(slot - 1).isEmpty())
        return false;
    m_pages[page - 1].images[slot - 1].clear();
    fitSlots(m_pages[page - 1]);
    edited();
    return true;
}

bool ReportView::dropThumbnail(int page, int slot)
{
    if (!editable() || !validSlot(page, slot))
        return false;
    // m_pages is not touched here; the target page becomes current and the slot is sent by name,
    // e.g. "Imagem2".
    m_currentPage = page;
    Q_EMIT ImagemDragDrop(page, slotName(slot));
    m_state.Dragando = false;
    return true;
}
