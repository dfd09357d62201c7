/*
 * Implements the exam-value command, which either prints exams' values, optionally storing them,
 * or shows or sets the installation's calculation kind. examValue parses the arguments, insists on
 * exactly one of the two modes, opens the shared connection and dispatches to calculationKind or
 * examValues, then closes the connection. Values come from ExamValue, using the calculation kind
 * read once from the database per run. Each failing exam makes the exit status 1, but the
 * remaining exams are still processed.
 */
#include "app/ConfigReader.h"
#include "app/login/Permissions.h"
#include "components/datalibrary/QueryRunner.h"
#include "data/Database.h"
#include "main/admin/AdminCommand.h"
#include "workspace/ExamValue.h"

namespace {

const QString kConnection = QStringLiteral("admin-exam-value");
const char *kUsage = "usage: vellumar-admin exam-value EXAM... [--save] [--config FILE]\n"
                     "       vellumar-admin exam-value --kind [1|2|3] [--config FILE]\n";

// Shows the installation's calculation kind, or sets it (adding the
// installation's row when there is none).
int calculationKind(const QString &kind, QTextStream &out, QTextStream &err)
{
    if (kind.isEmpty()) {
        // "--kind" with no value only prints the current kind as a number.
        out << int(ExamValue::calculationKind(kConnection)) << '\n';
        return 0;
    }
    bool ok = false;
    const int value = kind.toInt(&ok);
    if (!ok || value < 1 || value > 3) {
        err << "the calculation kind is 1 (by category), 2 (by procedures) or 3 (procedures first), not '" << kind << "'\n";
        return 2;
    }
    QueryRunner q(kConnection);
    // Ordered by id so that, if there are several rows, the one with the lowest id is the one
    // updated.
    if (!q.run(QStringLiteral("SELECT ID_IntegracaoInstalacao FROM IntegracaoInstalacao ORDER BY ID_IntegracaoInstalacao"))) {
        err << "cannot read the installation's settings: " << q.lastErrorText() << '\n';
        return 1;
    }
    QueryRunner write(kConnection);
    // With no row, one is inserted holding only the kind; otherwise the first row's id (q.value(0,
    // 0)) picks the row to update.
    const bool written = q.isEmpty()
        ? write.run(QStringLiteral("INSERT INTO IntegracaoInstalacao (Financeiro_Tipo_Calculo) VALUES (?)"), {value})
        : write.run(QStringLiteral("UPDATE IntegracaoInstalacao SET Financeiro_Tipo_Calculo = ? WHERE ID_IntegracaoInstalacao = ?"),
                    {value, q.value(0, 0)});
    if (!written) {
        err << "the calculation kind was not stored: " << write.lastErrorText() << '\n';
        return 1;
    }
    out << value << '\n';
    return 0;
}

// Prints each exam's value; with `save` stores it too. A signed exam's value
// is shown but never changed from here.
int examValues(const QStringList &numbers, bool save, QTextStream &out, QTextStream &err)
{
    int status = 0;
    // Read once before the loop, so every exam in this run is calculated with the same kind.
    const ExamValue::Kind kind = ExamValue::calculationKind(kConnection);
    for (const QString &number : numbers) {
        const std::optional<ExamValue::ExamInputs> exam = ExamValue::storedExam(number, kConnection);
        // An exam that cannot be read sets status 1 and is skipped without printing anything here;
        // later exams still run.
        if (!exam) {
            status = 1;
            continue;
        }
        const int permission = save ? Permissions::ViewOnly : Permissions::Full;
        const ExamValue::Result result = ExamValue::calculate(kind, *exam, permission, kConnection);
        if (!result.ok()) {
            status = 1;
            continue;
        }
        if (save) {
            // The guard keeps an exam signed meanwhile as it was signed.
            QueryRunner write(kConnection);
            if (!write.run(QStringLiteral("UPDATE Exame SET Valor_Exame = ? WHERE Número_Exame = ? AND COALESCE(Assinatura, 0) = 0"),
                           {result.value->toStorage(), exam->number})
                || write.numRowsAffected() != 1) {
                err << number << ": the value was not stored" << (write.hasError() ? QStringLiteral(": ") + write.lastErrorText() : QString())
                    << '\n';
                status = 1;
                continue;
            }
        }
        // Printed only after a successful store when saving; the flush makes each line appear
        // before later exams are processed.
        out << exam->number << ' ' << result.value->text() << '\n';
        out.flush();
    }
    return status;
}

int examValue(const QStringList &args, QTextStream &out, QTextStream &err)
{
    QStringList numbers;
    bool save = false, kindAsked = false;
    QString kind;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == QLatin1String("--save")) {
            save = true;
        } else if (a == QLatin1String("--kind")) {
            kindAsked = true;
            // The value after --kind is optional: the next argument is taken unless it starts with
            // "--", so "--kind --save" leaves kind empty.
            if (i + 1 < args.size() && !args.at(i + 1).startsWith(QLatin1String("--")))
                kind = args.at(++i);
        } else if (a == QLatin1String("--config") && i + 1 < args.size()) {
            ++i;
        } else if (a.startsWith(QLatin1String("--"))) {
            err << kUsage;
            return 2;
        } else {
            numbers << a.trimmed();
        }
    }
    // Rejects both modes at once and neither mode. Examples: "--kind 2 123" and an empty argument
    // list both give usage; so does "--kind --save".
    if (kindAsked == !numbers.isEmpty() || (kindAsked && save)) {
        err << kUsage;
        return 2;
    }

    ConfigReader config;
    if (!AdminSupport::loadConfig(args, &config, err))
        return 1;
    if (!AdminSupport::openShared(config, kConnection, err))
        return 1;
    // The connection is closed after either mode, whatever its status.
    const int status = kindAsked ? calculationKind(kind, out, err) : examValues(numbers, save, out, err);
    Database::close(kConnection);
    return status;
}

const AdminCommand::Registrar examValueCommand(
    {QStringLiteral("exam-value"),
     QStringLiteral("EXAM... [--save] | --kind [1|2|3]  [--config FILE]  print (and store) exams' values; show or set how they are "
                    "calculated (1 by category, 2 by procedures, 3 procedures first)"),
     examValue});

} // namespace
