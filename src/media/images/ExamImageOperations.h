#pragma once

#include "app/ClinicFolders.h"

#include <QImage>
#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class SettingsStore;

// The image files and image rows of one exam: inserting from disk, from the
// clipboard or from a given file into the active slot of the strip (a
// replacement when the slot holds an image), removing images with their files,
// copying them out, and importing from a removable disc.
//
// The strip itself belongs to the workspace: these operations take the tags of
// the slots they act on and return the new tag (or the slots to clear), and
// the caller updates the thumbnails and the page canvas.
//
// Rows are found by image id within this exam. Every change of several rows is
// one transaction, and files are deleted only after it commits.
class ExamImageOperations
{
public:
    struct Context {
        QString examNumber;             // empty: no exam selected
        bool examSigned = false;
        int userId = 0;
        ClinicFolders folders;          // images, unedited images, local and shared video
        // The session profile's permission item (0 none, 1 view, 2 full).
        std::function<int(const QString &item)> permission;

        // The configured folders, the session's user and profile.
        static Context fromSession(const QString &examNumber, bool examSigned);
    };

    // What the caller shows after an insertion.
    struct Inserted {
        qint64 id = 0;
        QString name;           // stored image name
        QString fullPath;       // ImagesFolder + name
        QString tag;            // the slot's new thumbnail tag
        bool replaced = false;
        QString replacedPath;   // the old full path, for the page canvas
    };

    // Optional parts of an insertion.
    struct InsertOptions {
        QString overlayXml;     // stored as the image's ApliqueXML
        QString originalName;   // unedited copy already in UneditedImagesFolder
    };

    // One slot of the strip given to a removal or an export.
    struct Slot {
        int index = -1;
        QString tag;
    };

    struct Removal {
        QList<int> cleared;             // slots whose picture and tag are to be cleared
        QStringList removedNames;       // stored names, for the page canvas
    };

    // Ending of the file names of each source.
    static inline const QString DiskEnding = QStringLiteral("ins");
    static inline const QString ClipboardEnding = QStringLiteral("clp");
    static inline const QString RemovableDiscEnding = QStringLiteral("ine");
    static inline const QString SpecialEnding = QStringLiteral("esp");

    ExamImageOperations(const QSqlDatabase &db, Context context, SettingsStore *settings = nullptr);

    const Context &context() const { return m_context; }

    // The comment every new or replaced image starts with, byte for byte.
    static QString emptyComment();

    // The free form of a requested name: "," becomes "_"; when the name is
    // taken by a file in ImagesFolder or by an image row, base + "0" + ext,
    // base + "1" + ext, ... Empty when no name can be made.
    QString freeName(const QString &requested) const;

    // Whether an image may be inserted now (an exam, not signed and, unless
    // told otherwise, "inseririmagens"); shows why not. Callers ask before
    // opening a dialog; every insertion checks again.
    bool insertionAllowed(bool needsPermission = true);

    // Mode 0, the file chosen on disk: needs "inseririmagens".
    std::optional<Inserted> insertFromDisk(const QString &activeTag, const QString &source);
    // Mode 1, the clipboard picture: needs "inseririmagens".
    std::optional<Inserted> insertPicture(const QString &activeTag, const QImage &picture);
    // Mode 2, a given file (removable disc, special and integration images);
    // an empty ending gives "esp".
    std::optional<Inserted> insertFile(const QString &activeTag, const QString &source, const QString &ending,
                                       const InsertOptions &options = {});

    // "Remover": the selected slots plus the active one, last to first.
    // Needs "removerimagens". Images on report pages of a signed exam stay,
    // and so does a video still whose clip is archived or elsewhere.
    Removal removeImages(const QList<Slot> &items);

    // The file "Salvar como" and "Salvar na pasta" copy for a tag: the image,
    // or for a video still its clip (local first, then the archive). Empty
    // after showing why.
    QString exportSource(const QString &tag);
    // "Salvar como": copies the slot's file to `target`.
    bool saveAs(const QString &tag, const QString &target);
    // "Salvar na pasta": copies the slots' files into `folder`, last first,
    // asking before replacing a file. Returns the files written.
    QStringList saveToFolder(const QList<Slot> &items, const QString &folder);

    // The removable disc: the registration value its file names contain, from
    // "DISCO REMOVIVEL"/"IMAGEMESPECIALINSERIRCAMPO"; "*" for any file. Empty
    // after showing why.
    QString removableDiscKey();
    // The file dialog's name pattern and filter for a key.
    static QString removableDiscPattern(const QString &key);
    static QString removableDiscFilter(const QString &key);
    // Imports each file as a new image (ending "ine"), in order; a source is
    // deleted only when "REMOVER" is on (off by default) and its copy and row
    // are stored. Stops at the first failure; returns what was inserted.
    QList<Inserted> importFromDisc(const QStringList &files);

    // The page of an image of this exam: found by id, or by stored name when
    // the tag has no id. Num_Página below 1 is the general page.
    struct PageOf {
        qint64 imageId = 0;
        qint64 pageId = 0;
        int pageNumber = 0;
    };
    std::optional<PageOf> pageOf(const QString &tag, bool *failed = nullptr);

private:
    bool requireExam(const QString &text);
    bool requireUnsigned();
    bool requirePermission(const QString &item, int refusalText);
    // The replacement question for the active slot's image; false on Cancel.
    std::optional<PageOf> confirmReplacement(const QString &activeTag, bool *cancelled);
    std::optional<Inserted> store(const QString &activeTag, const std::optional<PageOf> &old, const QString &name,
                                  const InsertOptions &options);
    std::optional<Inserted> insertCopy(const QString &activeTag, const QString &source, const QString &ending,
                                       const InsertOptions &options);
    bool copyInto(const QString &source, const QString &target);
    bool removeOne(const QString &tag, bool *stopAll, bool *signedAsked, Removal *result);
    bool nameTaken(const QString &name) const;
    void showSqlFailure(const QString &context, const QSqlError &error);

    QSqlDatabase m_db;
    Context m_context;
    SettingsStore *m_settings;
};
