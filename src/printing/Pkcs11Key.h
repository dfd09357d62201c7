#pragma once

#include <QByteArray>
#include <QLibrary>
#include <QString>

#include <memory>

typedef struct evp_pkey_st EVP_PKEY;
typedef struct x509_st X509;

// A signing key and its certificate on a PKCS#11 token, found by label. The
// module is loaded and logged in for this object alone: the destructor logs
// out and finalizes it, so a login never outlives one signing.
class Pkcs11Key
{
public:
    enum Result { Ok, WrongPin, NotFound, Failed };

    Pkcs11Key();
    ~Pkcs11Key();
    Pkcs11Key(const Pkcs11Key &) = delete;
    Pkcs11Key &operator=(const Pkcs11Key &) = delete;

    Result open(const QString &module, const QString &label, const QByteArray &pin);
    QString errorString() const { return m_error; }

    // An RSA key whose private operation is done by the token; owned here.
    EVP_PKEY *key() const { return m_key; }
    X509 *certificate() const { return m_cert; }

    struct Session;   // the open, logged-in session the key signs through

private:
    Result fail(Result result, const QString &text);
    void close();

    QLibrary m_module;
    std::unique_ptr<Session> m_session;
    EVP_PKEY *m_key = nullptr;
    X509 *m_cert = nullptr;
    QString m_error;
};
