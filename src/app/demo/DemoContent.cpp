/*
 * Holds the fixed data the demo clinic is built from: the clinic's identity, the exam types with
 * their groups, stages and templates, health plans, categories, patients, requesters, sources,
 * pathologists, code tables and the planned exams. Each list is a function-local static that is
 * built on the first call and returned by reference, so every caller shares one instance for the
 * program's life. The lists point at each other by text or code rather than by reference: plans
 * name category codes, exams name materials, sources and template texts, and organs name exam type
 * codes, so renaming an entry in one list can require the same change in another. examTypes,
 * patients and exams append their echocardiography parts at the end.
 */
#include "app/demo/DemoContent.h"

#include "components/datalibrary/TaxNumber.h"

#include "data/SqlDialect.h"

namespace DemoContent {

// Each identity text is a literal returned by value; nothing here is cached.
QString clinicName() { return QStringLiteral("Centro de Diagnóstico Santa Luzia"); }
QString clinicPhone() { return QStringLiteral("(11) 3456-7890"); }
QString clinicSite() { return QStringLiteral("www.santaluzia.exemplo.com.br"); }
QString clinicEmail() { return QStringLiteral("laudos@santaluzia.exemplo.com.br"); }
QString clinicAddress() { return QStringLiteral("Rua das Acácias, 250 - Vila Mariana - São Paulo - SP - 04101-000"); }

namespace {

// Builds an ordinary template: the third field is 0 and the auxiliary lines are optional, empty by
// default.
Template tpl(const QString &title, const QString &code, const QStringList &text, const QStringList &auxiliary = {})
{
    return Template{title, code, 0, text, auxiliary};
}

// Builds a template whose third field is 1. It never carries auxiliary lines; it is used here only
// for "FIX" and "SYD".
Template reference(const QString &title, const QString &code, const QStringList &text)
{
    return Template{title, code, 1, text, {}};
}

// These five lines form the whole first-stage text of the signed colpocytology exam in exams().
// They are held here because the "Citologia oncótica (Bethesda 2006)" stage, of kind 12, has no
// templates for the lambda text() to read.
const QStringList kBethesdaNegative{
    QStringLiteral("Avaliação pré-analítica: amostra aceita."),
    QStringLiteral("Adequabilidade do material: satisfatória. Epitélios representados na amostra: escamoso e glandular."),
    QStringLiteral("Diagnóstico descritivo: dentro dos limites da normalidade no material examinado. "
                   "Alterações celulares benignas reativas ou reparativas: inflamação."),
    QStringLiteral("Microbiologia: Lactobacillus sp."),
    QStringLiteral("Conclusão: negativo para lesão intraepitelial ou malignidade."),
};

} // namespace

// Each stage has a title, a kind, its templates and a word list, such as Bloco/Fragmento/Lâmina
// for Macroscopia. Only kind 1 stages here carry templates. Kind 4 (CID-O) and kind 2 (CID-10) are
// the two kinds that Writer::coding configures, and kinds 12, 5 and 8 have neither templates nor
// words. Type codes are not contiguous (1, 2, 5, 6), so look a type up by its code, never by its
// position.
const QList<ExamType> &examTypes()
{
    // Each type's first group is flagged true; type 2 also has a second group flagged false.
    // exams() reads template texts only from the first group, so reordering groups changes which
    // texts the planned exams get.
    static const QList<ExamType> list = QList<ExamType>{
        {1, QStringLiteral("Anátomo Patológico"), QStringLiteral("AP"), QStringLiteral("Exame Anatomopatológico"),
         Stills::Histology,
         {{QStringLiteral("Anatomopatológico"), true,
           {{QStringLiteral("Macroscopia"), 1,
             {tpl(QStringLiteral("Biópsia de pele (punch)"), QStringLiteral("PUNCH"),
                  {QStringLiteral("Recebido em formol fragmento cilíndrico de pele medindo 0,4 x 0,4 x 0,3 cm, "
                                  "com superfície acastanhada. Incluído totalmente em 1 bloco.")},
                  {QStringLiteral("Descrever: número de fragmentos, medidas, cor, consistência e número de blocos.")}),
              tpl(QStringLiteral("Biópsia de colo uterino"), QStringLiteral("COLO"),
                  {QStringLiteral("Recebidos em formol 2 fragmentos irregulares de tecido pardo-esbranquiçado, elásticos, "
                                  "medindo em conjunto 0,6 x 0,4 x 0,2 cm. Incluídos totalmente em 1 bloco.")}),
              reference(QStringLiteral("Fixação e processamento"), QStringLiteral("FIX"),
                        {QStringLiteral("Material fixado em formalina tamponada a 10%, processado rotineiramente e "
                                        "corado pela hematoxilina-eosina (HE).")})},
             {QStringLiteral("Bloco"), QStringLiteral("Fragmento"), QStringLiteral("Lâmina")}},
            {QStringLiteral("Microscopia"), 1,
             {tpl(QStringLiteral("Nevo melanocítico intradérmico"), QStringLiteral("NEVO"),
                  {QStringLiteral("Cortes histológicos mostram pele com proliferação de células névicas dispostas em "
                                  "ninhos e cordões na derme, com maturação em profundidade. Ausência de atipias ou "
                                  "mitoses. Margens cirúrgicas livres.")},
                  {QStringLiteral("Avaliar: padrão de crescimento, maturação, atipias, mitoses e margens.")}),
              tpl(QStringLiteral("Cervicite crônica"), QStringLiteral("CERV"),
                  {QStringLiteral("Cortes histológicos mostram mucosa ectocervical revestida por epitélio escamoso sem "
                                  "atipias, com infiltrado linfoplasmocitário moderado no estroma subjacente.")})},
             {}},
            {QStringLiteral("CID-O"), 4, {}, {}},
            {QStringLiteral("Diagnóstico"), 1,
             {tpl(QStringLiteral("Nevo intradérmico"), QStringLiteral("DNEVO"),
                  {QStringLiteral("Pele (dorso) - biópsia excisional:"),
                   QStringLiteral("Nevo melanocítico intradérmico."),
                   QStringLiteral("Margens cirúrgicas livres.")}),
              tpl(QStringLiteral("Cervicite crônica inespecífica"), QStringLiteral("DCERV"),
                  {QStringLiteral("Colo uterino - biópsia:"),
                   QStringLiteral("Cervicite crônica inespecífica."),
                   QStringLiteral("Ausência de neoplasia intraepitelial ou malignidade no material examinado.")})},
             {}}}}},
         {QStringLiteral("HE, 40x"), QStringLiteral("HE, 100x"), QStringLiteral("HE, 400x")}},

        {2, QStringLiteral("Colpocitológico"), QStringLiteral("CP"), QStringLiteral("Exame Colpocitológico (Papanicolaou)"),
         Stills::Smear,
         {{QStringLiteral("Bethesda 2006"), true,
           {{QStringLiteral("Citologia oncótica (Bethesda 2006)"), 12, {}, {}},
            {QStringLiteral("Observações"), 1,
             {tpl(QStringLiteral("Repetir em um ano"), QStringLiteral("REP1"),
                  {QStringLiteral("Recomenda-se a repetição do exame citopatológico em 1 (um) ano, conforme as "
                                  "diretrizes brasileiras para o rastreamento do câncer do colo do útero.")}),
              tpl(QStringLiteral("Repetir após tratamento"), QStringLiteral("REPTR"),
                  {QStringLiteral("Sugere-se repetir o exame após o tratamento da inflamação.")})},
             {}}}},
          {QStringLiteral("Bethesda (formulário clássico)"), false,
           {{QStringLiteral("Citologia oncótica (Bethesda)"), 5, {}, {}},
            {QStringLiteral("Observações"), 1, {}, {}}}}},
         {QStringLiteral("Papanicolaou, 100x"), QStringLiteral("Papanicolaou, 400x")}},

        {5, QStringLiteral("Citopatológico"), QStringLiteral("CT"), QStringLiteral("Exame Citopatológico"),
         Stills::Smear,
         {{QStringLiteral("Citopatológico"), true,
           {{QStringLiteral("Material"), 1,
             {tpl(QStringLiteral("PAAF de tireoide"), QStringLiteral("PAAF"),
                  {QStringLiteral("Recebidas 4 lâminas de punção aspirativa por agulha fina de nódulo tireoidiano, "
                                  "2 fixadas em álcool e 2 secas ao ar.")})},
             {QStringLiteral("CellBlock"), QStringLiteral("Lâmina")}},
            {QStringLiteral("Microscopia"), 1,
             {tpl(QStringLiteral("Nódulo coloide"), QStringLiteral("COLOI"),
                  {QStringLiteral("Esfregaços com coloide abundante, macrófagos espumosos e grupamentos de células "
                                  "foliculares em arranjo em favo de mel, sem atipias.")})},
             {}},
            {QStringLiteral("Conclusão"), 1,
             {tpl(QStringLiteral("Bethesda II - benigno"), QStringLiteral("BII"),
                  {QStringLiteral("Categoria diagnóstica II do Sistema Bethesda para citopatologia de tireoide: benigno."),
                   QStringLiteral("Compatível com nódulo coloide.")})},
             {}}}}},
         {QStringLiteral("Papanicolaou, 100x"), QStringLiteral("Giemsa, 400x")}},

        {6, QStringLiteral("Endoscopia Digestiva Alta"), QStringLiteral("ED"), QStringLiteral("Endoscopia Digestiva Alta"),
         Stills::Endoscopy,
         {{QStringLiteral("Endoscopia"), true,
           {{QStringLiteral("Esôfago"), 1,
             {tpl(QStringLiteral("Esôfago normal"), QStringLiteral("ESN"),
                  {QStringLiteral("Esôfago de calibre e distensibilidade preservados. Mucosa de aspecto normal em toda "
                                  "a extensão. Transição esofagogástrica coincidente com o pinçamento diafragmático, "
                                  "a 40 cm da arcada dentária superior.")}),
              tpl(QStringLiteral("Esofagite erosiva grau A"), QStringLiteral("ESLA"),
                  {QStringLiteral("Erosões lineares menores que 5 mm, não confluentes, no esôfago distal "
                                  "(esofagite erosiva grau A de Los Angeles).")})},
             {}},
            {QStringLiteral("Estômago"), 1,
             {tpl(QStringLiteral("Estômago normal"), QStringLiteral("ETN"),
                  {QStringLiteral("Lago mucoso claro. Mucosa do corpo e do antro de aspecto normal. "
                                  "Piloro pérvio e centrado.")}),
              tpl(QStringLiteral("Gastrite enantematosa de antro"), QStringLiteral("GEA"),
                  {QStringLiteral("Mucosa do antro com enantema leve e difuso, sem erosões. Realizadas biópsias do "
                                  "antro e do corpo para pesquisa de Helicobacter pylori.")}),
              reference(QStringLiteral("Sistema Sydney"), QStringLiteral("SYD"),
                        {QStringLiteral("Descrever a topografia (antro, corpo, pangastrite), o aspecto endoscópico e a "
                                        "intensidade (leve, moderada, acentuada).")})},
             {}},
            {QStringLiteral("Duodeno"), 1,
             {tpl(QStringLiteral("Duodeno normal"), QStringLiteral("DN"),
                  {QStringLiteral("Bulbo e segunda porção duodenal de aspecto endoscópico normal.")})},
             {}},
            {QStringLiteral("CID-10"), 2, {}, {}},
            {QStringLiteral("Conclusão"), 1,
             {tpl(QStringLiteral("Exame normal"), QStringLiteral("CN"),
                  {QStringLiteral("Exame endoscópico dentro dos limites da normalidade.")}),
              tpl(QStringLiteral("Gastrite enantematosa"), QStringLiteral("CGE"),
                  {QStringLiteral("Gastrite enantematosa leve de antro."),
                   QStringLiteral("Biópsias para pesquisa de Helicobacter pylori.")})},
             {}},
            {QStringLiteral("Procedimentos realizados"), 8, {}, {}}}}},
         {QStringLiteral("Esôfago distal"), QStringLiteral("Antro gástrico"), QStringLiteral("Corpo gástrico em retrovisão"),
          QStringLiteral("Bulbo duodenal")}},
    } + echocardiographyTypes();
    return list;
}

// The fourth field is a category code from categories(), "PART" or "CONV". No plan here uses
// "SUS". "Particular" has an empty number and a single plan of its own name.
const QList<HealthPlan> &healthPlans()
{
    static const QList<HealthPlan> list{
        {QStringLiteral("Particular"), QString(), {QStringLiteral("Particular")}, QStringLiteral("PART")},
        {QStringLiteral("Saúde Vida"), QStringLiteral("412345"), {QStringLiteral("Essencial"), QStringLiteral("Executivo")},
         QStringLiteral("CONV")},
        {QStringLiteral("Bem Estar Saúde"), QStringLiteral("398765"),
         {QStringLiteral("Enfermaria"), QStringLiteral("Apartamento")}, QStringLiteral("CONV")},
    };
    return list;
}

// The last field is a decimal written as text with '.' as the separator, so reading it does not
// depend on the locale of this source.
const QList<Category> &categories()
{
    static const QList<Category> list{
        {QStringLiteral("PART"), QStringLiteral("Particular"), 150, QStringLiteral("0.62")},
        {QStringLiteral("CONV"), QStringLiteral("Convênios"), 120, QStringLiteral("0.50")},
        {QStringLiteral("SUS"), QStringLiteral("Sistema Único de Saúde"), 100, QStringLiteral("0.25")},
    };
    return list;
}

const QList<Patient> &patients()
{
    // Seven patients, then the echocardiography patients appended after them. José and Francisca
    // have an empty e-mail and an empty last field; the others fill both. exams() passes the index
    // of the last entry of this combined list.
    static const QList<Patient> list = QList<Patient>{
        {QStringLiteral("Maria"), QStringLiteral("Aparecida dos"), QStringLiteral("Santos"), QStringLiteral("F"),
         QDate(1968, 3, 14), QStringLiteral("Parda"), QStringLiteral("Do lar"), QStringLiteral("Joana Aparecida dos Santos"),
         QStringLiteral("23.456.789-1"), QStringLiteral("123456789"), QStringLiteral("Rua Vergueiro, 1200, apto 42"),
         QStringLiteral("Vila Mariana"), QStringLiteral("São Paulo"), QStringLiteral("SP"), QStringLiteral("04101-000"),
         QStringLiteral("(11) 98765-4321"), QStringLiteral("maria.santos@exemplo.com.br"), QStringLiteral("000101"), 1, 0,
         QStringLiteral("0012 3456 7890 1234")},
        {QStringLiteral("Ana"), QStringLiteral("Paula"), QStringLiteral("Ferreira"), QStringLiteral("F"), QDate(1985, 7, 22),
         QStringLiteral("Branca"), QStringLiteral("Professora"), QStringLiteral("Cláudia Ferreira"),
         QStringLiteral("34.567.890-2"), QStringLiteral("234567891"), QStringLiteral("Avenida Paulista, 900, conj. 12"),
         QStringLiteral("Bela Vista"), QStringLiteral("São Paulo"), QStringLiteral("SP"), QStringLiteral("01310-100"),
         QStringLiteral("(11) 97654-3210"), QStringLiteral("ana.ferreira@exemplo.com.br"), QStringLiteral("000102"), 2, 1,
         QStringLiteral("8877 6655 4433")},
        {QStringLiteral("José"), QStringLiteral("Carlos de"), QStringLiteral("Oliveira"), QStringLiteral("M"),
         QDate(1957, 11, 3), QStringLiteral("Branca"), QStringLiteral("Aposentado"), QStringLiteral("Benedita de Oliveira"),
         QStringLiteral("12.345.678-9"), QStringLiteral("345678912"), QStringLiteral("Rua Barão de Jaguara, 455"),
         QStringLiteral("Centro"), QStringLiteral("Campinas"), QStringLiteral("SP"), QStringLiteral("13015-001"),
         QStringLiteral("(19) 3232-4545"), QString(), QStringLiteral("000103"), 0, 0, QString()},
        {QStringLiteral("Antônio"), QStringLiteral("Roberto"), QStringLiteral("Lima"), QStringLiteral("M"), QDate(1975, 1, 30),
         QStringLiteral("Preta"), QStringLiteral("Motorista"), QStringLiteral("Terezinha Lima"),
         QStringLiteral("45.678.901-3"), QStringLiteral("456789123"), QStringLiteral("Rua Domingos de Morais, 2780"),
         QStringLiteral("Vila Mariana"), QStringLiteral("São Paulo"), QStringLiteral("SP"), QStringLiteral("04036-100"),
         QStringLiteral("(11) 96543-2109"), QStringLiteral("antonio.lima@exemplo.com.br"), QStringLiteral("000104"), 1, 1,
         QStringLiteral("0012 9988 7766 5544")},
        {QStringLiteral("Francisca"), QStringLiteral("Souza"), QStringLiteral("Nunes"), QStringLiteral("F"), QDate(1950, 5, 9),
         QStringLiteral("Parda"), QStringLiteral("Costureira"), QStringLiteral("Raimunda Souza"),
         QStringLiteral("56.789.012-4"), QStringLiteral("567891234"), QStringLiteral("Rua Tabor, 88"),
         QStringLiteral("Ipiranga"), QStringLiteral("São Paulo"), QStringLiteral("SP"), QStringLiteral("04202-020"),
         QStringLiteral("(11) 2273-1188"), QString(), QStringLiteral("000105"), 0, 0, QString()},
        {QStringLiteral("Juliana"), QStringLiteral("Martins"), QStringLiteral("Rocha"), QStringLiteral("F"),
         QDate(1992, 9, 17), QStringLiteral("Branca"), QStringLiteral("Enfermeira"), QStringLiteral("Sandra Martins Rocha"),
         QStringLiteral("67.890.123-5"), QStringLiteral("678912345"), QStringLiteral("Rua Cardeal Arcoverde, 1500"),
         QStringLiteral("Pinheiros"), QStringLiteral("São Paulo"), QStringLiteral("SP"), QStringLiteral("05407-002"),
         QStringLiteral("(11) 95432-1098"), QStringLiteral("juliana.rocha@exemplo.com.br"), QStringLiteral("000106"), 2, 0,
         QStringLiteral("5566 7788 9900")},
        {QStringLiteral("Pedro"), QStringLiteral("Henrique"), QStringLiteral("Almeida"), QStringLiteral("M"),
         QDate(1980, 12, 2), QStringLiteral("Parda"), QStringLiteral("Engenheiro"), QStringLiteral("Lúcia Almeida"),
         QStringLiteral("78.901.234-6"), QStringLiteral("789123456"), QStringLiteral("Avenida Brasil, 3100"),
         QStringLiteral("Jardim América"), QStringLiteral("São Paulo"), QStringLiteral("SP"), QStringLiteral("01431-000"),
         QStringLiteral("(11) 94321-0987"), QStringLiteral("pedro.almeida@exemplo.com.br"), QStringLiteral("000107"), 1, 0,
         QStringLiteral("0012 1122 3344 5566")},
    } + echocardiographyPatients();
    return list;
}

const QList<Requester> &requesters()
{
    // The third requester has no e-mail; the others all have one.
    static const QList<Requester> list{
        {QStringLiteral("Ricardo Alves Nogueira"), QStringLiteral("CRM-SP 123456"), QStringLiteral("Dr."),
         QStringLiteral("ricardo.nogueira@exemplo.com.br")},
        {QStringLiteral("Helena Costa Brandão"), QStringLiteral("CRM-SP 145872"), QStringLiteral("Dra."),
         QStringLiteral("helena.brandao@exemplo.com.br")},
        {QStringLiteral("Marcos Vinícius Teixeira"), QStringLiteral("CRM-SP 98341"), QStringLiteral("Dr."), QString()},
        {QStringLiteral("Luciana Prado Sampaio"), QStringLiteral("CRM-SP 167220"), QStringLiteral("Dra."),
         QStringLiteral("luciana.sampaio@exemplo.com.br")},
    };
    return list;
}

const QList<Source> &sources()
{
    // Each source has a code, a name, an e-mail and a 14-digit number. UBS and AMB leave the last
    // two empty. exams() names sources by these codes (HSC, CMU, UBS, AMB), so a code changed here
    // must also change there.
    static const QList<Source> list{
        {QStringLiteral("HSC"), QStringLiteral("Hospital Santa Clara"), QStringLiteral("laboratorio@santaclara.exemplo.com.br"),
         QStringLiteral("12345678000195")},
        {QStringLiteral("CMU"), QStringLiteral("Clínica da Mulher Bem Viver"), QStringLiteral("contato@bemviver.exemplo.com.br"),
         QStringLiteral("23456789000195")},
        {QStringLiteral("UBS"), QStringLiteral("Unidade Básica de Saúde Jardim América"), QString(), QString()},
        {QStringLiteral("AMB"), QStringLiteral("Ambulatório próprio"), QString(), QString()},
    };
    return list;
}

const QStringList &extraExamTypes()
{
    // Names only: these types get no groups or stages here.
    static const QStringList list{QStringLiteral("Revisão de lâminas"), QStringLiteral("Segunda opinião")};
    return list;
}

const QList<Pathologist> &pathologists()
{
    // Only the first pathologist has the last flag set to true.
    static const QList<Pathologist> list{
        {QStringLiteral("Dra. Carla Mendes Ribeiro"), QStringLiteral("CRM-SP 112233"),
         QStringLiteral("carla.ribeiro@santaluzia.exemplo.com.br"), true},
        {QStringLiteral("Dr. Roberto Takeshi Yamamoto"), QStringLiteral("CRM-SP 87654"),
         QStringLiteral("roberto.yamamoto@santaluzia.exemplo.com.br"), false},
    };
    return list;
}

const QStringList &materials()
{
    // exams() names materials by exact text ("Pele", "Colo Uterino", "Biópsia gástrica", "Tireoide
    // (PAAF)"). Note that "Colo Uterino" here differs from the organ "Colo do útero" in organs().
    static const QStringList list{
        QStringLiteral("Colo Uterino"), QStringLiteral("Pele"), QStringLiteral("Mama"), QStringLiteral("Estômago"),
        QStringLiteral("Biópsia gástrica"), QStringLiteral("Endométrio"), QStringLiteral("Tireoide (PAAF)"),
        QStringLiteral("Cólon"),
    };
    return list;
}

const QStringList &systems()
{
    static const QStringList list{
        QStringLiteral("Digestório"), QStringLiteral("Respiratório"), QStringLiteral("Tegumentar"),
        QStringLiteral("Endócrino"), QStringLiteral("Urinário"), QStringLiteral("Genital feminino"),
        QStringLiteral("Genital masculino"), QStringLiteral("Mama"), QStringLiteral("Linfo-hematopoético"),
    };
    return list;
}

const QList<QPair<QString, QString>> &states()
{
    // 27 pairs of code and name, ordered by name rather than by code, which is why "AP" comes
    // before "AM".
    static const QList<QPair<QString, QString>> list{
        {QStringLiteral("AC"), QStringLiteral("Acre")}, {QStringLiteral("AL"), QStringLiteral("Alagoas")},
        {QStringLiteral("AP"), QStringLiteral("Amapá")}, {QStringLiteral("AM"), QStringLiteral("Amazonas")},
        {QStringLiteral("BA"), QStringLiteral("Bahia")}, {QStringLiteral("CE"), QStringLiteral("Ceará")},
        {QStringLiteral("DF"), QStringLiteral("Distrito Federal")}, {QStringLiteral("ES"), QStringLiteral("Espírito Santo")},
        {QStringLiteral("GO"), QStringLiteral("Goiás")}, {QStringLiteral("MA"), QStringLiteral("Maranhão")},
        {QStringLiteral("MT"), QStringLiteral("Mato Grosso")}, {QStringLiteral("MS"), QStringLiteral("Mato Grosso do Sul")},
        {QStringLiteral("MG"), QStringLiteral("Minas Gerais")}, {QStringLiteral("PA"), QStringLiteral("Pará")},
        {QStringLiteral("PB"), QStringLiteral("Paraíba")}, {QStringLiteral("PR"), QStringLiteral("Paraná")},
        {QStringLiteral("PE"), QStringLiteral("Pernambuco")}, {QStringLiteral("PI"), QStringLiteral("Piauí")},
        {QStringLiteral("RJ"), QStringLiteral("Rio de Janeiro")}, {QStringLiteral("RN"), QStringLiteral("Rio Grande do Norte")},
        {QStringLiteral("RS"), QStringLiteral("Rio Grande do Sul")}, {QStringLiteral("RO"), QStringLiteral("Rondônia")},
        {QStringLiteral("RR"), QStringLiteral("Roraima")}, {QStringLiteral("SC"), QStringLiteral("Santa Catarina")},
        {QStringLiteral("SP"), QStringLiteral("São Paulo")}, {QStringLiteral("SE"), QStringLiteral("Sergipe")},
        {QStringLiteral("TO"), QStringLiteral("Tocantins")},
    };
    return list;
}

const QList<CodeEntry> &icd10()
{
    // A code text can appear in more than one table with different descriptions: "C16.9" is here
    // and also in icdTopography.
    static const QList<CodeEntry> list{
        {QStringLiteral("K21.0"), QStringLiteral("Doença de refluxo gastroesofágico com esofagite")},
        {QStringLiteral("K25.9"), QStringLiteral("Úlcera gástrica não especificada como aguda ou crônica, sem hemorragia ou perfuração")},
        {QStringLiteral("K29.5"), QStringLiteral("Gastrite crônica, sem outra especificação")},
        {QStringLiteral("K29.7"), QStringLiteral("Gastrite, sem outra especificação")},
        {QStringLiteral("C16.9"), QStringLiteral("Neoplasia maligna do estômago, não especificado")},
        {QStringLiteral("N72"), QStringLiteral("Doença inflamatória do colo do útero")},
        {QStringLiteral("N87.0"), QStringLiteral("Displasia cervical leve")},
        {QStringLiteral("D22.5"), QStringLiteral("Nevos melanocíticos do tronco")},
        {QStringLiteral("E04.1"), QStringLiteral("Nódulo tireoidiano solitário não-tóxico")},
    };
    return list;
}

const QList<CodeEntry> &icdTopography()
{
    // The first planned exam uses "C44.5" from this table, and the same code with its text in its
    // CID-O stage.
    static const QList<CodeEntry> list{
        {QStringLiteral("C44.5"), QStringLiteral("Pele do tronco")},
        {QStringLiteral("C44.6"), QStringLiteral("Pele do membro superior e ombro")},
        {QStringLiteral("C50.9"), QStringLiteral("Mama, SOE")},
        {QStringLiteral("C53.9"), QStringLiteral("Colo do útero, SOE")},
        {QStringLiteral("C16.9"), QStringLiteral("Estômago, SOE")},
        {QStringLiteral("C73.9"), QStringLiteral("Glândula tireoide")},
    };
    return list;
}

const QList<CodeEntry> &icdMorphology()
{
    // "8750/0" is the morphology code of the first planned exam.
    static const QList<CodeEntry> list{
        {QStringLiteral("8720/0"), QStringLiteral("Nevo pigmentado, SOE")},
        {QStringLiteral("8750/0"), QStringLiteral("Nevo intradérmico")},
        {QStringLiteral("8070/3"), QStringLiteral("Carcinoma de células escamosas, SOE")},
        {QStringLiteral("8077/2"), QStringLiteral("Neoplasia intraepitelial escamosa, grau III")},
        {QStringLiteral("8140/3"), QStringLiteral("Adenocarcinoma, SOE")},
        {QStringLiteral("8500/3"), QStringLiteral("Carcinoma ductal infiltrante, SOE")},
    };
    return list;
}

const QList<Organ> &organs()
{
    // Each organ carries an exam type code: three for type 6 (endoscopy), two for type 1. The
    // third planned exam pairs "K29.5" with "Estômago" from here, because its CID-10 stage is of
    // kind 2, the kind whose codes ask for an organ.
    static const QList<Organ> list{
        {QStringLiteral("Esôfago"), 6}, {QStringLiteral("Estômago"), 6}, {QStringLiteral("Duodeno"), 6},
        {QStringLiteral("Colo do útero"), 1}, {QStringLiteral("Pele"), 1},
    };
    return list;
}

const QList<Exam> &exams()
{
    const QList<ExamType> &types = examTypes();
    // Picks a template's text from the type's first group by stage and template position. For
    // example, text(6, 1, 1) reaches type 6, stage "Estômago", template "Gastrite enantematosa de
    // antro". It runs only while the static list below is first built; the `types` it captures
    // refers to examTypes' own static.
    auto text = [&](int type, int stage, int templ) {
        for (const ExamType &t : types) {
            if (t.code == type)
                return t.groups.first().stages.at(stage).templates.at(templ).text;
        }
        // A type code absent from examTypes gives an empty text rather than a lookup by position.
        return QStringList();
    };
    // Stage texts are listed in the order of the type's stages. In the first entry, the four texts
    // fill Macroscopia, Microscopia, CID-O and Diagnóstico; its CID-O text is written "code -
    // description". In the third entry, the five texts fill Esôfago, Estômago, Duodeno, CID-10 and
    // Conclusão, and "Procedimentos realizados" gets none. The material is an empty text in the
    // seventh entry.
    static const QList<Exam> list = QList<Exam>{
        // Signed and printed weeks ago.
        {1, 40, 0, true, true, QStringLiteral("Pele"), QStringLiteral("HSC"), 0, 3, 4,
         {text(1, 0, 0), text(1, 1, 0),
          {QStringLiteral("C44.5 - Pele do tronco"), QStringLiteral("8750/0 - Nevo intradérmico")}, text(1, 3, 0)},
         {{1, QStringLiteral("C44.5"), {}}, {0, QStringLiteral("8750/0"), {}}},
         1, 0, 1, QStringLiteral("1"), 0, 0},
        {2, 25, 1, true, true, QStringLiteral("Colo Uterino"), QStringLiteral("CMU"), 1, 2, 2,
         {kBethesdaNegative, text(2, 1, 0)}, {}, 0, 0, 1, {}, 0, 0},
        // Signed, not printed yet; its first page shows two stills side by side
        // (layout 2, "Duas imagens lado a lado").
        {6, 10, 2, true, false, QStringLiteral("Biópsia gástrica"), QStringLiteral("AMB"), 2, 4, 6,
         {text(6, 0, 0), text(6, 1, 1), text(6, 2, 0),
          {QStringLiteral("K29.5 - Gastrite crônica, sem outra especificação (Estômago)")}, text(6, 4, 1)},
         {{2, QStringLiteral("K29.5"), QStringLiteral("Estômago")}}, 0, 0, 0, {}, 2, 2},
        // Being written.
        {1, 3, 3, false, false, QStringLiteral("Pele"), QStringLiteral("HSC"), 0, 2, 1,
         {{QStringLiteral("Recebido em formol fragmento elíptico de pele medindo 1,2 x 0,6 x 0,4 cm, com lesão "
                          "enegrecida central de 0,4 cm. Incluído totalmente em 1 bloco.")},
          text(1, 1, 0)},
         {}, 1, 0, 1, QStringLiteral("1"), 0, 0},
        {5, 1, 4, false, false, QStringLiteral("Tireoide (PAAF)"), QStringLiteral("UBS"), 3, 2, 1,
         {text(5, 0, 0)}, {}, 0, 1, 4, {}, 0, 0},
        // Today's work.
        {2, 0, 5, false, false, QStringLiteral("Colo Uterino"), QStringLiteral("CMU"), 1, 2, 0, {}, {}, 0, 0, 1, {}, 0, 0},
        {6, 0, 6, false, false, QString(), QStringLiteral("AMB"), 2, 3, 0, {text(6, 0, 0), text(6, 1, 0)}, {}, 0, 0, 0, {}, 0, 0},
        {1, 0, 0, false, false, QStringLiteral("Colo Uterino"), QStringLiteral("CMU"), 1, 0, 0, {}, {}, 1, 0, 0, {}, 0, 0},
        // A cervical smear waiting on the classic Bethesda form.
        {2, 2, 0, false, false, QStringLiteral("Colo Uterino"), QStringLiteral("CMU"), 1, 2, 0, {}, {}, 0, 0, 1, {}, 0, 0, 1},
    } + echocardiographyExams(int(patients().size()) - 1);
    return list;
}

const QStringList &permissionItems()
{
    // The names are kept exactly as written, including mixed case and the space in "DISCO
    // REMOVIVEL".
    static const QStringList list{
        QStringLiteral("CadastrarExames"), QStringLiteral("RemoverExames"), QStringLiteral("AlterarCadastroAposAssinado"),
        QStringLiteral("AlterarLaudoAposAssinado"), QStringLiteral("AssinarLaudo"), QStringLiteral("RemoverPagina"),
        QStringLiteral("CadastrarPacientes"), QStringLiteral("AlterarPaciente"), QStringLiteral("alterarNomedoPaciente"),
        QStringLiteral("alterarPacientedoExame"), QStringLiteral("CadastrarConvenio"), QStringLiteral("capturarImagens"),
        QStringLiteral("inseririmagens"), QStringLiteral("removerimagens"), QStringLiteral("copiarimagensdoexame"),
        QStringLiteral("salvarcomoimagensdoexame"), QStringLiteral("fazerApliques"), QStringLiteral("criarmascara"),
        QStringLiteral("criarregua"), QStringLiteral("alterarpadraodosapliques"), QStringLiteral("permitirGravacaodeAudio"),
        QStringLiteral("escutargravacaodeaudio"), QStringLiteral("excluirGravacaodeAudio"),
        QStringLiteral("visualizarPaineldasEtapas"), QStringLiteral("AlterarTitulodaEtapa"),
        QStringLiteral("AlterarImpressaodaEtapa"), QStringLiteral("AlterarDestaqueDeLinhasaoRedordaEtapa"),
        QStringLiteral("previsualizarimpressao"), QStringLiteral("previsualizacaoeimpressaodolaudo"),
        QStringLiteral("imprimirlaudos"), QStringLiteral("imprimiremserie"), QStringLiteral("configuracaodaimpressora"),
        QStringLiteral("selecionarlayoutspreferidos"), QStringLiteral("gravarcdrom"), QStringLiteral("Modelo"),
        QStringLiteral("alterarModelos"), QStringLiteral("CriarModelos"), QStringLiteral("RenomearModelos"),
        QStringLiteral("RemoverModelos"), QStringLiteral("VisualizarDados"), QStringLiteral("Visualizarimagens"),
        QStringLiteral("ExamesAnterioresdoPaciente"), QStringLiteral("ConsultarArquivoMorto"),
        QStringLiteral("recuperarexameselecionadodoarquivomorto"),
        QStringLiteral("recuperartodososexamesselecionadosdoarquivomorto"), QStringLiteral("atualizarlista"),
        QStringLiteral("arquivarExames"), QStringLiteral("backupdeImagens"), QStringLiteral("EnviarViaEmail"),
        QStringLiteral("configuraremail"), QStringLiteral("configurarpublicacao"), QStringLiteral("publicarWebViaRede"),
        QStringLiteral("publicarWebViaFTP"), QStringLiteral("republicarLaudoNoPortavia"),
        QStringLiteral("alterarPortaviaPacienteEmailVisualizacao"),
        QStringLiteral("alterarPortaviaProcedenciaEmailVisualizacao"),
        QStringLiteral("alterarPortaviaRequisitanteEmailVisualizacao"),
        QStringLiteral("alterarPortaviaPacienteEmailVisualizacaoAposAs"),
        QStringLiteral("alterarPortaviaProcedenciaEmailVisualizacaoAposAs"),
        QStringLiteral("alterarPortaviaRequisitanteEmailVisualizacaoAposAs"), QStringLiteral("reenviarLaudoParaFinanceiro"),
        QStringLiteral("EnviarConsultaViaInternet"), QStringLiteral("CAPTURA_TAB_INFO"),
        QStringLiteral("alterarconfiguracaodaplaca"), QStringLiteral("alterarcores"),
        QStringLiteral("CadastrarMedicoRequisitante"), QStringLiteral("CadastrarResponsavel"),
        QStringLiteral("CadastrarSistema"), QStringLiteral("CadastrarProcedencia"), QStringLiteral("CadastrarCategoria"),
        QStringLiteral("CadastrarTipoExame"), QStringLiteral("CadastrarMaterialColetado"), QStringLiteral("AlterarResolucao"),
        QStringLiteral("AlterarArquivoAudio"), QStringLiteral("AlterarBethesda"), QStringLiteral("AlterarCamposObrigatorios"),
        QStringLiteral("AlterarExame"), QStringLiteral("AlterarDuracaodoAudio"), QStringLiteral("AlterarImpressao"),
        QStringLiteral("AlterarImprimirLaudo"), QStringLiteral("AlterarInternet"), QStringLiteral("AlterarUnicoTipodeExame"),
        QStringLiteral("AlterarVarios"), QStringLiteral("AlterarTextoFormatacao"),
        QStringLiteral("CamposObrigatoriosPaciente"), QStringLiteral("Backup"), QStringLiteral("Diretorios"),
        QStringLiteral("DISCO REMOVIVEL"), QStringLiteral("RemoverEstagiarios"), QStringLiteral("RemoverEtapaExameTipo"),
        QStringLiteral("alterarVariaveisdeTextoInteligente"), QStringLiteral("removerVariaveisdeTextoInteligente"),
    };
    return list;
}

const QStringList &viewOnlyItems()
{
    // Installation-wide settings stay with the administration.
    static const QStringList list{
        QStringLiteral("AlterarResolucao"), QStringLiteral("Backup"), QStringLiteral("Diretorios"),
        QStringLiteral("DISCO REMOVIVEL"), QStringLiteral("alterarconfiguracaodaplaca"),
        QStringLiteral("configurarpublicacao"),
    };
    return list;
}

const QList<int> &profileAreas()
{
    static const QList<int> list{1, 3, 4, 5, 6, 7, 9};
    return list;
}

QString fullName(const Patient &patient)
{
    // Each part is trimmed and blank parts are skipped, so there is never a double or edge space:
    // {"José", "Carlos de", "Oliveira"} gives "José Carlos de Oliveira", and a middle name of "  "
    // leaves "Ana Ferreira".
    QStringList parts;
    for (const QString &p : {patient.first, patient.middle, patient.last}) {
        if (!p.trimmed().isEmpty())
            parts << p.trimmed();
    }
    return parts.join(QLatin1Char(' '));
}

QString cpf(const QString &nineDigits)
{
    const QString digits = TaxNumber::withCpfCheckDigits(nineDigits);
    // The result is cut by position into the 3-3-3-2 CPF mask, so digits 12345678909 come out as
    // "123.456.789-09". The mask assumes the helper returns eleven digits.
    return digits.left(3) + QLatin1Char('.') + digits.mid(3, 3) + QLatin1Char('.') + digits.mid(6, 3) + QLatin1Char('-')
        + digits.mid(9, 2);
}

} // namespace DemoContent
