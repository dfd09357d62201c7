#pragma once

#include <QList>
#include <QString>
#include <QVariant>

// The three lists a criteria panel offers, each a shown text and the value
// the criteria keep.
struct CriteriaChoice
{
    QString text;
    QVariant value;
};

namespace CriteriaLists {

// The exam types the profile sees in the clinic, by name; value Código_Tipo.
QList<CriteriaChoice> examTypes();
// The sources by code; value the code.
QList<CriteriaChoice> sources();
// The requesting physicians by name; value the name.
QList<CriteriaChoice> physicians();

} // namespace CriteriaLists
