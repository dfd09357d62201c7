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

QString SingleInstance::lockFileFor(const QString &identity)
{
    // Only letters and digits of the name reach the file name.
    QString safe;
    for (const QChar c : identity)
        safe += c.isLetterOrNumber() ? c : QLatin1Char('_');
    QString file = defaultLockFile();
    file.chop(5);   // ".lock"
    return file + QLatin1Char('-') + safe + QStringLiteral(".lock");
}

void SingleInstance::setIdentity(const QString &identity)
{
    if (identity.trimmed().isEmpty() || m_lock->isLocked())
        return;
    m_lock = std::make_unique<QLockFile>(lockFileFor(identity.trimmed()));
    m_lock->setStaleLockTime(0);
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
