/*
 * Updates an exam's ready mark, exit date and printed mark, in the Exame table or its _BK copy,
 * chosen by tableKind. Setting or clearing the ready mark runs in a transaction together with an
 * audit row. LaudoPronto adds the checks needed before clearing and always works on Exame.
 * Exame_Imprimir_Atualizar can go on into the ready update. SQL failures are shown through
 * showSqlFailure with the plain title.
 */
#include "printing/signing/ExamStatus.h"

#include "app/MessageService.h"
#include "app/StringTable.h"
#include "app/audit/AuditTrail.h"
#include "components/datalibrary/TransactionScope.h"

#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// The title showSqlFailure uses, without the exclamation mark of the usual attention title.
const QString AttentionPlain = QStringLiteral("Atenção");

// context + CR LF CR LF + number + " - " + text, with the title without "!".
void showSqlFailure(const QString &context, const QSqlError &error)
{
    Messages::show(context + QStringLiteral("\r\n\r\n") + QString::number(error.nativeErrorCode().toLongLong())
                       + QStringLiteral(" - ") + error.text(),
                   AttentionPlain);
}

} // namespace

ExamStatus::ExamStatus(const QSqlDatabase &db, User user)
    : m_db(db), m_user(user), m_clock([] { return QDateTime::currentDateTime(); }) {}

QString ExamStatus::tableOf(const QString &name, int tableKind)
{
    // Only tableKind 1 selects the backup table, and any other value gives the base name;
    // tableOf("Exame", 1) gives "Exame_BK".
    return tableKind == 1 ? name + QStringLiteral("_BK") : name;
}

QString ExamStatus::examTable(int tableKind)
{
    return tableOf(QStringLiteral("Exame"), tableKind);
}

bool ExamStatus::Exame_Pronto_Atualizar(const QString &examNumber, bool ready, int tableKind)
{
    const QString table = examTable(tableKind);
    const QDateTime when = now();
    // The mark and its audit row commit together; the failure is shown after
    // the rollback.
    TransactionScope transaction(m_db);
    QSqlQuery q(m_db);
    bool ok = transaction.begin();
    if (ok) {
        // The condition on Pronto makes each update touch only a row in the opposite state, so
        // marking an exam that is already ready keeps its date and user as they were.
        if (ready) {
            q.prepare(QStringLiteral("UPDATE ") + table
                      + QStringLiteral(" SET Pronto = 1, Data_Pronto = ?, ID_Usuário_Pronto = ? WHERE Número_Exame = ? AND Pronto = 0"));
            q.addBindValue(when);
            q.addBindValue(m_user.id);
        } else {
            q.prepare(QStringLiteral("UPDATE ") + table
                      + QStringLiteral(" SET Pronto = 0, Data_Pronto_Alteração = ? WHERE Número_Exame = ? AND Pronto = 1"));
            q.addBindValue(when);
        }
        q.addBindValue(examNumber);
        ok = q.exec();
    }
    QString auditError;
    // An exam already in that state changes nothing and records nothing.
    if (ok && q.numRowsAffected() > 0) {
        QVariantMap after{{QStringLiteral("Pronto"), ready ? 1 : 0}};
        after.insert(ready ? QStringLiteral("Data_Pronto") : QStringLiteral("Data_Pronto_Alteração"), when);
        if (ready)
            after.insert(QStringLiteral("ID_Usuário_Pronto"), m_user.id);
        ok = AuditTrail::append(m_db,
                                {ready ? AuditTrail::MarkedReady : AuditTrail::UnmarkedReady, examNumber,
                                 {{QStringLiteral("Pronto"), ready ? 0 : 1}}, after},
                                QString(), &auditError);
    }
    // When no row changed, the transaction is still committed with nothing in it and the call
    // returns true.
    ok = ok && transaction.commit();
    if (!ok) {
        // Picks the audit error, else the update's error when it is valid, else the transaction's
        // own error, matching the step that failed.
        const QSqlError error = !auditError.isEmpty() ? QSqlError(auditError, QString(), QSqlError::StatementError)
                                : q.lastError().isValid() ? q.lastError()
                                                          : transaction.lastError();
        transaction.rollback();
        showSqlFailure((ready ? QStringLiteral("Ao marcar o exame '") : QStringLiteral("Ao desmarcar o exame '")) + examNumber
                           + QStringLiteral("' como pronto, ocorreu o seguinte erro:"),
                       error);
        return false;
    }
    return true;
}

bool ExamStatus::mayUnmarkReady(const QVariant &markedBy) const
{
    // A null marker counts as user 0. For example, non-master user 7 may clear a mark set by user
    // 7 but not one set by user 3.
    return m_user.master || (markedBy.isNull() ? 0 : markedBy.toInt()) == m_user.id;
}

bool ExamStatus::LaudoPronto(const QString &examNumber, bool ready)
{
    if (examNumber.isEmpty()) {
        Messages::show(st(Str::ChooseAnExam), st(Str::Attention));
        return false;
    }
    // Only clearing the mark needs these checks; marking goes straight to the update.
    if (!ready) {
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral("SELECT ID_Usuário_Pronto FROM Exame WHERE Número_Exame = ?"));
        q.addBindValue(examNumber);
        if (!q.exec()) {
            showSqlFailure(Messages::failedWhile(QStringLiteral("desmarcar o exame '") + examNumber + QStringLiteral("' como pronto")),
                           q.lastError());
            return false;
        }
        if (!q.next()) {
            Messages::show(st(Str::ChooseAnExam), st(Str::Attention));
            return false;
        }
        if (!mayUnmarkReady(q.value(0))) {
            Messages::show(QStringLiteral("Só o usuário Master ou o proprio usuário que marcou o exame como pronto podem desmarca-lo."),
                           Messages::attentionTitle());
            return false;
        }
    }
    return Exame_Pronto_Atualizar(examNumber, ready, 0);
}

bool ExamStatus::Exame_Data_Saida_Salvar(const QString &examNumber, int tableKind)
{
    const QString table = examTable(tableKind);
    QSqlQuery read(m_db);
    read.prepare(QStringLiteral("SELECT Data_Saída, Data_Exame FROM ") + table + QStringLiteral(" WHERE Número_Exame = ?"));
    read.addBindValue(examNumber);
    if (!read.exec()) {
        showSqlFailure(Messages::failedWhile(QStringLiteral("obter a data de exame do exame '") + examNumber + QStringLiteral("'")),
                       read.lastError());
        return false;
    }
    if (!read.next())
        return false;
    // An exit date already present, even one held as text, returns false with no message.
    if (!read.value(0).isNull() && !read.value(0).toString().isEmpty())
        return false;   // the exit date is recorded once
    const QDateTime current = now();
    const QDate examDate = read.value(1).toDate();
    read.finish();
    // The exam date is compared from the start of its day, so an exam dated today passes and one
    // dated tomorrow is refused.
    if (examDate.isValid() && examDate.startOfDay() > current) {
        Messages::show(QStringLiteral("O exame '") + examNumber + QStringLiteral("' está cadastrado com a data '")
                           + examDate.toString(QStringLiteral("dd/MM/yyyy"))
                           + QStringLiteral("', o sistema deveria atualizar a data de saída com a data atual '")
                           + current.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"))
                           + QStringLiteral("'. Como o sistema não permite que a data de saída seja maior que a data de exame isto não será feito."),
                       Messages::attentionTitle());
        return false;
    }
    QSqlQuery write(m_db);
    // COALESCE keeps an exit date that someone else wrote between the read and this update.
    write.prepare(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET Data_Saída = COALESCE(Data_Saída, ?) WHERE Número_Exame = ?"));
    write.addBindValue(current);
    write.addBindValue(examNumber);
    if (!write.exec()) {
        showSqlFailure(Messages::failedWhile(QStringLiteral("atualizar a data de saída do exame '") + examNumber + QStringLiteral("'")),
                       write.lastError());
        return false;
    }
    return true;
}

QDateTime ExamStatus::parseDateText(const QString &text)
{
    // The formats are tried in order and the first that parses wins; the ISO form is the last try.
    // Text that none of them reads gives an invalid value. For example, day/month/year with hours
    // and minutes but no seconds fails the first format and matches the second.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    static const QStringList formats = {QStringLiteral("dd/MM/yyyy HH:mm:ss"), QStringLiteral("dd/MM/yyyy HH:mm"),
                                        QStringLiteral("dd/MM/yyyy"), QStringLiteral("d/M/yyyy"),
                                        QStringLiteral("yyyy-MM-dd HH:mm:ss"), QStringLiteral("yyyy-MM-dd")};
    for (const QString &f : formats) {
        const QDateTime dt = QDateTime::fromString(t, f);
        if (dt.isValid())
            return dt;
    }
    const QDateTime iso = QDateTime::fromString(t, Qt::ISODate);
    return iso;
}

bool ExamStatus::Exame_Data_SaidaValidarString(const QString &examDate, const QString &exitDate)
{
    const QDateTime exam = parseDateText(examDate);
    const QDateTime exit = parseDateText(exitDate);
    // When either text cannot be read the dates are not compared and the check passes. An exit
    // equal to the exam date also passes.
    if (!exam.isValid() || !exit.isValid())
        return true;
    if (exit < exam) {
        Messages::show(QStringLiteral("Data de saída menor que data do exame."), Messages::attentionTitle());
        return false;
    }
    return true;
}

bool ExamStatus::Exame_Imprimir_Atualizar(const QString &examNumber, int tableKind, bool markReady)
{
    QSqlQuery q(m_db);
    // The printed mark is written on its own, apart from the ready update's transaction.
    q.prepare(QStringLiteral("UPDATE ") + examTable(tableKind)
              + QStringLiteral(" SET imprimiu = 1, ID_Usuário_Imprimiu = ? WHERE Número_Exame = ?"));
    q.addBindValue(m_user.id);
    q.addBindValue(examNumber);
    if (!q.exec()) {
        showSqlFailure(Messages::failedWhile(QStringLiteral("atualizar status de impresso para o exame '") + examNumber
                           + QStringLiteral("'")),
                       q.lastError());
        return false;
    }
    // Without markReady, the printed mark alone decides the result. With it, an exam that is
    // already ready still returns true, because the ready update changes no row.
    return !markReady || Exame_Pronto_Atualizar(examNumber, true, tableKind);
}
