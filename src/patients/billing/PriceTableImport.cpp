/*
 * Imports a CSV price list for one plan and exam type in two phases: parse() turns the whole file
 * into Lines while collecting a Refusal for each bad line, and run() writes only when parse()
 * refused nothing. run() resolves the plan's operator and clinic and checks the exam type against
 * that clinic. For each line it then finds or creates the clinic's TabelaValor row by code and
 * updates or inserts the plan's price for it, all through one TransactionScope. The counters are
 * reset at the start of run() and again when the commit fails, so after a failure they read zero.
 */
#include "patients/billing/PriceTableImport.h"

#include "components/datalibrary/ConnectionHolder.h"
#include "components/datalibrary/QueryRunner.h"
#include "components/datalibrary/TransactionScope.h"
#include "components/text/CsvText.h"
#include "data/SqlDialect.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

namespace {

// Upper bound for a quantity; the six-digit pattern in parse() admits the same maximum, so the two
// tests agree at 999999.
constexpr qint64 kMaximumQuantity = 999999;

// Only the first non-blank line is ever passed here, and only when its quotes closed; the first
// field is compared after SqlDialect::foldText, so the spellings that folding merges also match.
bool isHeader(const QStringList &fields)
{
    const QString first = SqlDialect::foldText(fields.value(0));
    return first == QLatin1String("codigo") || first == QLatin1String("code");
}

} // namespace

PriceTableImport::PriceTableImport(const QString &connectionName)
    : m_connection(connectionName)
{
}

std::optional<Money> PriceTableImport::parsePrice(const QString &text)
{
    const QString t = text.trimmed();
    // Blank text is no price, and parse() reports it as an invalid unit price.
    if (t.isEmpty())
        return std::nullopt;
    // Any comma means the Brazilian form, so "1.234,50" is left wholly to Money::parse.
    if (t.contains(QLatin1Char(',')))
        return Money::parse(t);
    // Without a comma a point is the decimal point, unless it reads as the
    // Brazilian thousands mark as well ("1.234"): a thousandfold error is
    // worse than a refused line.
    static const QRegularExpression plain(QStringLiteral("^[+-]?\\d{1,14}(\\.\\d{1,4})?$"));
    static const QRegularExpression ambiguous(QStringLiteral("^[+-]?\\d{1,3}\\.\\d{3}$"));
    // Traced: "1234.50" matches plain and not ambiguous, so it is accepted; "1.234" matches both
    // and is refused; "1.2345" and "1234.567" pass, because ambiguous needs one to three digits, a
    // point, then exactly three.
    if (!plain.match(t).hasMatch() || ambiguous.match(t).hasMatch())
        return std::nullopt;
    return Money::fromValue(t);
}

std::optional<QList<PriceTableImport::Line>> PriceTableImport::parse(const QByteArray &content)
{
    // Refusals and the read count are reset, so each call reports only its own file.
    m_refusals.clear();
    m_read = 0;
    const QString text = CsvText::decode(content);
    QStringList lines = text.split(QLatin1Char('\n'));
    // The separator is fixed once, from the first non-blank line: a ';' anywhere in it, even
    // inside quotes, chooses ';' for the whole file.
    QChar separator = QLatin1Char(',');
    for (const QString &line : std::as_const(lines)) {
        if (line.trimmed().isEmpty())
            continue;
        if (line.contains(QLatin1Char(';')))
            separator = QLatin1Char(';');
        break;
    }
    QList<Line> result;
    QHash<QString, int> seen;  // folded code -> its line
    bool first = true;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        // One-based index into the split text, counting blank lines, so a refusal names the line
        // as an editor shows it.
        const int number = int(i) + 1;
        QStringList fields;
        const bool closed = CsvText::splitFields(line, separator, &fields);
        if (first) {
            first = false;
            // The header is skipped only here, and it is not counted in m_read; a matching line
            // later in the file is treated as data.
            if (closed && isHeader(fields))
                continue;
        }
        // Every data line is counted, refused or not.
        ++m_read;
        auto refuse = [&](const QString &reason) { m_refusals << Refusal{number, reason}; };
        if (!closed) {
            refuse(QStringLiteral("aspas não fechadas."));
            continue;
        }
        // Empty fields past the fourth are dropped, so "a;b;1;2;;" counts as four columns; an
        // empty field among the first four is kept and refused by the checks below.
        while (fields.size() > 4 && fields.last().isEmpty())
            fields.removeLast();
        if (fields.size() != 4) {
            refuse(QStringLiteral("a linha deve ter 4 colunas (código, descrição, quantidade e preço unitário), tem %1.")
                       .arg(fields.size()));
            continue;
        }
        Line parsed;
        parsed.line = number;
        parsed.code = fields.at(0);
        parsed.description = fields.at(1);
        if (parsed.code.isEmpty()) {
            refuse(QStringLiteral("o código está em branco."));
            continue;
        }
        if (parsed.description.isEmpty()) {
            refuse(QStringLiteral("a descrição está em branco."));
            continue;
        }
        static const QRegularExpression digits(QStringLiteral("^\\d{1,6}$"));
        const QString quantity = fields.at(2);
        // The pattern allows no sign, spaces or more than six digits, so "+5" fails it, and "0" or
        // "000" fail the lower bound.
        if (!digits.match(quantity).hasMatch() || quantity.toLongLong() < 1 || quantity.toLongLong() > kMaximumQuantity) {
            refuse(QStringLiteral("quantidade inválida '%1', digite apenas números (de 1 a %2).").arg(quantity).arg(kMaximumQuantity));
            continue;
        }
        parsed.quantity = quantity.toLongLong();
        const std::optional<Money> price = parsePrice(fields.at(3));
        if (!price) {
            refuse(QStringLiteral("preço unitário inválido '%1' (use 1.234,50 ou 1234.50).").arg(fields.at(3)));
            continue;
        }
        // Only prices below a default Money are refused.
        if (*price < Money()) {
            refuse(QStringLiteral("o preço unitário não pode ser negativo."));
            continue;
        }
        parsed.unitPrice = *price;
        const QString key = SqlDialect::foldText(parsed.code);
        // Codes are compared after folding; the repeat is refused and names the line of the first
        // occurrence.
        if (seen.contains(key)) {
            refuse(QStringLiteral("o código '%1' já está na linha %2.").arg(parsed.code).arg(seen.value(key)));
            continue;
        }
        seen.insert(key, number);
        result << parsed;
    }
    // A single refusal discards every parsed line. A file with no data lines and no refusals
    // yields an empty list, which run() refuses.
    if (!m_refusals.isEmpty())
        return std::nullopt;
    return result;
}

bool PriceTableImport::run(int planId, int examTypeCode, const QByteArray &content)
{
    clearError();
    m_added = m_updated = m_created = 0;
    m_defaultTable = false;
    const std::optional<QList<Line>> lines = parse(content);
    if (!lines)
        return false;
    if (lines->isEmpty()) {
        setError(-1, QStringLiteral("O arquivo não tem procedimentos."));
        return false;
    }

    // Every query below runs on this connection inside the scope; the counters keep the lines
    // written so far until commitTransaction.
    TransactionScope scope(ConnectionHolder::database(m_connection));
    if (!beginTransaction(scope))
        return false;
    QueryRunner runner(m_connection);
    if (!runner.run(QStringLiteral("SELECT IdOperadora, IdClinica FROM OperadoraPlano WHERE IdOperadoraPlano = ?"), {planId}))
        return failWith(runner);
    if (runner.isEmpty()) {
        setError(-1, QStringLiteral("O plano %1 não foi localizado.").arg(planId));
        return false;
    }
    // The plan decides the clinic the table lines belong to and the operator that receives the
    // default table.
    const int operatorId = runner.value(0, 0).toInt();
    const int clinicId = runner.value(0, 1).toInt();
    if (!runner.run(QStringLiteral("SELECT COUNT(*) FROM Exame_Tipo WHERE Código_Tipo = ? AND ID_Clinica = ?"),
                    {examTypeCode, clinicId}))
        return failWith(runner);
    if (runner.scalar(0).toInt() == 0) {
        setError(-1, QStringLiteral("O tipo de exame %1 não foi localizado na clínica do plano %2.").arg(examTypeCode).arg(planId));
        return false;
    }

    for (const Line &line : *lines) {
        // The database matches the code exactly, not folded; removed rows are ignored, and when
        // several remain the lowest IdTabela is used.
        if (!runner.run(QStringLiteral("SELECT IdTabela FROM TabelaValor WHERE IdClinica = ? AND IdExameTipo = ? AND Codigo = ? "
                                       "AND COALESCE(Removido, 0) = 0 ORDER BY IdTabela"),
                        {clinicId, examTypeCode, line.code}))
            return failWith(runner);
        int tableId = runner.isEmpty() ? 0 : runner.value(0, 0).toInt();
        if (tableId == 0) {
            // Only a new table line takes the file's description; an existing line keeps its own.
            if (!runner.run(QStringLiteral("INSERT INTO TabelaValor (IdClinica, IdExameTipo, Codigo, Descricao, Removido) "
                                           "VALUES (?, ?, ?, ?, 0)"),
                            {clinicId, examTypeCode, line.code, line.description})
                || !runner.lastInsertId().isValid())
                return failWith(runner);
            tableId = runner.lastInsertId().toInt();
            ++m_created;
        }
        // Updating first also revives an entry marked removed; an update that touches no row means
        // the plan has no entry for this line, so one is inserted below.
        if (!runner.run(QStringLiteral("UPDATE OperadoraPlanoTabelaValor SET QTDE = ?, Valor = ?, Removido = 0 "
                                       "WHERE IdOperadoraPlano = ? AND IdTabela = ?"),
                        {line.quantity, line.unitPrice.toStorage(), planId, tableId}))
            return failWith(runner);
        if (runner.numRowsAffected() > 0) {
            ++m_updated;
            continue;
        }
        if (!runner.run(QStringLiteral("INSERT INTO OperadoraPlanoTabelaValor (IdOperadoraPlano, IdTabela, QTDE, Valor, Removido) "
                                       "VALUES (?, ?, ?, ?, 0)"),
                        {planId, tableId, line.quantity, line.unitPrice.toStorage()}))
            return failWith(runner);
        ++m_added;
    }

    if (!runner.run(QStringLiteral("SELECT COUNT(*) FROM OperadoraDMTabelas WHERE IdOperadora = ? AND IdClinica = ? AND Padrao = 1"),
                    {operatorId, clinicId}))
        return failWith(runner);
    // The default table is created once per operator and clinic, never for each line.
    if (runner.scalar(0).toInt() == 0) {
        if (!runner.run(QStringLiteral("INSERT INTO OperadoraDMTabelas (IdOperadora, IdClinica, Padrao) VALUES (?, ?, 1)"),
                        {operatorId, clinicId}))
            return failWith(runner);
        m_defaultTable = true;
    }
    if (!commitTransaction(scope)) {
        // A failed commit clears the counters so they don't report writes that were not kept.
        m_added = m_updated = m_created = 0;
        m_defaultTable = false;
        return false;
    }
    return true;
}
