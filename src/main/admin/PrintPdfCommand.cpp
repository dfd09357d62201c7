/*
 * Implements "print-pdf", which writes an exam's report pages as PDF files. The exam number is
 * checked as a plain name, and the process must be running a QGuiApplication; both checks happen
 * before any configuration or database work. The clinic is --clinic or else the lowest ID_Clinica,
 * and the PDF folder comes from the configuration unless --out replaces it. ExamPrinting runs in
 * its PDF action. Afterwards the collected window messages go to the error stream, the written
 * paths go to the output, and the result decides the exit status.
 */
#include "app/BasVellumar.h"
#include "app/ClinicFolders.h"
#include "app/ConfigReader.h"
#include "app/MessageService.h"
#include "data/Database.h"
#include "main/admin/AdminCommand.h"
#include "printing/ExamPrinting.h"

#include <QDir>
#include <QGuiApplication>
#include <QSqlQuery>

namespace {

const QString kConnection = QStringLiteral("admin-print-pdf");
const char *const kUsage = "usage: vellumar-admin print-pdf EXAM [--page N] [--out FOLDER] [--clinic ID] [--config FILE]\n";

int printPdf(const QStringList &args, QTextStream &out, QTextStream &err)
{
    QString exam, outFolder;
    // page stays 0 when --page is absent, and clinic stays 0 until it is looked up; when given,
    // each must be at least 1.
    int page = 0, clinic = 0;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        const bool hasValue = i + 1 < args.size();
        bool ok = true;
        if (a == QLatin1String("--page") && hasValue) {
            page = args.at(++i).toInt(&ok);
            ok = ok && page >= 1;
        } else if (a == QLatin1String("--clinic") && hasValue) {
            clinic = args.at(++i).toInt(&ok);
            ok = ok && clinic >= 1;
        } else if (a == QLatin1String("--out") && hasValue) {
            outFolder = args.at(++i);
        } else if (a == QLatin1String("--config") && hasValue) {
            ++i;
        } else if (!a.startsWith(QLatin1String("--")) && exam.isEmpty()) {
            exam = a.trimmed();
        } else {
            ok = false;
        }
        if (!ok) {
            err << kUsage;
            return 2;
        }
    }
    if (exam.isEmpty()) {
        err << kUsage;
        return 2;
    }
    // The number becomes part of file names.
    if (!BasVellumar::IsValidPlainName(exam)) {
        err << "not an exam number: '" << exam << "'\n";
        return 2;
    }
    // Pages are drawn, so a plain QCoreApplication is refused with exit code 1.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        err << "print-pdf draws pages and needs vellumar-admin to run with a graphical application object (QGuiApplication)\n";
        return 1;
    }

    ConfigReader config;
    if (!AdminSupport::loadConfig(args, &config, err))
        return 1;
    if (!AdminSupport::openShared(config, kConnection, err))
        return 1;

    int status = 0;
    {
        const QSqlDatabase db = QSqlDatabase::database(kConnection);
        if (clinic == 0) {
            QSqlQuery q(db);
            // If the query fails, or Clinica is empty so that MIN yields NULL and toInt gives 0,
            // clinic stays 0.
            if (q.exec(QStringLiteral("SELECT MIN(ID_Clinica) FROM Clinica")) && q.next())
                clinic = q.value(0).toInt();
        }
        ExamPrinting::Context context;
        context.clinicId = clinic;
        context.folders = ClinicFolders::fromConfig(config);
        if (!outFolder.isEmpty()) {
            // --out is made absolute and given a trailing slash, so "out" run from /work becomes
            // "/work/out/".
            context.folders.pdf = QDir(outFolder).absolutePath();
            if (!context.folders.pdf.endsWith(QLatin1Char('/')))
                context.folders.pdf += QLatin1Char('/');
        }
        // Reached when neither the configuration nor --out names a folder. The connection is
        // closed here because this path returns early.
        if (context.folders.pdf.isEmpty()) {
            err << "no PdfFolder in the configuration; give --out FOLDER\n";
            Database::close(kConnection);
            return 1;
        }

        // Messages the windows would show go to the error stream.
        ScriptedMessageService messages;
        ExamPrinting printing(db, context);
        // Runs the PDF action. page is passed as given, so 0 is used when --page was absent.
        const ExamPrinting::Result result = printing.Exame_Imprimir(exam, page, ExamPrinting::Action::Pdf, 0, false);
        for (const QString &text : messages.texts())
            err << text << '\n';
        // The written paths are printed whatever the result, so a partial run still lists the
        // files it produced.
        for (const QString &path : printing.writtenPdfs())
            out << path << '\n';
        switch (result) {
        case ExamPrinting::Result::Ok:
            break;
        case ExamPrinting::Result::NoPages:
            err << "exam " << exam << " has no report pages\n";
            status = 1;
            break;
        case ExamPrinting::Result::PageBeyondLast:
            err << "exam " << exam << " has no page " << page << '\n';
            status = 1;
            break;
        // Any other result means some pages were not written.
        default:
            err << "some pages of exam " << exam << " were not written\n";
            status = 1;
        }
    }
    Database::close(kConnection);
    return status;
}

// Registers printPdf under the name "print-pdf".
const AdminCommand::Registrar printPdfCommand(
    {QStringLiteral("print-pdf"),
     QStringLiteral("EXAM [--page N] [--out FOLDER] [--clinic ID] [--config FILE]  write the exam's report pages as PDF files "
                    "(EXAM_NN.pdf)"),
     printPdf, true});

} // namespace
