#pragma once

#include "SchemaDatabase.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariant>

// A small clinic for the criteria: profile 1 of clinic 1 sees the types 1
// "Citopatológico" and 2 "Anatomopatológico"; type 7 is hidden from the
// profile, 8 belongs to clinic 2 and 9 was removed. Sources "Central" and
// "D'Ávila", physicians "Dr. Silva" and "Dra. O'Hara". It is the program's
// shared connection while it lives.
class CriteriaClinic : public SchemaDatabase
{
public:
    static constexpr int Profile = 1;
    static constexpr int Clinic = 1;

    explicit CriteriaClinic(const QString &engine);

    // An exam with every flag 0 and no exit date, then the given columns.
    bool addExam(const QString &number, int type, const QDate &date, const QHash<QString, QVariant> &columns = {});
};
