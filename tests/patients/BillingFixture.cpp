/*
 * Builds billing data on top of PatientsFixture. The constructor adds three states. The add
 * methods insert health-plan operators, plans, price-table lines with their plan prices, exams,
 * permissions and exam entries, returning the new row's id from lastId or whether the insert
 * worked. entries reads an exam's entries back as short text lines for comparison. Ids flow
 * between the calls: a plan needs its operator's id, a price its plan's, and an entry a plan and a
 * table line.
 */
#include "BillingFixture.h"

#include "components/fieldpanel/Money.h"

#include <QSqlQuery>

BillingFixture::BillingFixture(const QString &engine)
    : PatientsFixture(engine)
{
    // If the patients fixture is not ready, no states are inserted.
    if (!isReady())
        return;
    for (const char *uf : {"MG", "RJ", "SP"})
        exec(QStringLiteral("INSERT INTO Estado (Sigla) VALUES (?)"), {QString::fromLatin1(uf)});
}

int BillingFixture::addOperator(const QString &razaoSocial, const QString &nomeFantasia, const QString &registroAns)
{
    // An empty registration is stored as a null string rather than an empty one.
    exec(QStringLiteral("INSERT INTO Operadora (RazaoSocial, NomeFantasia, RegistroANS) VALUES (?, ?, ?)"),
         {razaoSocial, nomeFantasia, registroAns.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(registroAns)});
    return lastId(QStringLiteral("Operadora"), QStringLiteral("IdOperadora"));
}

int BillingFixture::addPlan(int operatorId, const QString &name, int clinic)
{
    exec(QStringLiteral("INSERT INTO OperadoraPlano (IdOperadora, IdClinica, Nome) VALUES (?, ?, ?)"), {operatorId, clinic, name});
    const int plan = lastId(QStringLiteral("OperadoraPlano"), QStringLiteral("IdOperadoraPlano"));
    // The default price-table row is added only for an operator's first plan in a clinic, so a
    // second plan makes no duplicate.
    if (scalar(QStringLiteral("SELECT COUNT(*) FROM OperadoraDMTabelas WHERE IdOperadora = ? AND IdClinica = ?"), {operatorId, clinic})
            .toInt()
        == 0)
        exec(QStringLiteral("INSERT INTO OperadoraDMTabelas (IdOperadora, IdClinica, Padrao) VALUES (?, ?, 1)"), {operatorId, clinic});
    return plan;
}

int BillingFixture::addPrice(int planId, int clinic, int examType, const QString &code, const QString &description, int quantity,
                             const QString &value)
{
    // The table line goes in first because its IdTabela is needed to price it in the plan. Both
    // rows are inserted as not removed.
    exec(QStringLiteral("INSERT INTO TabelaValor (IdClinica, IdExameTipo, Codigo, Descricao, Removido) VALUES (?, ?, ?, ?, 0)"),
         {clinic, examType, code, description});
    const int table = lastId(QStringLiteral("TabelaValor"), QStringLiteral("IdTabela"));
    // The value is passed as text in the stored form, such as 45.5000.
    exec(QStringLiteral("INSERT INTO OperadoraPlanoTabelaValor (IdOperadoraPlano, IdTabela, QTDE, Valor, Removido) VALUES (?, ?, ?, ?, 0)"),
         {planId, table, quantity, value});
    return table;
}

bool BillingFixture::addExam(const QString &number, int examType, const QString &patient, bool isSigned)
{
    // isSigned is written as 1 or 0.
    return exec(QStringLiteral("INSERT INTO Exame (Número_Exame, Tipo_Exame, Paciente, Assinatura) VALUES (?, ?, ?, ?)"),
                {number, examType, patient, isSigned ? 1 : 0});
}

bool BillingFixture::setPermission(const QString &item, int value)
{
    // Each call inserts a new item and then grants value to the fixture's profileId for it. It
    // returns false when either insert fails.
    if (!exec(QStringLiteral("INSERT INTO Permissao_Item (Item) VALUES (?)"), {item}))
        return false;
    const int id = lastId(QStringLiteral("Permissao_Item"), QStringLiteral("Id_PermissaoItem"));
    return exec(QStringLiteral("INSERT INTO Permissao (Id_Perfil, Id_PermissaoItem, Permissao) VALUES (?, ?, ?)"), {profileId, id, value});
}

int BillingFixture::addEntry(const QString &number, int planId, int tableId, int quantity, const QString &value)
{
    // IdExameTipo is always 0 and the user is the fixture's userId.
    exec(QStringLiteral("INSERT INTO ExameTabelaValor (Número_Exame, IdOperadoraPlano, IdTabela, IdExameTipo, QTDE, Valor, ID_Usuário) "
                        "VALUES (?, ?, ?, 0, ?, ?, ?)"),
         {number, planId, tableId, quantity, value, userId});
    return lastId(QStringLiteral("ExameTabelaValor"), QStringLiteral("IdExameTabelaValor"));
}

QStringList BillingFixture::entries(const QString &number)
{
    QStringList out;
    QSqlQuery q(db());
    // Ordering by table and then by entry id keeps entries on the same table in insertion order,
    // so the list compares stably.
    q.prepare(QStringLiteral("SELECT IdOperadoraPlano, IdTabela, QTDE, Valor FROM ExameTabelaValor WHERE Número_Exame = ? "
                             "ORDER BY IdTabela, IdExameTabelaValor"));
    q.addBindValue(number);
    if (!q.exec())
        return {QStringLiteral("query failed")};
    while (q.next())
        out << QStringLiteral("%1/%2/%3/%4")
                   .arg(q.value(0).toInt())
                   .arg(q.value(1).toInt())
                   .arg(q.value(2).toInt())
                   .arg(Money::fromValue(q.value(3)).value_or(Money::fromUnits(-1)).storageText());
    return out;
}
