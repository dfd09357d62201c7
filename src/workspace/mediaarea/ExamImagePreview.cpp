/*
 * Shows the strip's active image scaled to its label and edits that image's RTF comment. The
 * slot's tag gives the path and id; the picture comes from the file, or from the strip when the
 * file is missing or unreadable. The comment is read through ImageComment and written back by
 * commit() when it is modified and not locked. Changing slot, losing focus and entering editing
 * all commit first, and m_loading keeps a load from being written as an edit.
 */
#include "workspace/mediaarea/ExamImagePreview.h"

#include "app/BasVellumar.h"
#include "app/exam/CurrentExam.h"
#include "app/SettingsStore.h"
#include "components/text/RtfDocuments.h"
#include "components/text/RtfReader.h"
#include "components/text/RtfWriter.h"
#include "media/pages/ExamPages.h"
#include "media/view/ImageComment.h"
#include "media/view/StripSelection.h"

#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QTextEdit>
#include <QVBoxLayout>

using BasVellumar::ImageTagField;

ExamImagePreview::ExamImagePreview(const QSqlDatabase &db, CurrentExam *exam, StripSelection *strip,
                                   SettingsStore *settings, QWidget *parent)
    : QWidget(parent)
    , m_db(db)
    , m_exam(exam)
    , m_strip(strip)
{
    setObjectName(QStringLiteral("ExamImagePreview"));
    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("picImagem"));
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setMinimumSize(160, 120);
    m_picture->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_comment = new QTextEdit(this);
    m_comment->setObjectName(QStringLiteral("Comentário"));
    m_comment->setAcceptRichText(true);
    m_comment->setMaximumHeight(90);
    m_comment->installEventFilter(this);
    // "CHKCOMENTARIO": the clinic may hide the box; comments still print.
    m_comment->setVisible(!settings || settings->flag(SettingKeys::ShowImageComment, true));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_picture, 1);
    layout->addWidget(m_comment);

    if (m_strip) {
        // The old comment is committed before the new slot replaces it; a failed commit does not
        // stop the switch.
        connect(m_strip, &StripSelection::activeChanged, this, [this](int slot) {
            commit();
            showSlot(slot);
        });
        connect(m_strip, &StripSelection::changed, this, &ExamImagePreview::onStripChanged);
    }
    if (m_exam)
        connect(m_exam, &CurrentExam::changed, this, [this] { refresh(); });
    // Starts on an empty slot until the strip reports one.
    showSlot(-1);
}

ExamImagePreview::~ExamImagePreview() = default;

// The commit comes before m_editing changes because locked() reads m_editing; once the flag is
// set, commit() would return without writing.
void ExamImagePreview::setEditing(bool editing)
{
    if (editing == m_editing)
        return;
    if (editing)
        commit();
    m_editing = editing;
    m_comment->setReadOnly(locked());
}

bool ExamImagePreview::locked() const
{
    // Locked while editing, without a path, without a positive id, or with no open exam or a
    // signed one.
    return m_editing || m_path.isEmpty() || m_id <= 0 || !m_exam || !m_exam->isOpen() || m_exam->isSigned();
}

bool ExamImagePreview::commit()
{
    // Nothing to write counts as success.
    if (m_loading || locked() || !m_comment->document()->isModified())
        return true;
    const QString rtf = RtfWriter::writeText(*m_comment->document());
    // The comment is keyed by the id and the path's stored name; on failure the modified flag
    // stays set, so a later commit tries again.
    if (!ImageComment::save(m_db, m_id, ExamPages::storedName(m_path), rtf))
        return false;
    m_comment->document()->setModified(false);
    return true;
}

void ExamImagePreview::refresh()
{
    showSlot(m_strip ? m_strip->active() : -1);
}

void ExamImagePreview::onStripChanged()
{
    if (!m_strip)
        return;
    const QString tag = m_strip->tag(m_strip->active());
    const QString path = ImageTagField(tag, QStringLiteral("PATH"));
    if (path.isEmpty() && m_path.isEmpty())
        return;
    // On the same path, only the id is refreshed and a missing picture is reloaded; the typed
    // comment is left as it is.
    if (path == m_path) {
        // A page save gives the image a new id; the edits go to that row.
        m_id = ImageTagField(tag, QStringLiteral("ID")).toLongLong();
        if (m_large.isNull())
            showPicture();
        return;
    }
    // Another image in the slot (replaced, removed): its comment is read anew.
    showSlot(m_strip->active());
}

void ExamImagePreview::showSlot(int slot)
{
    const QString tag = m_strip ? m_strip->tag(slot) : QString();
    m_path = ImageTagField(tag, QStringLiteral("PATH"));
    m_id = ImageTagField(tag, QStringLiteral("ID")).toLongLong();
    m_large = QImage();
    if (!m_path.isEmpty() && QFileInfo(m_path).isFile())
        m_large = QImage(m_path);
    if (m_large.isNull() && m_strip && m_strip->hasPicture(slot))
        m_large = m_strip->picture(slot);
    showPicture();
    m_picture->setToolTip(m_path);

    m_loading = true;
    // A locked slot without an id gets the empty comment instead of a database read; an empty
    // slot, for example, has no tag and so id 0.
    const QString rtf = locked() && m_id <= 0 ? RtfDocuments::emptyImageComment()
                                              : ImageComment::load(m_db, m_id, ExamPages::storedName(m_path));
    RtfReader reader;
    // Text that does not parse leaves the box empty.
    if (!reader.read(rtf, m_comment->document()))
        m_comment->clear();
    // Cleared so that the loaded text does not count as a user change.
    m_comment->document()->setModified(false);
    m_comment->setReadOnly(locked());
    m_loading = false;
}

void ExamImagePreview::showPicture()
{
    if (m_large.isNull()) {
        m_picture->clear();
        return;
    }
    // The target is at least 16×16, so a label with no size yet still gets a picture.
    m_picture->setPixmap(QPixmap::fromImage(
        m_large.scaled(m_picture->size().expandedTo(QSize(16, 16)), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void ExamImagePreview::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    showPicture();
}

bool ExamImagePreview::eventFilter(QObject *watched, QEvent *event)
{
    // Losing focus writes the comment; the event still goes on to the base filter.
    if (watched == m_comment && event->type() == QEvent::FocusOut)
        commit();
    return QWidget::eventFilter(watched, event);
}
