/*
 * Implements "registry export|import|rename" for the tables that RegistryKind recognises. Export
 * has RegistryTransfer build the CSV in memory and then writes it through QSaveFile. Import reads
 * the file before opening the database and hands the bytes to RegistryTransfer, together with the
 * layout file that the registry window would use; the lines load all or none. Rename finds the row
 * by its current value, writes the new value into the kind's display column, runs the store's
 * check, and saves, reporting how many live and archived exam rows changed.
 */
#include "app/ConfigKeys.h"
#include "app/ConfigReader.h"
#include "data/Database.h"
#include "main/admin/AdminCommand.h"
#include "patients/registry/RegistryStore.h"
#include "patients/registry/RegistryTransfer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

const QString kConnection = QStringLiteral("admin-registry");

const char *const kUsage =
    "usage: vellumar-admin registry export TABLE FILE [--config FILE]\n"
    "       vellumar-admin registry import TABLE FILE [--config FILE]\n"
    "       vellumar-admin registry rename TABLE OLD NEW [--config FILE]\n"
    "  TABLE  Patologista, Procedência, Convênio, Categoria, Paciente_Médico, Sistema, Material_Coletado,\n"
    "         Exame_Tipo or Tipo_Exame_Extra\n"
    "  export writes a UTF-8 CSV (';', a header of column names; internet passwords are left out)\n"
    "  import applies the registry window's checks to every line and loads all lines or none;\n"
    "         a line whose name or code is already registered updates that row\n"
    "  rename changes a name or code and every live and archived exam that holds it\n";

// The layout the registry window would show, for its required fields.
QString layoutOf(const ConfigReader &config, const RegistryKind &kind)
{
    // Looks in PanelLayoutsFolder/Geral for a file whose name equals kind.layoutFile, ignoring
    // case. It returns an empty path when the folder is not configured or no file matches.
    QString folder = config.value(ConfigKeys::PanelLayoutsFolder);
    if (folder.isEmpty())
        return QString();
    const QDir dir(QDir(folder).filePath(QStringLiteral("Geral")));
    for (const QString &entry : dir.entryList(QDir::Files))
        if (entry.compare(kind.layoutFile, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return QString();
}

int run(const QStringList &args, QTextStream &out, QTextStream &err)
{
    QStringList positional;
    if (!AdminSupport::positionalArguments(args, &positional)) {
        err << kUsage;
        return 2;
    }
    const QString action = positional.value(0);
    // Export and import need TABLE and FILE, and rename needs TABLE, OLD and NEW. Any other shape
    // prints the usage.
    const bool transfer = (action == QLatin1String("export") || action == QLatin1String("import")) && positional.size() == 3;
    const bool rename = action == QLatin1String("rename") && positional.size() == 4;
    if (!transfer && !rename) {
        err << kUsage;
        return 2;
    }
    const RegistryKind kind = RegistryKind::forTable(positional.at(1));
    if (!kind.isKnown()) {
        err << "the table " << positional.at(1) << " is not a registry\n" << kUsage;
        return 2;
    }
    QByteArray content;
    // Only import reads a file up front; export writes its file after the connection is open.
    if (action == QLatin1String("import")) {
        QFile file(positional.at(2));
        if (!file.open(QIODevice::ReadOnly)) {
            err << "the file " << positional.at(2) << " could not be read: " << file.errorString() << '\n';
            return 1;
        }
        content = file.readAll();
    }

    ConfigReader config;
    if (!AdminSupport::loadConfig(args, &config, err))
        return 1;
    if (!AdminSupport::openShared(config, kConnection, err))
        return 1;
    int rc = 0;
    if (action == QLatin1String("export")) {
        RegistryTransfer transfer(kConnection);
        QByteArray csv;
        // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
        // export leaves any existing file as it was.
        QSaveFile file(positional.at(2));
        if (!transfer.exportTo(kind, &csv)) {
            err << transfer.lastErrorNumber() << " - " << transfer.lastErrorText() << '\n';
            rc = 1;
        } else if (!file.open(QIODevice::WriteOnly) || file.write(csv) != csv.size() || !file.commit()) {
            err << "the file " << positional.at(2) << " could not be written: " << file.errorString() << '\n';
            rc = 1;
        } else {
            // Counts rows as newlines minus the header line. A header followed by three rows, each
            // ending in a newline, gives 4 − 1 = 3.
            out << kind.table << ": " << (csv.count('\n') - 1) << " rows written to " << positional.at(2) << '\n';
        }
    } else if (action == QLatin1String("import")) {
        RegistryTransfer transfer(kConnection);
        // An empty layout path is passed on when none was found.
        if (transfer.import(kind, content, layoutOf(config, kind))) {
            out << kind.table << ": " << transfer.added() << " rows added, " << transfer.updated() << " updated\n";
        } else {
            for (const RegistryTransfer::Refusal &refusal : transfer.refusals())
                err << "Linha " << refusal.line << ": " << refusal.reason << '\n';
            if (transfer.hasError())
                err << transfer.lastErrorNumber() << " - " << transfer.lastErrorText() << '\n';
            err << "Nenhuma linha foi carregada.\n";
            rc = 1;
        }
    } else {
        RegistryStore store(kConnection);
        RegistryEntry entry = store.findByValue(kind, positional.at(2));
        // isNew is how "not found" is reported for OLD.
        if (entry.isNew()) {
            err << "'" << positional.at(2) << "' is not in " << kind.table << '\n';
            rc = 1;
        } else {
            // The new value goes into the kind's display column; check can then refuse it before
            // anything is saved.
            entry.write(kind.displayColumn, positional.at(3));
            if (const auto refusal = store.check(entry)) {
                err << refusal->message << '\n';
                rc = 1;
            } else if (!store.save(entry, true)) {
                err << store.failureText() << '\n';
                rc = 1;
            } else {
                out << kind.table << ": '" << positional.at(2) << "' is now '" << positional.at(3) << "'; Exame: "
                    << store.examRowsChanged() << " rows, Exame_BK: " << store.archivedRowsChanged() << " rows\n";
            }
        }
    }
    // Reached on every path after the connection is opened, since none of the actions returns
    // early.
    Database::close(kConnection);
    return rc;
}

// Registers run under the name "registry".
const AdminCommand::Registrar registryCommand(
    {QStringLiteral("registry"),
     QStringLiteral("export|import TABLE FILE | rename TABLE OLD NEW [--config FILE]  a registry (health plans, units, "
                    "doctors...) to or from a CSV file, all lines or none; a rename reaches every live and archived exam"),
     run});

} // namespace
