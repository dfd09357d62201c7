#pragma once

#include <QByteArray>
#include <QString>

class ConfigReader;

// Secrets kept at rest (mail, FTP and certificate passwords): sealed with
// libsodium's secretbox under the 32-byte key of the file the configuration
// names (SecretKeyFile), stored as text fit for a database column or a
// setting: "vs1:" + base64 of nonce and ciphertext.
class SecretStore
{
public:
    explicit SecretStore(const QString &keyFile);
    // The store of the configuration's SecretKeyFile.
    static SecretStore fromConfig(const ConfigReader &config);
    ~SecretStore();
    SecretStore(const SecretStore &other);
    SecretStore &operator=(const SecretStore &other);

    // False with errorText() when the key file cannot be used.
    bool encrypt(const QString &plain, QString *sealed);
    // An empty text opens to an empty secret. False with errorText() when the
    // key is missing, or the text is not a sealed secret of this key.
    bool decrypt(const QString &sealed, QString *plain);

    QString errorText() const { return m_error; }
    QString keyFile() const { return m_keyFile; }

    static bool looksSealed(const QString &text);

private:
    bool loadKey();

    QString m_keyFile;
    QByteArray m_key;
    QString m_error;
};
