#include "app/demo/DemoClinic.h"

#include "app/ConfigReader.h"
#include "app/demo/DemoContent.h"
#include "app/demo/DemoPictures.h"
#include "app/demo/DemoRtf.h"
#include "app/users/GeneratedPassword.h"
#include "app/users/UserStore.h"
#include "components/datalibrary/QueryRunner.h"
#include "components/datalibrary/TransactionScope.h"
#include "data/schema/Schema.h"
#include "data/schema/SqlNames.h"
#include "data/Soundex.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QHostInfo>
#include <QImageWriter>
#include <QSaveFile>

#include <algorithm>
#include <numeric>

// The shipped panel layouts are compiled into the library; a static library
// needs its resources registered by hand.
static void registerDemoResources()
{
    Q_INIT_RESOURCE(demo_panels);
}

namespace {

using namespace DemoContent;
using Row = QList<QPair<QString, QVariant>>;

const QString kPanelResources = QStringLiteral(":/demo/panels");
const QString kReportResources = QStringLiteral(":/demo/reports");
const QString kLayoutResources = QStringLiteral(":/demo/layouts");
constexpr int kMasterProfileType = 1;
constexpr int kPhysicianProfileType = 0;
constexpr int kTextOnlyLayout = 11;

QVariant nullInt()
{
    return QVariant(QMetaType::fromType<int>());
}

QVariant orNull(int id)
{
    return id > 0 ? QVariant(id) : nullInt();
}

QVariant textOrNull(const QString &text)
{
    return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

// The stored name of a demo physician's signature picture.
QString signatureName(int index)
{
    return QStringLiteral("assinatura%1.png").arg(index + 1);
}

QString withSlash(QString folder)
{
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

int ageAt(const QDate &birth, const QDate &day)
{
    int age = day.year() - birth.year();
    if (day.month() < birth.month() || (day.month() == birth.month() && day.day() < birth.day()))
        --age;
    return age;
}

const ExamType &typeOf(int code)
{
    const QList<ExamType> &types = examTypes();
    return *std::find_if(types.begin(), types.end(), [code](const ExamType &t) { return t.code == code; });
}

// The organ system an exam of this type and material belongs to.
QString systemOf(const Exam &exam)
{
    switch (exam.type) {
    case 2: return QStringLiteral("Genital feminino");
    case 5: return QStringLiteral("Endócrino");
    case 6: return QStringLiteral("Digestório");
    default: break;
    }
    return exam.material == QLatin1String("Colo Uterino") ? QStringLiteral("Genital feminino")
                                                           : QStringLiteral("Tegumentar");
}

struct PlannedExam
{
    const Exam *exam = nullptr;
    QDate date;
    QString number;
};

// Exam numbers as automatic numbering gives them: two-digit year, six-digit
// counter per type and year in date order, and the type's Sigla.
QList<PlannedExam> plan(const QDate &today, QHash<int, int> *lastThisYear)
{
    const QList<Exam> &list = exams();
    QList<PlannedExam> planned;
    for (const Exam &e : list)
        planned << PlannedExam{&e, today.addDays(-e.daysAgo), QString()};
    QList<int> order(planned.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return planned[a].date < planned[b].date; });
    QHash<QPair<int, int>, int> counters;
    for (int i : order) {
        PlannedExam &p = planned[i];
        const int n = ++counters[qMakePair(p.exam->type, p.date.year())];
        p.number = p.date.toString(QStringLiteral("yy")) + QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0'))
            + typeOf(p.exam->type).sigla;
    }
    for (auto it = counters.cbegin(); it != counters.cend(); ++it) {
        if (it.key().second == today.year())
            lastThisYear->insert(it.key().first, it.value());
    }
    return planned;
}

QString stillName(const QString &number, int index)
{
    return number + QStringLiteral("%1.jpg").arg(index + 1, 3, 10, QLatin1Char('0'));
}

QImage still(const ExamType &type, const QString &number, int index)
{
    const quint32 seed = qHash(number) ^ quint32(index * 7919);
    switch (type.stills) {
    case Stills::Histology: return DemoPictures::histology(seed);
    case Stills::Smear: return DemoPictures::papSmear(seed);
    case Stills::Endoscopy: return DemoPictures::endoscopy(seed);
    }
    return {};
}

// Rows written in order, remembering the first failure.
class Rows
{
public:
    explicit Rows(const QSqlDatabase &db) : m_runner(db.connectionName()) {}

    // The new row's id for tables with an engine-given key, 0 for the others,
    // -1 after a failure (this one or an earlier one).
    int insert(const QString &table, const Row &row)
    {
        if (failed())
            return -1;
        QStringList columns, marks;
        QVariantList values;
        for (const auto &[column, value] : row) {
            columns << SqlNames::sql(column);
            marks << QStringLiteral("?");
            values << value;
        }
        const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(SqlNames::sql(table), columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        if (!m_runner.run(sql, values)) {
            m_number = m_runner.lastErrorNumber();
            m_text = table + QStringLiteral(": ") + m_runner.lastErrorText();
            return -1;
        }
        if (!hasIdentity(table))
            return 0;
        const QVariant id = m_runner.lastInsertId();
        if (!id.isValid() || id.toInt() <= 0) {
            m_number = -1;
            m_text = table + QStringLiteral(": o banco de dados não informou a chave da nova linha.");
            return -1;
        }
        return id.toInt();
    }

    void fail(int number, const QString &text)
    {
        if (!failed()) {
            m_number = number;
            m_text = text;
        }
    }
    bool failed() const { return !m_text.isEmpty(); }
    int errorNumber() const { return m_number; }
    QString errorText() const { return m_text; }

private:
    static bool hasIdentity(const QString &table)
    {
        const SchemaTable *t = Schema::vellumar().table(table);
        if (!t || t->primaryKey.size() != 1)
            return false;
        const SchemaColumn *c = t->column(t->primaryKey.first());
        return c && c->kind == ColumnKind::Identity;
    }

    QueryRunner m_runner;
    int m_number = 0;
    QString m_text;
};

struct StageConfig
{
    int id = 0;
    int kind = 0;
    QString name;
};

// Writes the demo's rows; the ids each step needs from the ones before.
class Writer
{
public:
    Writer(const QSqlDatabase &db, const QDate &today) : rows(db), m_db(db), m_today(today) {}

    Rows rows;
    int clinicId = 0, workstationId = 0, clientId = 0;
    int masterId = 0, physicianId = 0;
    int masterProfile = 0, physicianProfile = 0;
    QList<int> pathologistIds;
    QHash<int, QList<StageConfig>> defaultStages;   // by Código_Tipo
    QList<int> healthPlanIds;
    QList<QList<int>> planIds;
    QHash<QString, int> systemIds, icd10Ids, topographyIds, morphologyIds, organIds;
    QList<int> patientIds;

    void clinic(const QString &workstation)
    {
        clinicId = rows.insert(QStringLiteral("Clinica"),
                               {{QStringLiteral("Nome_Clinica"), clinicName()},
                                {QStringLiteral("Telefone"), clinicPhone()},
                                {QStringLiteral("Site"), clinicSite()},
                                {QStringLiteral("Email"), clinicEmail()},
                                {QStringLiteral("Codigo"), QStringLiteral("DEMO")},
                                {QStringLiteral("Endereço"), clinicAddress()}});
        workstationId = rows.insert(QStringLiteral("Computador"),
                                    {{QStringLiteral("Nome"), workstation},
                                     {QStringLiteral("Endereço_IP"), QStringLiteral("")},
                                     {QStringLiteral("ID_Clinica"), clinicId},
                                     {QStringLiteral("Ativo"), 1}});
        clientId = rows.insert(QStringLiteral("Cliente"), {{QStringLiteral("Nome"), clinicName()}});
        rows.insert(QStringLiteral("Cliente_Clinica"),
                    {{QStringLiteral("ID_Clinica"), clinicId}, {QStringLiteral("Numero_Cliente"), clientId}});
        rows.insert(QStringLiteral("Padrão_Laudo"),
                    {{QStringLiteral("ID_Clinica"), clinicId},
                     {QStringLiteral("Diagnóstico"), 1},
                     {QStringLiteral("Diagnóstico_PageBreak"), 0},
                     {QStringLiteral("Imagem_Borda"), 1},
                     {QStringLiteral("Número_Página"), 1},
                     {QStringLiteral("Responsável"), 1},
                     {QStringLiteral("Responsável_Linha"), 1},
                     {QStringLiteral("Titulo_ID_Borda"), 0},
                     {QStringLiteral("Titulo_Imprimir"), 1}});
    }

    // With `signatures` each physician gets the signature picture of that name.
    void pathologists(bool signatures)
    {
        for (qsizetype i = 0; i < DemoContent::pathologists().size(); ++i) {
            const Pathologist &p = DemoContent::pathologists().at(i);
            pathologistIds << rows.insert(QStringLiteral("Patologista"),
                                          {{QStringLiteral("Patologista_Nome"), p.name},
                                           {QStringLiteral("Path_Assinatura"),
                                            signatures ? QVariant(signatureName(int(i))) : QVariant(QMetaType(QMetaType::QString))},
                                           {QStringLiteral("CRM"), p.crm},
                                           {QStringLiteral("ID_Responsavel_Tipo"), 1},
                                           {QStringLiteral("E-Mail"), p.email},
                                           {QStringLiteral("Padrão"), int(p.standard)},
                                           {QStringLiteral("Laboratório"), clinicName()},
                                           {QStringLiteral("Endereço"), clinicAddress()},
                                           {QStringLiteral("Telefone"), clinicPhone()}});
        }
    }

    void users(const QString &masterPassword, const QString &physicianPassword)
    {
        if (rows.failed())
            return;
        UserStore store(m_db);
        masterId = store.add({DemoClinic::masterLogin(), QStringLiteral("Administrador do sistema"), true, false, true, 0},
                             masterPassword);
        if (masterId > 0) {
            physicianId = store.add({DemoClinic::physicianLogin(), DemoContent::pathologists().first().name, false, true,
                                     true, pathologistIds.value(0)},
                                    physicianPassword);
        }
        if (masterId <= 0 || physicianId <= 0) {
            rows.fail(store.lastErrorNumber(), store.lastErrorText());
            return;
        }
        // The master's profile holds in every clinic (ID_Clinica 0); the
        // physician's only in this one.
        masterProfile = rows.insert(QStringLiteral("Perfil"), {{QStringLiteral("Perfil"), QStringLiteral("Administração")},
                                                               {QStringLiteral("ID_Clinica"), 0},
                                                               {QStringLiteral("Perfil_Tipo"), kMasterProfileType}});
        physicianProfile = rows.insert(QStringLiteral("Perfil"),
                                       {{QStringLiteral("Perfil"), QStringLiteral("Médicos patologistas")},
                                        {QStringLiteral("ID_Clinica"), clinicId},
                                        {QStringLiteral("Perfil_Tipo"), kPhysicianProfileType}});
        rows.insert(QStringLiteral("Usuario_Perfil"),
                    {{QStringLiteral("ID_Usuario"), masterId}, {QStringLiteral("ID_Perfil"), masterProfile}});
        rows.insert(QStringLiteral("Usuario_Perfil"),
                    {{QStringLiteral("ID_Usuario"), physicianId}, {QStringLiteral("ID_Perfil"), physicianProfile}});

        for (const QString &item : permissionItems()) {
            const int itemId = rows.insert(QStringLiteral("Permissao_Item"), {{QStringLiteral("Item"), item}});
            rows.insert(QStringLiteral("Permissao"), {{QStringLiteral("Id_Perfil"), physicianProfile},
                                                      {QStringLiteral("Id_PermissaoItem"), itemId},
                                                      {QStringLiteral("Permissao"), viewOnlyItems().contains(item) ? 1 : 2}});
        }
        for (int profile : {masterProfile, physicianProfile}) {
            for (int area : profileAreas()) {
                rows.insert(QStringLiteral("Perfil_Area"), {{QStringLiteral("Id_Perfil"), profile},
                                                            {QStringLiteral("Area"), area},
                                                            {QStringLiteral("Permitido"), 1}});
            }
        }
        rows.insert(QStringLiteral("Padrao_Varios"), {{QStringLiteral("ID_Usuario"), physicianId},
                                                      {QStringLiteral("TextoInteligenteModo"), 0},
                                                      {QStringLiteral("RepeteResponsavel"), 1}});
    }

    void examTypes(const QHash<int, int> &lastThisYear)
    {
        for (const ExamType &type : DemoContent::examTypes()) {
            rows.insert(QStringLiteral("Exame_Tipo"),
                        {{QStringLiteral("Código_Tipo"), type.code},
                         {QStringLiteral("Exame_Tipo"), type.name},
                         {QStringLiteral("Sigla"), type.sigla},
                         {QStringLiteral("Título"), type.title},
                         {QStringLiteral("ID_Clinica"), clinicId},
                         {QStringLiteral("Removido"), 0},
                         {QStringLiteral("Numeração_Automática"), 1},
                         {QStringLiteral("Número_Inicial"), QStringLiteral("000001")},
                         {QStringLiteral("Último_Número"), QStringLiteral("%1").arg(lastThisYear.value(type.code), 6, 10, QLatin1Char('0'))},
                         {QStringLiteral("Ano_Atual"), QString::number(m_today.year())},
                         {QStringLiteral("Zera_Numeração"), 1}});
            for (int profile : {masterProfile, physicianProfile}) {
                rows.insert(QStringLiteral("Perfil_TipoExame"), {{QStringLiteral("ID_Perfil"), profile},
                                                                 {QStringLiteral("Id_Tipo_Exame"), type.code},
                                                                 {QStringLiteral("Exibir"), 1}});
            }
            for (const StageGroup &group : type.groups) {
                const int groupId = rows.insert(QStringLiteral("Etapa_Grupo"), {{QStringLiteral("ID_Exame_Tipo"), type.code},
                                                                                {QStringLiteral("Etapa_Grupo"), group.name},
                                                                                {QStringLiteral("Padrão"), int(group.standard)},
                                                                                {QStringLiteral("Removido"), 0},
                                                                                {QStringLiteral("Obedecer_Etapa_Ordem"), 0}});
                for (qsizetype order = 0; order < group.stages.size(); ++order) {
                    const Stage &stage = group.stages.at(order);
                    const int configId = rows.insert(QStringLiteral("Etapa_Configuração"),
                                                     {{QStringLiteral("ID_Etapa_Grupo"), groupId},
                                                      {QStringLiteral("Etapa"), stage.name},
                                                      {QStringLiteral("Ordem"), int(order)},
                                                      {QStringLiteral("Removido"), 0},
                                                      {QStringLiteral("ID_Etapa_Tipo"), stage.kind}});
                    if (group.standard)
                        defaultStages[type.code] << StageConfig{configId, stage.kind, stage.name};
                    if (!stage.specialFields.isEmpty()) {
                        Row special{{QStringLiteral("ID_Etapa_Configuração"), configId}};
                        for (const QString &field : {QStringLiteral("Bloco"), QStringLiteral("CellBlock"), QStringLiteral("Fragmento"),
                                                     QStringLiteral("Lâmina"), QStringLiteral("FrascoQTDE")})
                            special << qMakePair(field, QVariant(int(stage.specialFields.contains(field))));
                        rows.insert(QStringLiteral("Etapa_Campos_Especiais"), special);
                    }
                    for (const Template &t : stage.templates) {
                        rows.insert(QStringLiteral("Modelo"),
                                    {{QStringLiteral("Título"), t.title},
                                     {QStringLiteral("ID_Etapa_Configuração"), configId},
                                     {QStringLiteral("Modelo_Tipo"), t.kind},
                                     {QStringLiteral("Código"), t.code},
                                     {QStringLiteral("Modelo"), t.text.join(QStringLiteral("\r\n"))},
                                     {QStringLiteral("Modelo_RTF"), DemoRtf::document(t.text)},
                                     {QStringLiteral("Procedimento"), t.auxiliary.join(QStringLiteral("\r\n"))},
                                     {QStringLiteral("Procedimento_RTF"), DemoRtf::document(t.auxiliary)},
                                     {QStringLiteral("ID_Usuário_Alteração"), physicianId},
                                     {QStringLiteral("Data_Alteração"), QDateTime(m_today.addDays(-60), QTime(9, 0))}});
                    }
                }
            }
        }
        for (const Organ &organ : DemoContent::organs()) {
            organIds.insert(organ.name, rows.insert(QStringLiteral("Orgão"), {{QStringLiteral("orgão"), organ.name},
                                                                              {QStringLiteral("ID_Exame_Tipo"), organ.type}}));
        }
    }

    void registries()
    {
        for (const HealthPlan &hp : healthPlans()) {
            const int id = rows.insert(QStringLiteral("Convênio"), {{QStringLiteral("Convênio"), hp.name},
                                                                   {QStringLiteral("RegistroANS"), textOrNull(hp.ansRegistry)}});
            healthPlanIds << id;
            QList<int> plans;
            for (const QString &plan : hp.plans) {
                plans << rows.insert(QStringLiteral("Convenio_Plano"),
                                     {{QStringLiteral("ID_Convenio"), id}, {QStringLiteral("Convenio_Plano"), plan}});
            }
            planIds << plans;
        }
        for (const Category &c : categories()) {
            rows.insert(QStringLiteral("Categoria"), {{QStringLiteral("Categoria_Código"), c.code},
                                                      {QStringLiteral("Nome"), c.name},
                                                      {QStringLiteral("QTD_CH"), c.chQuantity},
                                                      {QStringLiteral("CAT_QTD_CH"), c.chQuantity},
                                                      {QStringLiteral("Valor_CH"), c.chValue}});
        }
        for (const Source &s : sources()) {
            rows.insert(QStringLiteral("Procedência"), {{QStringLiteral("Procedência_Código"), s.code},
                                                        {QStringLiteral("Nome"), s.name},
                                                        {QStringLiteral("E_Mail"), textOrNull(s.email)},
                                                        {QStringLiteral("CNPJ"), textOrNull(s.cnpj)},
                                                        {QStringLiteral("Sair_Impresso"), 1},
                                                        {QStringLiteral("Sair_EmailProcedência"), 0},
                                                        {QStringLiteral("Sair_Site"), 0},
                                                        {QStringLiteral("PVEmailAvisar"), 0},
                                                        {QStringLiteral("PVPermitirVisualizar"), 0}});
        }
        for (const Requester &r : requesters()) {
            rows.insert(QStringLiteral("Paciente_Médico"), {{QStringLiteral("Paciente_Médico"), r.name},
                                                            {QStringLiteral("Paciente_Médico_CRM"), r.crm},
                                                            {QStringLiteral("DR_DRA"), r.title},
                                                            {QStringLiteral("E_Mail"), textOrNull(r.email)},
                                                            {QStringLiteral("Sair_EmailRequisitante"), 0},
                                                            {QStringLiteral("PVEmailAvisar"), 0},
                                                            {QStringLiteral("PVPermitirVisualizar"), 0}});
        }
        for (const QString &m : materials())
            rows.insert(QStringLiteral("Material_Coletado"), {{QStringLiteral("Material_Coletado"), m}});
        for (const QString &s : systems())
            systemIds.insert(s, rows.insert(QStringLiteral("Sistema"), {{QStringLiteral("Sistema"), s}}));
        for (const auto &[sigla, name] : states())
            rows.insert(QStringLiteral("Estado"), {{QStringLiteral("Sigla"), sigla}, {QStringLiteral("Nome"), name}});
        for (const CodeEntry &c : icd10())
            icd10Ids.insert(c.code, rows.insert(QStringLiteral("CID10"), {{QStringLiteral("Código"), c.code},
                                                                          {QStringLiteral("Texto"), c.text}}));
        for (const CodeEntry &c : icdTopography())
            topographyIds.insert(c.code, rows.insert(QStringLiteral("CID_OT"), {{QStringLiteral("Número"), c.code},
                                                                                {QStringLiteral("Topo"), c.text}}));
        for (const CodeEntry &c : icdMorphology())
            morphologyIds.insert(c.code, rows.insert(QStringLiteral("CID_OM"), {{QStringLiteral("Número"), c.code},
                                                                                {QStringLiteral("Morfo"), c.text}}));
    }

    void patients(const QStringList &internetPasswords)
    {
        const QList<Patient> &list = DemoContent::patients();
        for (qsizetype i = 0; i < list.size(); ++i) {
            const Patient &p = list.at(i);
            const HealthPlan &hp = healthPlans().at(p.healthPlan);
            patientIds << rows.insert(
                QStringLiteral("Paciente"),
                {{QStringLiteral("Nome"), p.first},
                 {QStringLiteral("Nome_Meio"), p.middle},
                 {QStringLiteral("Nome_Último"), p.last},
                 {QStringLiteral("Nome_Completo"), fullName(p)},
                 {QStringLiteral("Nome_Soundex"), Soundex::code(p.first)},
                 {QStringLiteral("Nome_Meio_Soundex"), Soundex::code(p.middle)},
                 {QStringLiteral("Nome_Último_Soundex"), Soundex::code(p.last)},
                 {QStringLiteral("RG"), p.rg},
                 {QStringLiteral("CIC"), cpf(p.cpfBase)},
                 {QStringLiteral("Endereço"), p.street},
                 {QStringLiteral("CEP"), p.cep},
                 {QStringLiteral("Bairro"), p.district},
                 {QStringLiteral("Cidade"), p.city},
                 {QStringLiteral("Estado"), p.state},
                 {QStringLiteral("Telefone"), p.phone},
                 {QStringLiteral("Sexo"), p.sex},
                 {QStringLiteral("Raça"), p.race},
                 {QStringLiteral("Convênio"), hp.name},
                 {QStringLiteral("ID_Convenio_Plano"), planIds.value(p.healthPlan).value(p.plan)},
                 {QStringLiteral("Data_Nascimento"), p.birth},
                 {QStringLiteral("Profissão"), p.profession},
                 {QStringLiteral("Número_Convênio"), textOrNull(p.cardNumber)},
                 {QStringLiteral("Email"), textOrNull(p.email)},
                 {QStringLiteral("Prontuário"), p.record},
                 {QStringLiteral("MaeNome"), p.mother},
                 {QStringLiteral("Senha_Internet"), internetPasswords.value(i)},
                 {QStringLiteral("PVEmailAvisar"), 0},
                 {QStringLiteral("PVPermitirVisualizar"), 0},
                 {QStringLiteral("ID_Usuário_Alteração"), physicianId},
                 {QStringLiteral("Data_Alteração"), QDateTime(m_today.addDays(-60), QTime(8, 0))}});
        }
    }

    // The exam's row, stages, codes, responsible and pages; the images' rows
    // are named by `stills`.
    void exam(const PlannedExam &planned, int position, const QStringList &stills)
    {
        const Exam &e = *planned.exam;
        const ExamType &type = typeOf(e.type);
        const Patient &p = DemoContent::patients().at(e.patient);
        const HealthPlan &hp = healthPlans().at(p.healthPlan);
        const Requester &requester = requesters().at(e.requester);
        const Pathologist &pathologist = DemoContent::pathologists().first();
        const QDate date = planned.date;
        const QDateTime arrival(date, QTime(8, 10).addSecs(position * 17 * 60));
        const QDate signedOn = std::min(date.addDays(2), m_today);
        const QDateTime printedAt(std::min(date.addDays(3), m_today), QTime(16, 30));
        const QVariant noDate(QMetaType::fromType<QDate>());
        const QVariant noDateTime(QMetaType::fromType<QDateTime>());
        const bool female = e.type == 2 || e.type == 3;

        rows.insert(QStringLiteral("Exame"),
                    {{QStringLiteral("Número_Exame"), planned.number},
                     {QStringLiteral("Tipo_Exame"), e.type},
                     {QStringLiteral("Data_Exame"), date},
                     {QStringLiteral("Data_Saída"), e.printed ? QVariant(printedAt) : noDateTime},
                     {QStringLiteral("Data_coleta"), e.type == 6 ? QVariant(date) : QVariant(date.addDays(-1))},
                     {QStringLiteral("Data_Mestruação"), female ? QVariant(date.addDays(-12)) : noDate},
                     {QStringLiteral("Data_Assinatura"), e.signedReport ? QVariant(signedOn) : noDate},
                     {QStringLiteral("ID_Paciente"), patientIds.value(e.patient)},
                     {QStringLiteral("Paciente"), fullName(p)},
                     {QStringLiteral("Prontuário"), p.record},
                     {QStringLiteral("Sexo"), p.sex},
                     {QStringLiteral("Raça"), p.race},
                     {QStringLiteral("Idade"), QString::number(ageAt(p.birth, date))},
                     {QStringLiteral("Data_Nascimento"), p.birth},
                     {QStringLiteral("Telefone"), p.phone},
                     {QStringLiteral("RG"), p.rg},
                     {QStringLiteral("CIC"), cpf(p.cpfBase)},
                     {QStringLiteral("Endereço"), p.street},
                     {QStringLiteral("Bairro"), p.district},
                     {QStringLiteral("Cidade"), p.city},
                     {QStringLiteral("Estado"), p.state},
                     {QStringLiteral("CEP"), p.cep},
                     {QStringLiteral("Profissão"), p.profession},
                     {QStringLiteral("Paciente_Email"), textOrNull(p.email)},
                     {QStringLiteral("Paciente_Médico"), requester.name},
                     {QStringLiteral("Paciente_Médico_CRM"), requester.crm},
                     {QStringLiteral("Paciente_Médico_DR_DRA"), requester.title},
                     {QStringLiteral("Procedência"), e.source},
                     {QStringLiteral("Convênio"), hp.name},
                     {QStringLiteral("ID_Convênio"), healthPlanIds.value(p.healthPlan)},
                     {QStringLiteral("Número_Convênio"), textOrNull(p.cardNumber)},
                     {QStringLiteral("ID_Convenio_Plano"), planIds.value(p.healthPlan).value(p.plan)},
                     {QStringLiteral("Categoria"), hp.category},
                     {QStringLiteral("ID_Sistema"), systemIds.value(systemOf(e))},
                     {QStringLiteral("Material_Coletado"), textOrNull(e.material)},
                     {QStringLiteral("ID_Cliente"), clientId},
                     {QStringLiteral("Patologista_Responsável"), pathologist.name},
                     {QStringLiteral("Patologista_Responsável_CRM"), pathologist.crm},
                     {QStringLiteral("Patologista_Nome"), pathologist.name},
                     {QStringLiteral("Assinatura"), int(e.signedReport)},
                     {QStringLiteral("ID_Usuário_Assinatura"), e.signedReport ? QVariant(physicianId) : nullInt()},
                     {QStringLiteral("Pronto"), int(e.signedReport)},
                     {QStringLiteral("Data_Pronto"), e.signedReport ? QVariant(QDateTime(signedOn, QTime(17, 0))) : noDateTime},
                     {QStringLiteral("ID_Usuário_Pronto"), e.signedReport ? QVariant(physicianId) : nullInt()},
                     {QStringLiteral("imprimiu"), int(e.printed)},
                     {QStringLiteral("ID_Usuário_Imprimiu"), e.printed ? QVariant(physicianId) : nullInt()},
                     {QStringLiteral("Publicado"), 0},
                     {QStringLiteral("qtd_exames"), 1},
                     {QStringLiteral("Sair_Impresso"), 1},
                     {QStringLiteral("Sair_Site"), 0},
                     {QStringLiteral("Sair_EmailProcedência"), 0},
                     {QStringLiteral("Sair_EmailRequisitante"), 0},
                     {QStringLiteral("Sair_EmailPaciente"), 0},
                     {QStringLiteral("EnviadoProcedência"), 0},
                     {QStringLiteral("EnviadoRequisitante"), 0},
                     {QStringLiteral("EnviadoParaFinanceiro"), 0},
                     {QStringLiteral("Valor_Exame"), QStringLiteral("0")},
                     {QStringLiteral("ID_FaturarPor"), 1},
                     {QStringLiteral("Bloco"), orNull(e.block)},
                     {QStringLiteral("CellBlock"), orNull(e.cellBlock)},
                     {QStringLiteral("Fragmento"), orNull(e.fragments.toInt())},
                     {QStringLiteral("Lâmina"), orNull(e.slides)},
                     {QStringLiteral("PVPacienteEmailAvisar"), 0},
                     {QStringLiteral("PVPacientePermitirVisualizar"), 0},
                     {QStringLiteral("PVProcedenciaEmailAvisar"), 0},
                     {QStringLiteral("PVProcedenciaPermitirVisualizar"), 0},
                     {QStringLiteral("PVRequisitanteEmailAvisar"), 0},
                     {QStringLiteral("PVRequisitantePermitirVisualizar"), 0},
                     {QStringLiteral("ID_Usuário"), physicianId}});

        const QList<StageConfig> &stages = defaultStages.value(e.type);
        for (qsizetype i = 0; i < stages.size(); ++i) {
            const StageConfig &stage = stages.at(i);
            const QStringList text = e.stageTexts.value(i);
            const bool ready = i < e.readyStages;
            const QDateTime written = arrival.addSecs(3600 * (i + 1));
            rows.insert(QStringLiteral("Exame_Etapa"),
                        {{QStringLiteral("Número_Exame"), planned.number},
                         {QStringLiteral("ID_Etapa_Configuração"), stage.id},
                         {QStringLiteral("ID_Etapa_Tipo"), stage.kind},
                         {QStringLiteral("Ordem"), int(i)},
                         {QStringLiteral("Título"), stage.name},
                         {QStringLiteral("Título_RTF"), DemoRtf::document({stage.name}, true)},
                         {QStringLiteral("Descritivo"), text.join(QStringLiteral("\r\n"))},
                         {QStringLiteral("Descritivo_RTF"), DemoRtf::document(text)},
                         {QStringLiteral("Pronto"), int(ready)},
                         {QStringLiteral("Imprimir"), 1},
                         {QStringLiteral("ID_Usuário_Pronto"), ready ? QVariant(physicianId) : nullInt()},
                         {QStringLiteral("Data_Pronto"), ready ? QVariant(written) : noDateTime},
                         {QStringLiteral("ID_Usuário_Alteração"), text.isEmpty() ? nullInt() : QVariant(physicianId)},
                         {QStringLiteral("Data_Alteração"), text.isEmpty() ? noDateTime : QVariant(written)}});
        }

        for (const Code &code : e.codes) {
            const int id = code.table == 0 ? morphologyIds.value(code.code)
                         : code.table == 1 ? topographyIds.value(code.code)
                                           : icd10Ids.value(code.code);
            rows.insert(QStringLiteral("Exame_CID"), {{QStringLiteral("Número_Exame"), planned.number},
                                                      {QStringLiteral("ID"), id},
                                                      {QStringLiteral("Tabela_Origem"), code.table},
                                                      {QStringLiteral("ID_Orgão"), organIds.value(code.organ, 0)}});
        }
        rows.insert(QStringLiteral("Exame_Responsável"), {{QStringLiteral("Número_Exame"), planned.number},
                                                          {QStringLiteral("ID_Responsável"), pathologistIds.value(0)},
                                                          {QStringLiteral("ID_Assistente"), nullInt()},
                                                          {QStringLiteral("ID_Estagiário"), nullInt()}});

        // A signed report has its first page on the text layout; the images
        // wait on the general page until someone places them.
        if (e.signedReport) {
            rows.insert(QStringLiteral("Exame_Página"), {{QStringLiteral("Número_Exame"), planned.number},
                                                         {QStringLiteral("Num_Página"), 1},
                                                         {QStringLiteral("Num_Layout"), kTextOnlyLayout},
                                                         {QStringLiteral("ID_Usuário"), physicianId}});
        }
        if (stills.isEmpty())
            return;
        const int general = rows.insert(QStringLiteral("Exame_Página"), {{QStringLiteral("Número_Exame"), planned.number},
                                                                         {QStringLiteral("Num_Página"), -1},
                                                                         {QStringLiteral("Num_Layout"), -1},
                                                                         {QStringLiteral("ID_Usuário"), physicianId}});
        for (qsizetype i = 0; i < stills.size(); ++i) {
            const QString note = type.stillNotes.value(int(i % type.stillNotes.size()));
            rows.insert(QStringLiteral("Exame_Imagem"), {{QStringLiteral("ID_Página"), general},
                                                         {QStringLiteral("Imagem_Path"), stills.at(i)},
                                                         {QStringLiteral("Imagem_Descritivo"), DemoRtf::imageComment(note)},
                                                         {QStringLiteral("Video"), 0},
                                                         {QStringLiteral("ID_Usuário"), physicianId}});
        }
    }

private:
    QSqlDatabase m_db;
    QDate m_today;
};

// Files written by one run, removed again when the run fails.
class Files
{
public:
    bool jpeg(const QImage &image, const QString &path) { return picture(image, path, "jpg"); }

    bool picture(const QImage &image, const QString &path, const char *format)
    {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return fail(path, file.errorString());
        QImageWriter writer(&file, format);
        writer.setQuality(90);
        if (!writer.write(image)) {
            file.cancelWriting();
            return fail(path, writer.errorString());
        }
        if (!file.commit())
            return fail(path, file.errorString());
        written << path;
        return true;
    }

    bool copy(const QString &source, const QString &path)
    {
        QFile in(source);
        if (!in.open(QIODevice::ReadOnly))
            return fail(source, in.errorString());
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(in.readAll()) < 0 || !out.commit())
            return fail(path, out.errorString());
        written << path;
        return true;
    }

    void removeWritten()
    {
        for (const QString &path : std::as_const(written))
            QFile::remove(path);
        written.clear();
    }

    QStringList written;
    QString error;

private:
    bool fail(const QString &path, const QString &why)
    {
        error = QStringLiteral("Ao gravar o arquivo '%1', ocorreu o seguinte erro: %2").arg(path, why);
        return false;
    }
};

} // namespace

DemoClinic::Folders DemoClinic::Folders::fromConfig(const ConfigReader &config)
{
    Folders f;
    f.images = withSlash(config.value(ConfigKeys::ImagesFolder));
    f.panelLayouts = withSlash(config.value(ConfigKeys::PanelLayoutsFolder));
    f.styles = withSlash(config.value(ConfigKeys::StyleKey));
    f.reportTemplates = withSlash(config.value(ConfigKeys::ReportPrintTemplatesFolder));
    f.reportFiles = withSlash(config.value(ConfigKeys::ReportFilesFolder));
    f.pageLayouts = withSlash(config.value(ConfigKeys::PageLayoutsFolder));
    f.printLayouts = withSlash(config.value(ConfigKeys::PrintLayoutsXmlFolder));
    f.signatures = withSlash(config.value(ConfigKeys::SignaturesFolder));
    for (const ConfigKey &key : ConfigKeys::folders()) {
        const QString folder = withSlash(config.value(key));
        if (!folder.isEmpty() && folder != f.images && folder != f.panelLayouts)
            f.others << folder;
    }
    return f;
}

DemoClinic::DemoClinic(const QSqlDatabase &db, const Folders &folders)
    : m_db(db), m_folders(folders), m_today(QDate::currentDate())
{
    m_folders.images = withSlash(m_folders.images);
    m_folders.panelLayouts = withSlash(m_folders.panelLayouts);
    m_folders.styles = withSlash(m_folders.styles);
    m_folders.signatures = withSlash(m_folders.signatures);
    // The computer name start-up looks the workstation up by.
    m_workstation = QHostInfo::localHostName();
}

void DemoClinic::setToday(const QDate &today)
{
    m_today = today;
}

void DemoClinic::setWorkstationName(const QString &name)
{
    m_workstation = name;
}

QString DemoClinic::masterLogin()
{
    return QStringLiteral("admin");
}

QString DemoClinic::physicianLogin()
{
    return QStringLiteral("carla");
}

bool DemoClinic::seed(const QString &masterPassword, const QString &physicianPassword)
{
    clearError();
    m_summary = Summary();
    if (masterPassword.isEmpty() || physicianPassword.isEmpty()) {
        setError(BadPassword, QStringLiteral("A senha não pode ficar em branco."));
        return false;
    }
    const struct { const QString &folder; const char *name; } required[] = {
        {m_folders.images, "ImagesFolder"}, {m_folders.panelLayouts, "PanelLayoutsFolder"}, {m_folders.styles, "StyleKey"}};
    for (const auto &r : required) {
        if (r.folder.isEmpty()) {
            setError(MissingFolder, QStringLiteral("O valor '%1' não está no arquivo de configuração.").arg(QLatin1String(r.name)));
            return false;
        }
    }

    QueryRunner probe(m_db.connectionName());
    if (!probe.run(QStringLiteral("SELECT COUNT(*) FROM Clinica"))) {
        setError(NoSchema, QStringLiteral("O banco de dados não tem as tabelas do Vellumar (execute 'vellumar-admin init-db' antes): ")
                               + probe.lastErrorText());
        return false;
    }
    if (probe.scalar(0).toInt() > 0) {
        setError(AlreadySeeded, QStringLiteral("O banco de dados já tem uma clínica cadastrada; a clínica de demonstração "
                                               "só é criada num banco de dados vazio. Nada foi alterado."));
        return false;
    }

    QHash<int, int> lastThisYear;
    const QList<PlannedExam> planned = plan(m_today, &lastThisYear);
    QList<QStringList> stills;
    for (const PlannedExam &p : planned) {
        QStringList names;
        for (int i = 0; i < p.exam->stills; ++i) {
            names << stillName(p.number, i);
            if (QFileInfo::exists(m_folders.images + names.last())) {
                setError(FileExists, QStringLiteral("A imagem '%1' já existe; a clínica de demonstração não substitui "
                                                    "imagens. Nada foi alterado.").arg(m_folders.images + names.last()));
                return false;
            }
        }
        stills << names;
    }

    QStringList folders{m_folders.images, m_folders.panelLayouts, m_folders.styles};
    folders << m_folders.others;
    if (!m_folders.signatures.isEmpty())
        folders << m_folders.signatures;
    for (const QString &folder : std::as_const(folders)) {
        if (!QDir().mkpath(folder)) {
            setError(MissingFolder, QStringLiteral("Não foi possível criar a pasta '%1'.").arg(folder));
            return false;
        }
    }

    TransactionScope scope(m_db);
    if (!scope.begin()) {
        setError(scope.lastError());
        return false;
    }
    QStringList internetPasswords;
    for (qsizetype i = 0; i < DemoContent::patients().size(); ++i)
        internetPasswords << GeneratedPassword::make(8);
    Writer w(m_db, m_today);
    w.clinic(m_workstation);
    w.pathologists(!m_folders.signatures.isEmpty());
    w.users(masterPassword, physicianPassword);
    w.examTypes(lastThisYear);
    w.registries();
    w.patients(internetPasswords);
    for (qsizetype i = 0; i < planned.size(); ++i)
        w.exam(planned.at(i), int(i), stills.at(i));
    if (w.rows.failed()) {
        setError(w.rows.errorNumber(), w.rows.errorText());
        return false;
    }

    Files files;
    bool ok = true;
    for (qsizetype i = 0; ok && i < planned.size(); ++i) {
        const ExamType &type = typeOf(planned.at(i).exam->type);
        for (qsizetype k = 0; ok && k < stills.at(i).size(); ++k)
            ok = files.jpeg(still(type, planned.at(i).number, int(k)), m_folders.images + stills.at(i).at(k));
    }
    for (qsizetype i = 0; ok && !m_folders.signatures.isEmpty() && i < DemoContent::pathologists().size(); ++i) {
        const QString path = m_folders.signatures + signatureName(int(i));
        if (!QFileInfo::exists(path))
            ok = files.picture(DemoPictures::signature(DemoContent::pathologists().at(i).name, quint32(31 + i)), path, "png");
    }
    int kept = 0;
    for (const DemoPictures::Style &style : DemoPictures::styles()) {
        const QString folder = m_folders.styles + style.name + QLatin1Char('/');
        if (ok && !QDir().mkpath(folder)) {
            files.error = QStringLiteral("Não foi possível criar a pasta '%1'.").arg(folder);
            ok = false;
        }
        for (const QSize size : {QSize(640, 480), QSize(800, 600), QSize(1024, 768)}) {
            const QString path = folder + QStringLiteral("Entrada%1.jpg").arg(size.width());
            if (ok && QFileInfo::exists(path))
                ++kept;
            else if (ok)
                ok = files.jpeg(DemoPictures::entrance(style, size), path);
        }
        const QString handle = folder + QStringLiteral("botaomover.jpg");
        if (ok && QFileInfo::exists(handle))
            ++kept;
        else if (ok)
            ok = files.jpeg(DemoPictures::dragHandle(style), handle);
    }
    registerDemoResources();
    // Each shipped file goes to the folder of its kind; a kind whose folder
    // is not configured is left out.
    const auto targetOf = [this](const QString &root, const QString &relative) -> QString {
        if (root == kPanelResources)
            return m_folders.panelLayouts.isEmpty() ? QString() : m_folders.panelLayouts + relative;
        const QString suffix = QFileInfo(relative).suffix().toLower();
        QString folder;
        if (root == kReportResources)
            folder = suffix == QLatin1String("lau") ? m_folders.reportFiles : m_folders.reportTemplates;
        else
            folder = suffix == QLatin1String("xml") ? m_folders.printLayouts : m_folders.pageLayouts;
        return folder.isEmpty() ? QString() : withSlash(folder) + relative;
    };
    for (const QString &root : {kPanelResources, kReportResources, kLayoutResources}) {
        QDirIterator shipped(root, QDir::Files, QDirIterator::Subdirectories);
        while (ok && shipped.hasNext()) {
            const QString source = shipped.next();
            const QString target = targetOf(root, source.mid(root.size() + 1));
            if (target.isEmpty())
                continue;
            if (QFileInfo::exists(target)) {
                ++kept;
                continue;
            }
            if (!QDir().mkpath(QFileInfo(target).absolutePath())) {
                files.error = QStringLiteral("Não foi possível criar a pasta '%1'.").arg(QFileInfo(target).absolutePath());
                ok = false;
            } else {
                ok = files.copy(source, target);
            }
        }
    }
    if (!ok) {
        files.removeWritten();
        setError(FileFailed, files.error);
        return false;
    }
    if (!scope.commit()) {
        files.removeWritten();
        setError(scope.lastError());
        return false;
    }

    m_summary.clinicId = w.clinicId;
    m_summary.workstationId = w.workstationId;
    m_summary.clinicName = DemoContent::clinicName();
    m_summary.workstationName = m_workstation;
    for (const PlannedExam &p : planned)
        m_summary.examNumbers << p.number;
    for (const QStringList &names : std::as_const(stills))
        m_summary.images += int(names.size());
    m_summary.filesWritten = files.written;
    m_summary.filesKept = kept;
    return true;
}
