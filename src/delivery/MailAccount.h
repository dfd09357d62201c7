#pragma once

#include "app/SecretStore.h"
#include "components/datalibrary/DataObject.h"

#include <QSqlDatabase>
#include <QString>

// A user's sending account: the row of Padrão_Internet whose ID_Usuário is
// the user. The logon password is kept sealed by the secrets layer and is
// opened only here.
class MailAccount : public DataObject
{
public:
    struct Data
    {
        QString name;           // Nome: the sender's display name
        QString address;        // Email
        QString host;           // SMTPHost
        int port = 0;           // Porta, 0 when not configured
        QString logonName;      // POPUsername
        QString logonPassword;  // POPPassword, opened
        bool ssl = false;       // SSLHabilitar
        // The dial-up entry: always a permanent connection.
        QString phoneBook = QStringLiteral("Banda Larga");
    };

    // Error numbers besides the engine's.
    enum Error { Incomplete = 120, SecretFailed = -4 };

    MailAccount(const QSqlDatabase &db, const SecretStore &secrets);

    // The user's complete account. False with Incomplete when there is no row
    // or a required value (name, address, host, logon name, password) is
    // empty; with SecretFailed when the password does not open; else with
    // the engine's error.
    bool read(int userId);
    // read(), showing the reason in a box when it fails: message 120 when
    // the account is incomplete.
    bool Pega_Dados_Email(int userId);
    const Data &data() const { return m_data; }

    // Stores the user's account, the password sealed; adds the row when the
    // user has none.
    bool save(int userId, const Data &data);

private:
    QSqlDatabase m_db;
    SecretStore m_secrets;
    Data m_data;
};
