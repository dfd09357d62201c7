/*
 * Builds the ordered delete statements that remove an exam and its dependent rows, in the working
 * tables or in their _BK twins, and runs them under a savepoint inside the caller's transaction.
 * The static entry builds a one-shot ExamCascade. A kept instance prepares the statements on its
 * first remove() and reuses them, binding the exam number at the single placeholder each statement
 * has.
 */
#include "data/exams/ExamCascade.h"

#include "data/Database.h"
#include "data/schema/SqlNames.h"

#include <QSqlError>
#include <QSqlQuery>

#include <atomic>

namespace {

// Gives each cascade in the process a distinct savepoint name.
std::atomic<unsigned> g_savepointCounter{0};

// Appends the suffix to a base table name before passing it through SqlNames::sql, so t("Exame")
// with "_BK" names Exame_BK.
struct Tables
{
    explicit Tables(const QString &suffix) : s(suffix) {}
    QString operator()(const char *table) const { return SqlNames::sql(QString::fromUtf8(table) + s); }
    QString s;
};

} // namespace

bool ExamCascade::isValidSuffix(const QString &suffix)
{
    // The suffix is pasted into table names in the SQL text, so only these two are accepted.
    return suffix.isEmpty() || suffix == QLatin1String("_BK");
}

QStringList ExamCascade::statements(const QString &suffix)
{
    if (!isValidSuffix(suffix))
        return {};
    const bool working = suffix.isEmpty();
    const Tables t(suffix);
    const QString exam = t("Exame");
    const QString pages = t("Exame_Página");
    const QString images = t("Exame_Imagem");
    const QString stages = t("Exame_Etapa");

    // The exam's row, its pages, images and stages, each reached through the
    // exam row as the joins of the original statements do.
    const QString examRow = QStringLiteral("SELECT %1.Número_Exame FROM %1 WHERE %1.Número_Exame = ?").arg(exam);
    const QString pageIds = QStringLiteral("SELECT %2.ID_Página FROM %1 INNER JOIN %2 ON %1.Número_Exame = %2.Número_Exame "
                                           "WHERE %1.Número_Exame = ?")
                                .arg(exam, pages);
    // Images are reached through pages, so every image-keyed delete must run while the pages still
    // exist. That is why the list deletes image dependents and images before pages.
    const QString imageIds = QStringLiteral("SELECT %3.ID_Imagem FROM (%1 INNER JOIN %2 ON %1.Número_Exame = %2.Número_Exame) "
                                            "INNER JOIN %3 ON %2.ID_Página = %3.ID_Página WHERE %1.Número_Exame = ?")
                                 .arg(exam, pages, images);
    const QString stageIds = QStringLiteral("SELECT %2.ID_Exame_Etapa FROM %1 INNER JOIN %2 ON %1.Número_Exame = %2.Número_Exame "
                                            "WHERE %1.Número_Exame = ?")
                                 .arg(exam, stages);

    // The column name goes into the SQL as given, unlike the table name, so its spelling must
    // match the column as stored, e.g. Numero_Exame in Bethesda2006.
    auto del = [](const QString &table, const char *column, const QString &select) {
        return QStringLiteral("DELETE FROM %1 WHERE %2 IN (%3)").arg(table, QString::fromUtf8(column), select);
    };

    QStringList list;
    list << del(t("Exame_Imagem_Backup"), "Id_Imagem", imageIds)
         << del(t("ApliqueXML"), "Id_Imagem", imageIds)
         << del(t("Aplique"), "Id_Imagem", imageIds)
         << del(t("Exame_Imagem_Original"), "Id_Imagem", imageIds)
         << del(images, "ID_Página", pageIds)
         << del(pages, "Número_Exame", examRow)
         << del(t("Bethesda"), "Número_Exame", examRow)
         // The 2006 form spells the number without the accent.
         << del(t("Bethesda2006"), "Numero_Exame", examRow)
         << del(t("Exame_CID"), "Número_Exame", examRow)
         << del(t("Exame_Descritivo_Impressão_Tipo"), "Número_Exame", examRow)
         << del(t("Exame_Responsável"), "Número_Exame", examRow)
         << del(t("Exame_Etapa_Imprimir"), "ID_Exame_Etapa", stageIds)
         << del(t("Exame_Etapa_Histórico"), "ID_Exame_Etapa", stageIds);
    // Protocol answers are reached through the stages, so this delete must come before the stages
    // are removed.
    if (working)
        list << del(QStringLiteral("ExameEtapaProtocoloResposta"), "ID_Exame_Etapa", stageIds);
    list << del(stages, "Número_Exame", examRow);
    if (working) {
        // Tables without an archive twin: archiving leaves these rows in place,
        // so only the working exam's removal takes them.
        list << del(QStringLiteral("Exame_Responsaveis"), "Número_Exame", examRow)
             << del(QStringLiteral("exame_procedimento"), "número_exame", examRow)
             << del(QStringLiteral("ExameTabelaValor"), "Número_Exame", examRow)
             << del(QStringLiteral("ExameIntegracao"), "Número_Exame", examRow)
             << del(QStringLiteral("ExameImagemDICOM"), "Número_Exame", examRow)
             << del(QStringLiteral("Exame_Audio"), "Numero_Exame", examRow);
    }
    // The exam row goes last because every earlier subquery starts from it. Deleting it first
    // would make them all select nothing.
    list << QStringLiteral("DELETE FROM %1 WHERE Número_Exame = ?").arg(exam);
    return list;
}

bool ExamCascade::Deleta_Exame_em_Cascata(QSqlDatabase db, const QString &number, const QString &suffix,
                                          Database::Error *error)
{
    ExamCascade cascade(std::move(db), suffix);
    return cascade.remove(number, error);
}

ExamCascade::ExamCascade(QSqlDatabase db, const QString &suffix)
    : m_db(std::move(db)), m_suffix(suffix)
{
}

bool ExamCascade::remove(const QString &number, Database::Error *error)
{
    // Fills error with the engine's native code when it is a number, else -1, and with a fixed
    // message when the text is empty.
    auto fail = [error](const QSqlError *e, const QString &text) {
        if (error) {
            bool ok = false;
            const int n = e ? e->nativeErrorCode().toInt(&ok) : -1;
            *error = {ok ? n : -1, text.isEmpty() ? QStringLiteral("Erro desconhecido no banco de dados.") : text};
        }
        return false;
    };
    // The suffix becomes part of table names: only the two known ones.
    if (!isValidSuffix(m_suffix))
        return fail(nullptr, QStringLiteral("Sufixo de tabela inválido: '%1'.").arg(m_suffix));
    if (!Database::inTransaction(m_db))
        return fail(nullptr, QStringLiteral("A remoção do exame '%1' tem de ser feita dentro de uma transação.").arg(number));

    // Under a savepoint, so that a failed cascade leaves the exam whole and
    // the caller's transaction usable (PostgreSQL would otherwise refuse
    // everything up to the caller's rollback).
    const QString savepoint = QStringLiteral("vl_cascata_%1").arg(++g_savepointCounter);
    QSqlQuery control(m_db);
    if (!control.exec(QStringLiteral("SAVEPOINT ") + savepoint)) {
        const QSqlError e = control.lastError();
        return fail(&e, e.text().trimmed());
    }
    // Rolling back to a savepoint keeps it defined, so it is released afterwards to leave the
    // caller's transaction as it was.
    auto undo = [&](const QSqlError &e) {
        control.exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + savepoint);
        control.exec(QStringLiteral("RELEASE SAVEPOINT ") + savepoint);
        return fail(&e, e.text().trimmed());
    };

    // A statement that fails to prepare leaves m_prepared empty, so the next remove() prepares
    // them all again.
    if (m_prepared.isEmpty()) {
        // All prepared before the first delete runs, or none kept.
        QList<QSqlQuery> prepared;
        for (const QString &sql : statements(m_suffix)) {
            QSqlQuery q(m_db);
            if (!q.prepare(sql))
                return undo(q.lastError());
            prepared << q;
        }
        m_prepared = prepared;
    }
    // Every statement runs with the same number bound at position 0.
    for (QSqlQuery &q : m_prepared) {
        q.bindValue(0, number);
        if (!q.exec())
            return undo(q.lastError());
    }
    if (!control.exec(QStringLiteral("RELEASE SAVEPOINT ") + savepoint))
        return undo(control.lastError());
    return true;
}
