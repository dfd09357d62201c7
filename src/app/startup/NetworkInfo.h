#pragma once

#include <QString>

// The workstation's identity on the network.
struct NetworkInfo
{
    int status = 0;  // 0 when fine
    QString statusText;
    QString address;  // first IPv4 address of an interface that is up; empty when none
    QString computerName;

    static NetworkInfo probe();
};
