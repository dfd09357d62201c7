/*
 * Drives the procedures window of one exam against the database and reports every failure through
 * Messages. Either start or startNewExam sets the exam and its edit permission, and
 * readCurrentPlan then fills the plan the exam's entries belong to. plans and procedures build the
 * choice lists. tick, untick and setQuantity check mayChange, then write through ExamPriceItem.
 * The shared members hold the exam number, type, clinic, signature state and current plan, which
 * later calls use for binds, checks and prompts.
 */
#include "patients/billing/ExamProcedures.h"

#include "app/login/Permissions.h"
#include "app/MessageService.h"
#include "app/Session.h"
#include "components/datalibrary/BoundQuery.h"
#include "components/datalibrary/ConnectionHolder.h"
#include "components/datalibrary/QueryRunner.h"
#include "data/Database.h"
#include "patients/billing/ExamPriceItem.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// This is the permission item a profile needs at Full level to change the procedures of a signed
// exam.
const QString kSignedItem = QStringLiteral("AlterarCadastroAposAssinado");
// The longest quantity a line takes (the column is a 32-bit integer).
constexpr qint64 kMaximumQuantity = 999999;

// A null Assinatura and a zero both count as unsigned, and any other number counts as signed.
bool signedValue(const QVariant &value)
{
    return !value.isNull() && value.toInt() != 0;
}

QString planText(const QVariant &tradeName, const QVariant &planName)
{
    return tradeName.toString() + QStringLiteral(" - ") + planName.toString();
}

} // namespace

ExamProcedures::ExamProcedures(const QString &connectionName)
    : m_connection(connectionName)
{
}

// Shows the error kept by DataObject, so each caller first stores the error with failWith or
// setError.
void ExamProcedures::showFailure(const QString &context)
{
    Messages::error(context, lastErrorNumber(), lastErrorText());
}

bool ExamProcedures::start(const QString &number)
{
    clearError();
    // The plan fields are reset to 0 and empty here, and stay that way until readCurrentPlan runs
    // for the new exam.
    m_newExam = false;
    m_number = number;
    m_planId = 0;
    m_planText.clear();
    QueryRunner runner(m_connection);
    if (!runner.run(QStringLiteral("SELECT Exame.Número_Exame, Exame.Tipo_Exame, Exame_Tipo.ID_Clinica, Exame.Paciente, "
                                   "Exame.Assinatura FROM Exame "
                                   "INNER JOIN Exame_Tipo ON Exame.Tipo_Exame = Exame_Tipo.Código_Tipo "
                                   "WHERE Exame.Número_Exame = ? ORDER BY Exame_Tipo.Id_Exame_Tipo"),
                    {number})) {
        failWith(runner);
        showFailure(QStringLiteral("Ao iniciar as propriedades para aceesar os 'Procedimentos', ocorreu o seguinte erro:"));
        return false;
    }
    // A missing exam is shown as a notice, not an error, and leaves hasError false.
    if (runner.isEmpty()) {
        Messages::show(QStringLiteral("Número de Exame '") + number + QStringLiteral("', não localizado."),
                       QStringLiteral("Atenção"));
        return false;
    }
    // Only the first row is used. The join ordered by Id_Exame_Tipo makes it the lowest matching
    // exam type.
    m_examType = runner.value(0, 1).toInt();
    m_clinicId = runner.value(0, 2).toInt();
    m_patient = runner.value(0, 3).toString();
    m_signed = signedValue(runner.value(0, 4));
    // An unsigned exam is always editable here. mayChange checks the signature again before each
    // change.
    m_permitted = !m_signed || Permissions::Verifica_Permissão(kSignedItem) == Permissions::Full;
    return true;
}

void ExamProcedures::startNewExam(const QString &number, int examType, const QString &patient, int clinicId)
{
    clearError();
    // No query runs for a new exam, because it has no Exame row yet. It counts as unsigned and
    // editable.
    m_newExam = true;
    m_number = number;
    m_examType = examType;
    m_patient = patient;
    m_clinicId = clinicId;
    m_signed = false;
    m_permitted = true;
    m_planId = 0;
    m_planText.clear();
}

QString ExamProcedures::heading() const
{
    return m_patient.isEmpty() ? m_number : m_number + QStringLiteral(" - ") + m_patient;
}

bool ExamProcedures::readCurrentPlan()
{
    clearError();
    QueryRunner runner(m_connection);
    if (!runner.run(QStringLiteral("SELECT DISTINCT ExameTabelaValor.IdOperadoraPlano, Operadora.NomeFantasia, OperadoraPlano.Nome "
                                   "FROM ExameTabelaValor "
                                   "INNER JOIN OperadoraPlano ON ExameTabelaValor.IdOperadoraPlano = OperadoraPlano.IdOperadoraPlano "
                                   "INNER JOIN Operadora ON OperadoraPlano.IdOperadora = Operadora.IdOperadora "
                                   "WHERE ExameTabelaValor.Número_Exame = ? ORDER BY ExameTabelaValor.IdOperadoraPlano"),
                    {m_number})) {
        failWith(runner);
        showFailure(QStringLiteral("Ao obter a operadora\\plano do exame, ocorreu o seguinte erro:"));
        return false;
    }
    // No entries means no plan, so the fields are cleared instead of keeping the previous plan.
    if (runner.isEmpty()) {
        m_planId = 0;
        m_planText.clear();
    } else {
        // With entries of several plans, the rows are ordered by IdOperadoraPlano, so the lowest
        // plan id becomes the current one.
        m_planId = runner.value(0, 0).toInt();
        m_planText = planText(runner.value(0, 1), runner.value(0, 2));
    }
    return true;
}

std::optional<QList<ExamProcedures::Plan>> ExamProcedures::plans(const QString &search)
{
    clearError();
    const SqlDialect dialect = Database::dialectOf(ConnectionHolder::database(m_connection));
    const QString columns = QStringLiteral(
        "Operadora.IdOperadora AS IdOperadora, Operadora.RazaoSocial AS RazaoSocial, Operadora.NomeFantasia AS NomeFantasia, "
        "OperadoraPlano.IdOperadoraPlano AS IdOperadoraPlano, OperadoraPlano.Nome AS Nome ");
    QString filter;
    QVariantList searchBinds;
    // With no search text the filter is empty and no search value is bound. The binds below add
    // the search list twice, or add nothing, to match.
    if (!search.isEmpty()) {
        filter = QStringLiteral(" AND ")
                 + dialect.foldedContains(dialect.concat({dialect.ifNull(QStringLiteral("Operadora.NomeFantasia"), QStringLiteral("''")),
                                                          QStringLiteral("' - '"),
                                                          dialect.ifNull(QStringLiteral("OperadoraPlano.Nome"), QStringLiteral("''"))}));
        searchBinds << SqlDialect::containsPattern(search);
    }
    // The first SELECT lists the clinic's plans whose operator has a default table and which have
    // non-removed price lines. The second adds any plan the exam already has entries for. UNION
    // merges the two without duplicates.
    const QString sql =
        QStringLiteral("SELECT DISTINCT ") + columns
        + QStringLiteral("FROM OperadoraPlanoTabelaValor "
                         "INNER JOIN OperadoraPlano ON OperadoraPlanoTabelaValor.IdOperadoraPlano = OperadoraPlano.IdOperadoraPlano "
                         "INNER JOIN Operadora ON OperadoraPlano.IdOperadora = Operadora.IdOperadora "
                         "INNER JOIN OperadoraDMTabelas ON Operadora.IdOperadora = OperadoraDMTabelas.IdOperadora "
                         "AND OperadoraDMTabelas.Padrao = 1 AND OperadoraDMTabelas.IdClinica = OperadoraPlano.IdClinica "
                         "WHERE COALESCE(OperadoraPlanoTabelaValor.Removido, 0) = 0 AND OperadoraPlano.IdClinica = ?")
        + filter + QStringLiteral(" UNION SELECT DISTINCT ") + columns
        + QStringLiteral("FROM ExameTabelaValor "
                         "INNER JOIN OperadoraPlano ON ExameTabelaValor.IdOperadoraPlano = OperadoraPlano.IdOperadoraPlano "
                         "INNER JOIN Operadora ON OperadoraPlano.IdOperadora = Operadora.IdOperadora "
                         "WHERE ExameTabelaValor.Número_Exame = ?")
        + filter + QStringLiteral(" ORDER BY NomeFantasia, Nome, IdOperadoraPlano");
    // The values follow the placeholders in order: clinic, then the first filter's pattern, then
    // the exam number, then the second filter's pattern.
    QVariantList binds{m_clinicId};
    binds << searchBinds << m_number << searchBinds;
    QueryRunner runner(m_connection);
    if (!runner.run(sql, binds)) {
        failWith(runner);
        showFailure(QStringLiteral("Ao abrir a tabela de operadora\\plano, cocorreu o seguinte erro:"));
        return std::nullopt;
    }
    QList<Plan> list;
    for (const QSqlRecord &row : runner.rows())
        list << Plan{row.value(3).toInt(), planText(row.value(2), row.value(4))};
    return list;
}

// A row is either a table line of the plan and exam type that is not yet an entry of this exam
// (Número_Exame empty), or an entry of this exam. onlyTicked keeps only rows with an entry id.
QString ExamProcedures::procedureStatement(const SqlDialect &dialect, bool onlyTicked, bool searching)
{
    // NOT EXISTS, not NOT IN: an entry without a table line would otherwise
    // hide the whole price table.
    QString sql = QStringLiteral(
        "SELECT IdTabela, IdExameTabelaValor, Codigo, Descricao, QTDE, Valor, ")
        + SqlDialect::flag(QStringLiteral("IdExameTabelaValor"))
        + QStringLiteral(" AS AssociadoAoExame FROM ExameTabelaValorTabelaView "
                         "WHERE IdClinica = ? AND IdOperadoraPlano = ? AND ("
                         "(IdExameTipo = ? AND Número_Exame = '' AND NOT EXISTS (SELECT 1 FROM ExameTabelaValor "
                         "WHERE ExameTabelaValor.Número_Exame = ? AND ExameTabelaValor.IdOperadoraPlano = ? "
                         "AND ExameTabelaValor.IdTabela = ExameTabelaValorTabelaView.IdTabela)) "
                         "OR (Número_Exame = ?))");
    if (onlyTicked)
        sql += QStringLiteral(" AND ExameTabelaValorTabelaView.IdExameTabelaValor > 0");
    if (searching)
        sql += QStringLiteral(" AND (") + dialect.foldedContains(QStringLiteral("ExameTabelaValorTabelaView.Codigo"))
               + QStringLiteral(" OR ") + dialect.foldedContains(QStringLiteral("ExameTabelaValorTabelaView.Descricao"))
               + QLatin1Char(')');
    return sql + QStringLiteral(" ORDER BY Descricao, IdTabela, IdExameTabelaValor");
}

QVariantList ExamProcedures::procedureBinds(int planId, const QString &search) const
{
    // The order matches the placeholders: clinic, plan, exam type, then exam number and plan for
    // the NOT EXISTS, and exam number for the exam's own entries. Searching adds one pattern for
    // Codigo and one for Descricao.
    QVariantList binds{m_clinicId, planId, m_examType, m_number, planId, m_number};
    if (!search.isEmpty())
        binds << SqlDialect::containsPattern(search) << SqlDialect::containsPattern(search);
    return binds;
}

std::optional<QList<ExamProcedures::Row>> ExamProcedures::procedures(int planId, const QString &search, bool onlyTicked)
{
    clearError();
    QSqlDatabase db = ConnectionHolder::database(m_connection);
    if (!db.isOpen()) {
        setError(-1, QStringLiteral("A conexão com o banco de dados não está aberta."));
        showFailure(QStringLiteral("Ao preencher as listas de procedimentos ocorreu o seguinte erro:"));
        return std::nullopt;
    }
    // Read value by value: a plan's table has thousands of lines, and a
    // record per row would cost as much as the query.
    QSqlQuery query(db);
    if (!BoundQuery::exec(query, procedureStatement(Database::dialectOf(db), onlyTicked, !search.isEmpty()),
                          procedureBinds(planId, search))) {
        setError(query.lastError());
        showFailure(QStringLiteral("Ao preencher as listas de procedimentos ocorreu o seguinte erro:"));
        return std::nullopt;
    }
    QList<Row> rows;
    // QSqlQuery::size() is -1 when the driver cannot report a row count, so memory is reserved
    // only when a count is known.
    if (query.size() > 0)
        rows.reserve(query.size());
    while (query.next()) {
        Row row;
        row.tableId = query.value(0).toInt();
        row.entryId = query.value(1).toInt();
        row.code = query.value(2).toString();
        row.description = query.value(3).toString();
        row.quantity = wholeQuantity(query.value(4)).value_or(1);
        row.unitPrice = Money::fromValue(query.value(5)).value_or(Money());
        // AssociadoAoExame comes from SqlDialect::flag on IdExameTabelaValor, and any non-zero
        // value marks the row as ticked.
        row.ticked = query.value(6).toInt() != 0;
        rows << row;
    }
    return rows;
}

std::optional<Money> ExamProcedures::total()
{
    clearError();
    ExamPriceItem item(m_connection);
    // The sum is delegated to ExamPriceItem, and its error is copied here before the message is
    // shown.
    const std::optional<Money> sum = item.examTotal(m_number);
    if (!sum) {
        failWith(item);
        showFailure(Messages::failedWhile(QStringLiteral("calcular o valor total dos procedimentos")));
    }
    return sum;
}

bool ExamProcedures::mayChange()
{
    // A refusal decided earlier stands without a query.
    if (!m_permitted)
        return false;
    // A new exam has no row to recheck, and a signed exam that is still permitted has already
    // passed the permission check. Only an unsigned stored exam is read again.
    if (m_newExam || m_signed)
        return true;
    // Another workstation may have signed the exam since the window started.
    QueryRunner runner(m_connection);
    if (!runner.run(QStringLiteral("SELECT Assinatura FROM Exame WHERE Número_Exame = ?"), {m_number})) {
        failWith(runner);
        showFailure(Messages::failedWhile(QStringLiteral("ler o exame")));
        return false;
    }
    // A row that has gone missing, or is still unsigned, allows the change.
    if (runner.isEmpty() || !signedValue(runner.value(0, 0)))
        return true;
    // If the exam is now signed, the state is updated for later calls. The change is then allowed
    // only with Full permission, and a warning explains the refusal.
    m_signed = true;
    m_permitted = Permissions::Verifica_Permissão(kSignedItem) == Permissions::Full;
    if (!m_permitted)
        Messages::warn(QStringLiteral("O exame '") + m_number
                       + QStringLiteral("' foi assinado em outra estação; seus procedimentos não podem ser alterados."));
    return m_permitted;
}

ExamProcedures::Outcome ExamProcedures::toggle(const Row &row, const Plan &selectedPlan)
{
    // Routes by the row's ticked flag as it was last read, not by the database.
    return row.ticked ? untick(row) : tick(row, selectedPlan);
}

ExamProcedures::Outcome ExamProcedures::tick(const Row &row, const Plan &selectedPlan)
{
    clearError();
    if (!mayChange())
        return Outcome::Refused;
    // An already ticked row would create a duplicate entry, so tick refuses it.
    if (row.ticked)
        return Outcome::Refused;
    if (selectedPlan.id <= 0) {
        Messages::warn(QStringLiteral("Selecione uma Operadora."));
        return Outcome::Refused;
    }
    ExamPriceItem item(m_connection);
    // A failed count is reported as a failure, not treated as "no other plan", because the answer
    // decides whether entries get deleted.
    const std::optional<bool> otherPlan = item.hasEntriesOfOtherPlan(m_number, selectedPlan.id);
    if (!otherPlan) {
        failWith(item);
        showFailure(QStringLiteral("Ao associar o procedimento ao exame, ocorreu o seguinte erro:"));
        return Outcome::Failed;
    }
    // Asked before anything is written: no box waits while rows are locked.
    if (*otherPlan
        && !Messages::ask(QStringLiteral("O exame '") + m_number + QStringLiteral("' está associado a operadora\\plano '")
                          + m_planText + QStringLiteral("'.\nAo prosseguir esta associação será removida e o exame passará a "
                                                        "ficar associado com a operadora\\plano '")
                          + selectedPlan.text + QStringLiteral("'\nDeseja prosseguir?")))
        return Outcome::Cancelled;
    // The plan is captured before the write, because readCurrentPlan below depends on whether the
    // exam had a plan.
    const bool hadPlan = m_planId > 0;
    item.clear();
    item.setExamNumber(m_number);
    item.setPlanId(selectedPlan.id);
    item.setTableId(row.tableId);
    item.setQuantity(row.quantity);
    item.setUnitPrice(row.unitPrice);
    // The other plan's entries go in the same transaction as the new one.
    if (!item.add(m_newExam ? m_examType : 0, *otherPlan, Session::current().currentUserId)) {
        failWith(item);
        showFailure(QStringLiteral("Ao associar o procedimento ao exame, ocorreu o seguinte erro:"));
        return Outcome::Failed;
    }
    // The plan is read again when the exam had none or its other plan was just replaced. Adding to
    // the current plan leaves it unchanged. readCurrentPlan shows its own message on failure.
    if ((*otherPlan || !hadPlan) && !readCurrentPlan())
        return Outcome::Failed;
    return Outcome::Done;
}

ExamProcedures::Outcome ExamProcedures::untick(const Row &row)
{
    clearError();
    if (!mayChange())
        return Outcome::Refused;
    ExamPriceItem item(m_connection);
    // The checks short-circuit. With entry id 0 nothing is loaded, and the row is reported as not
    // found. A load that set an error is a failure. A load that found nothing, or found an entry
    // of another exam, is reported as not found.
    if (row.entryId <= 0 || !item.load(row.entryId) || item.examNumber() != m_number) {
        if (item.hasError()) {
            failWith(item);
            showFailure(QStringLiteral("Ao remover, ocorreu o seguinte erro:"));
            return Outcome::Failed;
        }
        Messages::warn(QStringLiteral("Item a ser removido não localizado."));
        return Outcome::Refused;
    }
    if (!item.remove()) {
        failWith(item);
        showFailure(QStringLiteral("Ao remover, ocorreu o seguinte erro:"));
        return Outcome::Failed;
    }
    // After the delete, the exam is checked for remaining entries. With none left, the plan is
    // read again and drops to 0 and empty.
    const std::optional<bool> left = item.hasEntries(m_number);
    if (!left) {
        failWith(item);
        showFailure(QStringLiteral("Ao remover, ocorreu o seguinte erro:"));
        return Outcome::Failed;
    }
    if (!*left && !readCurrentPlan())
        return Outcome::Failed;
    return Outcome::Done;
}

ExamProcedures::Outcome ExamProcedures::setQuantity(const Row &row, const QString &typed)
{
    clearError();
    if (!mayChange() || !row.ticked)
        return Outcome::Refused;
    const std::optional<qint64> quantity = wholeQuantity(typed);
    // The typed text must be a whole number from 1 to 999999 with no leading sign. "0" and
    // "1000000" are refused by the range, and "+5" by the sign check whatever wholeQuantity makes
    // of it.
    if (!quantity || *quantity < 1 || *quantity > kMaximumQuantity || typed.trimmed().startsWith(QLatin1Char('+'))
        || typed.trimmed().startsWith(QLatin1Char('-'))) {
        Messages::warn(QStringLiteral("Quantidade inválida, digite apenas números."));
        return Outcome::Refused;
    }
    ExamPriceItem item(m_connection);
    if (row.entryId <= 0 || !item.load(row.entryId) || item.examNumber() != m_number) {
        if (item.hasError()) {
            failWith(item);
            showFailure(QStringLiteral("Ao atualizar a QTDE, ocorreu o seguinte erro:"));
            return Outcome::Failed;
        }
        Messages::warn(QStringLiteral("Procedimento a ser alterado não foi localizado."));
        return Outcome::Refused;
    }
    // The same quantity counts as done without a write.
    if (item.quantity() == *quantity)
        return Outcome::Done;
    item.setQuantity(*quantity);
    if (!item.update(m_newExam ? m_examType : 0)) {
        failWith(item);
        showFailure(QStringLiteral("Ao atualizar a QTDE, ocorreu o seguinte erro:"));
        return Outcome::Failed;
    }
    return Outcome::Done;
}
