#pragma once

#include <QString>

// One field of the report view's stage grid text ("id,ready,name,login,date"
// items joined by "|"): a stage name or a login may hold "," or "|", so both
// sides write and read the fields through here.
namespace StageGridText {

// "&", "<", ">", "," and "|" as "&amp;", "&lt;", "&gt;", "&#44;" and "&#124;".
QString escaped(const QString &field);
// The field as it was before escaped().
QString unescaped(const QString &field);

} // namespace StageGridText
