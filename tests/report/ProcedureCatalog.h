/*
 * Seeds a fee-table scenario into a ReportFixture database so a test can check which provided
 * procedures one plan offers for one exam type. seed needs a ready fixture, because it looks up
 * the health plan row the fixture inserted and uses fx.clinicId. It then fills the id fields and
 * the provided map, which tests read afterwards. Each entry of its row table becomes one
 * Procedimento, one Procedimento_Prestado and, through link, one plan link and one exam-type link.
 */
#pragma once

#include "ReportFixture.h"

#include <QMap>
#include <QString>

// Fee table 5 of the fixture's health plan "Unimed", its plans A and B, and
// procedures the clinic offers (by code, the Procedimento_Prestado ids). Only
// five are offered to plan A for exam type 10; the others miss one condition
// each: another plan, another clinic, another fee table, another exam type.
struct ProcedureCatalog
{
    // Set on the health plan and on eight of the nine procedures; the row with 7 is the one left
    // outside the table.
    static constexpr int FeeTable = 5;

    // Zero until seed has run; afterwards they hold the ids of the rows it inserted.
    int healthPlanId = 0;
    int planA = 0;
    int planB = 0;
    int otherClinic = 0;
    // Maps a procedure code to its Procedimento_Prestado id, with one entry per row; the nine
    // codes are distinct, so no entry is overwritten.
    QMap<QString, int> provided;

    // What plan A offers for type 10, by name with case and accents aside.
    static QStringList offeredNames()
    {
        // Listed in alphabetical order with case and accents ignored, so lowercase "biópsia" sits
        // between "Anatomopatológico" and "Citologia"; the underscore and percent sign are SQL
        // LIKE wildcards as well as plain characters.
        return {QStringLiteral("Ácido periódico de Schiff"), QStringLiteral("Anatomopatológico de peça"),
                QStringLiteral("biópsia simples"), QStringLiteral("Citologia oncótica"),
                QStringLiteral("Exame_especial 100%")};
    }

    // Returns false at the first failed statement; rows and fields written before that failure
    // stay as they are.
    bool seed(ReportFixture &fx)
    {
        healthPlanId = fx.scalar(QStringLiteral("SELECT ID_Convênio FROM Convênio WHERE Convênio = ?"), {QStringLiteral("Unimed")}).toInt();
        if (!fx.exec(QStringLiteral("UPDATE Convênio SET ID_Tabela_Honorarios = ? WHERE ID_Convênio = ?"), {FeeTable, healthPlanId}))
            return false;
        if (!fx.exec(QStringLiteral("INSERT INTO Convenio_Plano (ID_Convenio, Convenio_Plano) VALUES (?, ?)"),
                     {healthPlanId, QStringLiteral("Plano A")}))
            return false;
        // Each id is read right after its own insert, before the next insert into the same table.
        planA = fx.lastId(QStringLiteral("Convenio_Plano"), QStringLiteral("ID_Convenio_Plano"));
        if (!fx.exec(QStringLiteral("INSERT INTO Convenio_Plano (ID_Convenio, Convenio_Plano) VALUES (?, ?)"),
                     {healthPlanId, QStringLiteral("Plano B")}))
            return false;
        planB = fx.lastId(QStringLiteral("Convenio_Plano"), QStringLiteral("ID_Convenio_Plano"));
        if (!fx.exec(QStringLiteral("INSERT INTO Clinica (Nome_Clinica) VALUES (?)"), {QStringLiteral("Clínica São Lucas")}))
            return false;
        otherClinic = fx.lastId(QStringLiteral("Clinica"), QStringLiteral("ID_Clinica"));

        struct Row
        {
            const char *code;
            const char *name;
            int table;
            bool otherClinic;
            int plan;   // 0: plan A, 1: plan B
            int type;
        };
        // Checked column by column, only the first five rows reach plan A, this clinic, table 5
        // and type 10; the code "4060_1%" also carries LIKE wildcards.
        const Row rows[] = {
            {"40601110", "biópsia simples", FeeTable, false, 0, 10},
            {"40601200", "Anatomopatológico de peça", FeeTable, false, 0, 10},
            {"4060_1%", "Citologia oncótica", FeeTable, false, 0, 10},
            {"40601700", "Ácido periódico de Schiff", FeeTable, false, 0, 10},
            {"50000001", "Exame_especial 100%", FeeTable, false, 0, 10},
            {"40601300", "Imuno-histoquímica", FeeTable, false, 1, 10},
            {"40601400", "Congelação", FeeTable, true, 0, 10},
            {"40601500", "Exame de outra tabela", 7, false, 0, 10},
            {"40601600", "Revisão de lâminas", FeeTable, false, 0, 11},
        };
        for (const Row &r : rows) {
            const QString code = QString::fromUtf8(r.code);
            if (!fx.exec(QStringLiteral("INSERT INTO Procedimento (Codigo, Procedimento, ID_Tabela_Honorarios) VALUES (?, ?, ?)"),
                         {code, QString::fromUtf8(r.name), r.table}))
                return false;
            const int procedure = fx.lastId(QStringLiteral("Procedimento"), QStringLiteral("ID_Procedimento"));
            // The provided row belongs to the second clinic only where the row asks for it; every
            // other row uses the fixture's clinic.
            if (!fx.exec(QStringLiteral("INSERT INTO Procedimento_Prestado (ID_Procedimento, ID_Clinica) VALUES (?, ?)"),
                         {procedure, r.otherClinic ? otherClinic : fx.clinicId}))
                return false;
            const int id = fx.lastId(QStringLiteral("Procedimento_Prestado"), QStringLiteral("ID_Procedimento_Prestado"));
            provided.insert(code, id);
            if (!link(fx, r.plan == 0 ? planA : planB, r.type, id))
                return false;
        }
        // Linked twice to the plan and the type, still offered once.
        return link(fx, planA, 10, provided.value(QStringLiteral("40601110")));
    }

private:
    // The two inserts are joined with &&, so the exam-type link is skipped when the plan link
    // fails, and a failed second insert leaves the first one in place.
    static bool link(ReportFixture &fx, int plan, int type, int provided)
    {
        return fx.exec(QStringLiteral("INSERT INTO Plano_Procedimento (ID_Convenio_Plano, ID_Procedimento_Prestado) VALUES (?, ?)"),
                       {plan, provided})
               && fx.exec(QStringLiteral("INSERT INTO Exame_Tipo_Procedimento (ID_Exame_Tipo, ID_Procedimento_Prestado) VALUES (?, ?)"),
                          {type, provided});
    }
};
