#pragma once

#include <QList>
#include <QString>

// The report text of a coding stage: one line per attached code, laid out by
// the stage's arrangement and content.
namespace CodeLines {

struct Code
{
    QString code;
    QString text;
    QString organ;  // ICD-10 only; empty when none
};

// The arrangement and the content, two digits each: 2 and 3 give "0203".
QString layoutKey(int arrangement, int content);

// One line per code, each ended by CR LF. With `withOrgans` (ICD-10) the
// organ's name leads the first line of each run of codes on one organ. A key
// outside the nine gives an empty line per code.
QString build(const QString &key, const QList<Code> &codes, bool withOrgans);

} // namespace CodeLines
