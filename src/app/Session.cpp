/*
 * Keeps one process-wide session, created on first use; log-off resets only its user fields.
 */
#include "app/Session.h"

Session &Session::current()
{
    static Session session;
    return session;
}

void Session::clearUser()
{
    currentUserId = 0;
    currentUserLogin.clear();
    currentUserName.clear();
    currentProfileId = 0;
    userIsMaster = false;
}
