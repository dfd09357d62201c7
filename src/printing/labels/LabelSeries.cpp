/*
 * Builds the label texts for a range of exam numbers and stores them as one user's rows in
 * Num_Etiqueta. labels() checks the request and produces the texts. build() replaces the user's
 * stored rows with them inside one transaction. reportQuery() and stored() read the rows back in
 * the order they were added.
 */
#include "printing/labels/LabelSeries.h"

#include "app/MessageService.h"
#include "components/datalibrary/TransactionScope.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

LabelSeries::LabelSeries(const QSqlDatabase &db, int userId) : m_db(db), m_userId(userId) {}

QStringList LabelSeries::labels(const Request &request, QString *refusal)
{
    auto refuse = [refusal](const QString &why) {
        if (refusal)
            *refusal = why;
        return QStringList();
    };
    // The checks run in order and the first failing one sets the refusal text. Each refusal
    // returns an empty list, which build() treats as refused.
    if (request.first < 0 || request.last < 0)
        return refuse(QStringLiteral("Digite o nº inicial e o nº final corretamente."));
    if (request.first > request.last)
        return refuse(QStringLiteral("O nº inicial não pode ser maior que o nº final."));
    if (request.perNumber < 1)
        return refuse(QStringLiteral("Digite a quantidade de etiquetas por nº de exame."));
    // One letter per label of a number: past "Z" there is none.
    if (request.perNumber > MaxPerNumber)
        return refuse(QStringLiteral("A quantidade de etiquetas por nº de exame não pode passar de 26."));
    const QDate today = request.today.isValid() ? request.today : QDate::currentDate();

    QStringList texts;
    for (qint64 i = request.first; i <= request.last; ++i) {
        // An automatic number is the sigla, the two-digit year and the number padded to six
        // digits, so 42 becomes "000042"; otherwise it is the plain number. Each number gets
        // letters from "A" onward: first 5, last 6 and perNumber 2 give 5A, 5B, 6A, 6B.
        const QString number = request.automatic ? request.sigla + today.toString(QStringLiteral("yy"))
                                                       + QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'))
                                                 : QString::number(i);
        for (int j = 0; j < request.perNumber; ++j)
            texts << number + QChar(u'A' + j);
    }
    // Cleared on success so that a refusal text left by an earlier call does not remain.
    if (refusal)
        refusal->clear();
    return texts;
}

bool LabelSeries::build(const Request &request)
{
    QString refusal;
    const QStringList texts = labels(request, &refusal);
    // A request that passes the checks always produces at least one label, so an empty list here
    // can only be a refusal.
    if (texts.isEmpty()) {
        Messages::warn(refusal);
        return false;
    }
    // Boxes wait until the transaction is over.
    DeferredMessages messages;
    TransactionScope scope(m_db);
    const QString context = Messages::failedWhile(QStringLiteral("gerar as etiquetas"));
    if (!scope.begin()) {
        messages.error(context, scope.lastError().nativeErrorCode().toLongLong(), scope.lastError().text());
        return false;
    }
    QSqlQuery q(m_db);
    // Removes the user's previous series first, so only the new labels remain after the commit.
    q.prepare(QStringLiteral("DELETE FROM Num_Etiqueta WHERE ID_Usuário = ?"));
    q.addBindValue(m_userId);
    if (!q.exec()) {
        messages.error(context, q.lastError().nativeErrorCode().toLongLong(), q.lastError().text());
        return false;
    }
    QSqlQuery insert(m_db);
    insert.prepare(QStringLiteral("INSERT INTO Num_Etiqueta (Num_Etiqueta, ID_Usuário) VALUES (?, ?)"));
    // One prepared insert is reused; each exec binds a new text and the user id.
    for (const QString &text : texts) {
        insert.addBindValue(text);
        insert.addBindValue(m_userId);
        if (!insert.exec()) {
            messages.error(context, insert.lastError().nativeErrorCode().toLongLong(), insert.lastError().text());
            return false;
        }
    }
    if (!scope.commit()) {
        messages.error(context, scope.lastError().nativeErrorCode().toLongLong(), scope.lastError().text());
        return false;
    }
    return true;
}

// The query keeps one placeholder, for the user id, which the caller binds.
QString LabelSeries::reportQuery()
{
    // The key never reuses ids, so it keeps the order of adding.
    return QStringLiteral("SELECT * FROM Num_Etiqueta WHERE ID_Usuário = ? ORDER BY ID_Num_Etiqueta");
}

QStringList LabelSeries::stored() const
{
    QStringList texts;
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT Num_Etiqueta FROM Num_Etiqueta WHERE ID_Usuário = ? ORDER BY ID_Num_Etiqueta"));
    q.addBindValue(m_userId);
    // A failed query gives an empty list without any message.
    if (q.exec())
        while (q.next())
            texts << q.value(0).toString();
    return texts;
}
