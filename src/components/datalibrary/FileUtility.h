#pragma once

#include "components/datalibrary/DataObject.h"

#include <QString>

// File operations whose failures the caller reports with the standard error
// tail (number and text).
class FileUtility : public DataObject
{
public:
    // True for an existing file or folder.
    static bool exists(const QString &path);

    // Renames a file; fails when the target already exists.
    bool rename(const QString &from, const QString &to);
    // Removes a file; true also when it was not there.
    bool remove(const QString &path);
};
