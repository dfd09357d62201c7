/*
 * Hashes and checks user passwords with libsodium's Argon2id string functions, each call first
 * making sure the library started. The encoded text that hash returns is what verify and
 * needsRehash read back later.
 */
#include "app/PasswordHash.h"

#include <sodium.h>

namespace PasswordHash {

namespace {
bool ready()
{
    // Function-local static: sodium_init runs on the first call only, and every later call reuses
    // its result.
    static const bool ok = sodium_init() >= 0;
    return ok;
}
}

QString hash(const QString &password)
{
    if (!ready())
        return QString();
    QByteArray plain = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    const int rc = crypto_pwhash_str_alg(out, plain.constData(), plain.size(),
                                         crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                         crypto_pwhash_MEMLIMIT_INTERACTIVE,
                                         crypto_pwhash_ALG_ARGON2ID13);
    // Wipes the UTF-8 copy of the password whether hashing succeeded or not.
    sodium_memzero(plain.data(), plain.size());
    return rc == 0 ? QString::fromLatin1(out) : QString();
}

bool verify(const QString &encodedHash, const QString &password)
{
    if (!ready() || encodedHash.isEmpty())
        return false;
    const QByteArray stored = encodedHash.toLatin1();
    // libsodium reads the stored hash as a NUL-terminated string inside a STRBYTES buffer, so
    // longer text is refused here.
    if (stored.size() >= crypto_pwhash_STRBYTES)
        return false;
    QByteArray plain = password.toUtf8();
    const bool ok = crypto_pwhash_str_verify(stored.constData(), plain.constData(), plain.size()) == 0;
    sodium_memzero(plain.data(), plain.size());
    return ok;
}

bool needsRehash(const QString &encodedHash)
{
    if (!ready())
        return false;
    const QByteArray stored = encodedHash.toLatin1();
    // A nonzero result covers both a hash made with other costs and text libsodium cannot parse,
    // so either one asks for a new hash.
    return crypto_pwhash_str_needs_rehash(stored.constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0;
}

} // namespace PasswordHash
