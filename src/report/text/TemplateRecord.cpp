/*
 * Reads, checks and writes rows of the Modelo table through the DataObject helpers (readRow,
 * failWith, setError, clearError). Every load goes through loadWhere, which first clears the
 * fields and then fills them from one row; insert and a successful load set the key that update
 * and remove require. Title and code lookups compare a folded column with a folded, trimmed value,
 * so case and accents do not matter. Empty codes are stored as NULL, while an empty main or
 * auxiliary text is stored as an empty string.
 */
#include "report/text/TemplateRecord.h"

#include "components/datalibrary/ConnectionHolder.h"
#include "components/datalibrary/QueryRunner.h"
#include "data/Database.h"

#include <QDateTime>
#include <QSqlRecord>

#include <algorithm>

namespace {

// The dialect supplies the folding expression wrapped around a column, so both sides of a
// comparison are folded the same way.
SqlDialect dialectOf(const QString &connection)
{
    return Database::dialectOf(ConnectionHolder::database(connection));
}

// Plain twins are never null: an empty text is written as such.
QString orEmpty(const QString &text)
{
    // A null QString would be bound as SQL NULL; QStringLiteral("") is empty but not null, so the
    // column receives an empty text instead.
    return text.isNull() ? QStringLiteral("") : text;
}

} // namespace

TemplateRecord::TemplateRecord(const QString &connectionName)
    : m_connection(connectionName)
{
}

// Resets m_id to 0 as well, so update and remove refuse to run until the next successful load or
// insert; the connection name is kept.
void TemplateRecord::clear()
{
    m_id = 0;
    title.clear();
    stageConfigurationId = 0;
    kind = Template;
    code.clear();
    text.clear();
    textRtf.clear();
    auxiliary.clear();
    auxiliaryRtf.clear();
}

// `condition` is appended as is after WHERE, and `binds` must match its placeholders in order.
bool TemplateRecord::loadWhere(const QString &condition, const QVariantList &binds)
{
    clearError();
    // Clearing before the read means a failed load leaves an empty record with id 0, not the
    // previous row's values.
    clear();
    QSqlRecord row;
    if (!readRow(m_connection,
                 QStringLiteral("SELECT ID_Modelo, Título, ID_Etapa_Configuração, Modelo_Tipo, Código, Modelo, Modelo_RTF, "
                                "Procedimento, Procedimento_RTF FROM Modelo WHERE ")
                     + condition,
                 binds, &row))
        return false;
    // Columns are read by name, so their order in the SELECT list does not matter.
    m_id = row.value(QStringLiteral("ID_Modelo")).toInt();
    title = row.value(QStringLiteral("Título")).toString();
    stageConfigurationId = row.value(QStringLiteral("ID_Etapa_Configuração")).toInt();
    kind = row.value(QStringLiteral("Modelo_Tipo")).toInt();
    code = row.value(QStringLiteral("Código")).toString();
    text = row.value(QStringLiteral("Modelo")).toString();
    textRtf = row.value(QStringLiteral("Modelo_RTF")).toString();
    auxiliary = row.value(QStringLiteral("Procedimento")).toString();
    auxiliaryRtf = row.value(QStringLiteral("Procedimento_RTF")).toString();
    return true;
}

bool TemplateRecord::loadById(int templateId)
{
    return loadWhere(QStringLiteral("ID_Modelo = ?"), {templateId});
}

bool TemplateRecord::loadByCode(int stageConfigurationId, const QString &code)
{
    const SqlDialect dialect = dialectOf(m_connection);
    // The ORDER BY goes inside the condition text because loadWhere puts the condition at the end
    // of the statement; it orders rows that share a folded code by key. A typed " AB " is trimmed
    // to "AB" before folding.
    return loadWhere(QStringLiteral("ID_Etapa_Configuração = ? AND %1 = ? ORDER BY ID_Modelo").arg(dialect.folded(QStringLiteral("Código"))),
                     {stageConfigurationId, SqlDialect::foldText(code.trimmed())});
}

// exceptId leaves out the row being renamed; the default 0 leaves out nothing, since insert
// rejects keys that are not positive.
bool TemplateRecord::titleUsed(int stageConfigurationId, const QString &title, int exceptId)
{
    clearError();
    const SqlDialect dialect = dialectOf(m_connection);
    QueryRunner runner(m_connection);
    if (!runner.run(QStringLiteral("SELECT COUNT(*) FROM Modelo WHERE ID_Etapa_Configuração = ? AND %1 = ? AND ID_Modelo <> ?")
                        .arg(dialect.folded(QStringLiteral("Título"))),
                    {stageConfigurationId, SqlDialect::foldText(title.trimmed()), exceptId}))
        return failWith(runner);
    // A count above zero means some other row of the stage already has the title in folded form.
    return runner.scalar(0).toLongLong() > 0;
}

// Works on the trimmed title and stops at the first failed rule: empty, then longer than
// TitleMaxLength, then any control character (tabs and line breaks belong to
// QChar::Other_Control). On success `error` is set to an empty string; a null `error` just skips
// the report.
bool TemplateRecord::validateTitle(const QString &title, QString *error)
{
    QString reason;
    const QString trimmed = title.trimmed();
    if (trimmed.isEmpty())
        reason = QStringLiteral("Digite o título do modelo.");
    else if (trimmed.size() > TitleMaxLength)
        reason = QStringLiteral("O título do modelo pode ter no máximo %1 caracteres.").arg(TitleMaxLength);
    else if (std::any_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c.category() == QChar::Other_Control; }))
        reason = QStringLiteral("O título do modelo não pode ter quebras de linha nem tabulações.");
    if (error)
        *error = reason;
    return reason.isEmpty();
}

bool TemplateRecord::insert(int userId)
{
    clearError();
    QueryRunner runner(m_connection);
    // An empty code is bound as a null QString variant, so the column gets NULL instead of an
    // empty text. The title is stored trimmed, and the RTF fields are passed unchanged.
    const QVariant noCode = code.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(code);
    if (!runner.run(QStringLiteral("INSERT INTO Modelo (Título, ID_Etapa_Configuração, Modelo_Tipo, Código, Modelo, Modelo_RTF, "
                                   "Procedimento, Procedimento_RTF, ID_Usuário_Alteração, Data_Alteração) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {title.trimmed(), stageConfigurationId, kind, noCode, orEmpty(text), textRtf, orEmpty(auxiliary), auxiliaryRtf, userId,
                     QDateTime::currentDateTime()}))
        return failWith(runner);
    // A key of 0 or below means the driver gave no usable id, so the insert is reported as failed
    // even though the statement ran.
    m_id = runner.lastInsertId().toInt();
    if (m_id <= 0) {
        setError(-1, QStringLiteral("O banco de dados não informou o número do novo modelo."));
        return false;
    }
    return true;
}

bool TemplateRecord::update(int userId)
{
    clearError();
    // Only a loaded or inserted record has a key to update.
    if (m_id == 0) {
        setError(-1, QStringLiteral("Nenhum modelo foi carregado."));
        return false;
    }
    QueryRunner runner(m_connection);
    const QVariant noCode = code.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(code);
    if (!runner.run(QStringLiteral("UPDATE Modelo SET Título = ?, ID_Etapa_Configuração = ?, Modelo_Tipo = ?, Código = ?, "
                                   "Modelo = ?, Modelo_RTF = ?, Procedimento = ?, Procedimento_RTF = ?, "
                                   "ID_Usuário_Alteração = ?, Data_Alteração = ? WHERE ID_Modelo = ?"),
                    {title.trimmed(), stageConfigurationId, kind, noCode, orEmpty(text), textRtf, orEmpty(auxiliary), auxiliaryRtf, userId,
                     QDateTime::currentDateTime(), m_id}))
        return failWith(runner);
    // Zero affected rows means no row had this key any more.
    if (runner.numRowsAffected() == 0) {
        setError(-1, QStringLiteral("O modelo não foi localizado. Provavelmente ele foi removido por outro usuário."));
        return false;
    }
    return true;
}

bool TemplateRecord::remove(int userId)
{
    // A removed template leaves no trace of who removed it.
    Q_UNUSED(userId)
    clearError();
    if (m_id == 0) {
        setError(-1, QStringLiteral("Nenhum modelo foi carregado."));
        return false;
    }
    QueryRunner runner(m_connection);
    if (!runner.run(QStringLiteral("DELETE FROM Modelo WHERE ID_Modelo = ?"), {m_id}))
        return failWith(runner);
    // After the delete the record is cleared, so its id goes back to 0.
    clear();
    return true;
}
