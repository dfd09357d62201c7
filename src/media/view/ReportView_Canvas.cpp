// What the report window asks of its page canvas (ReportCanvas).

#include "media/pages/ExamPages.h"
#include "media/pages/ZazudUroduLayouts.h"
#include "media/view/ReportView.h"
#include "media/view/StageGridText.h"

#include <QHeaderView>
#include <QTreeWidget>

// --- ReportCanvas --------------------------------------------------------

void ReportView::start(int resolutionType)
{
    // Only stored here; stateChanged replaces it whenever the state carries a Resolucao above 0.
    m_resolution = resolutionType;
}

void ReportView::stateChanged(const ReportCanvas::State &state)
{
    // Compared before m_state is overwritten; the layout list is filled again only when the
    // collection actually differs.
    const bool collectionChanged = state.ColecaoDeLayouts != m_state.ColecaoDeLayouts;
    m_state = state;
    // The start operation gives the screen type; the property only overrides it when set.
    if (state.Resolucao > 0)
        m_resolution = state.Resolucao;
    if (collectionChanged)
        fillLayoutList();
    refreshControls();
}

void ReportView::loadDocument(const QString &document, bool newExam)
{
    // Pages are cleared first, so an empty or unreadable document leaves no pages and current page
    // 0.
    m_pages.clear();
    clsZazudUroduLayouts layouts;
    if (!document.trimmed().isEmpty() && layouts.LerXML(document)) {
        for (const clsZazudUroduLayout &layout : std::as_const(layouts)) {
            Page page;
            page.layout = layout.Num_Layout;
            for (const clsZazudUroduLayoutOBJ &obj : layout.OBJs())
                page.images << (clsZazudUroduLayouts::isUndefined(obj.Caminho) ? QString() : obj.Caminho);
            fitSlots(page);
            m_pages << page;
        }
    }
    m_newExam = newExam;
    m_currentPage = m_pages.isEmpty() ? 0 : 1;
    m_pictures.clear();
    // The baseline is regenerated from the parsed pages, not copied from the given text, so
    // isChanged compares documents built the same way.
    m_baseline = this->document();
    rebuild();
}

QString ReportView::rawDocument() const
{
    // No pages gives an empty string rather than a document of zero pages.
    return m_pages.isEmpty() ? QString() : document();
}

bool ReportView::layoutComplete() const
{
    if (m_pages.isEmpty())
        return false;
    // Any empty slot, including one added only as padding, makes the layout incomplete.
    for (const Page &page : m_pages)
        for (const QString &image : page.images)
            if (image.isEmpty())
                return false;
    return true;
}

QString ReportView::stageId(const QString &entry) const
{
    bool ok = false;
    // The entry is a grid row index: "1" returns the second stage's id. A non-number or an
    // out-of-range row gives "".
    const int row = entry.trimmed().toInt(&ok);
    if (!ok || row < 0 || row >= m_stages.size())
        return {};
    return QString::number(m_stages.at(row).id);
}

void ReportView::addImage(const QString &fullPath)
{
    if (!editable() || fullPath.isEmpty())
        return;
    if (m_pages.isEmpty() || m_currentPage < 1)
        return;
    Page &page = m_pages[m_currentPage - 1];
    // Takes the first empty slot of the current page; a full page adds nothing and raises no edit.
    const int free = int(page.images.indexOf(QString()));
    if (free < 0)
        return;
    page.images[free] = fullPath;
    edited();
}

void ReportView::replaceImage(const QString &oldFullPath, const QString &newFullPath)
{
    bool any = false;
    for (Page &page : m_pages)
        for (QString &image : page.images)
            if (!image.isEmpty() && QString::compare(image, oldFullPath, Qt::CaseInsensitive) == 0) {
                image = newFullPath;
                any = true;
            }
    // Both paths leave the cache, so the next rebuild decodes the file afresh.
    m_pictures.remove(oldFullPath);
    m_pictures.remove(newFullPath);
    if (any)
        edited();
}

void ReportView::dropImage(int pageNumber, const QString &slot, const QString &fullPath)
{
    const int index = slotIndex(slot);
    if (!editable() || !validSlot(pageNumber, index) || fullPath.isEmpty())
        return;
    // The same image placed elsewhere moves here.
    for (Page &page : m_pages)
        for (QString &image : page.images)
            if (QString::compare(image, fullPath, Qt::CaseInsensitive) == 0)
                image.clear();
    m_pages[pageNumber - 1].images[index - 1] = fullPath;
    // Slots emptied on other pages may now be trailing, so every page is trimmed again.
    for (Page &page : m_pages)
        fitSlots(page);
    m_currentPage = pageNumber;
    edited();
}

void ReportView::removeImage(const QString &fileName)
{
    // Matching is by stored name, so a full path and a bare file name both find the same image.
    const QString name = ExamPages::storedName(fileName);
    bool any = false;
    for (Page &page : m_pages) {
        for (QString &image : page.images)
            if (!image.isEmpty() && QString::compare(ExamPages::storedName(image), name, Qt::CaseInsensitive) == 0) {
                image.clear();
                any = true;
            }
        fitSlots(page);
    }
    if (any)
        edited();
}

void ReportView::setStageGrid(const QString &text)
{
    m_stages.clear();
    m_stageGrid->clear();
    // Entries are separated by "|" and hold "id,ready,name[,login[,date]]". Entries with fewer
    // than 3 fields are skipped, and a missing login or date reads as "".
    for (const QString &item : text.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        const QStringList fields = item.split(QLatin1Char(','));
        if (fields.size() < 3)
            continue;
        Stage stage;
        stage.id = fields.at(0).toInt();
        // An entry counts as ready only when its second field is exactly "1" once trimmed.
        stage.ready = fields.at(1).trimmed() == QLatin1String("1");
        stage.name = StageGridText::unescaped(fields.at(2));
        stage.login = StageGridText::unescaped(fields.value(3));
        stage.date = StageGridText::unescaped(fields.value(4));
        m_stages << stage;
        auto *row = new QTreeWidgetItem(m_stageGrid, {stage.name, stage.login, stage.date});
        row->setCheckState(0, stage.ready ? Qt::Checked : Qt::Unchecked);
        // The check box shows the ready state, but the user cannot toggle it.
        row->setFlags(row->flags() & ~Qt::ItemIsUserCheckable);
    }
    m_stageGrid->header()->resizeSections(QHeaderView::ResizeToContents);
}

void ReportView::showAt(const QPoint &screenTopLeft)
{
    // Only a top-level window is moved; an embedded view is just shown where its layout puts it.
    if (isWindow())
        move(screenTopLeft);
    show();
}

void ReportView::hideCanvas()
{
    hide();
}
