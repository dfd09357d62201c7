/*
 * Edits and lists rows of the Operadora table through a fixed table of field rules. kRules gives
 * each column its name, label, length limit and digit rules, and its order sets the column and
 * placeholder order in load, add and update. Values are kept by the rule's spelling of the name.
 * validate trims them, checks them against the rules and against Estado and other operators, and
 * stores the cleaned values back. add and update run validate inside their own TransactionScope
 * before writing. A refusal records the offending field for the caller.
 */
#include "patients/billing/OperatorRecord.h"

#include "components/datalibrary/ConnectionHolder.h"
#include "components/datalibrary/FieldNames.h"
#include "components/datalibrary/QueryRunner.h"
#include "components/datalibrary/TransactionScope.h"
#include "data/Database.h"

#include <QSqlRecord>

namespace {

// maximum limits the trimmed text length. digits requires only 0 to 9. exactDigits, when above 0,
// also requires that exact length for a non-empty value.
struct FieldRule {
    const char *name;
    const char *label;
    int maximum;
    bool digits;
    int exactDigits;  // 0: any count up to the maximum
};

// The registry's own limits: ANS numbers have six digits, a CNPJ fourteen,
// a CEP eight.
const FieldRule kRules[] = {
    {"RazaoSocial", "Razão social", 255, false, 0},
    {"NomeFantasia", "Nome fantasia", 100, false, 0},
    {"RegistroANS", "Registro ANS", 6, true, 6},
    {"CNPJ", "CNPJ", 14, true, 14},
    {"Logradouro", "Logradouro", 100, false, 0},
    {"Numero", "Número", 10, false, 0},
    {"Complemento", "Complemento", 50, false, 0},
    {"Bairro", "Bairro", 70, false, 0},
    {"Cidade", "Cidade", 70, false, 0},
    {"UF", "UF", 2, false, 0},
    {"CEP", "CEP", 8, true, 8},
    {"DDD", "DDD", 4, true, 0},
    {"Telefone", "Telefone", 30, true, 0},
    {"Fax", "Fax", 30, true, 0},
    {"Email", "E-mail", 255, false, 0},
};

// The search is linear and uses FieldNames::sameName, so callers may spell a field differently
// from the rule. The pointer refers to the static table and is null for an unknown field.
const FieldRule *ruleOf(const QString &field)
{
    for (const FieldRule &rule : kRules) {
        if (FieldNames::sameName(QString::fromLatin1(rule.name), field))
            return &rule;
    }
    return nullptr;
}

// Empty text passes, because the loop never runs.
bool allDigits(const QString &text)
{
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// An empty string becomes a typed null, so blank fields are stored as NULL and not as ''.
QVariant orNull(const QString &text)
{
    return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

} // namespace

OperatorRecord::OperatorRecord(const QString &connectionName)
    : m_connection(connectionName)
{
}

// The list is built once from kRules, so its order is always the rule order that the SQL built
// from it relies on.
const QStringList &OperatorRecord::fieldNames()
{
    static const QStringList names = [] {
        QStringList list;
        for (const FieldRule &rule : kRules)
            list << QString::fromLatin1(rule.name);
        return list;
    }();
    return names;
}

bool OperatorRecord::isDigitsOnly(const QString &field)
{
    const FieldRule *rule = ruleOf(field);
    return rule && rule->digits;
}

// An unknown field gives 0.
int OperatorRecord::maximumLength(const QString &field)
{
    const FieldRule *rule = ruleOf(field);
    return rule ? rule->maximum : 0;
}

void OperatorRecord::clear()
{
    m_id = 0;
    // The error and the refused field are reset together with the values, so a cleared record
    // reports nothing.
    m_values.clear();
    m_healthPlanId = 0;
    m_errorField.clear();
    clearError();
}

bool OperatorRecord::load(int id)
{
    clear();
    QSqlRecord row;
    if (!readRow(m_connection,
                 QStringLiteral("SELECT IdOperadora, ") + fieldNames().join(QStringLiteral(", "))
                     + QStringLiteral(", Id_Convenio FROM Operadora WHERE IdOperadora = ?"),
                 {id}, &row))
        return false;
    m_id = row.value(QStringLiteral("IdOperadora")).toInt();
    for (const QString &field : fieldNames())
        m_values.insert(field, row.value(field).toString());
    m_healthPlanId = row.value(QStringLiteral("Id_Convenio")).toInt();
    return true;
}

// Blank input returns false without a query or an error. With duplicate numbers, the lowest
// IdOperadora is loaded.
bool OperatorRecord::findByRegistroAns(const QString &registroAns)
{
    clear();
    const QString number = registroAns.trimmed();
    if (number.isEmpty())
        return false;
    QueryRunner runner(m_connection);
    if (!runner.run(QStringLiteral("SELECT IdOperadora FROM Operadora WHERE RegistroANS = ? ORDER BY IdOperadora"), {number}))
        return failWith(runner);
    return !runner.isEmpty() && load(runner.value(0, 0).toInt());
}

QString OperatorRecord::value(const QString &field) const
{
    const FieldRule *rule = ruleOf(field);
    // The value is looked up under the rule's spelling, the same key that setValue and load store
    // under. An unknown field gives an empty string.
    return rule ? m_values.value(QString::fromLatin1(rule->name)).toString() : QString();
}

bool OperatorRecord::setValue(const QString &field, const QString &value)
{
    const FieldRule *rule = ruleOf(field);
    if (!rule)
        return false;
    m_values.insert(QString::fromLatin1(rule->name), value);
    return true;
}

bool OperatorRecord::refuse(const QString &field, const QString &text)
{
    // The field name is stored upper-cased, for example RAZAOSOCIAL.
    m_errorField = field.toUpper();
    setError(-1, text);
    return false;
}

// The rules are checked in kRules order, and the first refusal stops the check. Later fields are
// then neither trimmed nor checked.
bool OperatorRecord::validate()
{
    for (const FieldRule &rule : kRules) {
        const QString field = QString::fromLatin1(rule.name);
        const QString label = QString::fromUtf8(rule.label);
        const QString text = m_values.value(field).toString().trimmed();
        m_values.insert(field, text);
        // Length is checked before the empty skip, but an empty value always passes it.
        if (text.size() > rule.maximum)
            return refuse(field, QStringLiteral("O campo '%1' aceita no máximo %2 caracteres.").arg(label).arg(rule.maximum));
        if (text.isEmpty())
            continue;
        if (rule.digits && !allDigits(text))
            return refuse(field, QStringLiteral("O campo '%1' aceita apenas números.").arg(label));
        // For example, a CNPJ of "123" passes the digit test and is refused here for not having 14
        // digits.
        if (rule.exactDigits > 0 && text.size() != rule.exactDigits)
            return refuse(field, QStringLiteral("O campo '%1' deve ter %2 dígitos.").arg(label).arg(rule.exactDigits));
    }
    if (m_values.value(QStringLiteral("RazaoSocial")).toString().isEmpty())
        return refuse(QStringLiteral("RazaoSocial"), QStringLiteral("O campo 'Razão social' deve ser preenchido."));
    const QString email = m_values.value(QStringLiteral("Email")).toString();
    const qsizetype at = email.indexOf(QLatin1Char('@'));
    // "a@b" passes. "@b" (the @ at 0), "a@" (the @ last) and "a @b" (a space) are refused.
    if (!email.isEmpty() && (at <= 0 || at == email.size() - 1 || email.contains(QLatin1Char(' '))))
        return refuse(QStringLiteral("Email"), QStringLiteral("O campo 'E-mail' não contém um endereço válido."));

    QueryRunner runner(m_connection);
    // The upper-cased UF is stored back before the lookup, so the saved value matches the Estado
    // check.
    const QString uf = m_values.value(QStringLiteral("UF")).toString().toUpper();
    m_values.insert(QStringLiteral("UF"), uf);
    if (!uf.isEmpty()) {
        if (!runner.run(QStringLiteral("SELECT COUNT(*) FROM Estado WHERE Sigla = ?"), {uf}))
            return failWith(runner);
        if (runner.scalar(0).toInt() == 0)
            return refuse(QStringLiteral("UF"), QStringLiteral("A UF '%1' não está cadastrada.").arg(uf));
    }
    // One operator per ANS registry number: the health plans find theirs by it.
    const QString ans = m_values.value(QStringLiteral("RegistroANS")).toString();
    if (!ans.isEmpty()) {
        // The record's own id is excluded. add sets m_id to 0 first, so any existing row with the
        // same number blocks a new one.
        if (!runner.run(QStringLiteral("SELECT COUNT(*) FROM Operadora WHERE RegistroANS = ? AND IdOperadora <> ?"), {ans, m_id}))
            return failWith(runner);
        if (runner.scalar(0).toInt() > 0)
            return refuse(QStringLiteral("RegistroANS"),
                          QStringLiteral("Já existe outra operadora cadastrada com o Registro ANS '%1'.").arg(ans));
    }
    return true;
}

bool OperatorRecord::add()
{
    clearError();
    m_errorField.clear();
    TransactionScope scope(ConnectionHolder::database(m_connection));
    if (!beginTransaction(scope))
        return false;
    // m_id is cleared during add so validate's ANS check counts every row. Each exit path restores
    // the previous id.
    const int previous = m_id;
    m_id = 0;
    if (!validate()) {
        m_id = previous;
        return false;
    }
    QStringList marks;
    QVariantList binds;
    for (const QString &field : fieldNames()) {
        marks << QStringLiteral("?");
        binds << orNull(m_values.value(field).toString());
    }
    // A plan id of 0 or less is written as a typed null.
    binds << (m_healthPlanId > 0 ? QVariant(m_healthPlanId) : QVariant(QMetaType::fromType<int>()));
    QueryRunner runner(m_connection);
    if (!runner.run(QStringLiteral("INSERT INTO Operadora (") + fieldNames().join(QStringLiteral(", "))
                        + QStringLiteral(", Id_Convenio) VALUES (") + marks.join(QStringLiteral(", ")) + QStringLiteral(", ?)"),
                    binds)
        || !runner.lastInsertId().isValid()) {
        m_id = previous;
        return failWith(runner);
    }
    if (!commitTransaction(scope)) {
        m_id = previous;
        return false;
    }
    // The new id is taken only after the commit succeeds.
    m_id = runner.lastInsertId().toInt();
    return true;
}

bool OperatorRecord::update()
{
    clearError();
    m_errorField.clear();
    if (m_id <= 0) {
        setError(-1, QStringLiteral("Operadora a ser salva não foi localizada."));
        return false;
    }
    TransactionScope scope(ConnectionHolder::database(m_connection));
    if (!beginTransaction(scope))
        return false;
    // A refusal returns before any write and leaves the scope without reaching commitTransaction.
    if (!validate())
        return false;
    QStringList sets;
    QVariantList binds;
    for (const QString &field : fieldNames()) {
        sets << field + QStringLiteral(" = ?");
        binds << orNull(m_values.value(field).toString());
    }
    binds << (m_healthPlanId > 0 ? QVariant(m_healthPlanId) : QVariant(QMetaType::fromType<int>())) << m_id;
    QueryRunner runner(m_connection);
    if (!runner.run(QStringLiteral("UPDATE Operadora SET ") + sets.join(QStringLiteral(", "))
                        + QStringLiteral(", Id_Convenio = ? WHERE IdOperadora = ?"),
                    binds))
        return failWith(runner);
    // Zero affected rows means the id no longer exists, and this is reported before committing.
    if (runner.numRowsAffected() == 0) {
        setError(-1, QStringLiteral("Operadora a ser salva não localizada no banco de dados."));
        return false;
    }
    return commitTransaction(scope);
}

std::optional<QList<OperatorRecord::Listed>> OperatorRecord::list(const QString &search, int id)
{
    const SqlDialect dialect = Database::dialectOf(ConnectionHolder::database(m_connection));
    const QString pattern = SqlDialect::containsPattern(search);
    // The search text is matched against three columns. The given id also matches, so that
    // operator is listed even when the search leaves it out.
    return listWhere(dialect.foldedContains(QStringLiteral("RazaoSocial")) + QStringLiteral(" OR ")
                         + dialect.foldedContains(QStringLiteral("NomeFantasia")) + QStringLiteral(" OR ")
                         + dialect.foldedContains(QStringLiteral("RegistroANS")) + QStringLiteral(" OR IdOperadora = ?"),
                     {pattern, pattern, pattern, id});
}

std::optional<QList<OperatorRecord::Listed>> OperatorRecord::listOnly(int id)
{
    return listWhere(QStringLiteral("IdOperadora = ?"), {id});
}

std::optional<QList<OperatorRecord::Listed>> OperatorRecord::listWhere(const QString &condition, const QVariantList &binds)
{
    clearError();
    QueryRunner runner(m_connection);
    if (!runner.run(QStringLiteral("SELECT IdOperadora, RazaoSocial FROM Operadora WHERE ") + condition
                        + QStringLiteral(" ORDER BY RazaoSocial, IdOperadora"),
                    binds)) {
        failWith(runner);
        return std::nullopt;
    }
    QList<Listed> rows;
    // Each row becomes an id and RazaoSocial, in name order and then by id.
    for (int r = 0; r < runner.rowCount(); ++r)
        rows << Listed{runner.value(r, 0).toInt(), runner.value(r, 1).toString()};
    return rows;
}
