/*
 * Creates, lists and removes the Exame_Etapa rows of one exam. addStages() and remove() get the
 * database from ConnectionHolder, open a TransactionScope and run their statements through one
 * QueryRunner inside it; a statement failure returns early with the runner's error. load() fills
 * the in-memory stage list and the number that remove() requires. New stage texts are built as RTF
 * from a fixed head and tail, with the title escaped by rtfEscaped().
 */
#include "components/datalibrary/ExamStageSet.h"

#include "components/datalibrary/ConnectionHolder.h"
#include "components/datalibrary/QueryRunner.h"
#include "components/datalibrary/TransactionScope.h"

namespace {

const QString kDocumentHead = QStringLiteral(
    "{\\rtf1\\ansi\\deff0\\deftab720{\\fonttbl{\\f0\\fswiss MS Sans Serif;}{\\f1\\froman\\fcharset2 Symbol;}"
    "{\\f2\\fswiss Arial;}}\r\n"
    "{\\colortbl\\red0\\green0\\blue0;}\r\n"
    "\\deflang1046\\pard\\tx0\\tx720\\tx1440\\tx2160\\tx2880\\tx3600\\tx4320\\tx5040\\tx5760\\tx6480\\tx7200\\tx7920"
    "\\tx8640\\tx9360\\tx10080\\tx10800\\tx11520\\tx12240\\tx12960\\tx13680\\plain\\f2\\fs20");
const QString kDocumentTail = QStringLiteral("\r\n\\par }\r\n");

QString rtfEscaped(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (c == QLatin1Char('\\') || c == QLatin1Char('{') || c == QLatin1Char('}'))
            out += QLatin1Char('\\') + c;
        else if (u < 0x80)
            out += c;
        else if (u <= 0xFF)
            out += QStringLiteral("\\'%1").arg(u, 2, 16, QLatin1Char('0'));
        else
            out += QStringLiteral("\\u%1?").arg(qint16(u));
    }
    return out;
}

} // namespace

ExamStageSet::ExamStageSet(const QString &connectionName)
    : m_connection(connectionName)
{
}

QString ExamStageSet::emptyDocument()
{
    return kDocumentHead + kDocumentTail;
}

QString ExamStageSet::titleDocument(const QString &title)
{
    // The space ends the last control word of the head, so the title's first letter is not read as
    // part of it.
    return kDocumentHead + QLatin1Char(' ') + rtfEscaped(title) + kDocumentTail;
}

bool ExamStageSet::hasStages(const QString &number)
{
    clearError();
    QueryRunner runner(m_connection);
    if (!runner.run(QStringLiteral("SELECT COUNT(*) FROM Exame_Etapa WHERE Número_Exame = ?"), {number}))
        return failWith(runner);
    return runner.scalar(0).toLongLong() > 0;
}

bool ExamStageSet::addStages(const QString &number, int examType, int userId)
{
    clearError();
    QSqlDatabase db = ConnectionHolder::database(m_connection);
    // Checked before the scope is built, so a closed connection gives a plain message rather than
    // a transaction error.
    if (!db.isOpen()) {
        setError(-1, QStringLiteral("A conexão com o banco de dados não está aberta."));
        return false;
    }
    TransactionScope scope(db);
    if (!beginTransaction(scope))
        return false;
    QueryRunner runner(m_connection);
    // Writing to the exam's row first makes a second workstation doing the
    // same wait here until this one has finished, so the check below sees
    // its stages.
    if (!runner.run(QStringLiteral("UPDATE Exame SET Número_Exame = Número_Exame WHERE Número_Exame = ?"), {number}))
        return failWith(runner);
    // Example: two workstations open exam 123 together; the second waits at the UPDATE, then
    // counts the first one's rows here and gets the "já tem etapas" error.
    if (!runner.run(QStringLiteral("SELECT COUNT(*) FROM Exame_Etapa WHERE Número_Exame = ?"), {number}))
        return failWith(runner);
    if (runner.scalar(0).toLongLong() > 0) {
        setError(-1, QStringLiteral("O exame '%1' já tem etapas.").arg(number));
        return false;
    }
    // Only the default, non-removed group of the type and its non-removed configurations; ordering
    // by group, then Ordem, then key gives a fixed order even when Ordem repeats.
    if (!runner.run(QStringLiteral("SELECT Etapa_Configuração.ID_Etapa_Configuração, Etapa_Configuração.Etapa, "
                                   "Etapa_Configuração.ID_Etapa_Tipo "
                                   "FROM Etapa_Grupo INNER JOIN Etapa_Configuração "
                                   "ON Etapa_Grupo.ID_Etapa_Grupo = Etapa_Configuração.ID_Etapa_Grupo "
                                   "WHERE Etapa_Grupo.ID_Exame_Tipo = ? AND Etapa_Grupo.Padrão = 1 AND Etapa_Grupo.Removido = 0 "
                                   "AND Etapa_Configuração.Removido = 0 "
                                   "ORDER BY Etapa_Grupo.ID_Etapa_Grupo, Etapa_Configuração.Ordem, "
                                   "Etapa_Configuração.ID_Etapa_Configuração"),
                    {examType}))
        return failWith(runner);
    struct Config
    {
        QVariant id, name, kind;
    };
    // The rows are copied out before the inserts, which run on the same runner.
    QList<Config> configs;
    for (int r = 0; r < runner.rowCount(); ++r)
        configs << Config{runner.value(r, 0), runner.value(r, 1), runner.value(r, 2)};

    // One timestamp for every inserted row; setNow() fixes it in tests.
    const QDateTime now = m_now.isValid() ? m_now : QDateTime::currentDateTime();
    const QString insert = QStringLiteral(
        "INSERT INTO Exame_Etapa (Número_Exame, ID_Etapa_Configuração, ID_Etapa_Tipo, Ordem, Título, Título_RTF, "
        "Descritivo_RTF, Pronto, Imprimir, ID_Usuário_Alteração, Data_Alteração) VALUES (?, ?, ?, ?, ?, ?, ?, 0, 1, ?, ?)");
    // The loop index is the stored position: three configurations get Ordem 0, 1 and 2. Each row
    // starts not ready and marked for printing, with the title as RTF and an empty descriptive
    // document. With no configurations nothing is inserted and the commit still runs.
    for (int order = 0; order < configs.size(); ++order) {
        const Config &c = configs.at(order);
        const QString title = c.name.toString();
        if (!runner.run(insert, {number, c.id, c.kind, order, title, titleDocument(title), emptyDocument(), userId, now}))
            return failWith(runner);
    }
    return commitTransaction(scope);
}

bool ExamStageSet::load(const QString &number)
{
    clearError();
    m_number.clear();
    m_stages.clear();
    QueryRunner runner(m_connection);
    if (!runner.run(QStringLiteral("SELECT ID_Exame_Etapa, ID_Etapa_Configuração, ID_Etapa_Tipo, Ordem, Título, Pronto "
                                   "FROM Exame_Etapa WHERE Número_Exame = ? ORDER BY Ordem, ID_Exame_Etapa"),
                    {number}))
        return failWith(runner);
    for (int r = 0; r < runner.rowCount(); ++r) {
        Stage s;
        s.id = runner.value(r, 0).toInt();
        s.configurationId = runner.value(r, 1).toInt();
        s.kind = runner.value(r, 2).toInt();
        s.order = runner.value(r, 3).toInt();
        s.title = runner.value(r, 4).toString();
        s.ready = runner.value(r, 5).toInt() != 0;
        m_stages << s;
    }
    // An exam with no rows leaves number() empty, which makes remove() refuse.
    if (m_stages.isEmpty())
        return false;
    m_number = number;
    return true;
}

bool ExamStageSet::remove(int userId)
{
    // Removed stages leave no history of their own, so the user is not recorded.
    Q_UNUSED(userId)
    clearError();
    if (m_number.isEmpty()) {
        setError(-1, QStringLiteral("Nenhuma etapa foi carregada."));
        return false;
    }
    QSqlDatabase db = ConnectionHolder::database(m_connection);
    if (!db.isOpen()) {
        setError(-1, QStringLiteral("A conexão com o banco de dados não está aberta."));
        return false;
    }
    TransactionScope scope(db);
    if (!beginTransaction(scope))
        return false;
    QueryRunner runner(m_connection);
    const QString stagesOfExam = QStringLiteral("SELECT ID_Exame_Etapa FROM Exame_Etapa WHERE Número_Exame = ?");
    // Child rows go first, because their subquery finds the exam's stages through the Exame_Etapa
    // rows the last statement deletes. Each statement has a single placeholder, bound to the exam
    // number.
    const QStringList statements{
        QStringLiteral("DELETE FROM Exame_Etapa_Imprimir WHERE ID_Exame_Etapa IN (%1)").arg(stagesOfExam),
        QStringLiteral("DELETE FROM Exame_Etapa_Histórico WHERE ID_Exame_Etapa IN (%1)").arg(stagesOfExam),
        QStringLiteral("DELETE FROM ExameEtapaProtocoloResposta WHERE ID_Exame_Etapa IN (%1)").arg(stagesOfExam),
        QStringLiteral("DELETE FROM Exame_Etapa WHERE Número_Exame = ?"),
    };
    for (const QString &sql : statements) {
        if (!runner.run(sql, {m_number}))
            return failWith(runner);
    }
    if (!commitTransaction(scope))
        return false;
    // Cleared only after the commit, so a failure leaves the list as loaded.
    m_stages.clear();
    return true;
}
