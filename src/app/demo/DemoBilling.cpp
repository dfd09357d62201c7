// The demo's billing: the operators behind the health plans with an ANS
// number, their plans' price tables for pathology and endoscopy, the fee
// table the clinic offers to the plans, and the installation's calculation
// kind (procedures, the window opened first).

#include "app/demo/DemoClinic_p.h"
#include "components/fieldpanel/Money.h"

using namespace DemoContent;

namespace DemoClinicInternal {

namespace {

// Exam type ids, written to IdExameTipo and ID_Exame_Tipo, for pathology and endoscopy.
constexpr int kPathologyType = 1;
constexpr int kEndoscopyType = 6;
// The fee table id that every demo Procedimento row carries; feeTableId returns it.
constexpr int kFeeTable = 1;
// Stored as the installation's Financeiro_Tipo_Calculo.
constexpr int kProceduresFirst = 3;

// One health plan operator, as written to the Operadora table.
struct Operator
{
    QString healthPlan;          // the Convênio it is linked to
    // Registration, address and contact texts, copied unchanged into the Operadora columns of the
    // same meaning.
    QString legalName, tradeName, ans, cnpj, street, number, complement, district, city, state, cep, ddd, phone, email;
    QList<int> planPercent;      // the price of each plan, in percent of the base price
};

// Built once, on the first call. planPercent holds one entry per plan of the matching Convênio, in
// order; plans beyond its end are priced at 100 percent.
const QList<Operator> &operators()
{
    static const QList<Operator> list{
        {QStringLiteral("Saúde Vida"), QStringLiteral("Saúde Vida Assistência Médica S.A."), QStringLiteral("Saúde Vida"),
         QStringLiteral("412345"), QStringLiteral("12345678000190"), QStringLiteral("Avenida Brigadeiro Faria Lima"),
         QStringLiteral("1500"), QStringLiteral("10º andar"), QStringLiteral("Jardim Paulistano"), QStringLiteral("São Paulo"),
         QStringLiteral("SP"), QStringLiteral("01452002"), QStringLiteral("11"), QStringLiteral("30001234"),
         QStringLiteral("credenciamento@saudevida.exemplo.com.br"), {100, 120}},
        {QStringLiteral("Bem Estar Saúde"), QStringLiteral("Bem Estar Saúde Cooperativa Médica"), QStringLiteral("Bem Estar Saúde"),
         QStringLiteral("398765"), QStringLiteral("98765432000110"), QStringLiteral("Rua Conceição"), QStringLiteral("233"),
         QString(), QStringLiteral("Centro"), QStringLiteral("Campinas"), QStringLiteral("SP"), QStringLiteral("13010050"),
         QStringLiteral("19"), QStringLiteral("32345678"), QStringLiteral("faturamento@bemestar.exemplo.com.br"), {95, 115}},
    };
    return list;
}

// One line of the clinic's price table. Its base price is decimal text, read by Money::fromValue.
struct PricedProcedure
{
    int type;
    QString code, description, basePrice;   // exact decimal text
};

// Order matters here: billing() uses each line's index to find the TabelaValor id it inserted for
// that line.
const QList<PricedProcedure> &priceTable()
{
    static const QList<PricedProcedure> list{
        {kPathologyType, QStringLiteral("40601110"), QStringLiteral("Exame anatomopatológico de biópsia simples"), QStringLiteral("85.00")},
        {kPathologyType, QStringLiteral("40601137"), QStringLiteral("Exame anatomopatológico de peça cirúrgica simples"),
         QStringLiteral("160.00")},
        {kPathologyType, QStringLiteral("40601196"), QStringLiteral("Imuno-histoquímica (por marcador)"), QStringLiteral("95.50")},
        {kEndoscopyType, QStringLiteral("40202666"), QStringLiteral("Endoscopia digestiva alta"), QStringLiteral("310.00")},
        {kEndoscopyType, QStringLiteral("40202534"), QStringLiteral("Biópsia endoscópica (por segmento)"), QStringLiteral("42.00")},
        {kEndoscopyType, QStringLiteral("40202690"), QStringLiteral("Teste da urease para Helicobacter pylori"), QStringLiteral("28.90")},
    };
    return list;
}

struct OfferedProcedure
{
    int type;
    QString code, name;
};

// The procedures the clinic offers. A code here need not appear in priceTable(), as 40202577 and
// 40202100 show.
const QList<OfferedProcedure> &feeTable()
{
    static const QList<OfferedProcedure> list{
        {kEndoscopyType, QStringLiteral("40202666"), QStringLiteral("Endoscopia digestiva alta")},
        {kEndoscopyType, QStringLiteral("40202534"), QStringLiteral("Biópsia endoscópica (por segmento)")},
        {kEndoscopyType, QStringLiteral("40202690"), QStringLiteral("Teste da urease para Helicobacter pylori")},
        {kEndoscopyType, QStringLiteral("40202577"), QStringLiteral("Polipectomia de esôfago, estômago ou duodeno")},
        {kEndoscopyType, QStringLiteral("40202100"), QStringLiteral("Cromoscopia")},
        {kPathologyType, QStringLiteral("40601110"), QStringLiteral("Exame anatomopatológico de biópsia simples")},
    };
    return list;
}

// Scales a decimal price by a whole percent. Text that Money::fromValue rejects gives a default
// Money.
QString percentOf(const QString &base, int percent)
{
    const Money price = Money::fromValue(base).value_or(Money());
    // Whole cents: the plans' prices are rounded as the operators print them.
    const qint64 cents = (price.units() * percent + 5000) / 10000;
    return Money::fromCents(cents).storageText();
}

} // namespace

// Inserts, in order: the price table, then each operator with its plans and per-plan prices, then
// the fee table offered to every plan, and finally the installation's integration settings.
// rows.insert returns the new row's id, which later rows use as a reference.
void Writer::billing()
{
    const QList<HealthPlan> &plans = healthPlans();
    QHash<int, int> tableLine;   // index in priceTable() -> IdTabela
    // Each price-table line gets its TabelaValor row first, so the plans' price rows below can
    // point at it through tableLine.
    for (qsizetype i = 0; i < priceTable().size(); ++i) {
        const PricedProcedure &p = priceTable().at(i);
        tableLine.insert(int(i), rows.insert(QStringLiteral("TabelaValor"), {{QStringLiteral("IdClinica"), clinicId},
                                                                          {QStringLiteral("IdExameTipo"), p.type},
                                                                          {QStringLiteral("Codigo"), p.code},
                                                                          {QStringLiteral("Descricao"), p.description},
                                                                          {QStringLiteral("Removido"), 0}}));
    }
    for (const Operator &op : operators()) {
        // The operator's Convênio is found by name. healthPlan stays -1 when no name matches, and
        // the operator then gets no plans. If names repeat, the last match wins.
        int healthPlan = -1;
        for (qsizetype i = 0; i < plans.size(); ++i)
            if (plans.at(i).name == op.healthPlan)
                healthPlan = int(i);
        const int operatorId = rows.insert(QStringLiteral("Operadora"),
                                           {{QStringLiteral("RazaoSocial"), op.legalName},
                                            {QStringLiteral("NomeFantasia"), op.tradeName},
                                            {QStringLiteral("RegistroANS"), op.ans},
                                            {QStringLiteral("CNPJ"), op.cnpj},
                                            {QStringLiteral("Logradouro"), op.street},
                                            {QStringLiteral("Numero"), op.number},
                                            {QStringLiteral("Complemento"), op.complement},
                                            {QStringLiteral("Bairro"), op.district},
                                            {QStringLiteral("Cidade"), op.city},
                                            {QStringLiteral("UF"), op.state},
                                            {QStringLiteral("CEP"), op.cep},
                                            {QStringLiteral("DDD"), op.ddd},
                                            {QStringLiteral("Telefone"), op.phone},
                                            {QStringLiteral("Email"), op.email},
                                            {QStringLiteral("Id_Convenio"), healthPlanIds.value(healthPlan)}});
        // Links each operator to the clinic with Padrao set to 1.
        rows.insert(QStringLiteral("OperadoraDMTabelas"), {{QStringLiteral("IdOperadora"), operatorId},
                                                           {QStringLiteral("IdClinica"), clinicId},
                                                           {QStringLiteral("Padrao"), 1}});
        // The operator's plans are the plan names of its Convênio in the demo data.
        const QStringList planNames = healthPlan >= 0 ? plans.at(healthPlan).plans : QStringList();
        for (qsizetype k = 0; k < planNames.size(); ++k) {
            const int planId = rows.insert(QStringLiteral("OperadoraPlano"), {{QStringLiteral("IdOperadora"), operatorId},
                                                                             {QStringLiteral("IdClinica"), clinicId},
                                                                             {QStringLiteral("Nome"), planNames.at(k)}});
            // Every plan gets one price row per price-table line, six in all. Each has QTDE 1 and
            // the plan's percent of the base price; for example, a plan at 95 percent pays 40.85
            // for the 43.00 line if one existed, and 80.75 for the 85.00 biopsy.
            for (qsizetype i = 0; i < priceTable().size(); ++i) {
                rows.insert(QStringLiteral("OperadoraPlanoTabelaValor"),
                            {{QStringLiteral("IdOperadoraPlano"), planId},
                             {QStringLiteral("IdTabela"), tableLine.value(int(i))},
                             {QStringLiteral("QTDE"), 1},
                             {QStringLiteral("Valor"), percentOf(priceTable().at(i).basePrice, op.planPercent.value(k, 100))},
                             {QStringLiteral("Removido"), 0}});
            }
        }
    }

    // The fee table every health plan of the demo uses (registries() gives
    // the health plans its id), offered by the clinic to all their plans.
    for (const OfferedProcedure &p : feeTable()) {
        // Each offered procedure becomes three rows: a Procedimento in the fee table, a
        // Procedimento_Prestado tying it to this clinic, and a link to its exam type.
        const int procedure = rows.insert(QStringLiteral("Procedimento"), {{QStringLiteral("Codigo"), p.code},
                                                                          {QStringLiteral("Procedimento"), p.name},
                                                                          {QStringLiteral("ID_Tabela_Honorarios"), kFeeTable}});
        const int offered = rows.insert(QStringLiteral("Procedimento_Prestado"), {{QStringLiteral("ID_Procedimento"), procedure},
                                                                                 {QStringLiteral("ID_Clinica"), clinicId}});
        rows.insert(QStringLiteral("Exame_Tipo_Procedimento"), {{QStringLiteral("ID_Exame_Tipo"), p.type},
                                                                {QStringLiteral("ID_Procedimento_Prestado"), offered}});
        // Walks the plan ids of every Convênio, so every demo plan may bill every offered
        // procedure. std::as_const keeps the range-for on a const view.
        for (const QList<int> &planList : std::as_const(planIds))
            for (int plan : planList)
                rows.insert(QStringLiteral("Plano_Procedimento"), {{QStringLiteral("ID_Convenio_Plano"), plan},
                                                                   {QStringLiteral("ID_Procedimento_Prestado"), offered}});
    }

    // A single installation row, with external patients and the financial module off and the
    // calculation kind set to kProceduresFirst.
    rows.insert(QStringLiteral("IntegracaoInstalacao"), {{QStringLiteral("Paciente_Externo_Ativo"), 0},
                                                         {QStringLiteral("Financeiro_Ativo"), 0},
                                                         {QStringLiteral("Financeiro_Tipo_Calculo"), kProceduresFirst}});
}

// Returns the id that the Procedimento rows above were given in ID_Tabela_Honorarios.
int Writer::feeTableId()
{
    return kFeeTable;
}

} // namespace DemoClinicInternal
