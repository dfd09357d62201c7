// Generates a large clinic for the benchmarks:
//   bench_clinic [--exams N] [--patients N] [--connection TEXT]
// The connection text comes from --connection or $VELLUMAR_BENCH_DB, e.g.
// "Provider=SQLite;Data Source=/tmp/clinica.db". Default size: 1,000,000 exams
// and 300,000 patients (patients default to 30% of the exams).
#include "data/ConnectionString.h"
#include "data/Database.h"
#include "ClinicGenerator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTextStream>

// Parses the options, opens the connection "clinic", refuses a database that already holds exams,
// then generates the data while reporting progress. Exit status 2 means bad arguments or no usable
// connection text; 1 means a failure to open, prepare or generate, or that exams already exist.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout), err(stderr);
    qint64 exams = 1000000;
    qint64 patients = -1;
    QString connectionText = qEnvironmentVariable("VELLUMAR_BENCH_DB");
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        // Each option needs a following value; a flag at the end, an unknown word or a non-numeric
        // count all lead to the usage message.
        bool ok = i + 1 < args.size();
        if (ok && a == QLatin1String("--exams"))
            exams = args.at(++i).toLongLong(&ok);
        else if (ok && a == QLatin1String("--patients"))
            patients = args.at(++i).toLongLong(&ok);
        else if (ok && a == QLatin1String("--connection"))
            connectionText = args.at(++i);
        else
            ok = false;
        if (!ok) {
            err << "usage: bench_clinic [--exams N] [--patients N] [--connection TEXT]\n";
            return 2;
        }
    }
    // -1 marks --patients as not given: 1,000,000 exams give 300,000 patients, while an explicit 0
    // is kept.
    if (patients < 0)
        patients = exams * 3 / 10;
    const ConnectionString connection(connectionText);
    if (connection.engine() == ConnectionString::Engine::Unknown) {
        err << "give the database with --connection or VELLUMAR_BENCH_DB\n";
        return 2;
    }
    Database::Error error;
    if (!Database::open(QStringLiteral("clinic"), connection, &error, Database::OpenMode::MayCreate)) {
        err << "cannot open " << connection.redacted() << ": " << error.text << '\n';
        return 1;
    }
    int status = 0;
    {
        QSqlDatabase db = QSqlDatabase::database(QStringLiteral("clinic"));
        ClinicGenerator generator(db);
        QSqlQuery q(db);
        if (!generator.prepare()) {
            err << generator.error() << '\n';
            status = 1;
        } else if (q.exec(QStringLiteral("SELECT count(*) FROM Exame")) && q.next() && q.value(0).toLongLong() > 0) {
            err << "the database already holds " << q.value(0).toLongLong() << " exams\n";
            status = 1;
        } else {
            QElapsedTimer timer;
            timer.start();
            const bool ok = generator.generate(exams, patients, [&](qint64 done) {
                // Batches end on multiples of 500, so this prints every 100 batches and always
                // once at the end.
                if (done % 50000 == 0 || done == exams) {
                    out << done << " exams, " << timer.elapsed() / 1000 << " s\n";
                    out.flush();
                }
            });
            if (!ok) {
                err << generator.error() << '\n';
                status = 1;
            } else {
                out << exams << " exams and " << patients << " patients in " << connection.redacted() << '\n';
            }
        }
    }
    Database::close(QStringLiteral("clinic"));
    return status;
}
