// The demo clinic's rows: the clinic, its physicians, users and profiles, the
// exam types with their stages and templates, the registries, the patients
// and the exams.

#include "app/demo/DemoClinic.h"
#include "app/demo/DemoClinic_p.h"
#include "app/demo/DemoConfig.h"
#include "app/demo/DemoRtf.h"
#include "app/users/UserStore.h"
#include "data/schema/Schema.h"
#include "data/schema/SqlNames.h"
#include "data/Soundex.h"

#include <QDateTime>

#include <sodium.h>

#include <algorithm>

using namespace DemoContent;

namespace {

// Values written to Perfil_Tipo for the administration profile and the physicians' profile that
// users() creates.
constexpr int kMasterProfileType = 1;
constexpr int kPhysicianProfileType = 0;
// Num_Layout of the text page that every signed report gets in exam(). A picture layout, when
// there is one, is put before it.
constexpr int kTextOnlyLayout = 11;

// A null QVariant that still carries the int type, so the bound parameter is NULL and not an
// untyped value.
QVariant nullInt()
{
    return QVariant(QMetaType::fromType<int>());
}

// Turns ids and counts that are not positive into NULL. For example, orNull(3) gives 3, while
// orNull(0) and orNull(-1) both give a NULL int.
QVariant orNull(int id)
{
    return id > 0 ? QVariant(id) : nullInt();
}

// An empty string becomes a NULL text column, not an empty one. This covers optional e-mail, card
// and registry fields.
QVariant textOrNull(const QString &text)
{
    return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

// Letters and digits in turn, as the registry window generates them.
QString internetPassword()
{
    // Builds eight characters that alternate letter and digit. randombytes_uniform(n) returns a
    // value in [0, n) without modulo bias, so each letter is one of 26 and each digit one of 10.
    QString out;
    for (int i = 0; i < 4; ++i) {
        out += QChar(u'A' + char16_t(randombytes_uniform(26)));
        out += QChar(u'0' + char16_t(randombytes_uniform(10)));
    }
    return out;
}

// Age in whole years on the given day.
int ageAt(const QDate &birth, const QDate &day)
{
    // Takes the difference of the years, then subtracts one if the birthday has not yet come that
    // year. Someone born on the 20th of May is one year younger on the 19th of May than on the
    // 20th. A birth on the 29th of February counts as not yet reached on the 28th of February.
    int age = day.year() - birth.year();
    if (day.month() < birth.month() || (day.month() == birth.month() && day.day() < birth.day()))
        --age;
    return age;
}

// The organ system an exam of this type and material belongs to.
QString systemOf(const Exam &exam)
{
    // Exam types 2, 5 and 6 fix the system. Any other type falls back to the material. The string
    // returned must match a name inserted into systemIds by registries(), or exam() finds no id
    // for it.
    switch (exam.type) {
    case 2: return QStringLiteral("Genital feminino");
    case 5: return QStringLiteral("Endócrino");
    case 6: return QStringLiteral("Digestório");
    default: break;
    }
    return exam.material == QLatin1String("Colo Uterino") ? QStringLiteral("Genital feminino")
                                                           : QStringLiteral("Tegumentar");
}

} // namespace

namespace DemoClinicInternal {

// Runs one statement unless an error is already recorded. An empty statement counts as success
// without being run. A failing statement is recorded through fail(), which keeps only the first
// error.
bool Rows::exec(const QString &sql)
{
    if (failed())
        return false;
    if (sql.isEmpty() || m_runner.run(sql))
        return true;
    fail(m_runner.lastErrorNumber(), m_runner.lastErrorText());
    return false;
}

// Builds a parameterised INSERT from the row's pairs, in their order. It returns -1 on failure, 0
// when the table has no single identity key, and otherwise the new row's key. Once failed()
// reports an earlier error, every further call returns -1 without touching the database. Because
// of this, a chain of inserts stops at its first error, and ids taken from skipped calls are -1.
int Rows::insert(const QString &table, const Row &row)
{
    if (failed())
        return -1;
    QStringList columns, marks;
    QVariantList values;
    // Each column name goes through SqlNames::sql, and each value is bound to its own "?"
    // placeholder. Values never become part of the SQL text.
    for (const auto &[column, value] : row) {
        columns << SqlNames::sql(column);
        marks << QStringLiteral("?");
        values << value;
    }
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(SqlNames::sql(table), columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    // The table name is put in front of the driver's message, so the error says which insert
    // failed.
    if (!m_runner.run(sql, values)) {
        m_number = m_runner.lastErrorNumber();
        m_text = table + QStringLiteral(": ") + m_runner.lastErrorText();
        return -1;
    }
    // Tables keyed by something other than one identity column, such as link tables or tables
    // given explicit keys, have no generated id to read back, so 0 is returned.
    if (!hasIdentity(table))
        return 0;
    const QVariant id = m_runner.lastInsertId();
    // A missing or non-positive key is treated as a failure. Callers store these ids as foreign
    // keys, and a 0 would link rows to nothing.
    if (!id.isValid() || id.toInt() <= 0) {
        m_number = -1;
        m_text = table + QStringLiteral(": o banco de dados não informou a chave da nova linha.");
        return -1;
    }
    return id.toInt();
}

// Keeps the first error only. Later failures in a chain are usually caused by the first one, so
// they must not overwrite its number and text.
void Rows::fail(int number, const QString &text)
{
    if (!failed()) {
        m_number = number;
        m_text = text;
    }
}

// True only for a table known to the schema whose primary key is a single column of kind Identity.
// An unknown table, a composite key or a key of any other kind gives false.
bool Rows::hasIdentity(const QString &table)
{
    const SchemaTable *t = Schema::vellumar().table(table);
    if (!t || t->primaryKey.size() != 1)
        return false;
    const SchemaColumn *c = t->column(t->primaryKey.first());
    return c && c->kind == ColumnKind::Identity;
}

void Writer::clinic(const QString &workstation)
{
    // Fills clinicId, workstationId and clientId. Later methods store these as foreign keys, so
    // this must run before the other writers. If this insert fails, clinicId is -1 and every
    // following insert is skipped anyway.
    clinicId = rows.insert(QStringLiteral("Clinica"),
                           {{QStringLiteral("Nome_Clinica"), clinicName()},
                            {QStringLiteral("Telefone"), clinicPhone()},
                            {QStringLiteral("Site"), clinicSite()},
                            {QStringLiteral("Email"), clinicEmail()},
                            {QStringLiteral("Codigo"), QStringLiteral("DEMO")},
                            {QStringLiteral("Endereço"), clinicAddress()}});
    // workstationId is kept because labels() ties the printer assignment to this workstation. The
    // second workstation's id is not kept.
    workstationId = rows.insert(QStringLiteral("Computador"),
                                {{QStringLiteral("Nome"), workstation},
                                 {QStringLiteral("Endereço_IP"), QStringLiteral("")},
                                 {QStringLiteral("ID_Clinica"), clinicId},
                                 {QStringLiteral("Ativo"), 1}});
    // A second workstation of the clinic, for a second program on this computer.
    rows.insert(QStringLiteral("Computador"), {{QStringLiteral("Nome"), DemoConfig::secondWorkstation()},
                                               {QStringLiteral("Endereço_IP"), QStringLiteral("")},
                                               {QStringLiteral("ID_Clinica"), clinicId},
                                               {QStringLiteral("Ativo"), 1}});
    // The client takes the clinic's name. Cliente_Clinica then links the two keys, and exam()
    // stores clientId in each exam.
    clientId = rows.insert(QStringLiteral("Cliente"), {{QStringLiteral("Nome"), clinicName()}});
    rows.insert(QStringLiteral("Cliente_Clinica"),
                {{QStringLiteral("ID_Clinica"), clinicId}, {QStringLiteral("Numero_Cliente"), clientId}});
    // One row of report print settings for this clinic, with each option given as a 0 or 1 flag.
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

// pathologistIds is filled in the same order as DemoContent::pathologists(). users() and exam()
// rely on index 0 being the first pathologist.
void Writer::pathologists(bool signatures)
{
    for (qsizetype i = 0; i < DemoContent::pathologists().size(); ++i) {
        const Pathologist &p = DemoContent::pathologists().at(i);
        // Without signatures, Path_Assinatura is a NULL string. With them, signatureName(i) gives
        // the name for the pathologist at that same index.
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

// Creates the master and physician logins, their profiles, the permissions and the per-user layout
// settings. It must run after clinic() and pathologists(), because it reads clinicId and
// pathologistIds.
void Writer::users(const QString &masterPassword, const QString &physicianPassword)
{
    // UserStore writes without going through rows, so an earlier failure has to be checked here by
    // hand.
    if (rows.failed())
        return;
    UserStore store(m_db);
    // The physician is only added if the master was, and is linked to the first pathologist's id.
    // If either add returns a non-positive id, the store's error becomes the error of the whole
    // run and nothing else in this method is written.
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

    // Each permission item gets a new Permissao_Item row plus one Permissao row for the
    // physician's profile. The value is 1 when the item is in viewOnlyItems() and 2 otherwise. The
    // master's profile gets no Permissao rows here.
    for (const QString &item : permissionItems()) {
        const int itemId = rows.insert(QStringLiteral("Permissao_Item"), {{QStringLiteral("Item"), item}});
        rows.insert(QStringLiteral("Permissao"), {{QStringLiteral("Id_Perfil"), physicianProfile},
                                                  {QStringLiteral("Id_PermissaoItem"), itemId},
                                                  {QStringLiteral("Permissao"), viewOnlyItems().contains(item) ? 1 : 2}});
    }
    // Both profiles are allowed into every area listed by profileAreas(). That gives one
    // Perfil_Area row per pair, so two profiles and five areas make ten rows.
    for (int profile : {masterProfile, physicianProfile}) {
        for (int area : profileAreas()) {
            rows.insert(QStringLiteral("Perfil_Area"), {{QStringLiteral("Id_Perfil"), profile},
                                                        {QStringLiteral("Area"), area},
                                                        {QStringLiteral("Permitido"), 1}});
        }
    }
    // The physician's general preferences: smart text mode 0 and RepeteResponsavel on.
    rows.insert(QStringLiteral("Padrao_Varios"), {{QStringLiteral("ID_Usuario"), physicianId},
                                                  {QStringLiteral("TextoInteligenteModo"), 0},
                                                  {QStringLiteral("RepeteResponsavel"), 1}});
    // How the physician's Bethesda texts are laid out: the classic form with
    // a colon after the section titles, in bold; the 2006 form with bold
    // titles and section names, the conclusion and the closing line.
    rows.insert(QStringLiteral("Padrão_Bethesda"), {{QStringLiteral("ID_Usuário"), physicianId},
                                                    {QStringLiteral("AvHormonal0"), QStringLiteral("1111")},
                                                    {QStringLiteral("AvHormonal1"), QStringLiteral("1212")},
                                                    {QStringLiteral("AvHormonal2"), QStringLiteral("1212")},
                                                    {QStringLiteral("ParagrafoEntreTitulos"), 1},
                                                    {QStringLiteral("DoisPontosApos"), QStringLiteral(":")},
                                                    {QStringLiteral("TituloNegrito"), 0},
                                                    {QStringLiteral("TituloSublinhado"), 0},
                                                    {QStringLiteral("SubTituloNegrito"), 1},
                                                    {QStringLiteral("SubTituloSublinhado"), 0},
                                                    {QStringLiteral("FontSize"), 10}});
    // The 2006 layout row uses the column ID_Usuario without an accent, while Padrão_Bethesda
    // above uses ID_Usuário. Each name has to match its own table.
    rows.insert(QStringLiteral("Padrao_Bethesda2006"), {{QStringLiteral("ID_Usuario"), physicianId},
                                                        {QStringLiteral("ConclusaoImprimir"), 1},
                                                        {QStringLiteral("ConformidadeImprimir"), 1},
                                                        {QStringLiteral("DoisPontosApos"), QStringLiteral(":")},
                                                        {QStringLiteral("ParagrafoEntreTitulos"), 1},
                                                        {QStringLiteral("TituloNegrito"), 1},
                                                        {QStringLiteral("TituloItalico"), 0},
                                                        {QStringLiteral("TituloSublinhado"), 0},
                                                        {QStringLiteral("SubTituloNegrito"), 1},
                                                        {QStringLiteral("SubTituloItalico"), 0},
                                                        {QStringLiteral("SubTituloSublinhado"), 0}});
}

// lastThisYear maps a type code to the last exam number issued this year. It is what automatic
// numbering continues from. This method needs masterProfile and physicianProfile, so users() must
// run first.
void Writer::examTypes(const QHash<int, int> &lastThisYear)
{
    // Every type is shown to both profiles. Each of its stage groups, stages, special fields and
    // templates is written here. The method also records the stage configuration ids that exam()
    // later copies into each exam's stages.
    for (const ExamType &type : DemoContent::examTypes()) {
        // Keys equal the codes, so a type added later takes its own code.
        rows.insert(QStringLiteral("Exame_Tipo"),
                    {{QStringLiteral("Id_Exame_Tipo"), type.code},
                     {QStringLiteral("Código_Tipo"), type.code},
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
        // The group's position in type.groups, not its database id, is the key exam() uses with
        // e.group.
        for (qsizetype groupIndex = 0; groupIndex < type.groups.size(); ++groupIndex) {
            const StageGroup &group = type.groups.at(groupIndex);
            const int groupId = rows.insert(QStringLiteral("Etapa_Grupo"), {{QStringLiteral("ID_Exame_Tipo"), type.code},
                                                                            {QStringLiteral("Etapa_Grupo"), group.name},
                                                                            {QStringLiteral("Padrão"), int(group.standard)},
                                                                            {QStringLiteral("Removido"), 0},
                                                                            {QStringLiteral("Obedecer_Etapa_Ordem"), 0}});
            // Ordem is the stage's index within its group, starting at 0. Exam stages are written
            // in this same order.
            for (qsizetype order = 0; order < group.stages.size(); ++order) {
                const Stage &stage = group.stages.at(order);
                const int configId = rows.insert(QStringLiteral("Etapa_Configuração"),
                                                 {{QStringLiteral("ID_Etapa_Grupo"), groupId},
                                                  {QStringLiteral("Etapa"), stage.name},
                                                  {QStringLiteral("Ordem"), int(order)},
                                                  {QStringLiteral("Removido"), 0},
                                                  {QStringLiteral("ID_Etapa_Tipo"), stage.kind}});
                // Stages of a standard group also go into defaultStages under the type code.
                // exam() uses that list for exams whose group is 0.
                if (group.standard)
                    defaultStages[type.code] << StageConfig{configId, stage.kind, stage.name};
                groupStages[qMakePair(type.code, int(groupIndex))] << StageConfig{configId, stage.kind, stage.name};
                // A stage with special fields gets one row holding all five flags. Each flag is 1
                // if the stage lists that field and 0 otherwise, so a stage listing only "Bloco"
                // stores 1 followed by four zeros.
                if (!stage.specialFields.isEmpty()) {
                    Row special{{QStringLiteral("ID_Etapa_Configuração"), configId}};
                    for (const QString &field : {QStringLiteral("Bloco"), QStringLiteral("CellBlock"), QStringLiteral("Fragmento"),
                                                 QStringLiteral("Lâmina"), QStringLiteral("FrascoQTDE")})
                        special << qMakePair(field, QVariant(int(stage.specialFields.contains(field))));
                    rows.insert(QStringLiteral("Etapa_Campos_Especiais"), special);
                }
                // Each template keeps its lines twice: joined with CRLF as plain text, and as an
                // RTF document built from the same lines. The same is done for the auxiliary
                // procedure text. The change is dated sixty days before today, at nine o'clock.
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
    // organIds maps an organ's name to its new key, and exam() looks codes' organs up by name. A
    // repeated name replaces the earlier id.
    for (const Organ &organ : DemoContent::organs()) {
        organIds.insert(organ.name, rows.insert(QStringLiteral("Orgão"), {{QStringLiteral("orgão"), organ.name},
                                                                          {QStringLiteral("ID_Exame_Tipo"), organ.type}}));
    }
}

// Writes one archived exam per health plan, of the first exam type, dated three years before
// today. It reads patientIds and healthPlanIds, so it needs registries() and patients() to have
// run first.
void Writer::archivedExams()
{
    const ExamType &type = DemoContent::examTypes().first();
    const QDate day = m_today.addYears(-3);
    for (qsizetype i = 0; i < healthPlans().size(); ++i) {
        // Patients are reused in turn when there are more plans than patients. With four patients,
        // the fifth plan's exam goes to the first patient again.
        const Patient &p = DemoContent::patients().at(i % DemoContent::patients().size());
        // The number is the two-digit year of the archive day, then a six-digit sequence starting
        // at 000001, then the type's sigla. The first plan's exam is therefore the year's two
        // digits, 000001 and the sigla.
        rows.insert(QStringLiteral("Exame_BK"),
                    {{QStringLiteral("Número_Exame"),
                      day.toString(QStringLiteral("yy")) + QStringLiteral("%1").arg(i + 1, 6, 10, QLatin1Char('0')) + type.sigla},
                     {QStringLiteral("Tipo_Exame"), type.code},
                     {QStringLiteral("Data_Exame"), day},
                     {QStringLiteral("ID_Paciente"), patientIds.value(int(i % patientIds.size()))},
                     {QStringLiteral("Paciente"), p.first + QLatin1Char(' ') + p.last},
                     {QStringLiteral("Convênio"), healthPlans().at(i).name},
                     {QStringLiteral("ID_Convênio"), healthPlanIds.value(int(i))},
                     {QStringLiteral("Assinatura"), 1},
                     {QStringLiteral("Pronto"), 1}});
    }
}

// Writes the lookup tables. It fills healthPlanIds, planIds, systemIds and the three code maps,
// which patients() and exam() look up later.
void Writer::registries()
{
    // healthPlanIds and planIds stay parallel to healthPlans(). planIds holds one list per health
    // plan with the ids of that plan's own sub-plans, in order, so planIds[h][k] is the k-th
    // sub-plan of plan h.
    for (const HealthPlan &hp : healthPlans()) {
        const int id = rows.insert(QStringLiteral("Convênio"), {{QStringLiteral("Convênio"), hp.name},
                                                               {QStringLiteral("RegistroANS"), textOrNull(hp.ansRegistry)},
                                                               {QStringLiteral("ID_Tabela_Honorarios"), feeTableId()}});
        healthPlanIds << id;
        QList<int> plans;
        for (const QString &plan : hp.plans) {
            plans << rows.insert(QStringLiteral("Convenio_Plano"),
                                 {{QStringLiteral("ID_Convenio"), id}, {QStringLiteral("Convenio_Plano"), plan}});
        }
        planIds << plans;
    }
    // QTD_CH and CAT_QTD_CH both take the category's chQuantity.
    for (const Category &c : categories()) {
        rows.insert(QStringLiteral("Categoria"), {{QStringLiteral("Categoria_Código"), c.code},
                                                  {QStringLiteral("Nome"), c.name},
                                                  {QStringLiteral("QTD_CH"), c.chQuantity},
                                                  {QStringLiteral("CAT_QTD_CH"), c.chQuantity},
                                                  {QStringLiteral("Valor_CH"), c.chValue}});
    }
    // The first unit and the first doctor read their reports on the site:
    // each has an e-mail address and an internet password.
    for (qsizetype i = 0; i < sources().size(); ++i) {
        // Only the source at index 0 gets an internet password and the site and viewing flags.
        // Every other source has a NULL password and those flags at 0.
        const Source &s = sources().at(i);
        const bool site = i == 0;
        rows.insert(QStringLiteral("Procedência"), {{QStringLiteral("Procedência_Código"), s.code},
                                                    {QStringLiteral("Nome"), s.name},
                                                    {QStringLiteral("E_Mail"), textOrNull(s.email)},
                                                    {QStringLiteral("CNPJ"), textOrNull(s.cnpj)},
                                                    {QStringLiteral("Senha_Internet"), site ? QVariant(internetPassword()) : textOrNull({})},
                                                    {QStringLiteral("Sair_Impresso"), 1},
                                                    {QStringLiteral("Sair_EmailProcedência"), 0},
                                                    {QStringLiteral("Sair_Site"), int(site)},
                                                    {QStringLiteral("PVEmailAvisar"), 0},
                                                    {QStringLiteral("PVPermitirVisualizar"), int(site)}});
    }
    // The same rule applies to requesting doctors: index 0 gets the password and has its reports
    // e-mailed, announced and viewable. The rest get NULL and 0.
    for (qsizetype i = 0; i < requesters().size(); ++i) {
        const Requester &r = requesters().at(i);
        const bool site = i == 0;
        rows.insert(QStringLiteral("Paciente_Médico"), {{QStringLiteral("Paciente_Médico"), r.name},
                                                        {QStringLiteral("Paciente_Médico_CRM"), r.crm},
                                                        {QStringLiteral("DR_DRA"), r.title},
                                                        {QStringLiteral("E_Mail"), textOrNull(r.email)},
                                                        {QStringLiteral("Senha_Internet"), site ? QVariant(internetPassword()) : textOrNull({})},
                                                        {QStringLiteral("Sair_EmailRequisitante"), int(site)},
                                                        {QStringLiteral("PVEmailAvisar"), int(site)},
                                                        {QStringLiteral("PVPermitirVisualizar"), int(site)}});
    }
    // Each extra exam type is also entered as a required field of exam type 4.
    for (const QString &extra : extraExamTypes()) {
        rows.insert(QStringLiteral("Tipo_Exame_Extra"), {{QStringLiteral("Tipo_Exame_Extra"), extra}});
        rows.insert(QStringLiteral("Padrão_Campos_Obrigatórios"),
                    {{QStringLiteral("ID_Tipo_Exame"), 4}, {QStringLiteral("ID_TIPO_EXAME_EXTRA"), extra}});
    }
    // These lists are written without keeping their ids, except systems. systemIds is what
    // systemOf() results are matched against in exam().
    for (const QString &m : materials())
        rows.insert(QStringLiteral("Material_Coletado"), {{QStringLiteral("Material_Coletado"), m}});
    for (const QString &s : systems())
        systemIds.insert(s, rows.insert(QStringLiteral("Sistema"), {{QStringLiteral("Sistema"), s}}));
    for (const auto &[sigla, name] : states())
        rows.insert(QStringLiteral("Estado"), {{QStringLiteral("Sigla"), sigla}, {QStringLiteral("Nome"), name}});
    // The three code tables are each keyed by code text. exam() picks one of the maps by a code's
    // table number.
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

// patientIds is filled parallel to DemoContent::patients(), and exam() and archivedExams() index
// it by patient position. This method must run after registries(), because it reads planIds.
void Writer::patients(const QStringList &internetPasswords)
{
    const QList<Patient> &list = DemoContent::patients();
    for (qsizetype i = 0; i < list.size(); ++i) {
        const Patient &p = list.at(i);
        // A patient's healthPlan and plan are positions in healthPlans() and in that plan's list.
        // If the plan index is out of range, the plan id lookup gives 0.
        const HealthPlan &hp = healthPlans().at(p.healthPlan);
        // Each name part also gets its Soundex code, so the columns for phonetic search are filled
        // alongside the plain names.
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

// Writes one exam with its stages, codes, responsible pathologist, report pages and images. It
// relies on every id map filled by the earlier writers. position is the exam's place in the day's
// queue, and it spaces out arrival times.
void Writer::exam(const PlannedExam &planned, int position, const QStringList &stills, int videoStill)
{
    const Exam &e = *planned.exam;
    const ExamType &type = typeOf(e.type);
    const Patient &p = DemoContent::patients().at(e.patient);
    const HealthPlan &hp = healthPlans().at(p.healthPlan);
    const Requester &requester = requesters().at(e.requester);
    const Pathologist &pathologist = DemoContent::pathologists().first();
    const QDate date = planned.date;
    // Each place in the queue is 17 minutes later than the one before, starting at 08:10. Position
    // 3 arrives at 08:10 plus 51 minutes, which is 09:01.
    const QDateTime arrival(date, QTime(8, 10).addSecs(position * 17 * 60));
    // Signing is two days after the exam and printing three days after, at 16:30. Both are capped
    // at today, so recent exams are never dated in the future.
    const QDate signedOn = std::min(date.addDays(2), m_today);
    const QDateTime printedAt(std::min(date.addDays(3), m_today), QTime(16, 30));
    const QVariant noDate(QMetaType::fromType<QDate>());
    const QVariant noDateTime(QMetaType::fromType<QDateTime>());
    // Exam types 2 and 3 get a menstruation date twelve days before the exam. Other types store a
    // NULL date.
    const bool female = e.type == 2 || e.type == 3;

    // Patient, requester and plan details are copied into the exam row as well as being linked by
    // id. Signature, ready and print columns are filled only when the exam is signed or printed.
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

    // Group 0 takes the type's standard stages. Any other group is looked up by type code and
    // group position, exactly as examTypes() keyed them. A pair that was never written gives an
    // empty list, and then no stages are written.
    const QList<StageConfig> stages = e.group == 0 ? defaultStages.value(e.type) : groupStages.value(qMakePair(e.type, e.group));
    for (qsizetype i = 0; i < stages.size(); ++i) {
        const StageConfig &stage = stages.at(i);
        // Stage text is matched by index. A stage without an entry gets an empty list, which means
        // empty text and no change user or date.
        const QStringList text = e.stageTexts.value(i);
        // The first readyStages stages are marked ready. With readyStages 2, stages 0 and 1 are
        // ready and the rest are not.
        const bool ready = i < e.readyStages;
        // Stage i is written i+1 hours after arrival. An exam arriving at 09:01 has its second
        // stage at 11:01.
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

    // Table 0 looks the code up in the morphology map, table 1 in the topography map, and any
    // other value in ICD-10. The organ id is 0 when the name is not in organIds.
    for (const Code &code : e.codes) {
        const int id = code.table == 0 ? morphologyIds.value(code.code)
                     : code.table == 1 ? topographyIds.value(code.code)
                                       : icd10Ids.value(code.code);
        rows.insert(QStringLiteral("Exame_CID"), {{QStringLiteral("Número_Exame"), planned.number},
                                                  {QStringLiteral("ID"), id},
                                                  {QStringLiteral("Tabela_Origem"), code.table},
                                                  {QStringLiteral("ID_Orgão"), organIds.value(code.organ, 0)}});
    }
    // The first pathologist is recorded as responsible, with no assistant and no trainee.
    rows.insert(QStringLiteral("Exame_Responsável"), {{QStringLiteral("Número_Exame"), planned.number},
                                                      {QStringLiteral("ID_Responsável"), pathologistIds.value(0)},
                                                      {QStringLiteral("ID_Assistente"), nullInt()},
                                                      {QStringLiteral("ID_Estagiário"), nullInt()}});

    // A signed report has its pages: the text layout alone, or a first page
    // of pictures whose slots take the first stills and the text page after
    // it, since a picture layout prints no stage text. The other images wait
    // on the general page until someone places them.
    int firstPage = 0;
    // Pages are numbered from 1. When pageLayout is positive, the picture layout is page 1 and the
    // text layout is page 2. Otherwise the text layout alone is page 1. firstPage keeps page 1's
    // id for the stills.
    if (e.signedReport) {
        QList<int> layouts{kTextOnlyLayout};
        if (e.pageLayout > 0)
            layouts.prepend(e.pageLayout);
        for (qsizetype i = 0; i < layouts.size(); ++i) {
            const int id = rows.insert(QStringLiteral("Exame_Página"), {{QStringLiteral("Número_Exame"), planned.number},
                                                                       {QStringLiteral("Num_Página"), int(i + 1)},
                                                                       {QStringLiteral("Num_Layout"), layouts.at(i)},
                                                                       {QStringLiteral("ID_Usuário"), physicianId}});
            if (i == 0)
                firstPage = id;
        }
    }
    // The number of stills placed on the first page is capped by the stills available. Only a
    // signed exam with a picture layout places any. With 5 stills and pageStills 3, stills 0 to 2
    // go on page 1 and stills 3 and 4 go on the general page.
    const qsizetype onFirstPage = e.signedReport && e.pageLayout > 0 ? std::min<qsizetype>(e.pageStills, stills.size()) : 0;
    // The general page, with page and layout -1, is created only when some still is left over.
    // Otherwise general stays 0.
    const int general = stills.size() > onFirstPage
        ? rows.insert(QStringLiteral("Exame_Página"), {{QStringLiteral("Número_Exame"), planned.number},
                                                       {QStringLiteral("Num_Página"), -1},
                                                       {QStringLiteral("Num_Layout"), -1},
                                                       {QStringLiteral("ID_Usuário"), physicianId}})
        : 0;
    for (qsizetype i = 0; i < stills.size(); ++i) {
        // Notes are reused in turn. With two notes, the third still gets the first note again.
        const QString note = type.stillNotes.value(int(i % type.stillNotes.size()));
        // Exactly one still, the one at index videoStill, is flagged as video. A negative or
        // out-of-range index flags none.
        rows.insert(QStringLiteral("Exame_Imagem"), {{QStringLiteral("ID_Página"), i < onFirstPage ? firstPage : general},
                                                     {QStringLiteral("Imagem_Path"), stills.at(i)},
                                                     {QStringLiteral("Imagem_Descritivo"), DemoRtf::imageComment(note)},
                                                     {QStringLiteral("Video"), i == videoStill ? 1 : 0},
                                                     {QStringLiteral("ID_Usuário"), physicianId}});
    }
}

// printers gives the printer names for the four label buttons, in order. A shorter list leaves the
// remaining buttons with an empty name. The method needs workstationId from clinic().
void Writer::labels(const QStringList &printers)
{
    // Raw templates in the printers' own command language; the patient's
    // name over two lines of 30 characters.
    const QString identification = QStringLiteral(
        "^XA\r\n"
        "^FO30,20^A0N,28,28^FD@@Clinica,1,30@@^FS\r\n"
        "^FO30,55^A0N,24,24^FD@@Paciente,1,30@@^FS\r\n"
        "^FO30,82^A0N,24,24^FD@@Paciente,2,30@@^FS\r\n"
        "^FO30,112^A0N,22,22^FDNasc.: @@PacienteDataNascimento,1,10@@  Idade: @@PacienteIdade,1,3@@^FS\r\n"
        "^FO30,140^A0N,22,22^FD@@ExameTipo,1,30@@ - @@ExameDataEntrada,1,10@@^FS\r\n"
        "^FO30,170^BY2^BCN,60,Y,N,N^FD@@ExameNumero,1,12@@^FS\r\n"
        "^XZ\r\n");
    // The slide label carries the exam number, the patient's initials, the clinic code and the
    // type's sigla.
    const QString slide = QStringLiteral(
        "^XA\r\n"
        "^FO10,10^A0N,22,22^FD@@ExameNumero,1,12@@^FS\r\n"
        "^FO10,36^A0N,20,20^FD@@PacienteIniciais,1,10@@^FS\r\n"
        "^FO10,60^A0N,18,18^FD@@ClinicaCodigo,1,10@@ @@ExameTipoSigla,1,2@@^FS\r\n"
        "^XZ\r\n");
    const QVariant noText(QMetaType::fromType<QString>());
    // The ids of the identification, slide and dot-matrix labels are kept, because the printer row
    // below assigns them to the buttons.
    const int identificationId = rows.insert(QStringLiteral("Padrão_Etiqueta"),
        {{QStringLiteral("Nome"), QStringLiteral("Identificação")},
         {QStringLiteral("Descricao"), QStringLiteral("Etiqueta de identificação do pedido")},
         {QStringLiteral("Tipo_De_Impressão"), 2},
         {QStringLiteral("Template"), identification},
         {QStringLiteral("rpt"), noText}});
    const int slideId = rows.insert(QStringLiteral("Padrão_Etiqueta"),
        {{QStringLiteral("Nome"), QStringLiteral("Lâmina")},
         {QStringLiteral("Descricao"), QStringLiteral("Etiqueta de lâmina")},
         {QStringLiteral("Tipo_De_Impressão"), 2},
         {QStringLiteral("Template"), slide},
         {QStringLiteral("rpt"), noText}});
    // Print type 1 uses width and label count instead of a raw template.
    const int matrixId = rows.insert(QStringLiteral("Padrão_Etiqueta"),
        {{QStringLiteral("Nome"), QStringLiteral("Matricial")},
         {QStringLiteral("Descricao"), QStringLiteral("Identificação em impressora matricial")},
         {QStringLiteral("Tipo_De_Impressão"), 1},
         {QStringLiteral("ETQ_Width"), 8.9},
         {QStringLiteral("QTD_Etiqueta"), 1}});
    // Numbered labels of the "Etiquetas" window, through its label report.
    rows.insert(QStringLiteral("Padrão_Etiqueta"),
        {{QStringLiteral("Nome"), QStringLiteral("Série")},
         {QStringLiteral("Descricao"), QStringLiteral("Série numerada de etiquetas")},
         {QStringLiteral("Tipo_De_Impressão"), 0},
         {QStringLiteral("QTD_Etiqueta"), 10},
         {QStringLiteral("QTD_Por_Número"), 3},
         {QStringLiteral("Num_Etiqueta_Início"), 1},
         {QStringLiteral("Num_Etiqueta_Fim"), 10},
         {QStringLiteral("rpt"), QStringLiteral("Etiqueta.rpt")}});
    // The fourth button: the request's identification again, at the reception.
    rows.insert(QStringLiteral("Padrao_Etiqueta_Impressora"),
                {{QStringLiteral("Id_Computador"), workstationId},
                 {QStringLiteral("Id_Etiqueta_Identificacao"), identificationId},
                 {QStringLiteral("Identificacao_Impressora"), printers.value(0)},
                 {QStringLiteral("Id_Etiqueta_Lamina"), slideId},
                 {QStringLiteral("Lamina_Impressora"), printers.value(1)},
                 {QStringLiteral("Id_Etiqueta_Botao3"), matrixId},
                 {QStringLiteral("Etiqueta_Botao3_Impressora"), printers.value(2)},
                 {QStringLiteral("Id_Etiqueta_Botao4"), identificationId},
                 {QStringLiteral("Etiqueta_Botao4_Impressora"), printers.value(3)}});
}

} // namespace DemoClinicInternal
