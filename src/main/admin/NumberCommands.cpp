/*
 * Implements the "next-number" command. It reads --type and --count, then loads the configuration
 * and opens the shared connection. It looks up the exam types whose sigla matches and requires
 * exactly one that is not removed and has automatic numbering. It then asks ExamCounter for count
 * numbers dated today and prints each one, stopping at the first refusal. Each failure case gets
 * its own message, and only the first that applies is shown.
 */
#include "app/ConfigReader.h"
#include "data/ConnectionString.h"
#include "data/Database.h"
#include "data/exams/ExamCounter.h"
#include "data/SqlDialect.h"
#include "main/admin/AdminCommand.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>

namespace {

const QString kConnection = QStringLiteral("admin-numbers");

// One Exame_Tipo row. automatic and removed are true when their integer columns are non-zero.
struct ExamType
{
    int code = 0;
    QString sigla;
    bool automatic = false;
    bool removed = false;
};

// Exam types whose Sigla matches, without case or accents.
bool typesBySigla(const QSqlDatabase &db, const QString &sigla, QList<ExamType> *types, QString *error)
{
    // The column and the bound value are both folded, the column through the dialect and the value
    // through foldText, so the comparison ignores case and accents. ORDER BY code keeps an
    // ambiguity report in ascending code order.
    const SqlDialect dialect = Database::dialectOf(db);
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT Código_Tipo, Sigla, Numeração_Automática, Removido FROM Exame_Tipo WHERE %1 = ? "
                             "ORDER BY Código_Tipo")
                  .arg(dialect.folded(QStringLiteral("Sigla"))));
    q.addBindValue(SqlDialect::foldText(sigla));
    if (!q.exec()) {
        *error = q.lastError().text();
        return false;
    }
    // When exec fails, types is left untouched and error holds the driver's text.
    while (q.next())
        types->append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toInt() != 0, q.value(3).toInt() != 0});
    return true;
}

int nextNumber(const QStringList &args, QTextStream &out, QTextStream &err)
{
    QString sigla;
    int count = 1;
    // The command takes no positional arguments: anything that is not a recognised option with a
    // value prints the usage.
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--type") && hasValue) {
            sigla = args.at(++i).trimmed();
        } else if (a == QLatin1String("--count") && hasValue) {
            bool ok = false;
            count = args.at(++i).toInt(&ok);
            // "0", "-2" and "abc" are all refused here; count defaults to 1.
            if (!ok || count < 1) {
                err << "--count needs a whole number of at least 1, not '" << args.at(i) << "'\n";
                return 2;
            }
        } else if (a == QLatin1String("--config") && hasValue) {
            ++i;
        } else {
            err << "usage: vellumar-admin next-number --type SIGLA [--count N] [--config FILE]\n";
            return 2;
        }
    }
    if (sigla.isEmpty()) {
        err << "usage: vellumar-admin next-number --type SIGLA [--count N] [--config FILE]\n";
        return 2;
    }

    // The configuration and the database are touched only after the arguments have passed.
    ConfigReader config;
    if (!AdminSupport::loadConfig(args, &config, err))
        return 1;
    if (!AdminSupport::openShared(config, kConnection, err))
        return 1;

    int status = 0;
    {
        const QSqlDatabase db = QSqlDatabase::database(kConnection);
        QList<ExamType> types;
        QString error;
        if (!typesBySigla(db, sigla, &types, &error)) {
            err << "cannot read the exam types: " << error << '\n';
            status = 1;
        }
        QList<ExamType> automatic;
        // Starts true only when at least one type matched, and turns false once any matched type
        // is not removed. For example, rows that are removed and live together give false.
        bool removedOnly = !types.isEmpty();
        for (const ExamType &t : std::as_const(types)) {
            removedOnly = removedOnly && t.removed;
            if (t.automatic && !t.removed)
                automatic << t;
        }
        // Each case checks status == 0, so a read error does not also report "no exam type".
        if (status == 0 && types.isEmpty()) {
            err << "no exam type has the sigla '" << sigla << "'\n";
            status = 1;
        } else if (status == 0 && removedOnly) {
            err << "the exam type with the sigla '" << sigla << "' was removed\n";
            status = 1;
        } else if (status == 0 && automatic.isEmpty()) {
            err << "the exam type with the sigla '" << sigla << "' has no automatic numbering: its numbers are typed\n";
            status = 1;
        } else if (status == 0 && automatic.size() > 1) {
            err << "several exam types with automatic numbering have the sigla '" << sigla << "' (codes";
            for (const ExamType &t : std::as_const(automatic))
                err << ' ' << t.code;
            err << ")\n";
            status = 1;
        }

        if (status == 0) {
            ExamCounter counter(db);
            // first() is reached only when exactly one automatic type remains.
            const int code = automatic.first().code;
            for (int i = 0; i < count; ++i) {
                const ExamCounter::Result r = counter.nextNumber(code, QDate::currentDate());
                // Stops at the first refusal; numbers already printed stay in the output.
                if (!r.ok()) {
                    err << "number " << (i + 1) << " of " << count << " was not taken: " << r.error.number << " - "
                        << r.error.text << '\n';
                    status = 1;
                    break;
                }
                out << r.number << '\n';
                // Flushed after each number, so the numbers taken so far are visible even if a
                // later one fails.
                out.flush();
            }
        }
    }
    Database::close(kConnection);
    return status;
}

// Registers nextNumber under the name "next-number".
const AdminCommand::Registrar nextNumberCommand(
    {QStringLiteral("next-number"),
     QStringLiteral("--type SIGLA [--count N] [--config FILE]  take the next automatic exam numbers of a type and print them"),
     nextNumber});

} // namespace
