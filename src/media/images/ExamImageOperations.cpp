/*
 * Carries out the workspace's actions on exam images: inserting a file, a clipboard picture or a
 * removable disc's images, removing images, exporting them, and building the name pattern for a
 * removable disc. Each action first passes checks that warn the user and return early: an exam
 * whose number is a plain name, a permission checked through the context's callback, and an
 * unsigned exam. Row changes run in one transaction per image. Files no row names any more are
 * removed only after the commit, while a new file whose row could not be written is removed at
 * once. Replacing an image keeps the old row's id and page.
 */
#include "media/images/ExamImageOperations.h"

#include "app/BasVellumar.h"
#include "app/ConfigReader.h"
#include "app/login/Permissions.h"
#include "app/MessageService.h"
#include "app/Session.h"
#include "app/SettingsStore.h"
#include "app/StringTable.h"
#include "components/datalibrary/TransactionScope.h"
#include "data/Database.h"
#include "data/SqlDialect.h"
#include "media/images/ImageFiles.h"
#include "media/pages/ExamPages.h"
#include "media/StillFile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>

using BasVellumar::ImageTagField;

namespace {

const QString kSignedText = QStringLiteral("O exame já está assinado, portanto não será possível modificá-lo");
const QString kNoImage = QStringLiteral("Selecione uma imagem válida.");

bool tagFlag(const QString &tag, const char *field)
{
    // True only for the exact text "True". A missing field or any other spelling reads as false.
    return ImageTagField(tag, QLatin1String(field)) == QLatin1String("True");
}

// Removable-disc setting value (upper case) to the exam column its file names carry.
const QHash<QString, QString> &discFields()
{
    // The keys are upper case because removableDiscKey upper-cases the setting before the lookup.
    // The values are put into SQL text, so only these fixed column names ever reach the query.
    static const QHash<QString, QString> fields = {
        {QStringLiteral("NÚMERO EXAME"), QStringLiteral("Número_Exame")},
        {QStringLiteral("PRONTUÁRIO"), QStringLiteral("Prontuário")},
        {QStringLiteral("RG"), QStringLiteral("RG")},
        {QStringLiteral("CIC"), QStringLiteral("CIC")},
        {QStringLiteral("NÚMERO DE ORIGEM"), QStringLiteral("Número_Origem")},
        {QStringLiteral("NÚMERO DO CONVÊNIO"), QStringLiteral("Número_Convênio")},
    };
    return fields;
}

} // namespace

ExamImageOperations::Context ExamImageOperations::Context::fromSession(const QString &examNumber, bool examSigned)
{
    Context context;
    context.examNumber = examNumber;
    context.examSigned = examSigned;
    context.userId = Session::current().currentUserId;
    context.folders = ClinicFolders::current();
    // The callback wraps the global permission check. The user id and the folders are taken from
    // the session at the moment this runs.
    context.permission = [](const QString &item) { return Permissions::Verifica_Permissão(item); };
    return context;
}

ExamImageOperations::ExamImageOperations(const QSqlDatabase &db, Context context, SettingsStore *settings)
    : m_db(db)
    , m_context(std::move(context))
    , m_settings(settings)
{
}

QString ExamImageOperations::emptyComment()
{
    // A fixed RTF document, stored as the descriptive comment of every image row that is inserted
    // or replaced here.
    return QStringLiteral(
        "{\\rtf1\\ansi\\deff0\\deftab720{\\fonttbl{\\f0\\fswiss MS Sans Serif;}{\\f1\\froman\\fcharset2 Symbol;}"
        "{\\f2\\fswiss Arial;}}\r\n"
        "{\\colortbl\\red0\\green0\\blue0;}\r\n"
        "\\deflang1046\\pard\\tx0\\tx720\\tx1440\\tx2160\\tx2880\\tx3600\\tx4320\\tx5040\\tx5760\\tx6480\\tx7200"
        "\\tx7920\\tx8640\\tx9360\\tx10080\\tx10800\\tx11520\\tx12240\\tx12960\\tx13680\\plain\\f2\\fs17\r\n"
        "\\par }\r\n");
}

void ExamImageOperations::showSqlFailure(const QString &context, const QSqlError &error)
{
    ImageFiles::showSqlFailure(context, error);
}

bool ExamImageOperations::requireExam(const QString &text)
{
    const QString exam = m_context.examNumber.trimmed();
    // The exam number becomes part of file names: it must be a plain name.
    if (exam.isEmpty() || !BasVellumar::IsValidPlainName(exam)) {
        Messages::warn(text);
        return false;
    }
    return true;
}

bool ExamImageOperations::requireUnsigned()
{
    if (!m_context.examSigned)
        return true;
    Messages::warn(kSignedText);
    return false;
}

bool ExamImageOperations::requirePermission(const QString &item, int refusalText)
{
    // Without a callback the global check is used. Only a value above zero allows the action.
    const int value = m_context.permission ? m_context.permission(item) : Permissions::Verifica_Permissão(item);
    if (value > 0)
        return true;
    Messages::warn(st(refusalText));
    return false;
}

bool ExamImageOperations::nameTaken(const QString &name) const
{
    const QString file = ClinicFolders::join(m_context.folders.images, name);
    // An empty joined path counts as taken, so a name that cannot form a path is never handed out.
    if (file.isEmpty() || QFileInfo::exists(file))
        return true;
    const SqlDialect dialect = Database::dialectOf(m_db);
    QSqlQuery rows(m_db);
    // The column and the bound name are both folded through SqlDialect, so the comparison follows
    // the dialect's folding and not a plain equality.
    rows.prepare(QStringLiteral("SELECT COUNT(*) FROM Exame_Imagem WHERE %1 = ?")
                     .arg(dialect.folded(QStringLiteral("Imagem_Path"))));
    rows.addBindValue(SqlDialect::foldText(name));
    // A name that cannot be checked is treated as taken.
    if (!rows.exec() || !rows.next())
        return true;
    return rows.value(0).toLongLong() > 0;
}

QString ExamImageOperations::freeName(const QString &requested) const
{
    QString name = requested;
    // Commas become underscores before any check, so "12,3.jpg" is tried as "12_3.jpg".
    name.replace(QLatin1Char(','), QLatin1Char('_'));
    // An empty images folder, or a name that is not a plain file name, gives no name at all.
    if (m_context.folders.images.isEmpty() || !ClinicFolders::isPlainFileName(name))
        return {};
    if (!nameTaken(name))
        return name;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot >= 0 ? name.left(dot) : name;
    const QString extension = dot >= 0 ? name.mid(dot) : QString();
    // A number is added before the extension, counting from 0: if "123.jpg" is taken, "1230.jpg",
    // then "1231.jpg", and so on are tried. After 100000 tries the result is empty. Each try
    // checks both the disk and the database.
    for (int n = 0; n < 100000; ++n) {
        const QString candidate = base + QString::number(n) + extension;
        if (!nameTaken(candidate))
            return candidate;
    }
    return {};
}

std::optional<ExamImageOperations::PageOf> ExamImageOperations::pageOf(const QString &tag, bool *failed)
{
    // failed stays false when the image is simply not found, so callers can tell "no such image"
    // from an SQL error.
    if (failed)
        *failed = false;
    const qint64 id = ImageTagField(tag, QStringLiteral("ID")).toLongLong();
    const QString name = ExamPages::storedName(ImageTagField(tag, QStringLiteral("PATH")));
    // A tag with neither an id nor a path is not looked up at all.
    if (id <= 0 && name.isEmpty())
        return std::nullopt;
    QSqlQuery find(m_db);
    const QString select = QStringLiteral("SELECT I.ID_Imagem, P.ID_Página, P.Num_Página FROM Exame_Imagem I "
                                          "INNER JOIN Exame_Página P ON I.ID_Página = P.ID_Página "
                                          "WHERE P.Número_Exame = ? AND ");
    // The id is used when present. Otherwise the path is matched and the lowest id wins. Both
    // queries are limited to the current exam number, so a tag from another exam finds nothing.
    if (id > 0) {
        find.prepare(select + QStringLiteral("I.ID_Imagem = ?"));
        find.addBindValue(m_context.examNumber);
        find.addBindValue(id);
    } else {
        find.prepare(select + QStringLiteral("I.Imagem_Path = ? ORDER BY I.ID_Imagem"));
        find.addBindValue(m_context.examNumber);
        find.addBindValue(name);
    }
    if (!find.exec()) {
        showSqlFailure(QString(), find.lastError());
        if (failed)
            *failed = true;
        return std::nullopt;
    }
    if (!find.next())
        return std::nullopt;
    PageOf page{find.value(0).toLongLong(), find.value(1).toLongLong(), find.value(2).toInt()};
    // Releases the query's result set before the page is returned.
    find.finish();
    return page;
}

std::optional<ExamImageOperations::PageOf>
ExamImageOperations::confirmReplacement(const QString &activeTag, bool *cancelled)
{
    *cancelled = false;
    // An empty slot means a plain insertion, with no question and no cancellation.
    if (ImageTagField(activeTag, QStringLiteral("PATH")).isEmpty())
        return std::nullopt;
    bool failed = false;
    const std::optional<PageOf> page = pageOf(activeTag, &failed);
    // An SQL failure counts as a cancellation, so the caller stops instead of inserting a
    // duplicate.
    if (failed) {
        *cancelled = true;
        return std::nullopt;
    }
    // An image that is not in this exam is not replaced; the insertion goes ahead as a new image.
    if (!page)
        return std::nullopt;
    const QString name = ExamPages::storedName(ImageTagField(activeTag, QStringLiteral("PATH")));
    // A page number below 1 means the image is on no report page.
    const QString question
        = page->pageNumber < 1
              ? QStringLiteral("Tem certeza que deseja substituir a imagem '%1' ?").arg(name)
              : QStringLiteral("A imagem '%1' pertence à página %2 do laudo. Portanto, ao inserir uma imagem em seu "
                               "lugar, você estará alterando o laudo. Mesmo assim deseja inserir?")
                    .arg(name)
                    .arg(page->pageNumber);
    if (Messages::show(question, st(Str::Attention), MessageService::Ok | MessageService::Cancel, MessageService::Icon::Question)
        != MessageService::Ok) {
        *cancelled = true;
        return std::nullopt;
    }
    return page;
}

bool ExamImageOperations::copyInto(const QString &source, const QString &target)
{
    QFile file(source);
    // QFile::copy refuses an existing target, so the free name chosen earlier must still be unused
    // on disk.
    if (file.copy(target))
        return true;
    // The file system's refusal, shown without a title.
    Messages::show(Messages::errorText(Messages::failedWhile(QStringLiteral("salvar a imagem '%1' como '%2'"))
                                           .arg(source, target),
                                       file.error(), file.errorString()),
                   QStringLiteral(""));
    return false;
}

bool ExamImageOperations::insertionAllowed(bool needsPermission)
{
    // The checks run in order: exam, then permission when asked for, then the unsigned state. The
    // first failure warns and stops the rest. With needsPermission false, the image-insertion
    // permission is not checked.
    return requireExam(QStringLiteral("Nenhum exame ativo."))
           && (!needsPermission || requirePermission(QStringLiteral("inseririmagens"), Str::MayNotInsertImages)) && requireUnsigned();
}

std::optional<ExamImageOperations::Inserted>
ExamImageOperations::insertFromDisk(const QString &activeTag, const QString &source)
{
    if (!insertionAllowed())
        return std::nullopt;
    return insertCopy(activeTag, source, DiskEnding, {});
}

std::optional<ExamImageOperations::Inserted>
ExamImageOperations::insertFile(const QString &activeTag, const QString &source,
                                                           const QString &ending, const InsertOptions &options)
{
    if (!insertionAllowed(false))
        return std::nullopt;
    // An empty ending falls back to SpecialEnding.
    return insertCopy(activeTag, source, ending.isEmpty() ? SpecialEnding : ending, options);
}

std::optional<ExamImageOperations::Inserted>
ExamImageOperations::insertCopy(const QString &activeTag, const QString &source,
                                                           const QString &ending, const InsertOptions &options)
{
    bool cancelled = false;
    // The replacement is confirmed before a name is chosen or anything is copied, so a cancelled
    // question leaves no file behind.
    const std::optional<PageOf> old = confirmReplacement(activeTag, &cancelled);
    if (cancelled)
        return std::nullopt;
    // The name is the trimmed exam number, the ending and ".jpg", made free by freeName.
    const QString name = freeName(m_context.examNumber.trimmed() + ending + QStringLiteral(".jpg"));
    if (name.isEmpty()) {
        Messages::warn(st(Str::NoFreeImageName));
        return std::nullopt;
    }
    const QString target = ClinicFolders::join(m_context.folders.images, name);
    if (target.isEmpty() || !copyInto(source, target))
        return std::nullopt;
    // A copy whose row could not be written would be an orphan: it goes.
    std::optional<Inserted> inserted = store(activeTag, old, name, options);
    // Only the new copy is removed. A replaced image's files stay, since its rows were not
    // committed.
    if (!inserted)
        ImageFiles::removeFile(target);
    return inserted;
}

std::optional<ExamImageOperations::Inserted>
ExamImageOperations::insertPicture(const QString &activeTag, const QImage &picture)
{
    if (!insertionAllowed())
        return std::nullopt;
    // A null picture is refused before the replacement question.
    if (picture.isNull()) {
        Messages::warn(QStringLiteral("Nenhuma imagem na área de tranferência."));
        return std::nullopt;
    }
    bool cancelled = false;
    const std::optional<PageOf> old = confirmReplacement(activeTag, &cancelled);
    if (cancelled)
        return std::nullopt;
    const QString name = freeName(m_context.examNumber.trimmed() + ClipboardEnding + QStringLiteral(".jpg"));
    if (name.isEmpty()) {
        Messages::warn(st(Str::NoFreeImageName));
        return std::nullopt;
    }
    QString error;
    int number = 0;
    const QString target = ClinicFolders::join(m_context.folders.images, name);
    // StillFile::write reports an error number and text, which the message shows.
    if (target.isEmpty() || !StillFile::write(picture, target, QStringLiteral("JPG"), &error, &number)) {
        Messages::error(Messages::failedWhile(QStringLiteral("salvar a imagem da área de trasferência")), number,
                        error);
        return std::nullopt;
    }
    std::optional<Inserted> inserted = store(activeTag, old, name, {});
    if (!inserted)
        ImageFiles::removeFile(target);
    return inserted;
}

std::optional<ExamImageOperations::Inserted>
ExamImageOperations::store(const QString &activeTag, const std::optional<PageOf> &old,
                                                      const QString &name, const InsertOptions &options)
{
    ImageFiles::Rows rows(m_db);
    // Every early return after begin() leaves without a commit.
    TransactionScope transaction(m_db);
    if (!transaction.begin()) {
        showSqlFailure(QString(), transaction.lastError());
        return std::nullopt;
    }
    qint64 id = 0;
    QString oldOriginal;
    // A replaced image loses its overlay rows and its original-name row. Its Exame_Imagem row is
    // then rewritten with the new name, an empty comment, the current user and Video set to 0.
    if (old) {
        id = old->imageId;
        if (!rows.run(QStringLiteral("DELETE FROM ApliqueXML WHERE Id_Imagem = ?"), {id},
                      Messages::failedWhile(QStringLiteral("remover os apliques da imagem")))
            || !rows.run(QStringLiteral("DELETE FROM Aplique WHERE Id_Imagem = ?"), {id},
                         Messages::failedWhile(QStringLiteral("remover os apliques da imagem"))))
            return std::nullopt;
        bool ok = false;
        oldOriginal = rows.text(QStringLiteral("SELECT Imagem_Path FROM Exame_Imagem_Original WHERE Id_Imagem = ?"),
                                {id}, &ok)
                          .trimmed();
        // The original's name is read before its row is deleted, so the file can be removed after
        // the commit.
        if (!ok
            || !rows.run(QStringLiteral("DELETE FROM Exame_Imagem_Original WHERE Id_Imagem = ?"), {id},
                         Messages::failedWhile(QStringLiteral("remover a  imagem original"))))
            return std::nullopt;
        // The row keeps its id and page, so the report keeps its slot.
        if (!rows.run(QStringLiteral("UPDATE Exame_Imagem SET Imagem_Path = ?, Imagem_Descritivo = ?, ID_Usuário = ?, "
                                     "Video = 0 WHERE ID_Imagem = ?"),
                      {name, emptyComment(), m_context.userId, id},
                      Messages::failedWhile(QStringLiteral("atualizar no banco de dados a imagem '%1'")).arg(name)))
            return std::nullopt;
    } else {
        ExamPages pages(m_db, {m_context.examNumber, m_context.userId, m_context.folders});
        pages.deferMessagesTo(rows.deferred());
        // A new image goes on the exam's general page. Zero or less ends the insertion.
        const qint64 general = pages.Retorna_Id_Pagina_Geral();
        if (general <= 0)
            return std::nullopt;
        const QString context = Messages::failedWhile(QStringLiteral("adicionar a imagem '%1' ao banco de dados"))
                                    .arg(name);
        id = rows.insertImage(general, name, emptyComment(), m_context.userId, false, context);
        if (id <= 0)
            return std::nullopt;
    }
    // Overlay XML and an original name are written only when given. Each upsert updates an
    // existing row for the id or adds one.
    if (!options.overlayXml.isEmpty()
        && !rows.upsert(QStringLiteral("ApliqueXML"), QStringLiteral("ApliqueXML"), id, options.overlayXml,
                        Messages::failedWhile(QStringLiteral("atualizar os apliques da imagem")),
                        Messages::failedWhile(QStringLiteral("adicionar os apliques da imagem"))))
        return std::nullopt;
    if (!options.originalName.isEmpty()
        && !rows.upsert(QStringLiteral("Exame_Imagem_Original"), QStringLiteral("Imagem_Path"), id,
                        options.originalName,
                        Messages::failedWhile(QStringLiteral("atualizar o nome da imagem original")),
                        Messages::failedWhile(QStringLiteral("adicionar o nome da imagem original"))))
        return std::nullopt;
    if (!transaction.commit()) {
        showSqlFailure(QString(), transaction.lastError());
        return std::nullopt;
    }
    // The discarded original copy goes only now that no row names it.
    if (!oldOriginal.isEmpty() && oldOriginal != options.originalName)
        ImageFiles::removeFile(ClinicFolders::join(m_context.folders.uneditedImages, oldOriginal));

    Inserted inserted;
    inserted.id = id;
    inserted.name = name;
    inserted.fullPath = m_context.folders.images + name;
    inserted.replaced = old.has_value();
    // For a replacement, replacedPath is the old tag's path.
    if (old)
        inserted.replacedPath = ImageTagField(activeTag, QStringLiteral("PATH"));
    // The overlay flag in the new tag is set exactly when overlay XML was stored.
    inserted.tag = BasVellumar::BuildImageTag(
        inserted.fullPath, id, !options.overlayXml.isEmpty(), false, QString(),
        ClinicFolders::join(m_context.folders.uneditedImages, options.originalName));
    return inserted;
}

// --- Removal -----------------------------------------------------------------

ExamImageOperations::Removal ExamImageOperations::removeImages(const QList<Slot> &items)
{
    Removal result;
    // The unsigned check is not made here; a signed exam is handled image by image in removeOne.
    if (!requireExam(QStringLiteral("Nenhum exame ativo."))
        || !requirePermission(QStringLiteral("removerimagens"), Str::MayNotRemoveImages))
        return result;
    QList<Slot> chosen;
    QSet<int> seen;
    for (const Slot &slot : items) {
        // Duplicate slot indexes and empty slots are dropped; the first entry for an index is
        // kept.
        if (seen.contains(slot.index) || ImageTagField(slot.tag, QStringLiteral("PATH")).isEmpty())
            continue;
        seen.insert(slot.index);
        chosen << slot;
    }
    if (chosen.isEmpty())
        return result;
    // Images are removed from the highest slot index down, so result.cleared lists indexes in that
    // order.
    std::sort(chosen.begin(), chosen.end(), [](const Slot &a, const Slot &b) { return a.index > b.index; });
    const QString question = chosen.size() == 1
                                 ? QStringLiteral("Tem certeza que deseja remover?")
                                 : QStringLiteral("Tem certeza que deseja remover as %1 imagens selecionadas?")
                                       .arg(chosen.size());
    if (!Messages::ask(question))
        return result;

    // stop, set by removeOne, ends the whole loop. signedAsked makes sure the signed-exam question
    // is asked at most once per call.
    bool stop = false;
    bool signedAsked = false;
    for (const Slot &slot : std::as_const(chosen)) {
        if (removeOne(slot.tag, &stop, &signedAsked, &result))
            result.cleared << slot.index;
        if (stop)
            break;
    }
    return result;
}

bool ExamImageOperations::removeOne(const QString &tag, bool *stopAll, bool *signedAsked, Removal *result)
{
    const QString path = ImageTagField(tag, QStringLiteral("PATH"));
    const qint64 id = ImageTagField(tag, QStringLiteral("ID")).toLongLong();
    const QString name = ExamPages::storedName(path);
    const QString base = BasVellumar::FileBaseName(name);
    const QString clip = ClinicFolders::join(m_context.folders.localVideo, base + QStringLiteral(".avi"));

    // A video is refused when an archive-backup row names it, when its clip is only in the video
    // archive folder, or when there is no local clip but the tag's path exists on this computer.
    if (tagFlag(tag, "VIDEO")) {
        ImageFiles::Rows rows(m_db);
        bool ok = false;
        const qint64 archived
            = rows.text(QStringLiteral("SELECT COUNT(*) FROM Exame_Imagem_Backup WHERE Id_Imagem = ?"), {id}, &ok)
                  .toLongLong();
        // A failed count query stops all further removals.
        if (!ok) {
            *stopAll = true;
            return false;
        }
        if (archived > 0) {
            Messages::warn(QStringLiteral("O vídeo '%1.avi' está no arquivo morto, portanto não será possível remove-lo.")
                               .arg(base));
            return false;
        }
        if (clip.isEmpty() || !QFileInfo::exists(clip)) {
            const QString archiveClip = ClinicFolders::join(m_context.folders.video, base + QStringLiteral(".avi"));
            if (!archiveClip.isEmpty() && QFileInfo::exists(archiveClip)) {
                Messages::warn(QStringLiteral("O vídeo '%1.avi' já foi encaminhado para o arquivo morto, portanto não será "
                                              "possível remove-lo.")
                                   .arg(base));
                return false;
            }
            if (QFileInfo::exists(path)) {
                Messages::warn(QStringLiteral("O vídeo '%1.avi' não encontra-se neste computador, portanto não será "
                                              "possível remove-lo.")
                                   .arg(base));
                return false;
            }
        }
    }

    bool failed = false;
    const std::optional<PageOf> page = pageOf(tag, &failed);
    if (failed) {
        *stopAll = true;
        return false;
    }
    if (!page)
        return false;
    // On a report page, an unsigned exam asks about each image, and a "No" stops everything. In a
    // signed exam the image is always skipped, and the one question decides whether the other
    // images go on.
    if (page->pageNumber > 0) {
        if (!m_context.examSigned) {
            const QString question = QStringLiteral("A imagem '%1' pertence à página %2 do laudo. Portanto, ao apagar esta "
                                                    "imagem, você estará alterando o laudo. Mesmo assim deseja apagar?")
                                         .arg(path)
                                         .arg(page->pageNumber);
            if (Messages::show(question, st(Str::Attention), MessageService::Yes | MessageService::No,
                               MessageService::Icon::Question)
                != MessageService::Yes) {
                *stopAll = true;
                return false;
            }
        } else {
            if (!*signedAsked) {
                *signedAsked = true;
                const QString question
                    = QStringLiteral("A imagem '%1' pertence à página do laudo. Como o exame está assinado, a imagem não "
                                     "poderá ser removida. Deseja remover as imagens selecionadas que não fazem parte do "
                                     "laudo?")
                          .arg(path);
                if (!Messages::ask(question))
                    *stopAll = true;
            }
            return false;
        }
    }

    ImageFiles::Rows rows(m_db);
    TransactionScope transaction(m_db);
    const QString context = Messages::failedWhile(QStringLiteral("remover a imagem do banco de dados"));
    if (!transaction.begin()) {
        showSqlFailure(context, transaction.lastError());
        *stopAll = true;
        return false;
    }
    // The stored and original file names are read from the rows before the rows are deleted.
    bool ok = false;
    const QString original
        = rows.text(QStringLiteral("SELECT Imagem_Path FROM Exame_Imagem_Original WHERE Id_Imagem = ?"), {page->imageId},
                    &ok, context)
              .trimmed();
    // The files are the row's, not whatever the tag's path ends in.
    const QString stored = ok ? rows.text(QStringLiteral("SELECT Imagem_Path FROM Exame_Imagem WHERE ID_Imagem = ?"),
                                          {page->imageId}, &ok, context)
                                    .trimmed()
                              : QString();
    if (!ok) {
        *stopAll = true;
        return false;
    }
    // Dependent rows go first and the Exame_Imagem row last. Any failure rolls back and stops all
    // further removals.
    for (const char *statement : {"DELETE FROM ApliqueXML WHERE Id_Imagem = ?", "DELETE FROM Aplique WHERE Id_Imagem = ?",
                                  "DELETE FROM Exame_Imagem_Original WHERE Id_Imagem = ?",
                                  "DELETE FROM Exame_Imagem_Backup WHERE Id_Imagem = ?",
                                  "DELETE FROM Exame_Imagem WHERE ID_Imagem = ?"}) {
        if (!rows.run(QString::fromLatin1(statement), {page->imageId}, context)) {
            transaction.rollback();
            *stopAll = true;
            return false;
        }
    }
    if (!transaction.commit()) {
        showSqlFailure(context, transaction.lastError());
        *stopAll = true;
        return false;
    }

    // The rows are gone: now the files. The image is the one in ImagesFolder,
    // never a copy on a backup disc the tag may point to.
    const QString storedClip = ClinicFolders::isPlainFileName(stored)
                                   ? ClinicFolders::join(m_context.folders.localVideo,
                                                         BasVellumar::FileBaseName(stored) + QStringLiteral(".avi"))
                                   : QString();
    const QStringList files{ClinicFolders::join(m_context.folders.images, stored), storedClip,
                            ClinicFolders::join(m_context.folders.uneditedImages, original)};
    // File removal stops at the first file that cannot be removed. The image still counts as
    // removed, since its rows are gone.
    for (const QString &file : files)
        if (!file.isEmpty() && !ImageFiles::removeFile(file))
            break;
    // removedNames gets the name taken from the tag's path, not the row's stored name.
    result->removedNames << name;
    return true;
}

// --- Export ------------------------------------------------------------------

QString ExamImageOperations::exportSource(const QString &tag)
{
    const QString path = ImageTagField(tag, QStringLiteral("PATH"));
    if (path.isEmpty()) {
        Messages::warn(kNoImage);
        return {};
    }
    // For a video the local clip is preferred, then the archive copy. The warning names the
    // archive path.
    if (tagFlag(tag, "VIDEO")) {
        const QString clip = BasVellumar::FileBaseName(path) + QStringLiteral(".avi");
        const QString local = ClinicFolders::join(m_context.folders.localVideo, clip);
        if (!local.isEmpty() && QFileInfo::exists(local))
            return local;
        const QString archive = ClinicFolders::join(m_context.folders.video, clip);
        if (!archive.isEmpty() && QFileInfo::exists(archive))
            return archive;
        Messages::warn(QStringLiteral("O arquivo '%1' não foi localizado.").arg(archive));
        return {};
    }
    if (!QFileInfo::exists(path)) {
        Messages::warn(QStringLiteral("A imagem '%1' não foi localizada, selecione uma imagem válida.").arg(path));
        return {};
    }
    return path;
}

bool ExamImageOperations::saveAs(const QString &tag, const QString &target)
{
    if (!requirePermission(QStringLiteral("salvarcomoimagensdoexame"), Str::MayNotSaveImages))
        return false;
    const QString source = exportSource(tag);
    if (source.isEmpty() || target.isEmpty())
        return false;
    // copyReplacing writes over an existing target; the file dialog has already chosen it.
    return ImageFiles::copyReplacing(source, target);
}

QStringList ExamImageOperations::saveToFolder(const QList<Slot> &items, const QString &folder)
{
    QStringList written;
    if (!requirePermission(QStringLiteral("salvarcomoimagensdoexame"), Str::MayNotSaveImages))
        return written;
    QList<Slot> chosen;
    QSet<int> seen;
    // Slots are filtered and ordered as in removeImages.
    for (const Slot &slot : items)
        if (!seen.contains(slot.index) && !ImageTagField(slot.tag, QStringLiteral("PATH")).isEmpty()) {
            seen.insert(slot.index);
            chosen << slot;
        }
    if (chosen.isEmpty()) {
        Messages::warn(kNoImage);
        return written;
    }
    std::sort(chosen.begin(), chosen.end(), [](const Slot &a, const Slot &b) { return a.index > b.index; });
    QString target = folder;
    // A trailing slash is added so that names can be appended directly.
    if (!target.isEmpty() && !target.endsWith(QLatin1Char('/')))
        target += QLatin1Char('/');

    for (int i = 0; i < chosen.size(); ++i) {
        const QString &tag = chosen.at(i).tag;
        QString source = ImageTagField(tag, QStringLiteral("PATH"));
        // A video's source is its local clip, or else its archive clip when the local one is
        // missing.
        if (tagFlag(tag, "VIDEO")) {
            const QString clip = BasVellumar::FileBaseName(source) + QStringLiteral(".avi");
            source = ClinicFolders::join(m_context.folders.localVideo, clip);
            if (source.isEmpty() || !QFileInfo::exists(source))
                source = ClinicFolders::join(m_context.folders.video, clip);
        }
        if (!QFileInfo::exists(source)) {
            // The question to go on is asked only while more items remain. A missing last item is
            // skipped without asking.
            if (i + 1 < chosen.size()
                && Messages::show(QStringLiteral("O arquivo '%1' não foi localizada. Deseja continuar copiando?.").arg(source),
                                  st(Str::Attention), MessageService::Yes | MessageService::No, MessageService::Icon::Question)
                       != MessageService::Yes)
                break;
            continue;
        }
        const QString name = QFileInfo(source).fileName();
        const QString destination = target + name;
        // An existing file in the folder is replaced only after a "Yes"; a "No" skips this item
        // alone.
        if (QFileInfo::exists(destination)
            && Messages::show(QStringLiteral("Na pasta '%1' já existe o arquivo '%2'. Deseja substituir o arquivo existente?")
                                  .arg(folder, name),
                              st(Str::Attention), MessageService::Yes | MessageService::No, MessageService::Icon::Question)
                   != MessageService::Yes)
            continue;
        if (ImageFiles::copyReplacing(source, destination))
            written << destination;
    }
    return written;
}

// --- Removable disc -----------------------------------------------------------

QString ExamImageOperations::removableDiscKey()
{
    if (m_context.examNumber.trimmed().isEmpty()) {
        Messages::warn(QStringLiteral("Selecione um exame."));
        return {};
    }
    // Without a settings store the key's default value is used.
    const QString setting = m_settings ? m_settings->text(SettingKeys::RemovableDiskSpecialImageField)
                                       : SettingKeys::RemovableDiskSpecialImageField.defaultValue.toString();
    if (setting.trimmed().isEmpty()) {
        Messages::warn(QStringLiteral("Configure em Padrão|Inserir imagem especial qual campo do cadastro faz parte do "
                                      "nome da imagem."));
        return {};
    }
    const QString upper = setting.trimmed().toUpper();
    // "*" means any file name; no exam field is read.
    if (upper == QLatin1String("*"))
        return QStringLiteral("*");
    QString value;
    // A setting that is not in discFields gives no column, which leads to the empty-value warning
    // below.
    const QString column = discFields().value(upper);
    if (!column.isEmpty()) {
        QSqlQuery exam(m_db);
        exam.prepare(QStringLiteral("SELECT %1 FROM Exame WHERE Número_Exame = ?").arg(column));
        exam.addBindValue(m_context.examNumber);
        if (!exam.exec()) {
            showSqlFailure(QString(), exam.lastError());
            return {};
        }
        if (exam.next())
            value = exam.value(0).toString().trimmed();
        exam.finish();
    }
    if (value.isEmpty()) {
        Messages::warn(QStringLiteral("O campo %1 não foi preenchido, preencha e tente outra vez.").arg(setting));
        return {};
    }
    // The value becomes part of a file pattern: only a plain name may.
    if (!BasVellumar::IsValidPlainName(value, QStringLiteral("-"))) {
        Messages::warn(QStringLiteral("Caracteres inválidos no nome do arquivo."));
        return {};
    }
    return value;
}

QString ExamImageOperations::removableDiscPattern(const QString &key)
{
    // Key "123" gives "*123*.jpg"; "*" gives "*.jpg".
    return key == QLatin1String("*") ? QStringLiteral("*.jpg") : QStringLiteral("*") + key + QStringLiteral("*.jpg");
}

QString ExamImageOperations::removableDiscFilter(const QString &key)
{
    // A filter in the form "label|pattern", upper-case, built from the same key.
    return key == QLatin1String("*") ? QStringLiteral("JPG (*.JPG)|*.JPG")
                                     : QStringLiteral("JPG (*%1*.JPG)|*%1*.JPG").arg(key);
}

QList<ExamImageOperations::Inserted> ExamImageOperations::importFromDisc(const QStringList &files)
{
    QList<Inserted> inserted;
    // Importing from a disc inserts images like "Inserir" does.
    if (!insertionAllowed())
        return inserted;
    // Sources are removed only when a settings store exists and its flag is set; the flag defaults
    // to false.
    const bool removeSources = m_settings && m_settings->flag(SettingKeys::RemovableDiskRemove, false);
    for (const QString &file : files) {
        // Each file goes in as a new image, since the active tag is empty. The first failure stops
        // the import, and files imported before it stay.
        const std::optional<Inserted> one = insertFile(QString(), file, RemovableDiscEnding);
        if (!one)
            break;
        inserted << *one;
        // Its copy and its row are stored: only now may the source go.
        if (removeSources)
            ImageFiles::removeFile(file);
    }
    return inserted;
}
