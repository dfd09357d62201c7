/*
 * Builds a password of `length` characters, each drawn uniformly by libsodium from the alphabet;
 * empty when `length` is not positive or libsodium cannot initialise.
 */
#include "app/users/GeneratedPassword.h"

#include <sodium.h>

namespace GeneratedPassword {

QString make(int length)
{
    // sizeof counts the terminating NUL, so `size` is the 57 usable characters and
    // randombytes_uniform(size) returns an index from 0 to 56.
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    constexpr quint32 size = sizeof(alphabet) - 1;
    if (sodium_init() < 0 || length <= 0)
        return QString();
    QString out;
    out.reserve(length);
    for (int i = 0; i < length; ++i)
        out += QLatin1Char(alphabet[randombytes_uniform(size)]);
    return out;
}

} // namespace GeneratedPassword
