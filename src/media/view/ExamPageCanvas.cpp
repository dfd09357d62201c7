/*
 * Drives the thumbnail strip and the page canvas for a CurrentExam's current exam. openExam builds
 * the exam's images text and fills the strip with blank thumbnails that already carry their tags.
 * It then starts the background loader and loads the pages into the clsLaudo. onPicture swaps each
 * decoded picture in and emits picturesReady after the last one. Drags and double clicks from the
 * strip view become image placements on the clsLaudo, and video thumbnails are refused. After a
 * save through PageSaving, the strip tags take the image ids that the save assigned.
 */
#include "media/view/ExamPageCanvas.h"

#include "app/BasVellumar.h"
#include "app/exam/CurrentExam.h"
#include "app/MessageService.h"
#include "media/pages/clsLaudo.h"
#include "media/view/frmBackUp.h"
#include "media/view/PageSaving.h"
#include "media/view/ReportView.h"
#include "media/view/StripSelectionView.h"
#include "media/view/ThumbnailLoader.h"

#include <QDir>

ExamPageCanvas::ExamPageCanvas(CurrentExam *exam, clsLaudo *laudo, ReportView *view, StripSelection *strip, QObject *parent)
    : QObject(parent)
    , m_laudo(laudo)
    , m_view(view)
    , m_strip(strip)
    , m_prompt([](const ExamStripImages::BackupDisc &request) { return frmBackUp::ask(request); })
    , m_exam(exam)
{
    m_loader = new ThumbnailLoader(this);
    connect(m_loader, &ThumbnailLoader::pictureReady, this, &ExamPageCanvas::onPicture);
    // laudo is dereferenced here, so it must exist at construction, unlike the view and the strip
    // widget.
    connect(laudo, &clsLaudo::ImagemDragDrop, this, &ExamPageCanvas::onDrop);
    connect(laudo, &clsLaudo::ImagemSelecionada, this, &ExamPageCanvas::onSelected);
}

ExamPageCanvas::~ExamPageCanvas() = default;

void ExamPageCanvas::setSetup(const Setup &setup)
{
    m_setup = setup;
    // A strip view already attached gets the new images folder at once; one attached later gets it
    // in setStripView.
    if (m_stripView)
        m_stripView->setImagesFolder(setup.folders.images);
}

void ExamPageCanvas::setStripView(StripSelectionView *view)
{
    // Only this object's connections to the previous view are dropped, so attaching a view again
    // does not double the handlers.
    if (m_stripView)
        disconnect(m_stripView, nullptr, this, nullptr);
    m_stripView = view;
    if (!view)
        return;
    view->setImagesFolder(m_setup.folders.images);
    connect(view, &StripSelectionView::dragStarted, this, &ExamPageCanvas::startDrag);
    // Ending a drag clears the dragged slot and the canvas's drag flag.
    connect(view, &StripSelectionView::dragFinished, this, [this] {
        m_dragged = -1;
        if (m_laudo)
            m_laudo->setDragando(false);
    });
    connect(view, &StripSelectionView::doubleClicked, this, &ExamPageCanvas::placeInNextSlot);
}

void ExamPageCanvas::setDiscPrompt(ExamStripImages::DiscPrompt prompt)
{
    m_prompt = std::move(prompt);
}

ExamPages::Context ExamPageCanvas::context() const
{
    ExamPages::Context c;
    // The exam number and signature are reported only while an exam is open, so after closeExam
    // the context names no exam.
    c.examNumber = m_open && m_exam ? m_exam->number() : QString();
    c.userId = m_setup.userId;
    c.folders = m_setup.folders;
    c.examSigned = m_open && m_exam && m_exam->isSigned();
    return c;
}

bool ExamPageCanvas::openExam(bool mayChangeAfterSigning)
{
    const QString examNumber = m_exam ? m_exam->number() : QString();
    // An empty exam number still runs every step below, but the exam counts as not open.
    m_open = !examNumber.isEmpty();
    m_mayChangeSigned = mayChangeAfterSigning;
    m_dragged = -1;
    // Everything of the previous exam goes first: the loader's entries, the pending count and the
    // strip's thumbnails.
    m_loader->load(QString());
    m_pending = 0;
    m_strip->clear();

    // The strip first: the pages list the images the strip shows.
    QString xml;
    // On failure build has already shown why; the strip stays empty and no pages are loaded.
    if (!ExamStripImages::build(m_setup.db, examNumber, m_setup.folders, m_prompt, &xml))
        return false;
    const StripSelection::Grid grid = StripSelection::grid(m_setup.stripSize, m_setup.resolutionType);
    // A grid without a valid thumbnail size falls back to 100 by 75 pixels.
    const QSize size = grid.thumbnail.isValid() ? grid.thumbnail : QSize(100, 75);
    m_loader->setThumbnailSize(size);
    m_loader->setPlaceholderFile(ExamStripImages::placeholderPath(m_setup.folders));
    if (!m_loader->load(xml))
        return false;
    // The pages need only the tags; the pictures follow.
    QImage blank(size, QImage::Format_RGB32);
    blank.fill(QColor(64, 64, 64));
    // At this point loader entry i becomes strip slot i, with a dark grey picture and the entry's
    // tag.
    for (int i = 0; i < m_loader->count(); ++i)
        m_strip->setThumbnail(i, blank, m_loader->tag(i));
    // m_pending counts the pictures still to come. With no images it stays 0, so picturesDone() is
    // true at once and picturesReady is never emitted.
    m_pending = m_loader->count();
    if (m_pending > 0)
        m_loader->start();
    m_strip->adjust(m_setup.stripSize, m_setup.resolutionType);

    // The lock is set before the pages load. The pages take their image ids and paths from the
    // blank thumbnails' tags.
    applySignature();
    return ExamPages(m_setup.db, context()).Carrega_Pagina_Flash(*m_laudo, stripImages());
}

void ExamPageCanvas::onPicture(int index)
{
    // The thumbnail may have moved in the strip, or had its id renewed by a
    // save, since: found by its path.
    const QString path = m_loader->entry(index).tagPath;
    // The first slot that has a picture and whose PATH field equals the entry's tagPath takes the
    // decoded picture and keeps its current tag.
    for (int slot = 0; slot < m_strip->count(); ++slot)
        if (m_strip->hasPicture(slot) && BasVellumar::ImageTagField(m_strip->tag(slot), QStringLiteral("PATH")) == path) {
            m_strip->setThumbnail(slot, m_loader->picture(index), m_strip->tag(slot));
            break;
        }
    // The guard stops a picture that arrives after the count reached zero, or after closeExam,
    // from driving m_pending negative or emitting picturesReady again.
    if (m_pending > 0 && --m_pending == 0)
        Q_EMIT picturesReady();
}

void ExamPageCanvas::applySignature()
{
    // The arrangement is locked only for an open, signed exam when changing signed exams is not
    // allowed.
    if (m_view)
        m_view->setArrangementLocked(m_open && m_exam && m_exam->isSigned() && !m_mayChangeSigned);
}

void ExamPageCanvas::closeExam()
{
    m_loader->load(QString());
    m_pending = 0;
    m_open = false;
    m_dragged = -1;
    m_strip->clear();
    // An empty document empties the canvas. This needs the clsLaudo to still exist, as openExam
    // does.
    m_laudo->carregarLayoutsdoExame(QString(), false);
}

bool ExamPageCanvas::savePages(bool addingNewExam)
{
    // newIds maps the ids held in the strip's tags to the ids the save gave those images.
    QHash<qint64, qint64> newIds;
    bool signedElsewhere = false;
    if (!PageSaving::Salva_Pagina_Ativa(m_setup.db, context(), *m_laudo, addingNewExam, stripImages(), &newIds,
                                        &signedElsewhere)) {
        // Signed on another workstation: the exam's observers show it signed.
        if (signedElsewhere && m_exam)
            m_exam->reload();
        return false;
    }
    refreshTags(newIds);
    return true;
}

bool ExamPageCanvas::leaveExam(bool addingNewExam)
{
    // Without a canvas there is no telling what changed: save.
    const bool changed = !m_view || m_view->isChanged();
    // Leaving is allowed without saving when no exam is open, or when saveOnLeave declines for
    // this change, signature and permission.
    if (!m_open || !m_exam || !PageSaving::saveOnLeave(changed, m_exam->isSigned(), m_mayChangeSigned))
        return true;
    return savePages(addingNewExam);
}

QList<ExamPages::StripImage> ExamPageCanvas::stripImages() const
{
    QList<ExamPages::StripImage> out;
    // Only slots that hold a picture are listed, so a position in this list can differ from the
    // strip slot.
    for (int i = 0; i < m_strip->count(); ++i)
        if (m_strip->hasPicture(i))
            out << ExamPages::StripImage{BasVellumar::ImageTagField(m_strip->tag(i), QStringLiteral("ID")).toLongLong(),
                                         BasVellumar::ImageTagField(m_strip->tag(i), QStringLiteral("PATH"))};
    return out;
}

bool ExamPageCanvas::isVideo(int stripSlot) const
{
    // Only the exact text True in the VIDEO field marks a video.
    return BasVellumar::ImageTagField(m_strip->tag(stripSlot), QStringLiteral("VIDEO")) == QLatin1String("True");
}

QString ExamPageCanvas::fullPath(int stripSlot) const
{
    // The PATH field, with native separators turned into '/' and '.' and '..' segments folded
    // away.
    return QDir::cleanPath(QDir::fromNativeSeparators(BasVellumar::ImageTagField(m_strip->tag(stripSlot), QStringLiteral("PATH"))));
}

bool ExamPageCanvas::placeInNextSlot(int stripSlot)
{
    if (!m_strip->hasPicture(stripSlot))
        return false;
    if (isVideo(stripSlot)) {
        Messages::warn(QStringLiteral("Esta imagem representa o vídeo e não pode ser adicionada ao laudo."));
        return false;
    }
    return m_laudo->adicionarImagemnoDuploClick(fullPath(stripSlot));
}

void ExamPageCanvas::startDrag(int stripSlot)
{
    m_dragged = stripSlot;
    m_laudo->setDragando(true);
}

void ExamPageCanvas::onDrop(int page, const QString &slot)
{
    // The dragged slot is taken and cleared first, so a repeated drop finds no dragged slot. The
    // canvas leaves drag mode in every case, even when nothing is placed.
    const int dragged = m_dragged;
    m_dragged = -1;
    m_laudo->setDragando(false);
    if (!m_strip->hasPicture(dragged))
        return;
    if (isVideo(dragged)) {
        Messages::warn(QStringLiteral("Está imagem representa o video e não pode ser adicionada ao laudo."));
        return;
    }
    m_laudo->DragDropTrocarImagem(page, slot, fullPath(dragged));
}

void ExamPageCanvas::onSelected(const QString &name)
{
    // A name the strip does not know gives a negative slot and leaves the active thumbnail as it
    // was.
    const int slot = m_strip->findStoredName(name);
    if (slot >= 0)
        m_strip->setActive(slot);
}

void ExamPageCanvas::refreshTags(const QHash<qint64, qint64> &newIds)
{
    // Each tagged thumbnail whose ID the save renumbered is rebuilt with the new id and keeps its
    // picture and every other field. For example, tag ID 12 with newIds {12: 40} becomes the same
    // tag with ID 40.
    for (int i = 0; i < m_strip->count(); ++i) {
        const QString tag = m_strip->tag(i);
        if (tag.isEmpty())
            continue;
        const auto field = [&](const char *key) { return BasVellumar::ImageTagField(tag, QLatin1String(key)); };
        const qint64 id = field("ID").toLongLong();
        if (!newIds.contains(id))
            continue;
        m_strip->setThumbnail(i, m_strip->picture(i),
                              BasVellumar::BuildImageTag(field("PATH"), newIds.value(id), field("APLIQUE") == QLatin1String("True"),
                                                         field("VIDEO") == QLatin1String("True"), field("CORTE"),
                                                         field("PATH_ORIGINAL")));
    }
}
