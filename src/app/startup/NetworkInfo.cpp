/*
 * Finds the computer's host name and the first IPv4 address of an interface that is up, running
 * and not loopback. When there is no such address, it reports why through a status and a text.
 */
#include "app/startup/NetworkInfo.h"

#include <QHostInfo>
#include <QNetworkInterface>

NetworkInfo NetworkInfo::probe()
{
    NetworkInfo info;
    info.computerName = QHostInfo::localHostName();
    bool anyUp = false;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &nic : interfaces) {
        const auto flags = nic.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning)
            || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        anyUp = true;
        for (const QNetworkAddressEntry &entry : nic.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol) {
                info.address = entry.ip().toString();
                // Returns at the first IPv4 address found, in the order allInterfaces gives, with
                // status left at 0 and no text.
                return info;
            }
        }
    }
    // Messaging between workstations needs a network; a machine with none
    // still starts, on its own.
    info.status = anyUp ? 2 : 1;
    // Status 1 means no active interface at all; status 2 means there are active interfaces, but
    // none has an IPv4 address.
    info.statusText = anyUp ? QStringLiteral("Nenhum endereço IPv4 foi encontrado nesta estação.")
                            : QStringLiteral("Nenhuma placa de rede ativa foi encontrada nesta estação.");
    return info;
}
