#include "app/startup/SingleInstance.h"

#include <QDir>
#include <QHostInfo>
#include <QStandardPaths>

QString SingleInstance::defaultLockFile()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    // The host is part of the name so that a home folder shared between
    // workstations still allows one instance on each.
    return QDir(folder).filePath(QStringLiteral("vellumar-%1.lock").arg(QHostInfo::localHostName()));
}

SingleInstance::SingleInstance(const QString &lockFile)
    : m_lock(std::make_unique<QLockFile>(lockFile))
{
    m_lock->setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::acquire()
{
    return m_lock->isLocked() || m_lock->tryLock(0);
}

bool SingleInstance::isHeld() const
{
    return m_lock->isLocked();
}
