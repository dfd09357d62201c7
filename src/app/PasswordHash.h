#pragma once

#include <QString>

// Users' passwords are kept only as Argon2id hashes (libsodium's encoded form,
// which carries its own salt and cost).
namespace PasswordHash {

// Empty when libsodium cannot hash (out of memory).
QString hash(const QString &password);
bool verify(const QString &encodedHash, const QString &password);
// True when the stored hash was made with weaker costs than today's.
bool needsRehash(const QString &encodedHash);

} // namespace PasswordHash
