/*
 * Every thirty seconds between start() and stop(), refreshes the named workstation's session on
 * the session server, looking the connection up again by name at each beat so that a reopened
 * connection is picked up.
 */
#include "app/startup/SessionHeartbeat.h"

#include "app/startup/ServerSession.h"

#include <QSqlDatabase>

SessionHeartbeat::SessionHeartbeat(QObject *parent)
    : QObject(parent)
{
    m_timer.setInterval(ServerSession::HeartbeatIntervalSeconds * 1000);
    connect(&m_timer, &QTimer::timeout, this, &SessionHeartbeat::beat);
}

void SessionHeartbeat::start(const QString &connectionName, const QString &workstationName)
{
    m_connection = connectionName;
    m_workstation = workstationName;
    m_timer.start();
}

void SessionHeartbeat::stop()
{
    m_timer.stop();
}

void SessionHeartbeat::beat()
{
    const QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    // A lost connection is not fatal here; the next beat tries again.
    if (db.isOpen())
        ServerSession(db).heartbeat(m_workstation);
}
