/*
 * Fills a list of template ids and titles of one kind, either for a single configured stage or for
 * every stage of an exam type, with an optional title search. indexOf then finds an entry's
 * position by id.
 */
#include "report/text/TemplateLibrary.h"

#include "components/datalibrary/ConnectionHolder.h"
#include "components/datalibrary/QueryRunner.h"
#include "data/Database.h"

TemplateLibrary::TemplateLibrary(const QString &connectionName)
    : m_connection(connectionName)
{
}

bool TemplateLibrary::fill(const Query &query)
{
    clearError();
    m_entries.clear();
    const SqlDialect dialect = Database::dialectOf(ConnectionHolder::database(m_connection));
    QString sql;
    QVariantList binds;
    // allOfType joins through the stage configuration and its group to reach the exam type.
    if (query.allOfType) {
        sql = QStringLiteral("SELECT Modelo.ID_Modelo, Modelo.Título FROM Modelo INNER JOIN "
                             " Etapa_Configuração ON Modelo.ID_Etapa_Configuração = Etapa_Configuração.ID_Etapa_Configuração INNER JOIN"
                             " Etapa_Grupo ON Etapa_Configuração.ID_Etapa_Grupo = Etapa_Grupo.ID_Etapa_Grupo"
                             " WHERE Etapa_Grupo.ID_Exame_Tipo = ? AND Modelo.Modelo_Tipo = ?");
        binds << query.examType << query.kind;
    } else {
        sql = QStringLiteral("SELECT Modelo.ID_Modelo, Modelo.Título FROM Modelo "
                             " WHERE Modelo.ID_Etapa_Configuração = ? AND Modelo.Modelo_Tipo = ?");
        binds << query.stageConfigurationId << query.kind;
    }
    if (!query.search.isEmpty()) {
        // Both sides are folded, the column through the dialect and the search text through
        // foldText, and the search is then escaped and wrapped in % for a contains match.
        sql += QStringLiteral(" AND %1 LIKE ?").arg(dialect.folded(QStringLiteral("Modelo.Título"))) + SqlDialect::likeEscapeClause();
        binds << QStringLiteral("%") + SqlDialect::escapeLike(SqlDialect::foldText(query.search)) + QStringLiteral("%");
    }
    // Both engines order as the folded titles compare, so "Ácido" sorts with "a".
    sql += QStringLiteral(" ORDER BY %1, Modelo.Título, Modelo.ID_Modelo").arg(dialect.folded(QStringLiteral("Modelo.Título")));
    QueryRunner runner(m_connection);
    if (!runner.run(sql, binds))
        return failWith(runner);
    // Entries keep the query order, so indexOf returns positions in that order.
    for (int r = 0; r < runner.rowCount(); ++r)
        m_entries << Entry{runner.value(r, 0).toInt(), runner.value(r, 1).toString()};
    return true;
}

int TemplateLibrary::indexOf(int templateId) const
{
    // This is a linear scan that gives -1 when the id is absent or when fill has not run or
    // failed.
    for (int i = 0; i < m_entries.size(); ++i)
        if (m_entries.at(i).id == templateId)
            return i;
    return -1;
}
