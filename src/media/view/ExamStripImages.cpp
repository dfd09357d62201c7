/*
 * Builds an exam's images text for the thumbnail loader from two queries: the exam's backup
 * record, then every image on the exam's pages with its overlay and unedited original. For each
 * row it picks the file to show and falls back to the placeholder. It writes one imagem element
 * whose attributes carry the shown path, the path the tag keeps, the video flag, the image id and
 * the original's path, with the overlay as its content. The backup-disc prompt runs at most once
 * per build, and its answer serves every later missing file.
 */
#include "media/view/ExamStripImages.h"

#include "app/MessageService.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QXmlStreamReader>

namespace ExamStripImages {

namespace {

// Escapes text for a single-quoted attribute. '&' goes first so the entities added after it are
// not escaped again. Double quotes are left alone because the attributes use single quotes.
QString attribute(const QString &value)
{
    QString out = value;
    out.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    out.replace(QLatin1Char('\''), QStringLiteral("&apos;"));
    out.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    out.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    return out;
}

// An overlay goes inside the images text as it is; one that is not an XML
// element of its own would spoil the whole text, so it counts as none.
QString overlayText(const QString &stored)
{
    QString text = stored.trimmed();
    // The XML declaration is cut off because the overlay sits inside an element. A declaration
    // with no closing ?> leaves an empty overlay.
    if (text.startsWith(QStringLiteral("<?xml"))) {
        const qsizetype end = text.indexOf(QStringLiteral("?>"));
        text = end > 0 ? text.mid(end + 2).trimmed() : QString();
    }
    if (text.isEmpty())
        return QStringLiteral("<Aplique></Aplique>");
    // The reader runs to the end only to check that the text parses. Any parse error, such as text
    // after the first element, gives the empty overlay.
    QXmlStreamReader check(text);
    while (!check.atEnd())
        check.readNext();
    return check.hasError() ? QStringLiteral("<Aplique></Aplique>") : text;
}

bool exists(const QString &path)
{
    // An empty path counts as missing, and so does a directory.
    return !path.isEmpty() && QFileInfo(path).isFile();
}

} // namespace

QString placeholderPath(const Folders &folders)
{
    return folders.interfacePictures + QStringLiteral("Imagem_Nao_Localizada.JPG");
}

bool build(const QSqlDatabase &db, const QString &examNumber, const Folders &folders, const DiscPrompt &prompt,
           QString *imagesXml)
{
    imagesXml->clear();
    const QString placeholder = placeholderPath(folders);

    BackupDisc disc;
    // With no exam row the images count as copied, so missing files show the placeholder and the
    // prompt never runs.
    disc.copied = true;
    QSqlQuery exam(db);
    exam.prepare(QStringLiteral("SELECT Copiar_Mover, Drive_BackUp, Disco_BackUp FROM Exame WHERE Número_Exame = ?"));
    exam.addBindValue(examNumber);
    if (!exam.exec()) {
        Messages::error(Messages::failedWhile(QStringLiteral("abrir a tabela de backup de imagens")),
                        exam.lastError().nativeErrorCode().toLongLong(), exam.lastError().text());
        return false;
    }
    if (exam.next()) {
        // 0 copied, 1 moved; an exam never backed up counts as copied.
        disc.copied = exam.value(0).isNull() || exam.value(0).toInt() == 0;
        disc.drive = exam.value(1).toString();
        disc.disc = exam.value(2).toString();
    }
    // Frees the first query's results before the second query runs on the same connection.
    exam.finish();

    QSqlQuery images(db);
    // The inner join keeps only images on a page of this exam. The left joins give a null overlay
    // and an empty original path when those rows are absent.
    images.prepare(QStringLiteral(
        "SELECT P.Número_Exame, I.ID_Imagem, I.Imagem_Path, I.Imagem_Descritivo, I.Video, A.ApliqueXML, "
        "COALESCE(O.Imagem_Path, '') AS Imagem_Path_Original FROM Exame_Página P "
        "INNER JOIN Exame_Imagem I ON P.ID_Página = I.ID_Página "
        "LEFT JOIN ApliqueXML A ON I.ID_Imagem = A.Id_Imagem "
        "LEFT JOIN Exame_Imagem_Original O ON I.ID_Imagem = O.Id_Imagem "
        "WHERE P.Número_Exame = ? ORDER BY I.ID_Imagem"));
    images.addBindValue(examNumber);
    if (!images.exec()) {
        Messages::error(Messages::failedWhile(QStringLiteral("abrir a tabela para carregar as imagens")),
                        images.lastError().nativeErrorCode().toLongLong(), images.lastError().text());
        return false;
    }

    QString body;
    bool asked = false;
    QString discFolder;
    while (images.next()) {
        const QString stored = images.value(2).toString().trimmed();
        // A stored name that is not a plain file name never leaves its folder:
        // the row shows the placeholder and names no file.
        const QString expected = ClinicFolders::join(folders.images, stored);
        const QString originalName = images.value(6).toString().trimmed();
        QString chosen;
        // The file to show is chosen in this order. With no usable stored name, the placeholder.
        // If the file is in the images folder, that file. For a copied exam, the placeholder. For
        // the first missing file of a moved exam, ask for the disc and use the file there without
        // checking it. For later missing files, the file in that folder if it exists.
        if (expected.isEmpty()) {
            chosen = placeholder;
        } else if (exists(expected)) {
            chosen = expected;
        } else if (disc.copied) {
            chosen = placeholder;
        } else if (!asked) {
            asked = true;
            BackupDisc request = disc;
            request.storedName = stored;
            discFolder = prompt ? prompt(request) : QString();
            const QString onDisc = ClinicFolders::join(discFolder, stored);
            // When join gives an empty path, the placeholder shows.
            chosen = onDisc.isEmpty() ? placeholder : onDisc;
        } else {
            const QString onDisc = ClinicFolders::join(discFolder, stored);
            chosen = !onDisc.isEmpty() && exists(onDisc) ? onDisc : placeholder;
        }
        // The tag keeps the expected path even when the placeholder shows, so a missing a.jpg
        // displays the placeholder but is tagged with a.jpg in the images folder.
        const QString tagPath = chosen == placeholder && !expected.isEmpty() ? expected : chosen;
        QString originalTag;
        // An original is tagged only when the row names one. A missing original file is tagged as
        // the placeholder.
        if (!originalName.isEmpty()) {
            const QString original = ClinicFolders::join(folders.uneditedImages, originalName);
            originalTag = !original.isEmpty() && exists(original) ? original : placeholder;
        }
        const QString overlay = overlayText(images.value(5).toString());
        // Only caminho is cleaned of '.' and '..' segments. isvideo is 1 for any non-zero Video
        // value.
        body += QStringLiteral("<imagem caminho='") + attribute(QDir::cleanPath(chosen)) + QStringLiteral("' caminhotag='")
                + attribute(tagPath) + QStringLiteral("' isvideo='") + (images.value(4).toInt() != 0 ? QLatin1Char('1') : QLatin1Char('0'))
                + QStringLiteral("' idimagem='") + images.value(1).toString() + QStringLiteral("' caminhooriginaltag='")
                + attribute(originalTag) + QStringLiteral("'>")
                + overlay
                + QStringLiteral("</imagem>");
    }
    // An exam without images yields an empty text, not an empty xml element.
    if (!body.isEmpty())
        *imagesXml = QStringLiteral("<?xml version='1.0' encoding='iso-8859-1' ?><xml>") + body + QStringLiteral("</xml>");
    return true;
}

} // namespace ExamStripImages
