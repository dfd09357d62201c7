#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <map>

// Fills a database with a clinic of a given size for the benchmarks: patients,
// exam types with automatic numbering, and exams with what a typical exam has
// (two pages, four images with overlay, unedited copy and disc backup, three
// stages with their history, codes, responsibles, some audio and Bethesda
// answers). Rows go in with bound multi-row inserts, one transaction per
// batch of exams.
class ClinicGenerator
{
public:
    // Exam types the generator creates (codes 1 to 5) and their Siglas.
    static const QStringList &siglas();
    // The health plans the exams name (registered by prepare()).
    static const QStringList &healthPlans();

    explicit ClinicGenerator(QSqlDatabase db);

    // The shared schema and the exam types; safe to run on a filled database.
    bool prepare();
    bool addPatients(qint64 first, qint64 count);
    // Exams with the given numbers, of type `type`, for patients 1..patients.
    bool addExams(const QStringList &numbers, int type, qint64 patients);

    // The number of the i-th generated exam (0-based): five types in turn,
    // the year and counter of its type, its Sigla.
    static QString examNumber(qint64 i);
    static int examType(qint64 i) { return int(i % 5) + 1; }

    // Everything at once, reporting progress after every batch.
    bool generate(qint64 exams, qint64 patients, const std::function<void(qint64 done)> &progress = {});

    QString error() const { return m_error; }

private:
    // Multi-row INSERT with bound values; statements are prepared once per
    // number of rows.
    class Rows
    {
    public:
        Rows(ClinicGenerator *owner, const QString &table, const QStringList &columns);
        bool add(const QVariantList &row);
        bool flush();

    private:
        ClinicGenerator *m_owner;
        QString m_table;
        QStringList m_columns;
        QVariantList m_pending;
        int m_rows = 0;
        std::map<int, QSqlQuery> m_prepared;
    };

    bool fail(const QString &what, const QSqlQuery &q);
    // ids keyed by "number|n" from a query over the batch's numbers.
    bool idsByNumber(const QString &sql, const QStringList &numbers, QHash<QString, int> *ids);

    QSqlDatabase m_db;
    QString m_error;
};

namespace BenchDatabase {

// Opens the benchmark's clinic under `connectionName`: $VELLUMAR_BENCH_DB, or
// a SQLite file in a temporary folder kept for the run. False with the reason
// (the connection's password left out).
bool open(const QString &connectionName, QString *error);
// open(), then, when the clinic has no exams, $VELLUMAR_BENCH_EXAMS exams
// (default 20,000) with patients and the rest in proportion.
bool openWithExams(const QString &connectionName, QString *error);
// open(), then, when the clinic has no patients, $VELLUMAR_BENCH_PATIENTS
// patients (default 300,000) and no exams.
bool openWithPatients(const QString &connectionName, QString *error);

} // namespace BenchDatabase
