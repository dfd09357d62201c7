#pragma once

// What the files of DemoClinic share: the planned exams and the writer of the
// demo's rows.

#include "app/demo/DemoContent.h"
#include "components/datalibrary/QueryRunner.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace DemoClinicInternal {

using Row = QList<QPair<QString, QVariant>>;

const DemoContent::ExamType &typeOf(int code);

// The stored name of a demo physician's signature picture.
QString signatureName(int index);

struct PlannedExam
{
    const DemoContent::Exam *exam = nullptr;
    QDate date;
    QString number;
};

// Rows written in order, remembering the first failure.
class Rows
{
public:
    explicit Rows(const QSqlDatabase &db) : m_runner(db.connectionName()) {}

    // The new row's id for tables with an engine-given key, 0 for the others,
    // -1 after a failure (this one or an earlier one).
    int insert(const QString &table, const Row &row);

    // A statement of the program's own (no values from outside).
    bool exec(const QString &sql);
    void fail(int number, const QString &text);
    bool failed() const { return !m_text.isEmpty(); }
    int errorNumber() const { return m_number; }
    QString errorText() const { return m_text; }

private:
    static bool hasIdentity(const QString &table);

    QueryRunner m_runner;
    int m_number = 0;
    QString m_text;
};

struct StageConfig
{
    int id = 0;
    int kind = 0;
    QString name;
};

// Writes the demo's rows; the ids each step needs from the ones before.
class Writer
{
public:
    Writer(const QSqlDatabase &db, const QDate &today) : rows(db), m_db(db), m_today(today) {}

    Rows rows;
    int clinicId = 0, workstationId = 0, clientId = 0;
    int masterId = 0, physicianId = 0;
    int masterProfile = 0, physicianProfile = 0;
    QList<int> pathologistIds;
    QHash<int, QList<StageConfig>> defaultStages;   // by Código_Tipo
    // Every group's stages, by Código_Tipo and the group's position in the type.
    QHash<QPair<int, int>, QList<StageConfig>> groupStages;
    QList<int> healthPlanIds;
    QList<QList<int>> planIds;
    QHash<QString, int> systemIds, icd10Ids, topographyIds, morphologyIds, organIds;
    QList<int> patientIds;

    void clinic(const QString &workstation);

    // With `signatures` each physician gets the signature picture of that name.
    void pathologists(bool signatures);
    void users(const QString &masterPassword, const QString &physicianPassword);
    // The physician's sending account: the local test server on port 1025.
    void mailAccount(const QString &secretKeyFile);
    void examTypes(const QHash<int, int> &lastThisYear);
    void registries();
    // Operators, plans' price tables, the fee table and the calculation kind.
    void billing();
    static int feeTableId();
    // How the coding stages write their codes.
    void coding();
    void patients(const QStringList &internetPasswords);
    // One signed exam per health plan in the archive, years ago.
    void archivedExams();
    // The trainee physicians and their users, and what the echocardiography
    // exams (written before) hold of them; carla's compilation choices.
    void echocardiography();

    // The exam's row, stages, codes, responsible and pages; the images' rows
    // are named by `stills`.
    // `videoStill`: the still of a clip (its row is marked a video); -1 none.
    void exam(const PlannedExam &planned, int position, const QStringList &stills, int videoStill = -1);
    // The label types and this workstation's four buttons on `printers`.
    void labels(const QStringList &printers);

private:
    QSqlDatabase m_db;
    QDate m_today;
};

} // namespace DemoClinicInternal
