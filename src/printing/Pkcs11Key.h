#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

typedef struct evp_pkey_st EVP_PKEY;
typedef struct x509_st X509;

// A signing key and its certificate on a PKCS#11 token, found by label. The
// modules are the ones p11-kit registers on this workstation (its system and
// user configuration), never a file a caller names: the token is chosen by
// its label. They are loaded and logged in for this object alone: the
// destructor logs out and releases them, so a login never outlives one
// signing.
class Pkcs11Key
{
public:
    enum Result { Ok, WrongPin, NotFound, Failed };

    Pkcs11Key();
    ~Pkcs11Key();
    Pkcs11Key(const Pkcs11Key &) = delete;
    Pkcs11Key &operator=(const Pkcs11Key &) = delete;

    // `token`: the token's label (empty: any token holding the label).
    Result open(const QString &token, const QString &label, const QByteArray &pin);
    // A name that is a file or a library (a path, "….so", "….dll") and so
    // cannot name a token; it is refused before any module is loaded.
    static bool namesAFile(const QString &token);
    static QString fileRefusal(const QString &token);
    QString errorString() const { return m_error; }

    // An RSA key whose private operation is done by the token; owned here.
    EVP_PKEY *key() const { return m_key; }
    X509 *certificate() const { return m_cert; }

    struct Session;   // the open, logged-in session the key signs through

private:
    Result fail(Result result, const QString &text);
    void close();

    std::unique_ptr<Session> m_session;
    EVP_PKEY *m_key = nullptr;
    X509 *m_cert = nullptr;
    QString m_error;
};
