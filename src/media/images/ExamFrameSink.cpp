/*
 * Gives the capture flow a file name for each still or clip, then writes that frame's database
 * rows into the current exam. stillTarget picks the name and keeps three fields: the target in
 * m_target, the tag it replaces in m_replacing, and any freshly reserved name in m_reserved.
 * stillStored or stillAbandoned is expected next for that name. stillStored clears all three
 * fields; stillAbandoned clears the reservation, and the other two for the handed-out target.
 * Salva_Imagem_MDB does the database part in one transaction, and removes files that no row names
 * any more only after the commit.
 */
#include "media/images/ExamFrameSink.h"

#include "app/BasVellumar.h"
#include "app/MessageService.h"
#include "app/StringTable.h"
#include "components/datalibrary/TransactionScope.h"
#include "media/images/ImageFiles.h"
#include "media/pages/ExamPages.h"
#include "media/StillFile.h"

#include <QFile>
#include <QFileInfo>

using BasVellumar::ImageTagField;

ExamFrameSink::ExamFrameSink(const QSqlDatabase &db, ExamImageOperations::Context context)
    : m_db(db)
    , m_context(std::move(context))
{
}

void ExamFrameSink::setContext(ExamImageOperations::Context context)
{
    // A new context drops any target handed out under the old one, so a later stillStored cannot
    // be taken for a replacement.
    m_context = std::move(context);
    m_target.clear();
    m_replacing.clear();
}

void ExamFrameSink::followExam()
{
    // m_exam is a QPointer: once the exam object is destroyed it reads null, and the context's own
    // exam number and signed state stay in use.
    if (!m_exam)
        return;
    m_context.examNumber = m_exam->number();
    m_context.examSigned = m_exam->isSigned();
}

QString ExamFrameSink::stillTarget()
{
    // Refreshed so the checks below see the exam as it is at the moment of the capture.
    followExam();
    // Left-overs from an earlier target are cleared even when this call refuses.
    m_target.clear();
    m_replacing.clear();
    const QString exam = m_context.examNumber.trimmed();
    if (exam.isEmpty()) {
        Messages::warn(st(Str::RegisterExamBeforeImages));
        return {};
    }
    if (m_context.examSigned) {
        Messages::warn(QStringLiteral("O exame já está assinado, portanto não será possível modificá-lo"));
        return {};
    }
    ExamPages pages(m_db, {exam, m_context.userId, m_context.folders});
    QString target;
    // Without an active-tag callback the tag is empty, and the frame always gets a new name.
    const QString tag = m_activeTag ? m_activeTag() : QString();
    const QString oldPath = ImageTagField(tag, QStringLiteral("PATH"));
    if (!oldPath.isEmpty()) {
        ExamImageOperations images(m_db, m_context);
        bool failed = false;
        const std::optional<ExamImageOperations::PageOf> page = images.pageOf(tag, &failed);
        // pageOf has already shown the SQL failure, so the capture is simply refused.
        if (failed)
            return {};
        // No page means the tag names no image of this exam. The frame then gets a new name and
        // replaces nothing.
        if (page) {
            // A page number below 1 means the image is on no report page, so the question only
            // names the old path. Otherwise it warns that the report changes.
            const QString question = page->pageNumber < 1 ? st(Str::ImageNameTakenStart) + oldPath + st(Str::ImageNameTakenOverwriteEnd)
                                                          : st(Str::ReplacedImageInReport) + QLatin1Char('\n') + st(Str::ConfirmReplace);
            if (Messages::show(question, st(Str::Attention), MessageService::Ok | MessageService::Cancel,
                               MessageService::Icon::Question)
                != MessageService::Ok)
                return {};
            // The tag is kept only after the user agrees, so a cancelled question leaves
            // m_replacing empty.
            m_replacing = tag;
            // A name of this exam is kept; another exam's pattern gets a fresh name.
            const QString oldName = ExamPages::storedName(oldPath);
            // When the name is kept, no reservation is made and m_reserved stays empty. A failed
            // store therefore never deletes the kept image's file.
            if (oldName.startsWith(exam, Qt::CaseInsensitive) && BasVellumar::IsValidPlainName(exam))
                target = ClinicFolders::join(m_context.folders.images, BasVellumar::FileBaseName(oldName) + QStringLiteral(".jpg"));
        }
    }
    // Cleared before reserving, so a reservation from an earlier capture cannot be taken for this
    // one.
    m_reserved.clear();
    if (target.isEmpty()) {
        // Two workstations may find the same next name at once: the one that
        // creates the file first keeps it, the other takes the next.
        QString error;
        QString candidate;
        int number = 0;
        // The lambda asks ExamPages for the next name each time it runs, and keeps the last one in
        // candidate so the error message can name it.
        target = StillFile::reserve([&pages, &candidate] { return candidate = pages.Nome_Imagem_Laudo(); }, &error, &number);
        // An empty target with no error text means no free name was found. That case is handled
        // below with its own warning.
        if (target.isEmpty() && !error.isEmpty()) {
            Messages::error(st(Str::SavingCapturedImageStart) + candidate + st(Str::ErrorContextEnd), number, error);
            m_replacing.clear();
            return {};
        }
        // Remembered so that stillStored or stillAbandoned can delete this name's empty file if no
        // frame ends up in it.
        m_reserved = target;
    }
    if (target.isEmpty()) {
        // Every name is taken: refuse rather than write over an image.
        Messages::warn(st(Str::NoFreeImageName));
        m_replacing.clear();
        return {};
    }
    m_target = target;
    return target;
}

bool ExamFrameSink::stillStored(const QString &file, bool video)
{
    // The replaced tag applies only to the file that was handed out; any other file is stored as a
    // new image.
    const QString replacing = file == m_target ? m_replacing : QString();
    const bool fresh = !m_reserved.isEmpty() && file == m_reserved;
    // Cleared before storing, so a failure leaves no stale state for the next capture.
    m_target.clear();
    m_replacing.clear();
    m_reserved.clear();
    const std::optional<Stored> stored = Salva_Imagem_MDB(file, video, replacing);
    if (!stored) {
        // A new still without its row would be an orphan; a clip is kept.
        if (fresh && !video)
            ImageFiles::removeFile(file);
        return false;
    }
    // The handler runs only for a stored frame.
    if (m_stored)
        m_stored(*stored);
    return true;
}

void ExamFrameSink::stillAbandoned(const QString &file)
{
    // Only the empty file this sink created; a written still is never touched.
    if (!m_reserved.isEmpty() && file == m_reserved && QFileInfo(file).size() == 0)
        QFile::remove(file);
    // Only an abandoned handed-out target drops its replacement tag; any other file leaves it in
    // place.
    if (file == m_target) {
        m_target.clear();
        m_replacing.clear();
    }
    m_reserved.clear();
}

std::optional<ExamFrameSink::Stored> ExamFrameSink::Salva_Imagem_MDB(const QString &file, bool video,
                                                                     const QString &replacingTag)
{
    // The exam may have changed between stillTarget and this call, so the context is refreshed
    // again.
    followExam();
    const QString name = ExamPages::storedName(file);
    const QString context = Messages::failedWhile(QStringLiteral("adicionar a imagem '%1' ao banco de dados"))
                                .arg(name);
    ExamImageOperations images(m_db, m_context);
    std::optional<ExamImageOperations::PageOf> old;
    if (!replacingTag.isEmpty()) {
        bool failed = false;
        // pageOf looks the image up by the tag's ID, or else by its path, within the current exam
        // only.
        old = images.pageOf(replacingTag, &failed);
        if (failed)
            return std::nullopt;
    }
    const QString oldPath = ImageTagField(replacingTag, QStringLiteral("PATH"));
    const QString oldName = ExamPages::storedName(oldPath);
    // sameName holds only when an old image was found and its base name equals the new file's,
    // ignoring case. This is the case where stillTarget kept the exam's own name.
    const bool sameName = old && BasVellumar::FileBaseName(oldName).compare(BasVellumar::FileBaseName(name),
                                                                            Qt::CaseInsensitive) == 0;

    ImageFiles::Rows rows(m_db);
    // Every early return after begin() leaves the scope without a commit.
    TransactionScope transaction(m_db);
    if (!transaction.begin()) {
        ImageFiles::showSqlFailure(context, transaction.lastError());
        return std::nullopt;
    }
    QString oldOriginal;
    QString oldStored;
    // The old file names are read from the rows before those rows are deleted.
    if (old) {
        bool ok = false;
        oldOriginal = rows.text(QStringLiteral("SELECT Imagem_Path FROM Exame_Imagem_Original WHERE Id_Imagem = ?"),
                                {old->imageId}, &ok, context)
                          .trimmed();
        // The old file is the row's, not whatever the tag's path ends in.
        if (ok)
            oldStored = rows.text(QStringLiteral("SELECT Imagem_Path FROM Exame_Imagem WHERE ID_Imagem = ?"), {old->imageId},
                                  &ok, context)
                            .trimmed();
        // ok is false if either read failed.
        if (!ok)
            return std::nullopt;
        // Only rows that depend on the image go here. Its Exame_Imagem row is updated or deleted
        // below, depending on sameName.
        for (const char *statement : {"DELETE FROM Exame_Imagem_Backup WHERE Id_Imagem = ?",
                                      "DELETE FROM ApliqueXML WHERE Id_Imagem = ?",
                                      "DELETE FROM Exame_Imagem_Original WHERE Id_Imagem = ?",
                                      "DELETE FROM Aplique WHERE Id_Imagem = ?"})
            if (!rows.run(QString::fromLatin1(statement), {old->imageId}, context))
                return std::nullopt;
    }
    Stored stored;
    stored.fullPath = file;
    stored.replaced = old.has_value();
    stored.replacedPath = old ? oldPath : QString();
    QString crop;
    // With the same name the row keeps its id, page and path, and only the Video flag changes.
    // fullPath goes back to the old tag's path, and the old crop is carried into the new tag.
    if (sameName) {
        if (!rows.run(QStringLiteral("UPDATE Exame_Imagem SET Video = ? WHERE ID_Imagem = ?"),
                      {video ? 1 : 0, old->imageId}, context))
            return std::nullopt;
        stored.id = old->imageId;
        stored.fullPath = oldPath;
        crop = ImageTagField(replacingTag, QStringLiteral("CORTE"));
    } else {
        qint64 page = 0;
        if (old) {
            // With a new name the old row is deleted and a fresh row is inserted on the same page,
            // so the image stays on its report page.
            if (!rows.run(QStringLiteral("DELETE FROM Exame_Imagem WHERE ID_Imagem = ?"), {old->imageId}, context))
                return std::nullopt;
            page = old->pageId;
        } else {
            ExamPages pages(m_db, {m_context.examNumber, m_context.userId, m_context.folders});
            pages.deferMessagesTo(rows.deferred());
            // A new image goes on the exam's general page. A value of zero or less ends the save
            // without a commit.
            page = pages.Retorna_Id_Pagina_Geral();
            if (page <= 0)
                return std::nullopt;
        }
        stored.id = rows.insertImage(page, name, ExamImageOperations::emptyComment(), m_context.userId, video, context);
        if (stored.id <= 0)
            return std::nullopt;
    }
    if (!transaction.commit()) {
        ImageFiles::showSqlFailure(context, transaction.lastError());
        return std::nullopt;
    }

    // Files of the replaced image go only after its rows are gone.
    ImageFiles::removeFile(ClinicFolders::join(m_context.folders.uneditedImages, oldOriginal));
    // The old stored file goes only when the name changed. With the same name, the new frame has
    // already been written over it.
    if (old && !sameName)
        ImageFiles::removeFile(ClinicFolders::join(m_context.folders.images, oldStored));
    // A still that replaces a clip under the same name also removes that clip's local .avi.
    if (sameName && !video)
        ImageFiles::removeFile(ClinicFolders::join(m_context.folders.localVideo,
                                                   BasVellumar::FileBaseName(name) + QStringLiteral(".avi")));

    // The new tag is built from the final path and id, the video flag, and the crop carried over
    // for a kept name.
    stored.tag = BasVellumar::BuildImageTag(stored.fullPath, stored.id, false, video, crop, QString());
    return stored;
}
