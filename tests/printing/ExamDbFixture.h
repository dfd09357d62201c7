/*
 * Helpers that fill a test database with physicians, users, exams, pages, images and stages for
 * the signing and printing tests, each through one prepared INSERT with positional binds. The add
 * functions that return an id read it back as the column's maximum right after the insert, so
 * addPage's result is what addImage expects as its page id. Inserts ignore exec's result: a failed
 * row is only logged, and the id read afterwards is whatever the table's maximum already was.
 */
#pragma once

#include "data/schema/SchemaBuilder.h"
#include "TestDatabases.h"

#include <QDate>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QtTest>

// Rows of a small clinic for the signing and printing tests.
namespace ExamDb {

// Binds values in list order, one per placeholder; on failure it stores the driver's error text in
// error when one is given, logs the SQL with that text through qWarning, and returns false.
inline bool exec(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {}, QString *error = nullptr)
{
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (q.exec())
        return true;
    if (error)
        *error = q.lastError().text();
    qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return false;
}

using TestDatabases::scalar;

// Uses the highest key rather than an insert id reported by the driver, so it names the row just
// added only while keys grow and nothing else inserts in between; table and key are pasted into
// the SQL as they are.
inline int lastId(const QSqlDatabase &db, const QString &table, const QString &key)
{
    return scalar(db, QStringLiteral("SELECT MAX(") + key + QStringLiteral(") FROM ") + table).toInt();
}

// The picture argument is stored as Path_Assinatura.
inline int addPhysician(const QSqlDatabase &db, const QString &name, const QString &crm, const QString &picture)
{
    exec(db, QStringLiteral("INSERT INTO Patologista (Patologista_Nome, CRM, Path_Assinatura) VALUES (?, ?, ?)"), {name, crm, picture});
    return lastId(db, QStringLiteral("Patologista"), QStringLiteral("ID_Patologista"));
}

// The login fills both Usuário and Nome, the user is always stored as active, and both flags are
// written as 1 or 0.
inline int addUser(const QSqlDatabase &db, const QString &login, bool physician, int physicianId, bool master = false)
{
    exec(db, QStringLiteral("INSERT INTO Usuário (Usuário, Nome, Ativo, Master, ÉPatologista, ID_Patologista) VALUES (?, ?, 1, ?, ?, ?)"),
         {login, login, master ? 1 : 0, physician ? 1 : 0, physicianId});
    return lastId(db, QStringLiteral("Usuário"), QStringLiteral("ID_Usuário"));
}

// Every exam starts with Assinatura, Pronto and imprimiu set to 0.
inline void addExam(const QSqlDatabase &db, const QString &number, const QDate &date, const QString &patient = QStringLiteral("MARIA DAS DORES DA SILVA"),
                    const QString &responsible = QString())
{
    exec(db, QStringLiteral("INSERT INTO Exame (Número_Exame, Data_Exame, Paciente, Patologista_Responsável, Assinatura, Pronto, imprimiu) "
                            "VALUES (?, ?, ?, ?, 0, 0, 0)"),
         {number, date, patient, responsible});
}

// Pages are always attributed to user 1; the returned ID_Página is the value addImage takes.
inline int addPage(const QSqlDatabase &db, const QString &number, int page, int layout)
{
    exec(db, QStringLiteral("INSERT INTO Exame_Página (Número_Exame, Num_Página, Num_Layout, ID_Usuário) VALUES (?, ?, ?, 1)"),
         {number, page, layout});
    return lastId(db, QStringLiteral("Exame_Página"), QStringLiteral("ID_Página"));
}

// Images are stored with Video 0 and attributed to user 1.
inline void addImage(const QSqlDatabase &db, int pageId, const QString &stored, const QString &comment)
{
    exec(db, QStringLiteral("INSERT INTO Exame_Imagem (ID_Página, Imagem_Path, Imagem_Descritivo, Video, ID_Usuário) VALUES (?, ?, ?, 0, 1)"),
         {pageId, stored, comment});
}

// Each stage is stored with Imprimir and Pronto set to 1, keeping the RTF and the plain text side
// by side.
inline void addStage(const QSqlDatabase &db, const QString &number, int order, const QString &title, const QString &rtf,
                     const QString &plain)
{
    exec(db, QStringLiteral("INSERT INTO Exame_Etapa (Número_Exame, Ordem, Título, Descritivo_RTF, Descritivo, Imprimir, Pronto) "
                            "VALUES (?, ?, ?, ?, ?, 1, 1)"),
         {number, order, title, rtf, plain});
}

} // namespace ExamDb

// One row per engine, for tables that add their own columns after "engine".
#define VL_SCHEMA(fresh)                                                                \
    do {                                                                                \
        QString schemaError;                                                            \
        QVERIFY2(SchemaBuilder::apply(fresh.db(), SchemaTarget::Shared, &schemaError), \
                 qPrintable(schemaError));                                              \
    } while (false)
