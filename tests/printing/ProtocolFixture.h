/*
 * Inserts the rows of a protocol test into an open database whose schema already has these tables.
 * The rows are a clinic, two exam types tied to that clinic, one category, one origin, one
 * patient, and then two exams on the same date. The exam named by Exam uses type code 4, with an
 * extra type text, the category, the origin and the new patient's id. The second exam has type
 * code 1 and none of these. add stops at the first failed insert and returns false, and any rows
 * inserted before it stay in place.
 */
#pragma once

#include "ExamDbFixture.h"

// An extra exam of a clinic with its category, origin and patient, beside
// another exam the protocol must leave out.
struct ProtocolFixture
{
    static inline const QString Exam = QStringLiteral("26000123EX");
    int clinic = 0;

    bool add(const QSqlDatabase &db)
    {
        if (!ExamDb::exec(db, QStringLiteral("INSERT INTO Clinica (Nome_Clinica, Telefone, Email) VALUES (?, ?, ?)"),
                          {QStringLiteral("Clínica Modelo"), QStringLiteral("(11) 5555-0101"), QStringLiteral("contato@modelo.example")}))
            return false;
        clinic = ExamDb::lastId(db, QStringLiteral("Clinica"), QStringLiteral("ID_Clinica"));
        if (!ExamDb::exec(db, QStringLiteral("INSERT INTO Exame_Tipo (Código_Tipo, Exame_Tipo, Sigla, ID_Clinica) VALUES (4, 'Extras', 'EX', ?), "
                                             "(1, 'Anatomopatológico', 'AP', ?)"),
                          {clinic, clinic})
            || !ExamDb::exec(db, QStringLiteral("INSERT INTO Categoria (Categoria_Código, Nome, Valor_CH) VALUES ('C1', 'Particular', '12.5')"))
            || !ExamDb::exec(db, QStringLiteral("INSERT INTO Procedência (Procedência_Código, Nome) VALUES ('P1', 'Hospital Central')"))
            || !ExamDb::exec(db, QStringLiteral("INSERT INTO Paciente (Nome, Senha_Internet, Email) VALUES ('Ana Souza', 'K7P2Q9', 'ana@example.org')")))
            return false;
        // Read right after the patient insert, so lastId names this patient.
        const int patient = ExamDb::lastId(db, QStringLiteral("Paciente"), QStringLiteral("ID_Paciente"));
        return ExamDb::exec(db, QStringLiteral("INSERT INTO Exame (Número_Exame, Data_Exame, Paciente, Tipo_Exame, Tipo_Exame_Extra, Categoria, "
                                               "Procedência, ID_Paciente, qtd_ch, qtd_exames) VALUES (?, ?, 'Ana Souza', 4, ?, 'C1', 'P1', ?, 3, 2)"),
                            {Exam, QDate(2026, 3, 9), QStringLiteral("Biópsia renal"), patient})
               && ExamDb::exec(db, QStringLiteral("INSERT INTO Exame (Número_Exame, Data_Exame, Paciente, Tipo_Exame) "
                                                  "VALUES ('26000124AP', ?, 'Outro', 1)"),
                               {QDate(2026, 3, 9)});
    }
};
