/*
 * Maps the exam's Bethesda row to BethesdaAnswers and back, and supplies the captions the
 * questionnaire lists show. BethesdaRecord::load reads every column by name through the small
 * converters below, turning nulls into empty optionals or null strings. open() calls load, and
 * when the exam has no row it inserts one with an empty report. update() writes every answer
 * column in one UPDATE, keyed on the exam number kept by the last load. The three column-name
 * tables are shared by load and update, so both walk the repeated columns in the same order.
 */
#include "report/bethesda/BethesdaAnswers.h"

#include "app/StringTable.h"
#include "components/datalibrary/QueryRunner.h"
#include "components/text/RtfDocuments.h"

#include <QSqlRecord>
#include <QVariant>

namespace {

// Index i of the hormonal, findings and microbiology arrays is the column at index i of these
// tables; the loops in load and update use the same literal counts 8, 7 and 9.
const char *const kHormonalColumns[8] = {"Avaliação_Hormonal0", "Avaliação_Hormonal1", "Avaliação_Hormonal2",
                                          "Avaliação_Hormonal3", "Avaliação_Hormonal4", "Avaliação_Hormonal5",
                                          "Avaliação_Hormonal6", "Avaliação_Hormonal7"};
const char *const kFindingColumns[7] = {"Diagnóstico_Citológico1", "Diagnóstico_Citológico2", "Diagnóstico_Citológico3",
                                         "Diagnóstico_Citológico4", "Diagnóstico_Citológico5", "Diagnóstico_Citológico6",
                                         "Diagnóstico_Citológico7"};
const char *const kMicrobiologyColumns[9] = {"Bacilos", "LactoBacilos", "Sugestiva", "Cocos", "Candida",
                                              "Trichomonas", "Actinomyces", "Sugestivo", "Outros"};

// The accented names are read as UTF-8 so they match the engine's column names.
QString name(const char *column)
{
    return QString::fromUtf8(column);
}

// A null or invalid column becomes an empty optional, and any other value goes through toInt. A
// stored 100 is kept here and dropped later by chosen().
std::optional<int> optionalInt(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return std::nullopt;
    return value.toInt();
}

// Any nonzero stored number reads as true. A null stays apart from false, so an unanswered
// question is not taken for a no.
std::optional<bool> optionalBool(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return std::nullopt;
    return value.toInt() != 0;
}

QString text(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString();
}

QVariant intOrNull(const std::optional<int> &value)
{
    // A missing value is written as a typed null int rather than 0, because 0 is itself an answer.
    return value ? QVariant(*value) : QVariant(QMetaType::fromType<int>());
}

QVariant boolOrNull(const std::optional<bool> &value)
{
    return value ? QVariant(*value ? 1 : 0) : QVariant(QMetaType::fromType<int>());
}

// Texts are written as typed; an empty box writes a null.
QVariant textOrNull(const QString &value)
{
    return value.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(value);
}

} // namespace

// Example: chosen(100, 3) and chosen(3, 3) give nothing, chosen(2, 3) gives 2, and an empty column
// stays empty.
std::optional<int> BethesdaAnswers::chosen(const std::optional<int> &column, int count)
{
    if (column && *column >= 0 && *column < count)
        return column;
    return std::nullopt;
}

namespace BethesdaCaptions {

// Each reason list ends with the entry that others() returns.
QStringList limitedReasons()
{
    return {st(2503), st(2504), st(2505), st(2506), st(2507), st(2508), st(2509), st(2532)};
}

QStringList unsatisfactoryReasons()
{
    return {st(2511), st(2512), st(2513), st(2514), st(2515), st(2516), st(2517), st(2532)};
}

QStringList hormonalReasons()
{
    return {st(2526), st(2527), st(2528), st(2529), st(2530), st(2531), st(2532)};
}

// The captions are literal and follow the order of kFindingColumns, so caption i labels
// Diagnóstico_Citológico(i+1).
QStringList findings()
{
    return {QStringLiteral("Inflamação"), QStringLiteral("Metaplasia escamosa"), QStringLiteral("Reparação"),
            QStringLiteral("Atrofia com inflamação"), QStringLiteral("Radiação"), QStringLiteral("Citólise"),
            QStringLiteral("Outros:")};
}

QStringList squamousChoices()
{
    return {st(2545), st(2546), st(2547), st(2548), st(2549), st(2550)};
}

QString herpes()
{
    return QStringLiteral("Sugestivas de efeito citopático compatível com Herpes virus");
}

QString papilloma()
{
    return QStringLiteral("Sugestivas de efeito citopático viral por Papiloma virus");
}

QStringList glandularOptions()
{
    return {QStringLiteral("Atipias de significado indeterminado (AGUS)"), QStringLiteral("Adenocarcinoma \"In situ\""),
            QStringLiteral("Sugestivo de Adenocarcinoma")};
}

QStringList microbiology()
{
    return {st(2562), st(2563), st(2564), st(2565), st(2566), st(2567), st(2568), st(2569), st(2532)};
}

QString others()
{
    return st(2532);
}

QString limitedSample()
{
    return st(2531);
}

} // namespace BethesdaCaptions

BethesdaRecord::BethesdaRecord(const QString &connectionName)
    : m_connection(connectionName)
{
}

bool BethesdaRecord::load(const QString &examNumber, bool *found)
{
    // The error, answers and conclusion are reset first, so a failed or empty read never leaves
    // the previous exam's values behind. The exam number is kept even when no row is found.
    clearError();
    *found = false;
    m_examNumber = examNumber;
    m_answers = BethesdaAnswers();
    m_conclusion.clear();
    QSqlRecord row;
    // A false readRow with no error recorded means the exam has no row, and load then succeeds
    // with found false. With an error recorded it returns false.
    if (!readRow(m_connection, QStringLiteral("SELECT * FROM Bethesda WHERE Bethesda.Número_Exame = ?"), {examNumber}, &row))
        return !hasError();
    *found = true;
    // Columns are read by name; the engines keep the accented names as written.
    auto value = [&row](const QString &column) { return row.value(column); };
    BethesdaAnswers &a = m_answers;
    a.sampleEvaluation = optionalInt(value(QStringLiteral("Avaliação_Amostra")));
    a.sampleReason = text(value(QStringLiteral("Avaliação_Combo")));
    a.sampleReasonText = text(value(QStringLiteral("Avaliação_texto")));
    a.hormonalImpaired = optionalBool(value(QStringLiteral("Avaliação_Hormonal_Prejudicada")));
    a.hormonalReason = text(value(QStringLiteral("Avaliação_Hormonal_Combo")));
    a.hormonalReasonText = text(value(QStringLiteral("Avaliação_Hormonal_Texto")));
    for (int i = 0; i < 8; ++i)
        a.hormonal[i] = text(value(name(kHormonalColumns[i])));
    a.benign = optionalInt(value(QStringLiteral("Diagnóstico_Citológico0")));
    // The finding, squamous-effect and microbiology flags have no null state: a null column
    // converts to 0 and reads as false.
    for (int i = 0; i < 7; ++i)
        a.findings[i] = value(name(kFindingColumns[i])).toInt() != 0;
    a.findingsText = text(value(QStringLiteral("Diagnóstico_Citológico_Texto")));
    a.squamousAbsent = optionalBool(value(QStringLiteral("Células_Escamosas0")));
    a.squamousHerpes = value(QStringLiteral("Células_Escamosas1")).toInt() != 0;
    a.squamousPapilloma = value(QStringLiteral("Células_Escamosas2")).toInt() != 0;
    a.squamousChoice = text(value(QStringLiteral("Células_Escamosas_Combo")));
    a.endocervical = optionalInt(value(QStringLiteral("Células_Endocervicais")));
    a.endometrial = optionalInt(value(QStringLiteral("Células_Endometriais")));
    a.transition = optionalInt(value(QStringLiteral("Células_Transição")));
    a.glandularAbsent = optionalBool(value(QStringLiteral("Células_Glandulares0")));
    a.glandularOption = optionalInt(value(QStringLiteral("Células_Glandulares1")));
    for (int i = 0; i < 9; ++i)
        a.microbiology[i] = value(name(kMicrobiologyColumns[i])).toInt() != 0;
    a.microbiologyText = text(value(QStringLiteral("Outros_Texto")));
    m_conclusion = text(value(QStringLiteral("Conclusão")));
    return true;
}

bool BethesdaRecord::open(const QString &examNumber, bool *created)
{
    if (created)
        *created = false;
    bool found = false;
    if (!load(examNumber, &found))
        return false;
    if (found)
        return true;
    // The new row holds only the exam number and the empty report in Conclusão; every answer
    // column starts null.
    QueryRunner insert(m_connection);
    if (!insert.run(QStringLiteral("INSERT INTO Bethesda (Número_Exame, Conclusão) VALUES (?, ?)"),
                    {examNumber, RtfDocuments::emptyReport()})) {
        // Another workstation may have created it a moment ago.
        const DataObject &failure = insert;
        // The insert's error is copied before reloading and set only afterwards, because load
        // starts with clearError and would wipe an error set earlier.
        const int number = failure.lastErrorNumber();
        const QString why = failure.lastErrorText();
        // If the reload now finds the row, the failed insert is ignored and the row is opened as
        // read.
        if (load(examNumber, &found) && found)
            return true;
        setError(number, why);
        return false;
    }
    if (created)
        *created = true;
    // Reading the row back fills the cached answers and conclusion from what the database now
    // holds.
    return load(examNumber, &found) && found;
}

bool BethesdaRecord::update(const BethesdaAnswers &a)
{
    clearError();
    // update needs a prior load or open, and it targets the exam number that call stored.
    if (m_examNumber.isEmpty()) {
        setError(-1, QStringLiteral("Nenhum exame foi carregado."));
        return false;
    }
    QStringList columns;
    QVariantList binds;
    // Each call appends one "column = ?" and its value, so columns and binds stay in step.
    auto set = [&](const QString &column, const QVariant &value) {
        columns << column + QStringLiteral(" = ?");
        binds << value;
    };
    set(QStringLiteral("Avaliação_Amostra"), intOrNull(a.sampleEvaluation));
    set(QStringLiteral("Avaliação_Combo"), textOrNull(a.sampleReason));
    set(QStringLiteral("Avaliação_texto"), textOrNull(a.sampleReasonText));
    set(QStringLiteral("Avaliação_Hormonal_Prejudicada"), boolOrNull(a.hormonalImpaired));
    set(QStringLiteral("Avaliação_Hormonal_Combo"), textOrNull(a.hormonalReason));
    set(QStringLiteral("Avaliação_Hormonal_Texto"), textOrNull(a.hormonalReasonText));
    for (int i = 0; i < 8; ++i)
        set(name(kHormonalColumns[i]), textOrNull(a.hormonal[i]));
    set(QStringLiteral("Diagnóstico_Citológico0"), intOrNull(a.benign));
    // Flags are written as 0 or 1, never null, which matches how load reads them.
    for (int i = 0; i < 7; ++i)
        set(name(kFindingColumns[i]), a.findings[i] ? 1 : 0);
    set(QStringLiteral("Diagnóstico_Citológico_Texto"), textOrNull(a.findingsText));
    set(QStringLiteral("Células_Escamosas0"), boolOrNull(a.squamousAbsent));
    set(QStringLiteral("Células_Escamosas1"), a.squamousHerpes ? 1 : 0);
    set(QStringLiteral("Células_Escamosas2"), a.squamousPapilloma ? 1 : 0);
    set(QStringLiteral("Células_Escamosas_Combo"), textOrNull(a.squamousChoice));
    set(QStringLiteral("Células_Endocervicais"), intOrNull(a.endocervical));
    set(QStringLiteral("Células_Endometriais"), intOrNull(a.endometrial));
    set(QStringLiteral("Células_Transição"), intOrNull(a.transition));
    set(QStringLiteral("Células_Glandulares0"), boolOrNull(a.glandularAbsent));
    set(QStringLiteral("Células_Glandulares1"), intOrNull(a.glandularOption));
    for (int i = 0; i < 9; ++i)
        set(name(kMicrobiologyColumns[i]), a.microbiology[i] ? 1 : 0);
    set(QStringLiteral("Outros_Texto"), textOrNull(a.microbiologyText));
    // The exam number is bound last because its placeholder is in the WHERE clause at the end of
    // the statement.
    binds << m_examNumber;

    QueryRunner runner(m_connection);
    if (!runner.run(QStringLiteral("UPDATE Bethesda SET ") + columns.join(QStringLiteral(", "))
                        + QStringLiteral(" WHERE Número_Exame = ?"),
                    binds))
        return failWith(runner);
    // A successful statement that touched no row means the row is gone. In that case the cached
    // answers keep their old values.
    if (runner.numRowsAffected() == 0) {
        setError(-1, QStringLiteral("O Bethesda deste exame não foi localizado. Provavelmente ele foi removido por outro usuário."));
        return false;
    }
    m_answers = a;
    return true;
}
