/*
 * Reads and writes the physician lists used by the responsible and trainee windows, through
 * QueryRunner on the connection named at construction. load fills m_physicians, which physicians()
 * hands out. examTrainees, addTrainee, removeTrainee and traineeLines each run one statement on
 * the Exame_Responsaveis rows of type TraineeType for one exam number. Every query method first
 * calls clearError and, when the runner fails, returns failWith(runner), so callers read
 * lastErrorNumber and lastErrorText after a false result. The static traineesRtf turns the lines
 * from traineeLines into report text.
 */
#include "report/forms/ResponsiblePhysicians.h"

#include "components/datalibrary/QueryRunner.h"
#include "report/text/RichText.h"

#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

ResponsiblePhysicians::ResponsiblePhysicians(const QString &connectionName)
    : m_connection(connectionName)
{
}

bool ResponsiblePhysicians::load(int clinicId, bool traineesOnly)
{
    clearError();
    // The list is emptied before the query runs, so a failed load leaves physicians() empty
    // instead of holding the previous clinic's rows.
    m_physicians.clear();
    // A user with profiles in two clinics is listed once.
    QString sql = QStringLiteral(
        "SELECT DISTINCT Patologista.ID_Patologista, Patologista.Patologista_Nome, Patologista.CRM FROM Usuario_Perfil "
        "INNER JOIN Perfil ON Usuario_Perfil.ID_Perfil = Perfil.Id_Perfil "
        "INNER JOIN Usuário ON Usuario_Perfil.ID_Usuario = Usuário.ID_Usuário "
        "INNER JOIN Patologista ON Usuário.ID_Patologista = Patologista.ID_Patologista "
        "WHERE (Usuário.Ativo = 1) AND (Perfil.ID_Clinica = ? OR Perfil.ID_Clinica = 0) AND (Usuário.ÉPatologista = 1)");
    // Binds are positional: clinicId fills the first ?, and TraineeType is appended only when the
    // trainee filter adds its own ?. The clinic test also accepts profiles whose ID_Clinica is 0.
    QVariantList binds{clinicId};
    if (traineesOnly) {
        sql += QStringLiteral(" AND (Patologista.ID_Responsavel_Tipo = ?)");
        binds << TraineeType;
    }
    // ID_Patologista after the name keeps the order fixed when two physicians share a name.
    sql += QStringLiteral(" ORDER BY Patologista.Patologista_Nome, Patologista.ID_Patologista");
    QueryRunner runner(m_connection);
    if (!runner.run(sql, binds))
        return failWith(runner);
    // Columns are read by position and must match the SELECT: 0 is the id, 1 the name, 2 the CRM.
    for (int i = 0; i < runner.rowCount(); ++i)
        m_physicians << Physician{runner.value(i, 0).toInt(), runner.value(i, 1).toString(), runner.value(i, 2).toString()};
    return true;
}

bool ResponsiblePhysicians::examTrainees(const QString &number, QSet<int> *ids)
{
    clearError();
    // The set is cleared first, so on failure the caller gets an empty set. Being a set, a
    // physician linked twice to the exam appears once.
    ids->clear();
    QueryRunner runner(m_connection);
    if (!runner.run(QStringLiteral("SELECT ID_Responsavel FROM Exame_Responsaveis WHERE Número_Exame = ? AND ID_Responsavel_Tipo = ?"),
                    {number, TraineeType}))
        return failWith(runner);
    for (int i = 0; i < runner.rowCount(); ++i)
        ids->insert(runner.value(i, 0).toInt());
    return true;
}

bool ResponsiblePhysicians::addTrainee(const QString &number, int physicianId)
{
    clearError();
    QueryRunner runner(m_connection);
    // Each call inserts one row, and this code does not first check whether the pair is already
    // stored.
    if (!runner.run(QStringLiteral("INSERT INTO Exame_Responsaveis (Número_Exame, ID_Responsavel, ID_Responsavel_Tipo) "
                                   "VALUES (?, ?, ?)"),
                    {number, physicianId, TraineeType}))
        return failWith(runner);
    return true;
}

bool ResponsiblePhysicians::removeTrainee(const QString &number, int physicianId)
{
    clearError();
    QueryRunner runner(m_connection);
    // All three keys are matched, so the physician's rows of other exams, and rows of other
    // responsible types on this exam, stay.
    if (!runner.run(QStringLiteral("DELETE FROM Exame_Responsaveis WHERE Número_Exame = ? AND ID_Responsavel = ? "
                                   "AND ID_Responsavel_Tipo = ?"),
                    {number, physicianId, TraineeType}))
        return failWith(runner);
    return true;
}

bool ResponsiblePhysicians::traineeLines(const QString &number, QStringList *lines)
{
    clearError();
    lines->clear();
    QueryRunner runner(m_connection);
    // The bind order here is type first, then number, following this WHERE clause rather than the
    // one in examTrainees.
    if (!runner.run(QStringLiteral("SELECT Patologista.Patologista_Nome, Patologista.CRM FROM Patologista "
                                   "INNER JOIN Exame_Responsaveis ON Patologista.ID_Patologista = Exame_Responsaveis.ID_Responsavel "
                                   "WHERE Exame_Responsaveis.ID_Responsavel_Tipo = ? AND Exame_Responsaveis.Número_Exame = ? "
                                   "ORDER BY Patologista.Patologista_Nome"),
                    {TraineeType, number}))
        return failWith(runner);
    for (int i = 0; i < runner.rowCount(); ++i)
        *lines << runner.value(i, 0).toString() + QStringLiteral(" - ") + runner.value(i, 1).toString();
    return true;
}

QString ResponsiblePhysicians::traineesRtf(const QStringList &lines)
{
    QTextDocument document;
    // The document is prepared through RichText::load before any text goes in, and the cursor then
    // starts at its end.
    RichText::load(&document, QString());
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::End);
    // The format starts from the cursor's current character format, so only the size changes, to
    // 10 points.
    QTextCharFormat format = cursor.charFormat();
    format.setFontPointSize(10);
    for (int i = 0; i < lines.size(); ++i) {
        // A new block goes before every line but the first, so three lines give three paragraphs
        // with no trailing empty one. An empty list inserts no text at all.
        if (i > 0)
            cursor.insertBlock();
        cursor.insertText(lines.at(i), format);
    }
    return RichText::rtf(document);
}
