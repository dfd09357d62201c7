#pragma once

#include <QString>
#include <QStringList>

// The users offered by the login window: active users with a profile of the
// workstation's clinic or of every clinic (a user is listed once per profile).
struct LoginUsers
{
    QStringList names;
    int selected = -1;  // the remembered user's row, compared ignoring case
    qint64 errorNumber = 0;
    QString errorText;

    // False on a query failure (errorNumber/errorText set).
    bool load(const QString &connectionName, int clinicId, const QString &lastUser);
};
