#pragma once

#include "SchemaDatabase.h"

#include <QString>

// A shared database with the schema, held by ConnectionHolder and named by
// the data environment, with one clinic, a user and a profile in the session.
class PatientsFixture : public SchemaDatabase
{
public:
    explicit PatientsFixture(const QString &engine);
    ~PatientsFixture() override;

    // A patient row written directly, with the soundex codes as the record keeps them.
    int addPatient(const QString &first, const QString &middle, const QString &last, const QString &rg = {},
                   const QString &cic = {}, const QString &externalId = {});
    // An exam type of a clinic, mapped (table 3) to `code` when given.
    int addExamType(int codigo, const QString &name, int clinic, const QString &mappedCode = {});

    int clinicId = 0;
    int otherClinicId = 0;
    int userId = 0;
    int profileId = 0;
};

#define VL_PATIENTS_FIXTURE(var, engine) VL_SCHEMA_FIXTURE(PatientsFixture, var, engine)
