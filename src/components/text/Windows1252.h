#pragma once

#include <QByteArray>
#include <QString>

// The Windows-1252 code page of the clinics' older files (INI files, RTF
// escapes, label printers). The five unassigned bytes map to their C1 code
// points so that they survive a round trip.
namespace Windows1252 {

QString decode(const QByteArray &bytes);
QChar decode(unsigned char byte);
// False when a character has no Windows-1252 byte (`out` then holds the bytes
// of the characters before it).
bool encode(const QString &text, QByteArray *out);
// The byte of one character, or -1 when it has none.
int byteOf(QChar c);

} // namespace Windows1252
