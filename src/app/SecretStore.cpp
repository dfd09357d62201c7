/*
 * Seals and opens stored secrets with libsodium's secretbox, keeping the key from the configured
 * key file in memory once it has been read. encrypt and decrypt each clear the last error and load
 * the key on demand through loadKey. When they fail, they leave a message for errorText. The key
 * bytes are wiped on destruction and on assignment. Copies take only the file name and the error,
 * and load the key again when they first need it.
 */
#include "app/SecretStore.h"

#include "app/ConfigKeys.h"
#include "app/ConfigReader.h"

#include <QFile>
#include <QFileInfo>

#include <sodium.h>

namespace {
const QLatin1String kPrefix("vs1:");
}

SecretStore::SecretStore(const QString &keyFile)
    : m_keyFile(keyFile)
{
}

SecretStore SecretStore::fromConfig(const ConfigReader &config)
{
    return SecretStore(config.value(ConfigKeys::SecretKeyFile).trimmed());
}

SecretStore::~SecretStore()
{
    if (!m_key.isEmpty())
        sodium_memzero(m_key.data(), size_t(m_key.size()));
}

SecretStore::SecretStore(const SecretStore &other)
    : m_keyFile(other.m_keyFile), m_error(other.m_error)
{
}

SecretStore &SecretStore::operator=(const SecretStore &other)
{
    if (this != &other) {
        if (!m_key.isEmpty())
            sodium_memzero(m_key.data(), size_t(m_key.size()));
        m_key.clear();
        m_keyFile = other.m_keyFile;
        m_error = other.m_error;
    }
    return *this;
}

bool SecretStore::looksSealed(const QString &text)
{
    return text.startsWith(kPrefix);
}

bool SecretStore::loadKey()
{
    // Once read, the key stays cached, so the file is opened only once per object.
    if (m_key.size() == crypto_secretbox_KEYBYTES)
        return true;
    if (sodium_init() < 0) {
        m_error = QStringLiteral("Não foi possível iniciar a biblioteca de criptografia.");
        return false;
    }
    if (m_keyFile.isEmpty()) {
        m_error = QStringLiteral("O arquivo de configuração não indica o arquivo da chave das senhas guardadas (SecretKeyFile).");
        return false;
    }
    QFile file(m_keyFile);
    if (!QFileInfo(m_keyFile).isFile()) {
        m_error = QStringLiteral("Não foi localizado o arquivo da chave das senhas guardadas '%1'.").arg(m_keyFile);
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("Não foi possível ler o arquivo da chave das senhas guardadas '%1': %2")
                      .arg(m_keyFile, file.errorString());
        return false;
    }
    // Asking for one byte more than a key lets a longer file show up as the wrong size: a 33-byte
    // file reads 33 bytes and is refused, and so is a 31-byte one.
    QByteArray bytes = file.read(crypto_secretbox_KEYBYTES + 1);
    if (bytes.size() != crypto_secretbox_KEYBYTES) {
        sodium_memzero(bytes.data(), size_t(bytes.size()));
        m_error = QStringLiteral("O arquivo da chave das senhas guardadas '%1' não tem os %2 bytes de uma chave.")
                      .arg(m_keyFile)
                      .arg(crypto_secretbox_KEYBYTES);
        return false;
    }
    // m_key now shares the buffer; writing through bytes.data() gives bytes its own copy first, so
    // the wipe leaves m_key intact.
    m_key = bytes;
    sodium_memzero(bytes.data(), size_t(bytes.size()));
    return true;
}

bool SecretStore::encrypt(const QString &plain, QString *sealed)
{
    m_error.clear();
    if (!loadKey())
        return false;
    QByteArray message = plain.toUtf8();
    // Layout is nonce, then MAC, then ciphertext: a 5-byte UTF-8 secret gives 24 + 16 + 5 = 45
    // bytes, which is 60 base64 characters after the prefix.
    QByteArray box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + message.size(), Qt::Uninitialized);
    auto *nonce = reinterpret_cast<unsigned char *>(box.data());
    // A fresh random nonce on each call, so sealing the same text twice gives different results.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char *>(message.constData()),
                          static_cast<unsigned long long>(message.size()), nonce,
                          reinterpret_cast<const unsigned char *>(m_key.constData()));
    sodium_memzero(message.data(), size_t(message.size()));
    *sealed = kPrefix + QString::fromLatin1(box.toBase64());
    return true;
}

bool SecretStore::decrypt(const QString &sealed, QString *plain)
{
    m_error.clear();
    plain->clear();
    // An empty text opens to an empty secret without needing the key file.
    if (sealed.isEmpty())
        return true;
    if (!loadKey())
        return false;
    // Text without the prefix, or with undecodable base64, yields an empty box and is caught by
    // the size check below.
    const QByteArray box = looksSealed(sealed)
        ? QByteArray::fromBase64(sealed.mid(kPrefix.size()).toLatin1(), QByteArray::AbortOnBase64DecodingErrors)
        : QByteArray();
    if (box.size() < int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)) {
        m_error = QStringLiteral("A senha guardada não está cifrada como o Vellumar a grava; grave-a outra vez.");
        return false;
    }
    const auto *nonce = reinterpret_cast<const unsigned char *>(box.constData());
    // Continuing the 45-byte example: cipherSize is 21 and the opened message is 5 bytes.
    const qsizetype cipherSize = box.size() - crypto_secretbox_NONCEBYTES;
    QByteArray message(cipherSize - crypto_secretbox_MACBYTES, Qt::Uninitialized);
    // Fails when the MAC does not match, meaning another key or altered text; plain was cleared
    // above, so it stays empty.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(message.data()), nonce + crypto_secretbox_NONCEBYTES,
                                   static_cast<unsigned long long>(cipherSize), nonce,
                                   reinterpret_cast<const unsigned char *>(m_key.constData()))
        != 0) {
        m_error = QStringLiteral("A senha guardada não pôde ser aberta com a chave '%1': ela foi gravada com outra chave "
                                 "ou foi alterada; grave-a outra vez.")
                      .arg(m_keyFile);
        return false;
    }
    *plain = QString::fromUtf8(message);
    sodium_memzero(message.data(), size_t(message.size()));
    return true;
}
