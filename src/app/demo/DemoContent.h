#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// What the demo clinic holds: a small Brazilian pathology and endoscopy
// practice. Plain data; DemoClinic writes it.
namespace DemoContent {

enum class Stills { Histology, Smear, Endoscopy };

struct Template
{
    QString title;
    QString code;
    int kind = 0;               // Modelo_Tipo: 0 template, 1 reference text
    QStringList text;
    QStringList auxiliary;      // Procedimento: shown beside the report, never copied into it
};

struct Stage
{
    QString name;
    int kind = 1;               // ID_Etapa_Tipo
    QList<Template> templates;
    QStringList specialFields;  // columns of Etapa_Campos_Especiais set for the stage
};

struct StageGroup
{
    QString name;
    bool standard = false;      // the type's default group (Padrão)
    QList<Stage> stages;
};

struct ExamType
{
    int code = 0;               // Código_Tipo
    QString name;
    QString sigla;
    QString title;
    Stills stills = Stills::Histology;
    QList<StageGroup> groups;
    QStringList stillNotes;     // comments given to the images, in turn
};

struct HealthPlan
{
    QString name;
    QString ansRegistry;
    QStringList plans;
    QString category;           // Categoria_Código of its exams
};

struct Patient
{
    QString first, middle, last;
    QString sex;
    QDate birth;
    QString race, profession, mother;
    QString rg, cpfBase;        // the nine digits before the check digits
    QString street, district, city, state, cep;
    QString phone, email;
    QString record;             // Prontuário
    int healthPlan = 0, plan = 0;
    QString cardNumber;
};

struct Requester
{
    QString name, crm, title, email;
};

struct Source
{
    QString code, name, email, cnpj;   // the CNPJ as the registry stores it: digits
};

struct Category
{
    QString code, name;
    int chQuantity = 0;
    QString chValue;            // exact decimal text
};

struct Pathologist
{
    QString name, crm, email;
    bool standard = false;
};

struct Code
{
    int table = 0;              // Exame_CID.Tabela_Origem: 0 CID_OM, 1 CID_OT, 2 CID10
    QString code;
    QString organ;              // Orgão of an ICD-10 code, empty for none
};

struct Exam
{
    int type = 0;               // Código_Tipo
    int daysAgo = 0;
    int patient = 0;
    bool signedReport = false;
    bool printed = false;
    QString material;
    QString source;             // Procedência_Código
    int requester = 0;
    int stills = 0;
    int readyStages = 0;
    QList<QStringList> stageTexts;  // by stage position; empty for a stage not written yet
    QList<Code> codes;
    int block = 0, cellBlock = 0, slides = 0;
    QString fragments;
    // A signed report's first page: its layout and how many of the first
    // stills fill its slots; layout 0 is the text-only page.
    int pageLayout = 0;
    int pageStills = 0;
    // The stage group of the type the exam's stages come from, by its
    // position in ExamType::groups; 0 is the type's default group.
    int group = 0;
};

struct CodeEntry
{
    QString code, text;
};

struct Organ
{
    QString name;
    int type = 0;
};

QString clinicName();
QString clinicPhone();
QString clinicSite();
QString clinicEmail();
QString clinicAddress();

const QList<ExamType> &examTypes();
const QList<HealthPlan> &healthPlans();
const QList<Category> &categories();
const QList<Patient> &patients();
const QList<Requester> &requesters();
const QList<Source> &sources();
const QList<Pathologist> &pathologists();   // the first one is the physician user
const QStringList &materials();
// The extra exam types (type 4 exams name one).
const QStringList &extraExamTypes();
const QStringList &systems();               // "Genital feminino" sixth: the id cervical exams take
const QList<QPair<QString, QString>> &states();
const QList<CodeEntry> &icd10();
const QList<CodeEntry> &icdTopography();
const QList<CodeEntry> &icdMorphology();
const QList<Organ> &organs();
const QList<Exam> &exams();

// Every item the program asks Verifica_Permissão about.
const QStringList &permissionItems();
// Items the physician's profile may only view (value 1); the others are 2.
const QStringList &viewOnlyItems();
// The areas of the main window the profiles may enter.
const QList<int> &profileAreas();

// The echocardiography service (DemoContentEcho.cpp): its type, its patient
// (the last of patients()), that patient's exams, and the trainee
// physicians with their logins.
QList<ExamType> echocardiographyTypes();
QList<Patient> echocardiographyPatients();
QList<Exam> echocardiographyExams(int patient);
const QList<Pathologist> &trainees();
QStringList traineeLogins();

// Full name from the name parts, empty parts left out.
QString fullName(const Patient &patient);
// The CPF with its two check digits, written 000.000.000-00.
QString cpf(const QString &nineDigits);
} // namespace DemoContent
