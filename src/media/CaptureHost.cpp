/*
 * Default bodies for the host's permission and area checks, which forward to the session's
 * Permissions, and a frame sink that names stills as folder plus name plus the format's extension.
 */
#include "media/CaptureHost.h"

#include "app/login/Permissions.h"
#include "media/FrameSink.h"
#include "media/StillFile.h"

#include <QFileInfo>

int CaptureHost::permission(const QString &item) const
{
    return Permissions::Verifica_Permissão(item);
}

bool CaptureHost::areaAllowed(int area) const
{
    return Permissions::ProfileAreaAllowed(area);
}

FolderFrameSink::FolderFrameSink(const QString &folder, const QString &name, const QString &formatName)
    : m_folder(folder)
    , m_name(name)
    , m_format(formatName)
{
}

QString FolderFrameSink::stillTarget()
{
    return m_folder + m_name + QLatin1Char('.') + StillFile::extensionFor(m_format);
}

bool FolderFrameSink::stillStored(const QString &file, bool)
{
    // The second argument is ignored; a still counts as stored only when its file exists on disk.
    return QFileInfo::exists(file);
}
