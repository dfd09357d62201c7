/*
 * Implements the label command, which prints an exam's label for button 1 to 4 the way a given
 * workstation does, through clsEtiqueta. Without --out, jobs go to a RawPrinter whose file
 * printers write into the configured label folder. With --out, CapturedJobs takes the printer's
 * place and collects every job's bytes in memory. Only if the button succeeds are those bytes
 * written to the file through QSaveFile. Messages from the label code are collected by
 * ScriptedMessageService and copied to the error stream.
 */
#include "app/ConfigReader.h"
#include "app/MessageService.h"
#include "app/startup/WorkstationStore.h"
#include "data/Database.h"
#include "main/admin/AdminCommand.h"
#include "printing/labels/RawPrinter.h"
#include "printing/labels/clsEtiqueta.h"

#include <QSaveFile>
#include <QSqlDatabase>
#include <QSysInfo>

namespace {

const QString kConnection = QStringLiteral("admin-label");
const char *const kUsage = "usage: vellumar-admin label EXAM --button N [--computer NAME] [--out FILE] [--config FILE]\n";

// In place of the printer: the jobs' bytes kept in memory, for one file
// written once the button succeeded.
class CapturedJobs : public RawPrinter
{
public:
    // Every configured name is reported as found and used as the device itself, so no printer
    // lookup can fail while capturing.
    Lookup find(const QString &configured, QString *device) const override
    {
        *device = configured;
        return Lookup::Found;
    }
    // Appends every job to one buffer and counts it; it never fails, so a failed print comes from
    // the label code itself.
    bool send(const QString &, const QString &, const QByteArray &bytes) override
    {
        m_bytes += bytes;
        ++m_jobs;
        return true;
    }
    QByteArray bytes() const { return m_bytes; }
    int jobs() const { return m_jobs; }

private:
    QByteArray m_bytes;
    int m_jobs = 0;
};

int label(const QStringList &args, QTextStream &out, QTextStream &err)
{
    QString exam, computer, outFile;
    int button = 0;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        const bool hasValue = i + 1 < args.size();
        bool ok = true;
        if (a == QLatin1String("--button") && hasValue) {
            button = args.at(++i).toInt(&ok);
            // The button must parse and lie between 1 and 4; 0 is kept to mean "not given".
            ok = ok && button >= 1 && button <= 4;
        } else if (a == QLatin1String("--computer") && hasValue) {
            computer = args.at(++i);
        } else if (a == QLatin1String("--out") && hasValue) {
            outFile = args.at(++i);
        } else if (a == QLatin1String("--config") && hasValue) {
            ++i;
        } else if (!a.startsWith(QLatin1String("--")) && exam.isEmpty()) {
            exam = a.trimmed();
        } else {
            ok = false;
        }
        if (!ok) {
            err << kUsage << "  N is the label button, 1 to 4\n";
            return 2;
        }
    }
    // Both the exam and --button are required; the computer defaults to this host's name.
    if (exam.isEmpty() || button == 0) {
        err << kUsage;
        return 2;
    }
    if (computer.isEmpty())
        computer = QSysInfo::machineHostName();

    ConfigReader config;
    if (!AdminSupport::loadConfig(args, &config, err))
        return 1;
    if (!AdminSupport::openShared(config, kConnection, err))
        return 1;

    int status = 0;
    {
        const QSqlDatabase db = QSqlDatabase::database(kConnection);
        WorkstationStore workstations(db);
        // The workstation is looked up by name, and its id chooses which workstation's label
        // settings apply.
        if (!workstations.find(computer)) {
            err << "no active workstation '" << computer << "' in the database; give --computer NAME\n";
            status = 1;
        } else {
            // Messages the windows would show go to the error stream.
            ScriptedMessageService messages;
            CapturedJobs captured;
            // "file:NAME" printers write into the configured label folder.
            RawPrinter printer;
            printer.setFileFolder(config.value(ConfigKeys::LabelOutputFolder));
            // The real printer is used without --out, the capturing one with it.
            clsEtiqueta labels(db, workstations.workstationId(), outFile.isEmpty() ? static_cast<RawPrinter *>(&printer) : &captured);
            const bool printed = labels.EtiquetaZebraBotaoImprimir(button, exam);
            // The collected messages are printed whether or not the label was printed.
            for (const QString &text : messages.texts())
                err << text << '\n';
            if (!printed) {
                status = 1;
            } else if (!outFile.isEmpty()) {
                QSaveFile file(outFile);
                // QSaveFile replaces the target only on commit, so a failed open, a short write or
                // a failed commit leaves any existing file untouched.
                if (!file.open(QIODevice::WriteOnly) || file.write(captured.bytes()) != captured.bytes().size() || !file.commit()) {
                    err << "cannot write " << outFile << ": " << file.errorString() << '\n';
                    status = 1;
                } else {
                    out << captured.jobs() << " job(s), " << captured.bytes().size() << " bytes written to " << outFile << '\n';
                }
            }
        }
    }
    Database::close(kConnection);
    return status;
}

const AdminCommand::Registrar labelCommand(
    {QStringLiteral("label"),
     QStringLiteral("EXAM --button N [--computer NAME] [--out FILE] [--config FILE]  print the exam's label of button N (1 to 4) "
                    "as that workstation does; --out writes the printer's bytes to FILE instead"),
     label});

} // namespace
