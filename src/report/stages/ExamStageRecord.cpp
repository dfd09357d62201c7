/*
 * Loads one exam stage row with its configuration's name and its exam's signed flag, and writes
 * back its title, text, print flag and ready state. Every load builds on `kSelect` through
 * `loadWhere`, which clears the record first. Every write goes through `updateWhileUnchanged`,
 * which binds the stage id last. For an exam read unsigned, it adds a condition that the exam is
 * still unsigned. When nothing is written, it reports whether the stage is gone or the exam was
 * signed meanwhile. Members change only after a successful write.
 */
#include "report/stages/ExamStageRecord.h"

#include "components/datalibrary/QueryRunner.h"

#include <QSqlRecord>

namespace {

// The exam is joined with COALESCE, so a missing exam or a null signature reads as unsigned.
const QString kSelect = QStringLiteral(
    "SELECT Exame_Etapa.ID_Exame_Etapa, Exame_Etapa.Número_Exame, Exame_Etapa.ID_Etapa_Configuração, "
    "Exame_Etapa.ID_Etapa_Tipo, Exame_Etapa.Ordem, Etapa_Configuração.Etapa, Exame_Etapa.Pronto, "
    "Exame_Etapa.Imprimir, Exame_Etapa.ID_Usuário_Pronto, Exame_Etapa.Data_Pronto, "
    "Exame_Etapa.ID_Usuário_Alteração, Exame_Etapa.Data_Alteração, Exame_Etapa.Título, "
    "Exame_Etapa.Título_RTF, Exame_Etapa.Descritivo, Exame_Etapa.Descritivo_RTF, "
    "COALESCE(Exame.Assinatura, 0) AS Exame_Assinado "
    "FROM (Exame_Etapa LEFT OUTER JOIN Etapa_Configuração "
    "ON Exame_Etapa.ID_Etapa_Configuração = Etapa_Configuração.ID_Etapa_Configuração) "
    "LEFT OUTER JOIN Exame ON Exame.Número_Exame = Exame_Etapa.Número_Exame ");

// An exam read unsigned must still be unsigned, checked in the statement that writes.
const QString kStillUnsigned = QStringLiteral(
    " AND NOT EXISTS (SELECT 1 FROM Exame WHERE Exame.Número_Exame = Exame_Etapa.Número_Exame AND Exame.Assinatura <> 0)");

const QString kStageGone = QStringLiteral("A etapa não foi localizada. Provavelmente ela foi removida por outro usuário.");

} // namespace

ExamStageRecord::ExamStageRecord(const QString &connectionName)
    : m_connection(connectionName)
{
}

// Resets every field, but keeps the connection and `m_now`, the fixed time that `now()` returns
// when set.
void ExamStageRecord::clear()
{
    ExamStageRecord empty(m_connection);
    empty.m_now = m_now;
    *this = empty;
}

bool ExamStageRecord::loadByPosition(const QString &examNumber, int order)
{
    // Ordering by id makes the lowest id come first when two stages share a position.
    return loadWhere(QStringLiteral("WHERE Exame_Etapa.Número_Exame = ? AND Exame_Etapa.Ordem = ? "
                                    "ORDER BY Exame_Etapa.ID_Exame_Etapa"),
                     {examNumber, order});
}

bool ExamStageRecord::loadById(int stageId)
{
    return loadWhere(QStringLiteral("WHERE Exame_Etapa.ID_Exame_Etapa = ?"), {stageId});
}

bool ExamStageRecord::loadWhere(const QString &condition, const QVariantList &binds)
{
    // Cleared first, so a failed read leaves an empty record with `m_id` 0, which `save` and
    // `setReady` refuse.
    clear();
    QSqlRecord row;
    if (!readRow(m_connection, kSelect + condition, binds, &row))
        return false;
    m_id = row.value(QStringLiteral("ID_Exame_Etapa")).toInt();
    m_examNumber = row.value(QStringLiteral("Número_Exame")).toString();
    m_configurationId = row.value(QStringLiteral("ID_Etapa_Configuração")).toInt();
    m_kind = row.value(QStringLiteral("ID_Etapa_Tipo")).toInt();
    m_order = row.value(QStringLiteral("Ordem")).toInt();
    m_title = row.value(QStringLiteral("Título")).toString();
    const QVariant name = row.value(QStringLiteral("Etapa"));
    // Without a configuration row the name falls back to the stage's own title.
    m_name = name.isNull() ? m_title : name.toString();
    m_ready = row.value(QStringLiteral("Pronto")).toInt() != 0;
    m_print = row.value(QStringLiteral("Imprimir")).toInt() != 0;
    m_readyUserId = row.value(QStringLiteral("ID_Usuário_Pronto")).toInt();
    m_readyDate = row.value(QStringLiteral("Data_Pronto")).toDateTime();
    m_changeUserId = row.value(QStringLiteral("ID_Usuário_Alteração")).toInt();
    m_changeDate = row.value(QStringLiteral("Data_Alteração")).toDateTime();
    m_titleRtf = row.value(QStringLiteral("Título_RTF")).toString();
    m_text = row.value(QStringLiteral("Descritivo")).toString();
    m_textRtf = row.value(QStringLiteral("Descritivo_RTF")).toString();
    m_examSigned = row.value(QStringLiteral("Exame_Assinado")).toInt() != 0;
    return true;
}

void ExamStageRecord::setTitle(const QString &plain, const QString &rtf)
{
    m_title = plain;
    m_titleRtf = rtf;
}

void ExamStageRecord::setText(const QString &plain, const QString &rtf)
{
    m_text = plain;
    m_textRtf = rtf;
}

QDateTime ExamStageRecord::now() const
{
    // Uses `m_now` when valid, which gives a fixed change and ready time; otherwise the clock.
    return m_now.isValid() ? m_now : QDateTime::currentDateTime();
}

bool ExamStageRecord::updateWhileUnchanged(const QString &assignments, QVariantList binds)
{
    QueryRunner runner(m_connection);
    // The id is appended after the assignment values, to match the single `?` in the WHERE clause
    // that follows them.
    binds << m_id;
    // A stage of an exam read signed is only written by those who may alter signed reports.
    if (!runner.run(QStringLiteral("UPDATE Exame_Etapa SET ") + assignments + QStringLiteral(" WHERE ID_Exame_Etapa = ?")
                        + (m_examSigned ? QString() : kStillUnsigned),
                    binds))
        return failWith(runner);
    // Any affected row counts as success.
    if (runner.numRowsAffected() > 0)
        return true;
    // Nothing written: the stage is gone, or another workstation signed the
    // exam meanwhile.
    QueryRunner exists(m_connection);
    // A second query tells the two causes apart: no row with this id means the stage was deleted;
    // otherwise the write was held back by the still-unsigned condition.
    if (!exists.run(QStringLiteral("SELECT COUNT(*) FROM Exame_Etapa WHERE ID_Exame_Etapa = ?"), {m_id}))
        return failWith(exists);
    if (exists.scalar(0).toInt() == 0)
        setError(-1, kStageGone);
    else
        setError(SignedMeanwhile, QStringLiteral("Exame está assinado, portanto nenhuma alteração é permitida."));
    return false;
}

bool ExamStageRecord::save(int userId)
{
    clearError();
    // An unloaded record (id 0) is refused before any query.
    if (m_id == 0) {
        setError(-1, QStringLiteral("Nenhuma etapa foi carregada."));
        return false;
    }
    const QDateTime when = now();
    if (!updateWhileUnchanged(QStringLiteral("Título = ?, Título_RTF = ?, Descritivo = ?, Descritivo_RTF = ?, Imprimir = ?, "
                                             "ID_Usuário_Alteração = ?, Data_Alteração = ?"),
                              {m_title, m_titleRtf, m_text, m_textRtf, m_print ? 1 : 0, userId, when}))
        return false;
    // The change user and time are kept only after the row is written, so a failure leaves the
    // record as loaded.
    m_changeUserId = userId;
    m_changeDate = when;
    return true;
}

bool ExamStageRecord::setReady(bool ready, int userId)
{
    clearError();
    if (m_id == 0) {
        setError(-1, QStringLiteral("Nenhuma etapa foi carregada."));
        return false;
    }
    const QDateTime when = now();
    // Ready is stored as 1 or 0, along with who set it and when; the members follow only after the
    // write succeeds.
    if (!updateWhileUnchanged(QStringLiteral("Pronto = ?, ID_Usuário_Pronto = ?, Data_Pronto = ?"), {ready ? 1 : 0, userId, when}))
        return false;
    m_ready = ready;
    m_readyUserId = userId;
    m_readyDate = when;
    return true;
}
