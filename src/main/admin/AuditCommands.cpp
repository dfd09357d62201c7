/*
 * The "audit" sub-command of vellumar-admin. verify walks the audit trail and reports whether it
 * is intact; export writes its rows between two optional moments as CSV. Arguments are parsed in
 * two passes: --from, --to and --out are taken out first, then the rest may hold only --config and
 * exactly one action. The shared database is opened under a connection name of its own and closed
 * at the end whatever the result. Exit codes are 0 for success, 2 for usage, 1 for a
 * configuration, database or output failure and 3 for a broken chain.
 */
#include "app/ConfigReader.h"
#include "app/audit/AuditTrail.h"
#include "components/datalibrary/ConnectionHolder.h"
#include "data/Database.h"
#include "main/admin/AdminCommand.h"

#include <QFile>
#include <QSaveFile>

namespace {

const QString kConnection = QStringLiteral("admin-audit");

const char *const kUsage =
    "usage: vellumar-admin audit verify [--config FILE]\n"
    "       vellumar-admin audit export [--from DATE] [--to DATE] [--out FILE] [--config FILE]\n"
    "  verify walks the trail's hash chain and names the first row that breaks it (exit code 3)\n"
    "  export writes the rows as CSV (';'), to FILE or the standard output; DATE is yyyy-mm-dd\n"
    "         or yyyy-mm-ddThh:mm:ss, a day alone covering the whole day\n";

// "yyyy-mm-dd" or a date and time; a day alone is its first or last moment.
QDateTime parseMoment(const QString &text, bool endOfDay, bool *ok)
{
    *ok = true;
    const QDate day = QDate::fromString(text, Qt::ISODate);
    // A day alone comes first. With endOfDay it gives 23:59:59.999 of that day, so --to takes in
    // every row of the last day.
    if (day.isValid())
        return endOfDay ? QDateTime(day, QTime(23, 59, 59, 999)) : QDateTime(day, QTime(0, 0));
    // Anything else must be a full ISO date and time, or ok turns false.
    const QDateTime moment = QDateTime::fromString(text, Qt::ISODate);
    *ok = moment.isValid();
    return moment;
}

int run(const QStringList &args, QTextStream &out, QTextStream &err)
{
    QStringList rest;
    QString from, to, file;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        // An option that needs a value but comes last is a usage error. The same option given
        // twice keeps its last value.
        QString *target = a == QLatin1String("--from") ? &from : a == QLatin1String("--to") ? &to : a == QLatin1String("--out") ? &file : nullptr;
        if (target) {
            if (i + 1 >= args.size()) {
                err << kUsage;
                return 2;
            }
            *target = args.at(++i);
        } else {
            rest << a;
        }
    }
    QStringList positional;
    // verify takes no range and no output file; giving one is a usage error.
    if (!AdminSupport::positionalArguments(rest, &positional) || positional.size() != 1
        || (positional.first() != QLatin1String("verify") && positional.first() != QLatin1String("export"))
        || (positional.first() == QLatin1String("verify") && (!from.isEmpty() || !to.isEmpty() || !file.isEmpty()))) {
        err << kUsage;
        return 2;
    }
    bool okFrom = true, okTo = true;
    const QDateTime start = from.isEmpty() ? QDateTime() : parseMoment(from, false, &okFrom);
    const QDateTime end = to.isEmpty() ? QDateTime() : parseMoment(to, true, &okTo);
    if (!okFrom || !okTo) {
        // Names the bound that failed: from when it is bad, otherwise to.
        err << "a date is not valid: " << (okFrom ? to : from) << '\n' << kUsage;
        return 2;
    }
    ConfigReader config;
    // rest still holds "--config FILE", which loadConfig uses to find the file.
    if (!AdminSupport::loadConfig(rest, &config, err) || !AdminSupport::openShared(config, kConnection, err))
        return 1;
    const QSqlDatabase db = ConnectionHolder::database(kConnection);
    int rc = 0;
    if (positional.first() == QLatin1String("verify")) {
        const AuditTrail::Verification v = AuditTrail::verify(db);
        if (v.intact) {
            out << "the audit trail is intact: " << v.rows << " rows\n";
        } else if (v.brokenId > 0) {
            err << "the audit trail is broken at row " << v.brokenId << ": " << v.reason << '\n';
            rc = 3;
        } else {
            err << "the audit trail could not be read: " << v.reason << '\n';
            rc = 1;
        }
    } else if (file.isEmpty()) {
        QFile stdOut;
        QString error;
        // Flushing out first keeps any text it has buffered ahead of the CSV, which goes straight
        // to the standard output.
        out.flush();
        if (!stdOut.open(stdout, QIODevice::WriteOnly) || !AuditTrail::exportCsv(db, start, end, &stdOut, &error)) {
            err << "the audit trail could not be exported: " << error << '\n';
            rc = 1;
        }
    } else {
        QSaveFile target(file);
        QString error;
        // QSaveFile replaces FILE only on commit, so a failed export leaves an existing file as it
        // was.
        if (!target.open(QIODevice::WriteOnly) || !AuditTrail::exportCsv(db, start, end, &target, &error) || !target.commit()) {
            // The export's own error is shown when it set one; otherwise the file's error is
            // shown.
            err << "the audit trail could not be exported to " << file << ": " << (error.isEmpty() ? target.errorString() : error)
                << '\n';
            rc = 1;
        } else {
            out << "audit rows written to " << file << '\n';
        }
    }
    // Every path that opened the database reaches this line, so the connection is always closed.
    Database::close(kConnection);
    return rc;
}

// Registered when the program starts, under the name "audit".
const AdminCommand::Registrar auditCommand(
    {QStringLiteral("audit"),
     QStringLiteral("verify | export [--from DATE] [--to DATE] [--out FILE] [--config FILE]  checks the tamper-evident trail "
                    "of signing, ready marks, removals and logins, or writes it as CSV"),
     run});

} // namespace
