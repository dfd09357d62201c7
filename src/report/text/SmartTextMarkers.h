#pragma once

#include <QString>

// Smart-text markers in a report text: "@" alone (a bare marker) or "@"
// followed by exactly three digits naming a smart text (@007 is number 7).
// Positions are 0-based indexes into the plain text.
namespace SmartTextMarkers {

constexpr int NumberedLength = 4;

// The number of the marker starting at `index`, or -1 when the "@" there is
// bare (fewer than three digits follow, or a line break comes first).
int numberAt(const QString &text, int index);
// The length of the marker at `index`: 4 for a numbered marker, 1 for a bare one.
int lengthAt(const QString &text, int index);
// True when `text` is exactly one numbered marker.
bool isMarker(const QString &text);
// "@" and the number in three digits.
QString marker(int number);

// Up to 15 characters before the marker, after " ..."; empty at the start.
// Line breaks are left out.
QString textBefore(const QString &text, int index);
// Up to 15 characters after the marker, then " ..."; empty at the end.
QString textAfter(const QString &text, int index, int markerLength);

// The substring of `text` from the 1-based `start` (0 counts as 1), at most
// `length` characters; empty when the text is empty, the start lies past its
// end, or the length is 0.
QString RetornarTexto(const QString &text, int start, int length);

} // namespace SmartTextMarkers
