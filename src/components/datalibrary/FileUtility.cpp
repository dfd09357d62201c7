/*
 * Wraps QFile and QFileInfo so file failures land in the DataObject error: a missing source or an
 * existing target is -1 with a message, and a failed QFile call stores its QFileDevice::FileError
 * value and text.
 */
#include "components/datalibrary/FileUtility.h"

#include <QFile>
#include <QFileInfo>

bool FileUtility::exists(const QString &path)
{
    // An empty path is false without touching the file system.
    return !path.isEmpty() && QFileInfo::exists(path);
}

bool FileUtility::rename(const QString &from, const QString &to)
{
    clearError();
    QFile file(from);
    if (!file.exists()) {
        setError(-1, QStringLiteral("O arquivo '%1' não existe.").arg(from));
        return false;
    }
    if (QFileInfo::exists(to)) {
        setError(-1, QStringLiteral("O arquivo '%1' já existe.").arg(to));
        return false;
    }
    if (!file.rename(to)) {
        setError(int(file.error()), file.errorString());
        return false;
    }
    return true;
}

bool FileUtility::remove(const QString &path)
{
    clearError();
    QFile file(path);
    if (!file.exists())
        return true;
    if (!file.remove()) {
        setError(int(file.error()), file.errorString());
        return false;
    }
    return true;
}
