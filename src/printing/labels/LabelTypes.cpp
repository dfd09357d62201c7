/*
 * Reads the label types and exam types that the label window offers, turning each database row
 * into a plain struct and showing any query failure through the message service. Both readers
 * clear the output list first, so after a failed query the list is empty, and they return false
 * only after the error has been shown.
 */
#include "printing/labels/LabelTypes.h"

#include "app/MessageService.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace LabelTypes {

namespace {

// Finds a field by name without regard to case, so the spellings used below match whatever case
// the driver reports. A name with no field gives an invalid QVariant, which then reads as 0 or as
// an empty string.
QVariant column(const QSqlRecord &r, const QString &name)
{
    // PostgreSQL folds the ASCII letters of unquoted names.
    for (int i = 0; i < r.count(); ++i)
        if (r.fieldName(i).compare(name, Qt::CaseInsensitive) == 0)
            return r.value(i);
    return {};
}

// Returns false so that a reader can end with "return failed(...)". The native error code is
// passed on as a number.
bool failed(const QString &action, const QSqlQuery &q)
{
    Messages::error(Messages::failedWhile(action), q.lastError().nativeErrorCode().toLongLong(), q.lastError().text());
    return false;
}

} // namespace

bool all(const QSqlDatabase &db, QList<LabelType> *types)
{
    types->clear();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT * FROM Padrão_Etiqueta ORDER BY Nome")))
        return failed(QStringLiteral("obter as etiquetas"), q);
    while (q.next()) {
        const QSqlRecord r = q.record();
        LabelType t;
        t.id = column(r, QStringLiteral("ID_Etiqueta")).toInt();
        t.name = column(r, QStringLiteral("Nome")).toString();
        t.description = column(r, QStringLiteral("Descricao")).toString();
        t.printKind = column(r, QStringLiteral("Tipo_De_Impressão")).toInt();
        // Trimmed so that a report name made only of blanks counts as none in reportOf().
        t.report = column(r, QStringLiteral("rpt")).toString().trimmed();
        t.quantity = column(r, QStringLiteral("QTD_Etiqueta")).toInt();
        t.perNumber = column(r, QStringLiteral("QTD_Por_Número")).toInt();
        t.first = column(r, QStringLiteral("Num_Etiqueta_Início")).toInt();
        t.last = column(r, QStringLiteral("Num_Etiqueta_Fim")).toInt();
        // The whole row is kept because the raw template and other columns are read from it later
        // by name.
        t.row = r;
        types->append(t);
    }
    return true;
}

bool examTypes(const QSqlDatabase &db, QList<ExamType> *types)
{
    types->clear();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT Código_Tipo, Exame_Tipo, Sigla FROM Exame_Tipo ORDER BY Exame_Tipo")))
        return failed(QStringLiteral("obter os tipos de exame"), q);
    while (q.next())
        types->append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString().trimmed()});
    return true;
}

QString reportOf(const LabelType &type)
{
    return type.report.isEmpty() ? DefaultReport : type.report;
}

} // namespace LabelTypes
