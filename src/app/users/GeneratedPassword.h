#pragma once

#include <QString>

// Passwords the program chooses itself (the demo clinic's accounts, internet
// passwords of patients): drawn from libsodium's random generator, from an
// alphabet without look-alike characters (0/O, 1/l/I) so that they survive
// being read off a screen or a printed page.
namespace GeneratedPassword {

QString make(int length = 12);

} // namespace GeneratedPassword
