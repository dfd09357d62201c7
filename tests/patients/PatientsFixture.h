#pragma once

#include "TestDatabases.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <memory>

// A shared database with the schema, held by ConnectionHolder and named by
// the data environment, with one clinic, a user and a profile in the session.
class PatientsFixture
{
public:
    explicit PatientsFixture(const QString &engine);
    ~PatientsFixture();

    bool isReady() const { return m_ready; }
    QString error() const { return m_error; }
    QSqlDatabase db() const { return m_db->db(); }
    QString connectionName() const { return m_name; }

    // Runs a statement (bound values in order); false with error() set.
    bool exec(const QString &sql, const QVariantList &binds = {});
    // First column of the first row, invalid when none.
    QVariant scalar(const QString &sql, const QVariantList &binds = {});
    // The id of the last row added to `table` (its key column).
    int lastId(const QString &table, const QString &keyColumn);

    // A patient row written directly, with the soundex codes as the record keeps them.
    int addPatient(const QString &first, const QString &middle, const QString &last, const QString &rg = {},
                   const QString &cic = {}, const QString &externalId = {});
    // An exam type of a clinic, mapped (table 3) to `code` when given.
    int addExamType(int codigo, const QString &name, int clinic, const QString &mappedCode = {});

    int clinicId = 0;
    int otherClinicId = 0;
    int userId = 0;
    int profileId = 0;

private:
    QString m_name;
    std::unique_ptr<TestDatabases::Fresh> m_db;
    bool m_ready = false;
    QString m_error;
};

// Opens the fixture for the row's engine, or skips/fails.
#define VL_PATIENTS_FIXTURE(var, engine)                                                         \
    PatientsFixture var(engine);                                                                 \
    if (!var.isReady()) {                                                                        \
        if (QString(engine) == QLatin1String("postgresql") && !TestDatabases::postgresRequired()) \
            QSKIP("PostgreSQL not configured");                                                  \
        QFAIL(qPrintable(var.error()));                                                          \
    }
