/*
 * Imports a semicolon-separated procedure list into a fee table in three passes that run() chains.
 * parse() turns each text row into a Line or a refusal. check() asks the database whether the
 * clinic, exam types and plans named may be used. write() stores every accepted line in one
 * transaction. Refusals from the first two passes collect in m_refusals, and any refusal or any
 * error in m_error stops the run before write(). m_counts is reset at the start of run() and
 * filled only after a commit, so it reports only writes that landed.
 */
#include "report/procedures/FeeTableImport.h"

#include "components/text/CsvText.h"
#include "data/Database.h"
#include "data/SqlDialect.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <utility>

namespace {

// The fields each procedure row must have: code, description, exam types, plans.
constexpr int kFields = 4;

// "10, 11" as {10, 11}; each entry a whole number above 0, repeats dropped.
bool parseIds(const QString &text, const QString &what, QList<int> *ids, QString *reason)
{
    // Cleared first so an earlier call's entries never mix in; on a refused entry the list holds
    // only the entries before it, and parse() drops such a line anyway.
    ids->clear();
    for (const QString &part : text.split(QLatin1Char(','))) {
        const QString entry = part.trimmed();
        bool ok = false;
        const int id = entry.toInt(&ok);
        // Entries such as "0", "-3", "+5", "x" or the empty one in "10,,11" are all refused; the
        // plus sign is tested by hand alongside toInt.
        if (!ok || id <= 0 || entry.startsWith(QLatin1Char('+'))) {
            *reason = QStringLiteral("%1 '%2' is not a whole number above 0").arg(what, entry);
            return false;
        }
        // Order of first appearance is kept: "3,4,3" gives {3, 4}.
        if (!ids->contains(id))
            ids->append(id);
    }
    return true;
}

// Binds the values in order to the positional placeholders; false on a prepare or exec failure,
// with the reason left in q.lastError() for the caller's message.
bool execBound(QSqlQuery &q, const QString &sql, const QVariantList &binds)
{
    if (!q.prepare(sql))
        return false;
    for (const QVariant &v : binds)
        q.addBindValue(v);
    return q.exec();
}

} // namespace

FeeTableImport::FeeTableImport(const QSqlDatabase &db)
    : m_db(db)
{
}

// The %1 and %2 placeholders take CodeMaxLength and DescriptionMaxLength, so the help states the
// same limits parse() enforces.
QString FeeTableImport::columnsHelp()
{
    return QStringLiteral(
        "The file has one procedure a line, four fields separated by semicolons:\n"
        "  code; description; exam types; plans\n"
        "  code         the procedure's code in the fee table (at most %1 characters)\n"
        "  description  its name (at most %2 characters)\n"
        "  exam types   codes of the exam types (Exame_Tipo.Código_Tipo) it is offered for, separated by commas\n"
        "  plans        ids of the health-plan plans (Convenio_Plano.ID_Convenio_Plano) it is offered to, separated by commas\n"
        "A field may be quoted (\"...\", a doubled quote inside stands for one). A first line whose first field\n"
        "is \"codigo\" or \"code\" is a header; blank lines and lines beginning with # are skipped. The file is\n"
        "UTF-8 or Windows-1252. A code already in the fee table keeps its row and takes the file's description;\n"
        "links already there stay, and nothing is removed. Example:\n"
        "  40601110;\"Biópsia; exame anatomopatológico\";10,11;3,4")
        .arg(CodeMaxLength)
        .arg(DescriptionMaxLength);
}

bool FeeTableImport::run(int table, int clinicId, const QByteArray &content)
{
    // Every run starts from empty refusals, error and counts, so an earlier run on the same object
    // never leaks into this one.
    m_refusals.clear();
    m_error.clear();
    m_counts = Counts();
    if (table <= 0) {
        m_error = QStringLiteral("the fee table must be a whole number above 0");
        return false;
    }
    // CsvText::decode settles the encoding; a NUL character in the decoded text marks a binary
    // file, refused before any line is read.
    const QString text = CsvText::decode(content);
    if (text.contains(QChar(0))) {
        m_error = QStringLiteral("the file is not a text file (UTF-8 or Windows-1252)");
        return false;
    }
    QList<Line> lines;
    if (!parse(text, &lines))
        return false;
    // Only when nothing at all was usable, such as a file of blanks, comments and a header. A file
    // whose lines were all refused still goes on to check(), so those refusals are what gets
    // reported.
    if (lines.isEmpty() && m_refusals.isEmpty()) {
        m_error = QStringLiteral("the file has no procedure lines");
        return false;
    }
    // check() returns false only for a database failure or a missing clinic; its per-line refusals
    // are judged here together with the parser's.
    const bool checked = check(table, clinicId, lines);
    // Told in the file's order, whichever check found them.
    std::stable_sort(m_refusals.begin(), m_refusals.end(), [](const Refusal &a, const Refusal &b) { return a.line < b.line; });
    // Nothing is written while any refusal stands, so a file is taken whole or not at all.
    if (!checked || !m_refusals.isEmpty())
        return false;
    return write(table, clinicId, lines);
}

bool FeeTableImport::parse(const QString &text, QList<Line> *lines)
{
    // Each code's first line number, named when a later line repeats the code; codes are compared
    // exactly as written.
    QHash<QString, int> firstLineOfCode;
    // Only the first row with content may be a header; blank and comment rows before it do not use
    // up the chance.
    bool first = true;
    // Splitting on line feeds means a quoted field cannot span lines.
    const QStringList rows = text.split(QLatin1Char('\n'));
    for (int i = 0; i < rows.size(); ++i) {
        // Numbers count every physical row, blanks and comments included, so a refusal names the
        // line a text editor shows.
        const int number = i + 1;
        QString row = rows.at(i);
        // Drops the carriage return of Windows line endings.
        if (row.endsWith(QLatin1Char('\r')))
            row.chop(1);
        if (row.trimmed().isEmpty() || row.trimmed().startsWith(QLatin1Char('#')))
            continue;
        QStringList fields;
        if (!CsvText::splitFields(row, QLatin1Char(';'), &fields)) {
            refuse(number, QStringLiteral("a quoted field is not closed"));
            // A broken row still takes the header's place, so a later row starting with "code" is
            // read as data.
            first = false;
            continue;
        }
        // std::exchange returns the old flag and clears it, so this branch runs for exactly one
        // row.
        if (std::exchange(first, false)) {
            const QString head = SqlDialect::foldText(fields.first());
            if (head == QLatin1String("codigo") || head == QLatin1String("code"))
                continue;
        }
        // A wrong count gives one refusal and skips the field checks, which index fields 0 to 3;
        // for example, an unquoted semicolon in the description yields 5 fields.
        if (fields.size() != kFields) {
            refuse(number, QStringLiteral("expected %1 fields (code; description; exam types; plans), found %2")
                               .arg(kFields)
                               .arg(fields.size()));
            continue;
        }
        Line line;
        line.number = number;
        line.code = fields.at(0);
        line.description = fields.at(1);
        // The refusal count before the checks: every problem of this line is reported, and the
        // line is kept only if none was added.
        const int before = int(m_refusals.size());
        if (line.code.isEmpty())
            refuse(number, QStringLiteral("the code is empty"));
        else if (line.code.size() > CodeMaxLength)
            refuse(number, QStringLiteral("the code '%1' is longer than %2 characters").arg(line.code).arg(CodeMaxLength));
        if (line.description.isEmpty())
            refuse(number, QStringLiteral("the description is empty"));
        else if (line.description.size() > DescriptionMaxLength)
            refuse(number, QStringLiteral("the description is longer than %1 characters").arg(DescriptionMaxLength));
        // parseIds sets reason only when it fails, so one string serves both lists.
        QString reason;
        if (fields.at(2).isEmpty())
            refuse(number, QStringLiteral("no exam type given"));
        else if (!parseIds(fields.at(2), QStringLiteral("exam type"), &line.types, &reason))
            refuse(number, reason);
        if (fields.at(3).isEmpty())
            refuse(number, QStringLiteral("no plan given"));
        else if (!parseIds(fields.at(3), QStringLiteral("plan"), &line.plans, &reason))
            refuse(number, reason);
        // The code is registered even when this line is refused for another reason, so a repeat
        // names the first line that had it, kept or not.
        if (!line.code.isEmpty()) {
            if (firstLineOfCode.contains(line.code))
                refuse(number, QStringLiteral("the code '%1' was given on line %2 already").arg(line.code).arg(firstLineOfCode.value(line.code)));
            else
                firstLineOfCode.insert(line.code, number);
        }
        if (m_refusals.size() == before)
            lines->append(line);
    }
    // No row makes parse itself fail; every problem becomes a refusal.
    return true;
}

bool FeeTableImport::check(int table, int clinicId, const QList<Line> &lines)
{
    QSqlQuery q(m_db);
    // COUNT(*) yields one row, so a missing row here means the query failed.
    if (!execBound(q, QStringLiteral("SELECT COUNT(*) FROM Clinica WHERE ID_Clinica = ?"), {clinicId}) || !q.next()) {
        m_error = QStringLiteral("cannot read the clinics: ") + q.lastError().text();
        return false;
    }
    if (q.value(0).toInt() == 0) {
        m_error = QStringLiteral("clinic %1 does not exist").arg(clinicId);
        return false;
    }

    // Why each exam type or plan named is refused; empty when it is fine.
    QHash<int, QString> typeRefusal, planRefusal;
    for (const Line &line : lines) {
        for (const int type : line.types) {
            // Each distinct type is queried once per run. The result is cached, with an empty
            // reason for a good type, so contains() tells a checked type from an unchecked one.
            if (!typeRefusal.contains(type)) {
                if (!execBound(q, QStringLiteral("SELECT ID_Clinica, Removido FROM Exame_Tipo WHERE Código_Tipo = ?"), {type})) {
                    m_error = QStringLiteral("cannot read the exam types: ") + q.lastError().text();
                    return false;
                }
                QString reason;
                if (!q.next())
                    reason = QStringLiteral("exam type %1 does not exist").arg(type);
                else if (q.value(1).toInt() != 0)
                    reason = QStringLiteral("exam type %1 was removed").arg(type);
                else if (!q.value(0).isNull() && q.value(0).toInt() != clinicId)
                    reason = QStringLiteral("exam type %1 belongs to another clinic").arg(type);
                typeRefusal.insert(type, reason);
            }
            // Every line naming a refused type gets its own refusal, though the database was asked
            // once.
            if (!typeRefusal.value(type).isEmpty())
                refuse(line.number, typeRefusal.value(type));
        }
        for (const int plan : line.plans) {
            if (!planRefusal.contains(plan)) {
                // The outer join keeps a plan whose health-plan row is missing; its table reads as
                // NULL, which toInt turns into 0, so it passes.
                if (!execBound(q,
                         QStringLiteral("SELECT Convênio.ID_Tabela_Honorarios FROM Convenio_Plano "
                                        "LEFT OUTER JOIN Convênio ON Convenio_Plano.ID_Convenio = Convênio.ID_Convênio "
                                        "WHERE Convenio_Plano.ID_Convenio_Plano = ?"),
                         {plan})) {
                    m_error = QStringLiteral("cannot read the plans: ") + q.lastError().text();
                    return false;
                }
                QString reason;
                if (!q.next()) {
                    reason = QStringLiteral("plan %1 does not exist").arg(plan);
                } else {
                    // A health plan whose table is not set yet takes the procedures once it is.
                    const int planTable = q.value(0).toInt();
                    // With table 5, a health plan on table 0 or 5 passes and one on table 7 is
                    // refused.
                    if (planTable != 0 && planTable != table)
                        reason = QStringLiteral("plan %1 belongs to a health plan of fee table %2").arg(plan).arg(planTable);
                }
                planRefusal.insert(plan, reason);
            }
            if (!planRefusal.value(plan).isEmpty())
                refuse(line.number, planRefusal.value(plan));
        }
    }
    // Refusals do not make this false; run() reads them from m_refusals.
    return true;
}

bool FeeTableImport::write(int table, int clinicId, const QList<Line> &lines)
{
    // The dialect supplies the statement that opens the transaction; COMMIT and ROLLBACK are sent
    // as plain text.
    const SqlDialect dialect = Database::dialectOf(m_db);
    QSqlQuery q(m_db);
    if (!q.exec(dialect.beginWriteTransaction())) {
        m_error = QStringLiteral("cannot start the transaction: ") + q.lastError().text();
        return false;
    }
    // These local counts reach m_counts only after COMMIT, so a rolled-back run reports zeroes.
    Counts counts;
    // The file line being written, named in the error message.
    int at = 0;
    // The rollback runs on a separate query object, so q's error, which is the reason reported,
    // stays as it was.
    auto fail = [&](const QString &what) {
        m_error = QStringLiteral("line %1: %2: %3").arg(at).arg(what, q.lastError().text());
        QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK"));
        return false;
    };
    // Reads the first column of the first row, or 0 when there is none, so ids are taken to be
    // above 0. finish() releases the result so q can be prepared again.
    auto idOf = [&](const QString &select, const QVariantList &binds, int *id) {
        if (!execBound(q, select, binds))
            return false;
        *id = q.next() ? q.value(0).toInt() : 0;
        q.finish();
        return true;
    };

    for (const Line &line : lines) {
        at = line.number;
        int procedure = 0;
        // Looked up by table and code; if several rows share them, the lowest id is used.
        // Duplicates within the file were refused, so each code is looked up once per run.
        if (!execBound(q,
                 QStringLiteral("SELECT ID_Procedimento, Procedimento FROM Procedimento "
                                "WHERE ID_Tabela_Honorarios = ? AND Codigo = ? ORDER BY ID_Procedimento"),
                 {table, line.code}))
            return fail(QStringLiteral("cannot read the procedure"));
        if (q.next()) {
            procedure = q.value(0).toInt();
            // Only a changed description is written and counted; an unchanged one costs no UPDATE.
            const bool renamed = q.value(1).toString() != line.description;
            q.finish();
            if (renamed) {
                if (!execBound(q, QStringLiteral("UPDATE Procedimento SET Procedimento = ? WHERE ID_Procedimento = ?"),
                         {line.description, procedure}))
                    return fail(QStringLiteral("cannot rename the procedure"));
                ++counts.proceduresRenamed;
            }
        } else {
            q.finish();
            if (!execBound(q, QStringLiteral("INSERT INTO Procedimento (Codigo, Procedimento, ID_Tabela_Honorarios) VALUES (?, ?, ?)"),
                     {line.code, line.description, table}))
                return fail(QStringLiteral("cannot add the procedure"));
            // lastInsertId gives the new procedure's id, which the clinic's offer below points to.
            procedure = q.lastInsertId().toInt();
            ++counts.proceduresAdded;
        }

        // The clinic's offer of the procedure is the existing one with the lowest id, or a new
        // one. Plan and exam-type links hang on the offer, not on the procedure.
        int offered = 0;
        if (!idOf(QStringLiteral("SELECT ID_Procedimento_Prestado FROM Procedimento_Prestado "
                                 "WHERE ID_Procedimento = ? AND ID_Clinica = ? ORDER BY ID_Procedimento_Prestado"),
                  {procedure, clinicId}, &offered))
            return fail(QStringLiteral("cannot read the clinic's offer"));
        if (offered == 0) {
            if (!execBound(q, QStringLiteral("INSERT INTO Procedimento_Prestado (ID_Procedimento, ID_Clinica) VALUES (?, ?)"),
                     {procedure, clinicId}))
                return fail(QStringLiteral("cannot add the clinic's offer"));
            offered = q.lastInsertId().toInt();
            ++counts.offersAdded;
        }

        // Links already present are skipped and not counted. For example, the help's example line
        // on an empty table adds 1 procedure, 1 offer, 2 plan links and 2 type links; a second run
        // adds nothing and counts only the line.
        for (const int plan : line.plans) {
            int link = 0;
            if (!idOf(QStringLiteral("SELECT ID_Plano_Procedimento FROM Plano_Procedimento "
                                     "WHERE ID_Convenio_Plano = ? AND ID_Procedimento_Prestado = ?"),
                      {plan, offered}, &link))
                return fail(QStringLiteral("cannot read the plan's procedures"));
            if (link != 0)
                continue;
            if (!execBound(q, QStringLiteral("INSERT INTO Plano_Procedimento (ID_Convenio_Plano, ID_Procedimento_Prestado) VALUES (?, ?)"),
                     {plan, offered}))
                return fail(QStringLiteral("cannot link the procedure to plan %1").arg(plan));
            ++counts.planLinksAdded;
        }
        for (const int type : line.types) {
            int link = 0;
            if (!idOf(QStringLiteral("SELECT ID_Exame_Tipo_Procedimento FROM Exame_Tipo_Procedimento "
                                     "WHERE ID_Exame_Tipo = ? AND ID_Procedimento_Prestado = ?"),
                      {type, offered}, &link))
                return fail(QStringLiteral("cannot read the exam type's procedures"));
            if (link != 0)
                continue;
            if (!execBound(q, QStringLiteral("INSERT INTO Exame_Tipo_Procedimento (ID_Exame_Tipo, ID_Procedimento_Prestado) VALUES (?, ?)"),
                     {type, offered}))
                return fail(QStringLiteral("cannot link the procedure to exam type %1").arg(type));
            ++counts.typeLinksAdded;
        }
        // Every written line counts, even one that changed nothing.
        ++counts.lines;
    }
    // A failed commit is rolled back like any other failure, but its message names no line.
    if (!q.exec(QStringLiteral("COMMIT"))) {
        at = 0;
        m_error = QStringLiteral("cannot commit: ") + q.lastError().text();
        QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK"));
        return false;
    }
    m_counts = counts;
    return true;
}
