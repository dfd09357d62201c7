// The demo's echocardiography service: its exam type with the measurement,
// form, trainee, history and conclusion stages, the two trainee physicians,
// and a patient followed with two earlier exams and one of today.

#include "app/demo/DemoContent.h"

namespace DemoContent {

namespace {

// Every exam built below carries this Código_Tipo, which ties it to the type that
// echocardiographyTypes() returns.
constexpr int kEchoType = 7;

// Serves both as the text of the "Ecocardiograma normal" template and as the conclusion of the
// exam from 400 days ago, so that report reads exactly like the template.
const QStringList kNormal{QStringLiteral("Câmaras cardíacas de dimensões normais. Função sistólica global e segmentar "
                                         "do ventrículo esquerdo preservada."),
                          QStringLiteral("Valvas sem alterações estruturais ou funcionais significativas. Pericárdio livre.")};
// Likewise both the "EDD1" template text and the conclusion of the exam from 35 days ago.
const QStringList kDiastolic{QStringLiteral("Disfunção diastólica do ventrículo esquerdo grau I (alteração do relaxamento)."),
                             QStringLiteral("Função sistólica preservada.")};

// Builds the Medidas stage text as "label: value" lines with height first, although weight is the
// first parameter. Only height, weight and body surface vary; the chamber sizes are fixed.
QStringList measurements(const QString &weight, const QString &height, const QString &area)
{
    return {QStringLiteral("Altura cm: ") + height, QStringLiteral("Peso KG: ") + weight,
            QStringLiteral("Superfície Corpórea: ") + area, QStringLiteral("Aorta (AO): 31"),
            QStringLiteral("Átrio Esquerdo (AE): 36"), QStringLiteral("Diâm. Ventricular Direito (VD): 18"),
            QStringLiteral("Diâm. Diast. Final do Ventric. Esq (DDFVE): 49"),
            QStringLiteral("Diâm. Sistólico Final do VE (DSFVE): 31"),
            QStringLiteral("Espessura Diastólica do Septo 07-11 (EDSVE): 10"),
            QStringLiteral("Esp. Diast. Parede Posterior do VE (EDPPVE): 10")};
}

} // namespace

// One type with a single group marked standard, so an exam's default group 0 picks it. Its five
// stages come in order Medidas, Dados do exame, Médicos estagiários, Histórico, Conclusão, and
// only Conclusão has templates. The third template has kind 1, reference text rather than a
// template.
QList<ExamType> echocardiographyTypes()
{
    return {
        {kEchoType, QStringLiteral("Ecocardiograma"), QStringLiteral("EC"), QStringLiteral("Ecocardiograma Transtorácico"),
         Stills::Endoscopy,
         {{QStringLiteral("Ecocardiograma"), true,
           {{QStringLiteral("Medidas"), 11, {}, {}},
            {QStringLiteral("Dados do exame"), 3, {}, {}},
            {QStringLiteral("Médicos estagiários"), 10, {}, {}},
            {QStringLiteral("Histórico"), 9, {}, {}},
            {QStringLiteral("Conclusão"), 1,
             {Template{QStringLiteral("Ecocardiograma normal"), QStringLiteral("ECN"), 0, kNormal, {}},
              Template{QStringLiteral("Disfunção diastólica grau I"), QStringLiteral("EDD1"), 0, kDiastolic, {}},
              Template{QStringLiteral("Valores de referência"), QStringLiteral("EREF"), 1,
                       {QStringLiteral("Faixas de referência por peso corporal; acima de 45 kg não se aplicam.")}, {}}},
             {}}}}},
         {}},
    };
}

// A single patient with healthPlan and plan 0. cpfBase holds the nine digits that cpf() completes
// with check digits.
QList<Patient> echocardiographyPatients()
{
    return {
        {QStringLiteral("José"), QStringLiteral("Carlos"), QStringLiteral("Ferreira"), QStringLiteral("M"), QDate(1957, 9, 2),
         QStringLiteral("Branca"), QStringLiteral("Aposentado"), QStringLiteral("Helena Ferreira"),
         QStringLiteral("12.345.678-9"), QStringLiteral("345678912"), QStringLiteral("Rua Domingos de Morais, 870"),
         QStringLiteral("Vila Mariana"), QStringLiteral("São Paulo"), QStringLiteral("SP"), QStringLiteral("04010-100"),
         QStringLiteral("(11) 97654-3210"), QStringLiteral("jose.ferreira@exemplo.com.br"), QStringLiteral("000707"), 0, 0,
         QStringLiteral("0098 7654 3210 0001")},
    };
}

// patient is passed in and copied into each exam. Each signed exam's stageTexts follows the five
// stage positions, so readyStages is 5. group is left at 0, and pageLayout 0 gives a text-only
// first page. The trainee line is "name - crm", one per trainee: one trainee in the first exam,
// both in the second, which relies on trainees() holding at least two entries.
QList<Exam> echocardiographyExams(int patient)
{
    // Weight 78 kg, height 172 cm: 78 / 1,72² = 26,37 and a surface area of 1,91 m².
    const QStringList form{QStringLiteral("Peso: 78 kg; altura: 1,72 m; índice de massa corpórea: 26,37 kg/m².")};
    return {
        {kEchoType, 400, patient, true, true, QString(), QStringLiteral("AMB"), 0, 0, 5,
         {measurements(QStringLiteral("78"), QStringLiteral("172"), QStringLiteral("1,91")), form,
          {trainees().at(0).name + QStringLiteral(" - ") + trainees().at(0).crm},
          {QStringLiteral("Primeiro ecocardiograma do paciente.")}, kNormal},
         {}, 0, 0, 0, {}, 0, 0},
        {kEchoType, 35, patient, true, true, QString(), QStringLiteral("AMB"), 0, 0, 5,
         {measurements(QStringLiteral("78"), QStringLiteral("172"), QStringLiteral("1,91")), form,
          {trainees().at(0).name + QStringLiteral(" - ") + trainees().at(0).crm,
           trainees().at(1).name + QStringLiteral(" - ") + trainees().at(1).crm},
          {QStringLiteral("Ecocardiograma anterior dentro dos limites da normalidade.")}, kDiastolic},
         {}, 0, 0, 0, {}, 0, 0},
        // Today's: the stages still to be written.
        {kEchoType, 0, patient, false, false, QString(), QStringLiteral("AMB"), 0, 0, 0, {}, {}, 0, 0, 0, {}, 0, 0},
    };
}

// Built once on the first call and returned by reference. Both have standard false, so neither is
// the default pathologist.
const QList<Pathologist> &trainees()
{
    static const QList<Pathologist> list{
        {QStringLiteral("Dr. Rafael Tavares Lima"), QStringLiteral("CRM-SP 245871"),
         QStringLiteral("rafael.lima@santaluzia.exemplo.com.br"), false},
        {QStringLiteral("Dra. Juliana Prado Castro"), QStringLiteral("CRM-SP 251902"),
         QStringLiteral("juliana.castro@santaluzia.exemplo.com.br"), false},
    };
    return list;
}

// Returned in the same order as trainees(), so login i belongs to trainees().at(i).
QStringList traineeLogins()
{
    return {QStringLiteral("rafael"), QStringLiteral("juliana")};
}

} // namespace DemoContent
