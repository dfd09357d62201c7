/*
 * Reads and writes smart texts over a named connection. list returns only the numbers and names
 * for one clinic and exam type. load fills one smart text together with its ordered phrases. save
 * inserts or rewrites a header and all of its phrases inside one transaction, while remove only
 * flags the header. list and load both skip rows flagged Removido. Each call clears the error
 * first, and a failing query sets it through failWith.
 */
#include "report/text/SmartTextStore.h"

#include "components/datalibrary/ConnectionHolder.h"
#include "components/datalibrary/QueryRunner.h"
#include "components/datalibrary/TransactionScope.h"

#include <QDateTime>
#include <QSqlRecord>

namespace {

QVariant colorValue(const QColor &color)
{
    // Only the low 24 RGB bits are stored and alpha is dropped; an invalid colour becomes a typed
    // null, so it reads back as no colour.
    return color.isValid() ? QVariant(int(color.rgb() & 0xFFFFFF)) : QVariant(QMetaType(QMetaType::Int));
}

QVariant textOrNull(const QString &text)
{
    // An empty font name is stored as null rather than as an empty string.
    return text.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text);
}

} // namespace

SmartTextStore::SmartTextStore(const QString &connectionName)
    : m_connection(connectionName)
{
}

bool SmartTextStore::list(int clinicId, int examType, QList<SmartText> *out)
{
    clearError();
    out->clear();
    QueryRunner runner(m_connection);
    if (!runner.run(QStringLiteral("SELECT ID_Texto_Inteligente, Nome FROM Texto_Inteligente "
                                   "WHERE ID_Clinica = ? AND ID_Exame_Tipo = ? AND Removido = 0 "
                                   "ORDER BY Nome, ID_Texto_Inteligente"),
                    {clinicId, examType}))
        return failWith(runner);
    // The rows here carry headers only, so the phrases of each smart text stay empty.
    for (int r = 0; r < runner.rowCount(); ++r) {
        SmartText text;
        text.number = runner.value(r, 0).toInt();
        text.name = runner.value(r, 1).toString();
        text.clinicId = clinicId;
        text.examType = examType;
        out->append(text);
    }
    return true;
}

bool SmartTextStore::load(int number, SmartText *out)
{
    clearError();
    *out = SmartText();
    QSqlRecord row;
    // When the header is not found this returns before any field is set, so out stays a default
    // SmartText with number 0.
    if (!readRow(m_connection,
                 QStringLiteral("SELECT Nome, ID_Clinica, ID_Exame_Tipo FROM Texto_Inteligente "
                                "WHERE ID_Texto_Inteligente = ? AND Removido = 0"),
                 {number}, &row))
        return false;
    out->number = number;
    out->name = row.value(QStringLiteral("Nome")).toString();
    out->clinicId = row.value(QStringLiteral("ID_Clinica")).toInt();
    out->examType = row.value(QStringLiteral("ID_Exame_Tipo")).toInt();
    QueryRunner runner(m_connection);
    // Ordering by Ordem and then by the phrase id keeps the order stable even when two rows share
    // an Ordem.
    if (!runner.run(QStringLiteral("SELECT Texto, Seguinte, Negrito, Italico, Sublinhado, Fonte, Tamanho, Cor "
                                   "FROM Texto_Inteligente_Opcao WHERE ID_Texto_Inteligente = ? "
                                   "ORDER BY Ordem, ID_Texto_Inteligente_Opcao"),
                    {number}))
        return failWith(runner);
    for (int r = 0; r < runner.rowCount(); ++r) {
        Phrase p;
        p.text = runner.value(r, 0).toString();
        p.followUp = runner.value(r, 1).toInt();
        p.bold = runner.value(r, 2).toInt() != 0;
        p.italic = runner.value(r, 3).toInt() != 0;
        p.underline = runner.value(r, 4).toInt() != 0;
        p.font = runner.value(r, 5).toString();
        p.size = runner.value(r, 6).toDouble();
        const QVariant color = runner.value(r, 7);
        // Alpha is forced to opaque because only 24 bits were stored; a null Cor leaves the colour
        // invalid.
        if (!color.isNull())
            p.color = QColor::fromRgb(QRgb(0xFF000000u | (color.toUInt() & 0xFFFFFFu)));
        out->phrases << p;
    }
    return true;
}

bool SmartTextStore::save(SmartText *text, int userId)
{
    clearError();
    QSqlDatabase db = ConnectionHolder::database(m_connection);
    // Every return before commitTransaction leaves the transaction uncommitted and leaves
    // text->number unchanged.
    TransactionScope scope(db);
    if (!beginTransaction(scope))
        return false;
    QueryRunner runner(m_connection);
    const QDateTime now = QDateTime::currentDateTime();
    int number = text->number;
    if (number == 0) {
        if (!runner.run(QStringLiteral("INSERT INTO Texto_Inteligente (Nome, ID_Clinica, ID_Exame_Tipo, ID_Usuário, "
                                       "Data_Alteração, Removido) VALUES (?, ?, ?, ?, ?, 0)"),
                        {text->name, text->clinicId, text->examType, userId, now}))
            return failWith(runner);
        // The new key comes from the insert itself. A key of 0 or a key above 999 cannot be
        // written as a three-digit marker, so the save fails.
        number = runner.lastInsertId().toInt();
        if (number <= 0 || number > MaxNumber) {
            setError(-1, QStringLiteral("Não há mais números livres para textos inteligentes (o limite é %1).").arg(MaxNumber));
            return false;
        }
    } else {
        if (!runner.run(QStringLiteral("UPDATE Texto_Inteligente SET Nome = ?, ID_Usuário = ?, Data_Alteração = ? "
                                       "WHERE ID_Texto_Inteligente = ? AND Removido = 0"),
                        {text->name, userId, now, number}))
            return failWith(runner);
        // The WHERE clause excludes removed rows, so zero updated rows means the number is unknown
        // or already removed.
        if (runner.numRowsAffected() == 0) {
            setError(-1, QStringLiteral("O texto inteligente @%1 não foi localizado.").arg(number, 3, 10, QLatin1Char('0')));
            return false;
        }
        // The old phrases are deleted and every current phrase is reinserted, so both order and
        // removals follow the list exactly.
        if (!runner.run(QStringLiteral("DELETE FROM Texto_Inteligente_Opcao WHERE ID_Texto_Inteligente = ?"), {number}))
            return failWith(runner);
    }
    for (int i = 0; i < text->phrases.size(); ++i) {
        const Phrase &p = text->phrases.at(i);
        // Ordem is the list index, so load returns the phrases in saved order; a size of 0 or less
        // is stored as a typed null.
        if (!runner.run(QStringLiteral("INSERT INTO Texto_Inteligente_Opcao (ID_Texto_Inteligente, Ordem, Texto, Seguinte, "
                                       "Negrito, Italico, Sublinhado, Fonte, Tamanho, Cor) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                        {number, i, p.text, p.followUp, p.bold ? 1 : 0, p.italic ? 1 : 0, p.underline ? 1 : 0,
                         textOrNull(p.font), p.size > 0 ? QVariant(p.size) : QVariant(QMetaType(QMetaType::Double)),
                         colorValue(p.color)}))
            return failWith(runner);
    }
    if (!commitTransaction(scope))
        return false;
    // A new smart text gets its number only after a successful commit. On failure it keeps number
    // 0, so a retry is again an insert.
    text->number = number;
    return true;
}

bool SmartTextStore::remove(int number, int userId)
{
    clearError();
    QueryRunner runner(m_connection);
    // Only the header is flagged, together with the user and the time; the phrase rows are left in
    // place.
    if (!runner.run(QStringLiteral("UPDATE Texto_Inteligente SET Removido = 1, ID_Usuário = ?, Data_Alteração = ? "
                                   "WHERE ID_Texto_Inteligente = ?"),
                    {userId, QDateTime::currentDateTime(), number}))
        return failWith(runner);
    if (runner.numRowsAffected() == 0) {
        setError(-1, QStringLiteral("O texto inteligente @%1 não foi localizado.").arg(number, 3, 10, QLatin1Char('0')));
        return false;
    }
    return true;
}
