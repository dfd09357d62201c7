/*
 * Serves the report compilation stage from the database. It lists a clinic's exam types and a
 * type's default-group stages, keeps per user the set of configured stages to copy in
 * Exame_Tipo_Etapa, and gathers the patient's earlier exams with the text of those chosen stages.
 * Permissions::ProfileStageAccess filters stages both when they are listed and when the history is
 * read. historyRtf then turns the gathered exams into one RTF document for the stage's text. Each
 * query method clears the error first and returns the runner's error when a query fails.
 */
#include "report/forms/ReportCompilation.h"

#include "app/login/Permissions.h"
#include "components/datalibrary/QueryRunner.h"
#include "report/text/RichText.h"

#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

ReportCompilation::ReportCompilation(const QString &connectionName)
    : m_connection(connectionName)
{
}

bool ReportCompilation::examTypes(int clinicId, QList<Item> *types)
{
    clearError();
    // Cleared before the query, so a failure returns an empty list.
    types->clear();
    QueryRunner runner(m_connection);
    if (!runner.run(QStringLiteral("SELECT Código_Tipo, Exame_Tipo FROM Exame_Tipo WHERE ID_Clinica = ? "
                                   "AND (Removido = 0 OR Removido IS NULL) ORDER BY Exame_Tipo, Código_Tipo"),
                    {clinicId}))
        return failWith(runner);
    // Column 0 is Código_Tipo and column 1 is the type's name.
    for (int i = 0; i < runner.rowCount(); ++i)
        *types << Item{runner.value(i, 0).toInt(), runner.value(i, 1).toString()};
    return true;
}

bool ReportCompilation::typeStages(int typeCode, QList<Item> *stages)
{
    clearError();
    stages->clear();
    QueryRunner runner(m_connection);
    if (!runner.run(QStringLiteral("SELECT Etapa_Configuração.ID_Etapa_Configuração, Etapa_Configuração.Etapa "
                                   "FROM Etapa_Configuração INNER JOIN Etapa_Grupo "
                                   "ON Etapa_Configuração.ID_Etapa_Grupo = Etapa_Grupo.ID_Etapa_Grupo "
                                   "WHERE Etapa_Grupo.ID_Exame_Tipo = ? AND Etapa_Grupo.Padrão = 1 AND Etapa_Grupo.Removido = 0 "
                                   "AND (Etapa_Configuração.Removido = 0 OR Etapa_Configuração.Removido IS NULL) "
                                   "ORDER BY Etapa_Configuração.Ordem"),
                    {typeCode}))
        return failWith(runner);
    for (int i = 0; i < runner.rowCount(); ++i) {
        const int id = runner.value(i, 0).toInt();
        // Stages the profile has no access to are dropped here, so the list can be shorter than
        // the group.
        if (Permissions::ProfileStageAccess(id) != Permissions::None)
            *stages << Item{id, runner.value(i, 1).toString()};
    }
    return true;
}

bool ReportCompilation::chosen(int userId, QSet<int> *configurationIds)
{
    clearError();
    configurationIds->clear();
    QueryRunner runner(m_connection);
    if (!runner.run(QStringLiteral("SELECT ID_Etapa_Configuracao FROM Exame_Tipo_Etapa WHERE ID_Usuario = ?"), {userId}))
        return failWith(runner);
    // Stored as a set, so a configuration listed twice for the user appears once.
    for (int i = 0; i < runner.rowCount(); ++i)
        configurationIds->insert(runner.value(i, 0).toInt());
    return true;
}

bool ReportCompilation::choose(int userId, int configurationId)
{
    clearError();
    QueryRunner runner(m_connection);
    // Adds one row per choice; unchoose deletes every row that matches the pair.
    if (!runner.run(QStringLiteral("INSERT INTO Exame_Tipo_Etapa (ID_Usuario, ID_Etapa_Configuracao) VALUES (?, ?)"),
                    {userId, configurationId}))
        return failWith(runner);
    return true;
}

bool ReportCompilation::unchoose(int userId, int configurationId)
{
    clearError();
    QueryRunner runner(m_connection);
    if (!runner.run(QStringLiteral("DELETE FROM Exame_Tipo_Etapa WHERE ID_Usuario = ? AND ID_Etapa_Configuracao = ?"),
                    {userId, configurationId}))
        return failWith(runner);
    return true;
}

bool ReportCompilation::history(const QString &number, int patientId, const QDate &date, int userId, int clinicId,
                                int profileId, QList<HistoryExam> *exams)
{
    clearError();
    exams->clear();
    QueryRunner runner(m_connection);
    // The exam itself is excluded by its number, and only types that are not removed and are shown
    // to the profile (Exibir = 1) are kept.
    if (!runner.run(QStringLiteral("SELECT Exame.Número_Exame, Exame.Data_Exame, Exame_Tipo.Exame_Tipo FROM Exame "
                                   "INNER JOIN Exame_Tipo ON Exame.Tipo_Exame = Exame_Tipo.Código_Tipo "
                                   "INNER JOIN Perfil_TipoExame ON Perfil_TipoExame.Id_Tipo_Exame = Exame_Tipo.Código_Tipo "
                                   "WHERE Exame.Número_Exame <> ? AND Exame.ID_Paciente = ? AND Exame.Data_Exame <= ? "
                                   "AND Exame_Tipo.ID_Clinica = ? AND Exame_Tipo.Removido = 0 "
                                   "AND Perfil_TipoExame.ID_Perfil = ? AND Perfil_TipoExame.Exibir = 1 "
                                   "ORDER BY Exame.Data_Exame, Exame.Número_Exame"),
                    {number, patientId, date, clinicId, profileId}))
        return failWith(runner);
    for (int i = 0; i < runner.rowCount(); ++i) {
        HistoryExam exam{runner.value(i, 0).toString(), runner.value(i, 1).toDate(), runner.value(i, 2).toString(), {}};
        // Runs one stage query per exam. If any of them fails, false is returned and the exams
        // gathered so far stay in the list.
        QueryRunner stages(m_connection);
        if (!stages.run(QStringLiteral("SELECT Exame_Etapa.ID_Etapa_Configuração, Exame_Etapa.Título, Exame_Etapa.Descritivo "
                                       "FROM Exame_Etapa INNER JOIN Exame_Tipo_Etapa "
                                       "ON Exame_Tipo_Etapa.ID_Etapa_Configuracao = Exame_Etapa.ID_Etapa_Configuração "
                                       "WHERE Exame_Etapa.Número_Exame = ? AND Exame_Tipo_Etapa.ID_Usuario = ? "
                                       "ORDER BY Exame_Etapa.Ordem"),
                        {exam.number, userId}))
            return failWith(stages);
        for (int s = 0; s < stages.rowCount(); ++s) {
            // A stage hidden from the profile stays hidden in the history too.
            if (Permissions::ProfileStageAccess(stages.value(s, 0).toInt()) == Permissions::None)
                continue;
            // A stage never written adds only its title: left out, as in the report itself.
            const QString text = stages.value(s, 2).toString();
            if (text.trimmed().isEmpty())
                continue;
            // The title is trimmed; the text keeps its spacing for historyRtf to handle.
            exam.stages << HistoryStage{stages.value(s, 1).toString().trimmed(), text};
        }
        *exams << exam;
    }
    return true;
}

QString ReportCompilation::historyRtf(const QList<HistoryExam> &exams)
{
    QTextDocument document;
    RichText::load(&document, QString());
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::End);
    const QTextBlockFormat plainBlock = cursor.blockFormat();
    QTextCharFormat plain = cursor.charFormat();
    plain.setFontWeight(QFont::Normal);
    plain.setFontUnderline(false);
    QTextCharFormat heading = plain;
    heading.setFontWeight(QFont::Bold);
    heading.setFontUnderline(true);
    QTextBlockFormat indented = plainBlock;
    // At 20 twips per point, 300 twips is a 15-point left margin.
    indented.setLeftMargin(300 / 20.0);   // twips to points

    bool first = true;
    for (const HistoryExam &exam : exams) {
        // The first heading goes into the document's existing first block. Each later exam gets
        // two new blocks, and the first of them stays empty as the blank line.
        if (!first) {
            cursor.insertBlock(plainBlock, plain);   // the blank line between exams
            cursor.insertBlock(plainBlock, plain);
        }
        first = false;
        // An invalid date leaves the heading starting with " - ".
        const QString date = exam.date.isValid() ? exam.date.toString(QStringLiteral("dd/MM/yyyy")) : QString();
        cursor.setBlockFormat(plainBlock);
        cursor.insertText(date + QStringLiteral(" - ") + exam.number + QStringLiteral(" - ") + exam.type, heading);
        for (const HistoryStage &stage : exam.stages) {
            cursor.insertBlock(indented, plain);
            // One paragraph: the text's own line ends become line breaks.
            QString text = stage.text;
            // "\r\n" is replaced before a lone "\n", so a CRLF becomes one separator, not two.
            text.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
            text.replace(QLatin1Char('\n'), QChar::LineSeparator);
            // Trailing breaks are dropped so the paragraph ends at its last text.
            while (text.endsWith(QChar::LineSeparator))
                text.chop(1);
            // Title and text share one paragraph, separated by a space.
            cursor.insertText(stage.title + QLatin1Char(' ') + text, plain);
        }
    }
    return RichText::rtf(document);
}
