/*
 * Seeds a schema database for the criteria tests. The constructor inserts five exam types with
 * their profile visibility, then two sources and two physicians, and addExam inserts one exam row.
 * The constructor returns early, leaving the database not ready, when the schema is not ready or
 * any insert fails. Only after every insert succeeds does it call hold and then setReady.
 */
#include "CriteriaClinic.h"

#include <QStringList>

CriteriaClinic::CriteriaClinic(const QString &engine) : SchemaDatabase(engine, QStringLiteral("test_") + engine)
{
    if (!schemaReady())
        return;
    bool ok = true;
    // Each row gives one Exame_Tipo insert and one Perfil_TipoExame insert for Profile. Clinic + 1
    // puts type 8 under another clinic, removed 1 marks type 9, and shown 0 hides type 7 from the
    // profile.
    const struct { int code; const char *name; const char *sigla; int clinic; int removed; int shown; } types[] = {
        {1, "Citopatológico", "CP", Clinic, 0, 1},  {2, "Anatomopatológico", "AP", Clinic, 0, 1},
        {7, "Oculto", "OC", Clinic, 0, 0},          {8, "De outra clínica", "OU", Clinic + 1, 0, 1},
        {9, "Removido", "RM", Clinic, 1, 1},
    };
    for (const auto &t : types) {
        // The && chain short-circuits, so after the first failed exec no further statement runs
        // and ok stays false.
        ok = ok && exec(QStringLiteral("INSERT INTO Exame_Tipo (Código_Tipo, Exame_Tipo, Sigla, ID_Clinica, Removido) VALUES (?, ?, ?, ?, ?)"),
                        {t.code, QString::fromUtf8(t.name), QString::fromLatin1(t.sigla), t.clinic, t.removed});
        ok = ok && exec(QStringLiteral("INSERT INTO Perfil_TipoExame (ID_Perfil, Id_Tipo_Exame, Exibir) VALUES (?, ?, ?)"),
                        {Profile, t.code, t.shown});
    }
    // The same text fills both the code column and the name column.
    for (const char *source : {"Central", "D'Ávila"})
        ok = ok && exec(QStringLiteral("INSERT INTO Procedência (Procedência_Código, Nome) VALUES (?, ?)"),
                        {QString::fromUtf8(source), QString::fromUtf8(source)});
    for (const char *physician : {"Dr. Silva", "Dra. O'Hara"})
        ok = ok && exec(QStringLiteral("INSERT INTO Paciente_Médico (Paciente_Médico) VALUES (?)"), {QString::fromUtf8(physician)});
    if (!ok)
        return;
    hold();
    setReady();
}

bool CriteriaClinic::addExam(const QString &number, int type, const QDate &date, const QHash<QString, QVariant> &columns)
{
    QHash<QString, QVariant> values{{QStringLiteral("Número_Exame"), number}, {QStringLiteral("Tipo_Exame"), type},
                                    {QStringLiteral("Data_Exame"), date}};
    // The flags go in first, so a flag given in columns replaces its default 0 when the columns
    // are inserted below.
    for (const char *flag : {"imprimiu", "Assinatura", "Pronto", "Publicado", "Sair_Impresso", "Sair_Site",
                             "Sair_EmailProcedência", "Sair_EmailRequisitante", "EnviadoProcedência",
                             "EnviadoRequisitante", "EnviadoParaFinanceiro"})
        values.insert(QString::fromUtf8(flag), 0);
    for (auto it = columns.begin(); it != columns.end(); ++it)
        values.insert(it.key(), it.value());
    QStringList names, marks;
    QVariantList binds;
    // Names, marks and binds are filled in one pass over the same hash, so each column lines up
    // with its bound value even though hash order is unspecified.
    for (auto it = values.begin(); it != values.end(); ++it) {
        names << it.key();
        marks << QStringLiteral("?");
        binds << it.value();
    }
    return exec(QStringLiteral("INSERT INTO Exame (%1) VALUES (%2)").arg(names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                binds);
}
