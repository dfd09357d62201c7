/*
 * Implements "fee-table import", which loads procedures from a CSV file into a fee table for one
 * clinic. Arguments are parsed into Options, the file is read whole, and the shared connection is
 * opened. The clinic is the one given with --clinic, or else the database's only clinic.
 * FeeTableImport then runs over the bytes and either reports its counts or lists the refused
 * lines. "help" or "--help" prints the usage and the importer's column description with exit 0.
 */
#include "app/ConfigReader.h"
#include "data/Database.h"
#include "main/admin/AdminCommand.h"
#include "report/procedures/FeeTableImport.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

namespace {

const QString kConnection = QStringLiteral("admin-fee-table");

const char *const kUsage = "usage: vellumar-admin fee-table import TABLE FILE [--clinic ID] [--config FILE]\n";
const char *const kClinic = "Without --clinic the procedures are offered by the database's only clinic.\n";

// Zero in table or clinic means "not given"; a zero clinic leads to the sole-clinic lookup.
struct Options
{
    int table = 0;
    int clinic = 0;
    QString file;
};

bool parse(const QStringList &args, Options *o, QTextStream &err)
{
    // "import TABLE FILE" must come first; only options may follow.
    if (args.size() < 3 || args.at(0) != QLatin1String("import"))
        return false;
    bool ok = false;
    o->table = args.at(1).toInt(&ok);
    // The table must parse as a positive integer: "0", "-3" and "x" are refused with a message.
    if (!ok || o->table <= 0) {
        err << "the fee table must be a whole number above 0, not '" << args.at(1) << "'\n";
        return false;
    }
    o->file = args.at(2);
    for (qsizetype i = 3; i < args.size(); ++i) {
        const QString &a = args.at(i);
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--config") && hasValue) {
            ++i;
        } else if (a == QLatin1String("--clinic") && hasValue) {
            // ok is reused, so a non-numeric or non-positive clinic id is refused here.
            o->clinic = args.at(++i).toInt(&ok);
            if (!ok || o->clinic <= 0) {
                err << "--clinic needs the id of a clinic, not '" << args.at(i) << "'\n";
                return false;
            }
        } else {
            // An unknown argument or an option missing its value returns false without a message;
            // feeTable then prints the usage.
            return false;
        }
    }
    return true;
}

// Without --clinic, the database's only clinic; 0 after printing why there is none.
int soleClinic(const QSqlDatabase &db, QTextStream &err)
{
    // Returns 0 on a query failure, when there is no clinic and when there are several; it prints
    // which of these happened.
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT ID_Clinica FROM Clinica ORDER BY ID_Clinica"))) {
        err << "cannot read the clinics: " << q.lastError().text() << '\n';
        return 0;
    }
    QList<int> clinics;
    while (q.next())
        clinics << q.value(0).toInt();
    // Only a single row counts as "the only clinic"; two or more require --clinic.
    if (clinics.size() == 1)
        return clinics.first();
    if (clinics.isEmpty())
        err << "the database has no clinic\n";
    else
        err << "the database has " << clinics.size() << " clinics: name one with --clinic ID\n";
    return 0;
}

int feeTable(const QStringList &args, QTextStream &out, QTextStream &err)
{
    // Checked before parsing, so "fee-table help" is not treated as a usage error and exits 0.
    if (!args.isEmpty() && (args.first() == QLatin1String("help") || args.first() == QLatin1String("--help"))) {
        out << kUsage << kClinic << FeeTableImport::columnsHelp() << '\n';
        return 0;
    }
    Options o;
    if (!parse(args, &o, err)) {
        err << kUsage << kClinic << FeeTableImport::columnsHelp() << '\n';
        return 2;
    }
    QFile file(o.file);
    if (!file.open(QIODevice::ReadOnly)) {
        err << "cannot read " << o.file << ": " << file.errorString() << '\n';
        return 1;
    }
    // The file is read and closed before the configuration is loaded and the database opened.
    const QByteArray content = file.readAll();
    file.close();

    ConfigReader config;
    // loadConfig gets the raw arguments, which still hold "--config FILE".
    if (!AdminSupport::loadConfig(args, &config, err))
        return 1;
    if (!AdminSupport::openShared(config, kConnection, err))
        return 1;

    int status = 0;
    {
        const QSqlDatabase db = QSqlDatabase::database(kConnection);
        // A clinic given with --clinic is used as is; it is not checked here against the Clinica
        // table.
        const int clinic = o.clinic > 0 ? o.clinic : soleClinic(db, err);
        if (clinic == 0) {
            status = 1;
        } else {
            FeeTableImport import(db);
            if (import.run(o.table, clinic, content)) {
                const FeeTableImport::Counts &c = import.counts();
                out << "fee table " << o.table << ", clinic " << clinic << ": " << c.lines << " lines imported; procedures "
                    << c.proceduresAdded << " added, " << c.proceduresRenamed << " renamed; clinic offers " << c.offersAdded
                    << " added; plan links " << c.planLinksAdded << " added; exam type links " << c.typeLinksAdded << " added\n";
            } else {
                // On failure the refused lines are listed first, then the importer's own error
                // text if there is one.
                for (const FeeTableImport::Refusal &r : import.refusals())
                    err << "line " << r.line << ": " << r.reason << '\n';
                if (!import.error().isEmpty())
                    err << import.error() << '\n';
                err << "nothing was imported\n";
                status = 1;
            }
        }
    }
    Database::close(kConnection);
    return status;
}

const AdminCommand::Registrar feeTableCommand(
    {QStringLiteral("fee-table"),
     QStringLiteral("import TABLE FILE [--clinic ID] [--config FILE]  import the procedures a clinic offers to plans and exam "
                    "types into fee table TABLE from a CSV file, all lines or none (\"fee-table help\" describes the file)"),
     feeTable});

} // namespace
