/*
 * Implements "price-table import PLAN TYPE FILE". It checks the argument shape and reads the whole
 * CSV into memory before it loads the configuration or opens the database, so bad arguments or an
 * unreadable file fail without a connection. PriceTableImport then gets the plan, the exam type
 * and the raw bytes, and either loads every line or reports why it refused. On success the counts
 * it keeps are printed; otherwise each refusal, any error and a closing "nothing loaded" line go
 * to the error stream.
 */
#include "app/ConfigReader.h"
#include "data/Database.h"
#include "main/admin/AdminCommand.h"
#include "patients/billing/PriceTableImport.h"

#include <QFile>

namespace {

const QString kConnection = QStringLiteral("admin-price-table");

const char *const kUsage =
    "usage: vellumar-admin price-table import PLAN TYPE FILE [--config FILE]\n"
    "  PLAN  the plan's IdOperadoraPlano (the plan's clinic is the clinic whose table lines are used)\n"
    "  TYPE  the exam type's code (Exame_Tipo.Código_Tipo, the exam's Tipo_Exame)\n"
    "  FILE  CSV lines: code;description;quantity;unit price (';' or ','; prices as 1.234,50 or 1234.50;\n"
    "        an optional header line starting with \"codigo\"); UTF-8 or Windows-1252\n"
    "All lines are loaded or none: a refused line is named with its number and reason.\n";

// Writes the parsed value even when it fails. "12" passes; "0", "-3" and "abc" do not.
bool positiveNumber(const QString &text, int *value)
{
    bool ok = false;
    *value = text.toInt(&ok);
    return ok && *value > 0;
}

int priceTable(const QStringList &args, QTextStream &out, QTextStream &err)
{
    QStringList positional;
    // Options are handled by the shared helper; a failure there is treated as a usage error.
    if (!AdminSupport::positionalArguments(args, &positional)) {
        err << kUsage;
        return 2;
    }
    int plan = 0, type = 0;
    // Exactly four words are accepted, "import", a positive plan id, a positive type code and the
    // file, in that order.
    if (positional.size() != 4 || positional.at(0) != QLatin1String("import") || !positiveNumber(positional.at(1), &plan)
        || !positiveNumber(positional.at(2), &type)) {
        err << kUsage;
        return 2;
    }
    QFile file(positional.at(3));
    if (!file.open(QIODevice::ReadOnly)) {
        err << "the file " << positional.at(3) << " could not be read: " << file.errorString() << '\n';
        return 1;
    }
    // The bytes are passed on as read; decoding and separators are left to PriceTableImport.
    const QByteArray content = file.readAll();

    ConfigReader config;
    if (!AdminSupport::loadConfig(args, &config, err))
        return 1;
    if (!AdminSupport::openShared(config, kConnection, err))
        return 1;
    int rc = 0;
    {
        // Built from the connection name rather than from a handle.
        PriceTableImport import(kConnection);
        if (import.run(plan, type, content)) {
            out << "plan " << plan << ", exam type " << type << ": " << import.linesRead() << " lines read, "
                << import.pricesAdded() << " prices added, " << import.pricesUpdated() << " updated, "
                << import.tableLinesCreated() << " table lines created\n";
            if (import.defaultTableCreated())
                out << "the plan's operator was given a default price table for the clinic\n";
        } else {
            // Refused lines are listed first, then the error number and text if there is one, so a
            // run can show both.
            for (const PriceTableImport::Refusal &refusal : import.refusals())
                err << "Linha " << refusal.line << ": " << refusal.reason << '\n';
            if (import.hasError())
                err << import.lastErrorNumber() << " - " << import.lastErrorText() << '\n';
            err << "Nenhum preço foi carregado.\n";
            rc = 1;
        }
    }
    Database::close(kConnection);
    return rc;
}

// Registers priceTable under the name "price-table".
const AdminCommand::Registrar priceTableCommand(
    {QStringLiteral("price-table"),
     QStringLiteral("import PLAN TYPE FILE [--config FILE]  load the priced procedures of a plan (its IdOperadoraPlano) for an "
                    "exam type (its code) from a CSV file of code;description;quantity;unit price, all lines or none"),
     priceTable});

} // namespace
