#pragma once

#include "app/ClinicFolders.h"

#include <QString>
#include <QStringList>

// Removal of one exam from the working tables, with its files. Every row goes
// in one transaction; the image, unedited-copy and sound files are deleted
// only after it committed, each by its exact stored name.
class ExamRemoval
{
public:
    // Images, unedited images and audio.
    using Folders = ClinicFolders;

    ExamRemoval(const QString &connectionName, const Folders &folders);

    // Removes the exam's rows and then its files. A stage or responsible
    // failure is shown and the removal goes on (the cascade takes those rows
    // too); a failure of the rest shows its message, rolls everything back and
    // deletes no file. True when the rows are gone, whatever happened to the
    // files (each failed file was reported).
    bool remove(const QString &number, int userId);

    // Files the last removal deleted and those it could not.
    const QStringList &deletedFiles() const { return m_deleted; }
    const QStringList &failedFiles() const { return m_failed; }

    // A stored file name that names a file in its folder and nothing else.
    static bool isPlainFileName(const QString &name);

private:
    bool collectFiles(const QString &number, QStringList *files);

    QString m_connection;
    Folders m_folders;
    QStringList m_deleted;
    QStringList m_failed;
};
