#pragma once

#include "app/ClinicFolders.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QList>
#include <QString>

class DeferredMessages;
class clsLaudo;

// The pages of one exam in the database: the general page that holds the
// unplaced images, saving the arrangement the page canvas hands back, and the
// name of the next image file.
class ExamPages
{
public:
    struct Context {
        QString examNumber;
        int userId = 0;
        ClinicFolders folders;      // images and local video
        // The exam as the workspace shows it: an unsigned exam's pages are not
        // written once another workstation signed it.
        bool examSigned = false;
    };

    // A thumbnail of the image strip: the image id and the full path of its tag.
    struct StripImage {
        qint64 id = 0;
        QString path;
    };

    ExamPages(const QSqlDatabase &db, Context context);

    // Carrega_Página_Flash: builds the exam layouts document and hands it to
    // the canvas. Report pages list, in slot order, the images the strip shows
    // (matched by id, or by stored name for a thumbnail without one); an exam
    // without report pages gets one empty page per default layout and is
    // marked new. False after showing why when no exam is selected or the pages
    // cannot be read.
    bool Carrega_Pagina_Flash(clsLaudo &laudo, const QList<StripImage> &strip);

    // Retorna_Id_Página_Geral: the general page's ID_Página, created on demand;
    // 0 after showing the failure.
    qint64 Retorna_Id_Pagina_Geral();

    // Layouts_Salvar: rewrites the exam's report pages from the document in one
    // transaction. Placed images get new rows in slot order; their overlay,
    // unedited-copy and backup rows follow the new id, and each keeps the user
    // who stored it. On success `newIds` maps each moved image's old id to its
    // new one (the strip's tags are refreshed by id). On any failure nothing
    // changes and false is returned; a document that is not XML is ignored
    // silently.
    // With the strip's thumbnails given, a slot whose path is a thumbnail's is
    // matched to the row of that thumbnail's id; otherwise, or when that row is
    // gone, to this exam's row of the same stored name.
    // An exam shown unsigned that was signed meanwhile (by another
    // workstation) is not written: the user is told, `signedElsewhere` is set.
    bool Layouts_Salvar(const QString &document, QHash<qint64, qint64> *newIds = nullptr,
                        const QList<StripImage> &strip = {}, bool *signedElsewhere = nullptr);

    // Nome_Imagem_Laudo: ImagesFolder + exam number + three digits + ".jpg" for
    // the first number whose name is used by no image file, no local clip and
    // no image row. Empty when none of 001 to 999 is free or the exam number
    // cannot be part of a file name: the caller refuses to store the image.
    QString Nome_Imagem_Laudo() const;

    // The stored image name of a full path: the file name without folder.
    static QString storedName(const QString &fullPath);

    // Failures wait in `later` (told when the caller's transaction ended)
    // instead of showing a box at once; nullptr shows them at once.
    void deferMessagesTo(DeferredMessages *later) { m_later = later; }

private:
    bool exec(class QSqlQuery &query, const QString &context);
    qint64 insertedId(class QSqlQuery &query);
    void showFailure(const QString &context, const QSqlError &error);

    QSqlDatabase m_db;
    Context m_context;
    // While a save's transaction is open its failures wait here.
    DeferredMessages *m_later = nullptr;
};
