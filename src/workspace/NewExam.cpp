/*
 * Prepares, checks and inserts a new exam. The functions cover checking the layout for the fields
 * a new exam needs, filling starting values, obtaining a typed or automatic number, reading which
 * fields are mandatory, checking the panel before saving, turning panel values into column values,
 * and inserting the exam. Refusals carry a text, a title and the field to focus, with an empty
 * field when none applies. create writes the Exame row, the general page's images and their
 * overlays inside one transaction, and removes image files it copied when that fails; failures of
 * the stage and responsible rows are returned as warnings and do not stop the save.
 */
#include "workspace/NewExam.h"

#include "app/BasVellumar.h"
#include "app/MessageService.h"
#include "app/SettingsStore.h"
#include "app/StringTable.h"
#include "components/datalibrary/ExamStageSet.h"
#include "components/datalibrary/TransactionScope.h"
#include "components/text/RtfDocuments.h"
#include "data/exams/ExamCounter.h"
#include "media/pages/ExamPages.h"
#include "patients/PatientRecord.h"
#include "workspace/ExamFieldRules.h"
#include "workspace/ExamPatient.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>

ExamAnnouncer::~ExamAnnouncer() = default;

namespace NewExam {

namespace {

const QString kAttention = Messages::attentionTitle();

bool isEmptyValue(const QVariant &value)
{
    // Null, invalid or whitespace-only values all count as empty; a numeric 0 does not, since its
    // text is "0".
    return value.isNull() || !value.isValid() || value.toString().trimmed().isEmpty();
}

QVariant nullText()
{
    // A null QVariant that still has QString as its type, so a cleared text is bound as a typed
    // NULL.
    return QVariant(QMetaType::fromType<QString>());
}

QSqlQuery prepared(const QSqlDatabase &db, const QString &sql, const QVariantList &binds)
{
    // Values are bound positionally, one for each ? in order.
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant &v : binds)
        q.addBindValue(v);
    return q;
}

// A date as the panel holds it: a date value, ISO text, or text in the
// language's order.
QDate panelDate(const QVariant &value, int languageIndex)
{
    if (value.typeId() == QMetaType::QDate)
        return value.toDate();
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().date();
    const QString text = value.toString().trimmed();
    // Only the first ten characters are tried as ISO, so ISO text with a trailing time part still
    // yields its date.
    QDate date = QDate::fromString(text.left(10), Qt::ISODate);
    if (date.isValid())
        return date;
    // Language index 1 reads month first, and any other index reads day first; four-digit years
    // are tried before two-digit ones, and text that matches nothing gives an invalid QDate.
    for (const QString &format : languageIndex == 1 ? QStringList{QStringLiteral("M/d/yyyy"), QStringLiteral("M/d/yy")}
                                                    : QStringList{QStringLiteral("d/M/yyyy"), QStringLiteral("d/M/yy")}) {
        date = QDate::fromString(text, format);
        if (date.isValid())
            return date;
    }
    return {};
}

QString sigla(const QSqlDatabase &db, int typeCode, bool *found, QSqlError *error)
{
    // found stays false both when the query fails (error is set) and when no type has the code;
    // checkTypedNumber tells these apart with error.isValid().
    QSqlQuery q = prepared(db, QStringLiteral("SELECT Sigla FROM Exame_Tipo WHERE Código_Tipo = ?"), {typeCode});
    *found = false;
    if (!q.exec()) {
        *error = q.lastError();
        return {};
    }
    if (!q.next())
        return {};
    *found = true;
    return q.value(0).toString().trimmed();
}

// Exame's columns as the engine keeps them, by case-blind name: the
// identifiers written come from here, never from a layout file.
QHash<QString, QString> examColumns(const QSqlDatabase &db)
{
    QHash<QString, QString> columns;
    QSqlQuery q(db);
    // The filter matches no rows, so only the column list comes back; a failed query gives an
    // empty hash, which create treats as an error.
    if (!q.exec(QStringLiteral("SELECT * FROM Exame WHERE 1 = 0")))
        return columns;
    const QSqlRecord record = q.record();
    // Keys are lower-cased for lookup, and values keep the engine's own spelling.
    for (int i = 0; i < record.count(); ++i)
        columns.insert(record.fieldName(i).toLower(), record.fieldName(i));
    return columns;
}

} // namespace

const QStringList &requiredLayoutFields()
{
    static const QStringList fields{
        QStringLiteral("Número_Exame"),   QStringLiteral("Tipo_Exame"),           QStringLiteral("ID_Cliente"),
        QStringLiteral("Sair_Impresso"),  QStringLiteral("Sair_Site"),            QStringLiteral("Sair_EmailProcedência"),
        QStringLiteral("Sair_EmailRequisitante"), QStringLiteral("Sair_EmailPaciente"),
    };
    return fields;
}

QStringList missingLayoutFields(const QStringList &layoutFields)
{
    QStringList missing;
    for (const QString &field : requiredLayoutFields()) {
        bool present = false;
        for (const QString &name : layoutFields)
            present = present || name.trimmed().compare(field, Qt::CaseInsensitive) == 0;
        if (!present)
            missing << field;
    }
    return missing;
}

Refusal layoutRefusal()
{
    // The third member is empty because the refusal concerns the layout as a whole, not one
    // field's value.
    return {QStringLiteral("Para cadastrar um  novo exame, o preferido ativo tem de ter, no mínimo, os seguintes campos 'Tipo "
                           "de Exame', 'Número de Exame', 'Logotipo' e os campos de configuração de saída de exame 'Impressos', "
                           "'E-mail proced.', 'E-mail requis.', 'E-mail paciente' e 'Site'."),
            kAttention, QString()};
}

Values defaults(const QSqlDatabase &db, const PatientRecord &patient, int userId, const SettingsStore &store,
                const QDate &today)
{
    Values values;
    // The client remembered in settings is converted to int; an empty setting adds nothing.
    const QString client = store.text(SettingKeys::LastClient);
    if (!client.isEmpty())
        values << qMakePair(QStringLiteral("ID_Cliente"), QVariant(client.toInt()));
    QSqlQuery repeat = prepared(db, QStringLiteral("SELECT RepeteResponsavel FROM Padrao_Varios WHERE ID_Usuario = ?"), {userId});
    // The responsible pathologist is repeated only when the user's Padrao_Varios row sets
    // RepeteResponsavel; a failed query or a missing row skips it.
    if (repeat.exec() && repeat.next() && repeat.value(0).toInt() != 0) {
        const QString responsible = store.text(SettingKeys::LastResponsiblePathologist);
        if (!responsible.isEmpty())
            values << qMakePair(QStringLiteral("Patologista_Responsável"), QVariant(responsible));
    }
    values << qMakePair(QStringLiteral("Data_Exame"), QVariant(today));
    // Printed output on by default, so checkSave's rule of at least one output type already holds.
    values << qMakePair(QStringLiteral("Sair_Impresso"), QVariant(1));
    // 1 is the value checkSave refuses as 'not applicable' when FaturarPor is mandatory.
    values << qMakePair(QStringLiteral("ID_FaturarPor"), QVariant(1));
    values << qMakePair(QStringLiteral("Valor_Exame"), QVariant(0));
    values << qMakePair(QStringLiteral("ID_Paciente"), QVariant(patient.id()));
    // The patient's own fields follow the fixed defaults; if a name repeats, create's put keeps
    // the later value.
    values << ExamPatient::examValues(patient, today);
    const auto flag = [&patient](const char *name) {
        const QVariant v = patient.value(QString::fromLatin1(name));
        // Null or zero in the patient row gives 0, and any other number gives 1.
        return QVariant(v.isNull() || v.toInt() == 0 ? 0 : 1);
    };
    values << qMakePair(QStringLiteral("PVPacienteEmailAvisar"), flag("PVEmailAvisar"));
    values << qMakePair(QStringLiteral("PVPacientePermitirVisualizar"), flag("PVPermitirVisualizar"));
    return values;
}

// --- Exam numbers ----------------------------------------------------------

QString completeTypedNumber(const QString &typed, const QString &code)
{
    // The last two characters are upper-cased only when there are more than two, and then the
    // type's code is appended unless the number already ends with it; for example, "45ap" with
    // code "AP" stays "45AP", and "45" becomes "45AP".
    QString number = typed.trimmed();
    if (number.size() > 2)
        number = number.left(number.size() - 2) + number.right(2).toUpper();
    const QString upperCode = code.trimmed().toUpper();
    if (!upperCode.isEmpty() && !number.endsWith(upperCode))
        number += upperCode;
    return number;
}

bool isAcceptableNumber(const QString &text)
{
    // Both the plain-name test and the character scan must pass: glob characters, control and
    // format characters, and any whitespace are refused.
    if (!BasVellumar::IsValidPlainName(text))
        return false;
    static const QString glob = QStringLiteral("*?[]{}\"");
    for (const QChar c : text) {
        if (glob.contains(c) || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format
            || c.isSpace())
            return false;
    }
    return true;
}

NumberCheck checkTypedNumber(const QSqlDatabase &db, const QString &typed, int typeCode)
{
    NumberCheck check;
    // A code of 0 or below means no type was chosen, so the number is not examined.
    if (typeCode <= 0) {
        check.result = NumberCheck::Result::NoType;
        check.refusal = {st(Str::ChooseExamType), st(Str::Attention), QStringLiteral("Tipo_Exame")};
        return check;
    }
    bool found = false;
    QSqlError error;
    const QString code = sigla(db, typeCode, &found, &error);
    // Only a failed query stops here; an unknown type gives an empty code, and the number is then
    // checked without a suffix.
    if (error.isValid()) {
        check.refusal = {Messages::failedWhile(QStringLiteral("ler o tipo de exame")), kAttention, QString()};
        return check;
    }
    const QString text = typed.trimmed();
    if (text.isEmpty()) {
        check.result = NumberCheck::Result::Empty;
        check.refusal = {st(Str::TypeExamNumber), st(Str::Attention), QStringLiteral("Número_Exame")};
        return check;
    }
    // The typed text itself, and what completing it makes of it.
    const QString number = completeTypedNumber(text, code);
    // Both forms must pass, so appending the code can neither rescue a refused text nor slip in a
    // refused suffix.
    if (!isAcceptableNumber(text) || !isAcceptableNumber(number)) {
        check.result = NumberCheck::Result::Invalid;
        check.refusal = {st(Str::InvalidExamNumber), st(Str::Attention), QStringLiteral("Número_Exame")};
        return check;
    }
    // Número_Exame is the key of every exam table, whatever the type.
    QSqlQuery q = prepared(db, QStringLiteral("SELECT COUNT(*) FROM Exame WHERE Número_Exame = ?"), {number});
    // A failed count returns a refusal with no field and does not set result here.
    if (!q.exec() || !q.next()) {
        check.refusal = {Messages::failedWhile(QStringLiteral("procurar o exame")), kAttention, QString()};
        return check;
    }
    if (q.value(0).toInt() > 0) {
        check.result = NumberCheck::Result::Duplicate;
        check.refusal = {st(Str::ExamAlreadyRegistered), st(Str::Attention), QStringLiteral("Número_Exame")};
        return check;
    }
    check.result = NumberCheck::Result::Ok;
    // The completed form is what is returned and later inserted, not the typed text.
    check.number = number;
    return check;
}

QString automaticNumber(const QSqlDatabase &db, int typeCode, const QDate &today, QString *error)
{
    ExamCounter counter(db);
    const ExamCounter::Result result = counter.nextNumber(typeCode, today);
    if (result.ok())
        return result.number;
    // A type without automatic numbering returns an empty number and leaves error untouched; any
    // other failure fills error, using a fixed text when the counter gave none.
    if (error && result.status != ExamCounter::Status::NotAutomatic)
        *error = result.error.text.isEmpty() ? QStringLiteral("O número automático não pôde ser obtido.") : result.error.text;
    return {};
}

// --- Saving ----------------------------------------------------------------

bool Mandatory::isMandatory(const QString &field) const
{
    // Names are compared without regard to case, since the columns' spelling can differ from the
    // panel's.
    for (const QString &name : fields)
        if (name.compare(field, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

namespace {

Mandatory readMandatory(QSqlQuery &q, QSqlError *error)
{
    Mandatory mandatory;
    if (!q.exec()) {
        if (error)
            *error = q.lastError();
        return mandatory;
    }
    // No row for the type means nothing is mandatory, and no error is set.
    if (!q.next())
        return mandatory;
    // These columns identify the row rather than flag a field, and they are compared in lower
    // case.
    static const QStringList notFlags{QStringLiteral("id_campos_obrigatórios"), QStringLiteral("id_tipo_exame"),
                                      QStringLiteral("id_tipo_exame_extra"), QStringLiteral("id_usuário")};
    const QSqlRecord record = q.record();
    for (int i = 0; i < record.count(); ++i) {
        const QString name = record.fieldName(i);
        // A column counts as mandatory when its value is non-null and non-zero; its name is the
        // field's name.
        if (notFlags.contains(name.toLower()) || q.value(i).isNull() || q.value(i).toInt() == 0)
            continue;
        // FaturarPor is kept apart because checkSave applies a different rule to it: it refuses
        // the value 1 as well as an empty value.
        if (name.compare(QLatin1String("FaturarPor"), Qt::CaseInsensitive) == 0)
            mandatory.faturarPor = true;
        else
            mandatory.fields << name;
    }
    return mandatory;
}

} // namespace

Mandatory mandatoryFields(const QSqlDatabase &db, int typeCode, QSqlError *error)
{
    // Only the first row in ID order is read, since readMandatory takes a single next().
    QSqlQuery q = prepared(db, QStringLiteral("SELECT * FROM Padrão_Campos_Obrigatórios WHERE ID_Tipo_Exame = ? "
                                              "ORDER BY ID_CAmpos_Obrigatórios"),
                           {typeCode});
    return readMandatory(q, error);
}

Mandatory mandatoryFields(const QSqlDatabase &db, int typeCode, const QString &extraType, QSqlError *error)
{
    // Only type 4 is split by extra type; every other type ignores extraType.
    if (typeCode != 4)
        return mandatoryFields(db, typeCode, error);
    // Every extra type has a row of its own under type 4.
    const QString extra = extraType.trimmed();
    // An empty extra type matches rows whose extra type is NULL or empty text.
    QSqlQuery q = extra.isEmpty()
        ? prepared(db, QStringLiteral("SELECT * FROM Padrão_Campos_Obrigatórios WHERE ID_Tipo_Exame = 4 "
                                      "AND (ID_Tipo_Exame_Extra IS NULL OR ID_Tipo_Exame_Extra = '') "
                                      "ORDER BY ID_CAmpos_Obrigatórios"),
                   {})
        : prepared(db, QStringLiteral("SELECT * FROM Padrão_Campos_Obrigatórios WHERE ID_Tipo_Exame = 4 "
                                      "AND ID_Tipo_Exame_Extra = ? ORDER BY ID_CAmpos_Obrigatórios"),
                   {extra});
    return readMandatory(q, error);
}

Refusal checkSave(const Panel &panel, bool numberConfirmed, const Mandatory &mandatory, int languageIndex, const QDate &today)
{
    // Panel keys are upper case, so each lookup upper-cases the name; for example, Data_Exame is
    // looked up as DATA_EXAME.
    const auto has = [&panel](const QString &field) { return panel.contains(field.toUpper()); };
    const auto value = [&panel](const QString &field) { return panel.value(field.toUpper()).value; };
    const auto filled = [&](const QString &field) { return !isEmptyValue(value(field)); };
    const auto refuse = [](int entry, const QString &field) { return Refusal{st(entry), st(Str::Attention), field}; };

    // Checks run in a fixed order, and the first failure is returned with its field, so the window
    // focuses one field at a time.
    if (value(QStringLiteral("Tipo_Exame")).toInt() == 0)
        return refuse(Str::ChooseExamTypeToSave, QStringLiteral("Tipo_Exame"));
    if (!numberConfirmed || !filled(QStringLiteral("Número_Exame")))
        return refuse(Str::TypeExamNumberAndEnter, QStringLiteral("Número_Exame"));

    for (const QString &field : mandatory.fields) {
        // A mandatory field the panel does not show is skipped rather than refused.
        if (!has(field) || filled(field))
            continue;
        const QString caption = panel.value(field.toUpper()).caption;
        return Refusal{st(Str::FieldQuoteStart) + caption + st(Str::MandatoryFieldEnd), st(Str::Attention), field};
    }

    // Each field is checked when it has a value or is mandatory.
    const auto checked = [&](const QString &field) { return has(field) && (filled(field) || mandatory.isMandatory(field)); };
    const auto valid = [&](const QString &field) {
        return ExamFieldRules::FieldExameOK(field, value(field), languageIndex);
    };
    const QString examDateField = QStringLiteral("Data_Exame");
    if (checked(examDateField) && !valid(examDateField))
        return refuse(Str::TypeDateToSave, examDateField);
    // The exam date is parsed even when that field was not checked; an invalid date turns off
    // every comparison against it below.
    const QDate examDate = panelDate(value(examDateField), languageIndex);
    const QString exitField = QStringLiteral("Data_Saída");
    if (checked(exitField)) {
        if (!valid(exitField))
            return refuse(Str::TypeDateToSave, exitField);
        const QDate exit = panelDate(value(exitField), languageIndex);
        if (examDate.isValid() && exit.isValid() && exit < examDate)
            return Refusal{QStringLiteral("Data de saída menor que data do exame."), kAttention, exitField};
    }
    const QString responsible = QStringLiteral("Patologista_Responsável");
    if (checked(responsible) && !valid(responsible))
        return refuse(Str::ChooseResponsible, responsible);
    const QString menstruation = QStringLiteral("Data_Mestruação");
    // Checked only while its panel entry is unlocked; it must be a valid date not after the exam
    // date.
    if (checked(menstruation) && panel.value(menstruation.toUpper()).unlocked) {
        const QDate date = panelDate(value(menstruation), languageIndex);
        if (!ExamFieldRules::Verifica_Data(value(menstruation), languageIndex) || !date.isValid())
            return refuse(Str::TypeLastPeriodToSave, menstruation);
        if (examDate.isValid() && date > examDate)
            return refuse(Str::LastPeriodAfterExam, menstruation);
    }
    const QString collection = QStringLiteral("Data_coleta");
    if (checked(collection)) {
        if (!valid(collection))
            return refuse(Str::TypeCollectionDateToSave, collection);
        const QDate date = panelDate(value(collection), languageIndex);
        if (examDate.isValid() && date.isValid() && date > examDate)
            return refuse(Str::CollectionAfterExam, collection);
    }
    const QString sex = QStringLiteral("Sexo");
    if (checked(sex) && !valid(sex))
        return refuse(Str::ChoosePatientSex, sex);
    const QString birth = QStringLiteral("Data_Nascimento");
    if (checked(birth)) {
        if (!valid(birth))
            return refuse(Str::TypeBirthDateToSave, birth);
        const QDate date = panelDate(value(birth), languageIndex);
        // A birth date later than today is refused; an unparsable one was already refused by
        // valid().
        if (date.isValid() && date > today)
            return refuse(Str::BirthAfterToday, birth);
    }
    const QString age = QStringLiteral("Idade");
    if (checked(age) && !valid(age))
        return refuse(Str::TypeAgeToSave, age);
    const QString billing = QStringLiteral("ID_FaturarPor");
    // Validated only when filled; the next check refuses an empty value or 1 when FaturarPor is
    // flagged mandatory.
    if (has(billing) && filled(billing) && !valid(billing))
        return Refusal{QStringLiteral("Para salvar, escolha o 'Faturar Por'."), st(Str::Attention), billing};
    if (has(billing) && mandatory.faturarPor && (!filled(billing) || value(billing).toInt() == 1))
        return Refusal{QStringLiteral("Como o campo 'Faturar Por' está marcado como obrigatório deve-se escolher um valor "
                                      "diferente de 'Não se aplica'."),
                       st(Str::Attention), billing};
    const QString plan = QStringLiteral("Convênio");
    if (checked(plan) && !valid(plan))
        return refuse(Str::ChooseHealthPlan, plan);
    const QString client = QStringLiteral("ID_Cliente");
    // Checked without has(), unlike the fields above.
    if (!filled(client))
        return Refusal{QStringLiteral("Escolha um logotipo na lista."), st(Str::Attention), client};
    // The quantities are tested for being numeric only when shown and filled.
    for (const auto &[field, entry] : {std::pair{QStringLiteral("QTD_CH"), Str::TypeChQuantity}, std::pair{QStringLiteral("QTD_EXAMES"), Str::TypeExamQuantity}}) {
        if (has(field) && filled(field) && !ExamFieldRules::isNumeric(value(field)))
            return refuse(entry, field);
    }
    const QString examValue = QStringLiteral("Valor_Exame");
    // Whenever shown, the value must be numeric, even when empty; defaults gives it 0.
    if (has(examValue) && !ExamFieldRules::isNumeric(value(examValue)))
        return Refusal{QStringLiteral("O valor do exame deve ser numérico."), st(Str::Attention), examValue};

    bool output = false;
    // At least one output flag must be non-zero; the refusal focuses Sair_Impresso.
    for (const char *field : {"Sair_Impresso", "Sair_EmailProcedência", "Sair_EmailPaciente", "Sair_EmailRequisitante", "Sair_Site"})
        output = output || value(QString::fromUtf8(field)).toInt() != 0;
    if (!output)
        return Refusal{QStringLiteral("É obrigatório configurar ao menos um tipo de saída para o exame."), kAttention,
                       QStringLiteral("Sair_Impresso")};
    return {};
}

Values rowValues(const QSqlDatabase &db, const Panel &panel, bool skipEmpty, int languageIndex)
{
    Values values;
    // Keys are the panel's upper-case names; create maps them back to Exame's columns without
    // regard to case.
    for (auto it = panel.cbegin(); it != panel.cend(); ++it) {
        const QString field = it.key();
        const QVariant value = it->value;
        const bool empty = isEmptyValue(value);
        // The number is always left out, since create puts the checked number itself; empty values
        // are dropped only with skipEmpty.
        if (field == QStringLiteral("NÚMERO_EXAME") || (empty && skipEmpty))
            continue;
        if (field == QLatin1String("VALOR_EXAME")) {
            // After trimming, the text goes through DecimalCommaToPoint; it is not turned into
            // NULL when empty.
            values << qMakePair(field, QVariant(BasVellumar::DecimalCommaToPoint(value.toString().trimmed())));
        } else if (field == QStringLiteral("PACIENTE_MÉDICO")) {
            const QString doctor = value.toString().trimmed();
            values << qMakePair(field, empty ? nullText() : QVariant(doctor));
            QString crm, title;
            // The doctor's CRM and title are looked up by name and written alongside; an empty
            // doctor skips the query, and an empty or unknown one writes both as empty text.
            QSqlQuery q = prepared(db, QStringLiteral("SELECT Paciente_Médico_CRM, DR_DRA FROM Paciente_Médico WHERE Paciente_Médico = ?"),
                                   {doctor});
            if (!empty && q.exec() && q.next()) {
                crm = q.value(0).toString();
                title = q.value(1).toString();
            }
            values << qMakePair(QStringLiteral("PACIENTE_MÉDICO_CRM"), QVariant(crm));
            values << qMakePair(QStringLiteral("PACIENTE_MÉDICO_DR_DRA"), QVariant(title));
        } else if (field == QLatin1String("ESTADO")) {
            values << qMakePair(field, empty ? nullText() : QVariant(value.toString().trimmed().toUpper()));
        } else if (field == QLatin1String("ID_CONVENIO_PLANO")) {
            // An empty plan becomes a NULL typed as int, and any other value goes through toInt().
            values << qMakePair(field, empty ? QVariant(QMetaType::fromType<int>()) : QVariant(value.toInt()));
        } else if (field.startsWith(QLatin1String("DATA"))) {
            const QDate date = panelDate(value, languageIndex);
            // A Data_Saída held as date-time is kept whole, so its time is stored; every other
            // date field becomes a date, or a NULL date when empty or unparsable.
            if (field == QStringLiteral("DATA_SAÍDA") && value.typeId() == QMetaType::QDateTime)
                values << qMakePair(field, value);
            else
                values << qMakePair(field, empty || !date.isValid() ? QVariant(QMetaType::fromType<QDate>()) : QVariant(date));
        } else if (value.typeId() == QMetaType::QString) {
            // Any other text is trimmed, and empty text becomes a typed NULL.
            values << qMakePair(field, empty ? nullText() : QVariant(value.toString().trimmed()));
        } else {
            values << qMakePair(field, value);
        }
    }
    return values;
}

Created create(const QSqlDatabase &db, const QString &number, int typeCode, int userId, const Values &values,
               const Folders &folders, const QDate &today)
{
    Created created;
    const auto fail = [&created](const QString &context, const QSqlError &error) {
        created.ok = false;
        created.context = context;
        created.error = error;
        return created;
    };
    // Checked again here because create can be called with a number that did not come through
    // checkTypedNumber.
    if (!isAcceptableNumber(number))
        return fail(st(Str::InvalidExamNumber), QSqlError());

    // Every value goes under the column's own name; names Exame lacks are not written.
    const QHash<QString, QString> columns = examColumns(db);
    // Without the column list no column can be named, so the insert is abandoned before the
    // transaction begins.
    if (columns.isEmpty())
        return fail(QStringLiteral("Ao salvar o exame ocorreu o erro "), db.lastError());
    QStringList names;
    QVariantList binds;
    // put maps a field to Exame's column without regard to case, drops names Exame lacks, and
    // replaces the value of a column already listed; the fixed values put after the panel's
    // therefore take precedence.
    const auto put = [&](const QString &field, const QVariant &value) {
        const QString column = columns.value(field.toLower());
        if (column.isEmpty())
            return;
        const int at = names.indexOf(column);
        if (at >= 0) {
            binds[at] = value;
            return;
        }
        names << column;
        binds << value;
    };
    for (const auto &[field, value] : values)
        put(field, value);
    put(QStringLiteral("Número_Exame"), number);
    put(QStringLiteral("Tipo_Exame"), typeCode);
    put(QStringLiteral("ID_Usuário"), userId);
    // The panel's Data_Exame is kept only when it holds a valid date; otherwise today is put.
    const int dateAt = names.indexOf(columns.value(QStringLiteral("data_exame")));
    if (dateAt < 0 || !binds.at(dateAt).toDate().isValid())
        put(QStringLiteral("Data_Exame"), today);
    put(QStringLiteral("Diagnóstico"), RtfDocuments::emptyReport());
    // Type 1 starts with one Bloco, and type 5 with one CellBlock and one Lâmina.
    if (typeCode == 1)
        put(QStringLiteral("Bloco"), 1);
    if (typeCode == 5) {
        put(QStringLiteral("CellBlock"), 1);
        put(QStringLiteral("Lâmina"), 1);
    }

    // The insert, the general page and the images all run under this transaction and are kept only
    // if it commits.
    TransactionScope transaction(db);
    if (!transaction.begin())
        return fail(QStringLiteral("Ao salvar o exame ocorreu o erro "), transaction.lastError());

    QStringList marks;
    for (int i = 0; i < names.size(); ++i)
        marks << QStringLiteral("?");
    // Column names come from the engine's own list and never from panel text, and every value is
    // bound.
    QSqlQuery insert = prepared(db, QStringLiteral("INSERT INTO Exame (%1) VALUES (%2)").arg(names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                                binds);
    if (!insert.exec())
        return fail(QStringLiteral("Ao salvar o exame ocorreu o erro "), insert.lastError());

    // A failed stage or responsible row is told; the exam is saved all the same.
    ExamStageSet stages(db.connectionName());
    // The stage failure is wrapped as a statement error, with the stage set's error number as its
    // native code.
    if (!stages.addStages(number, typeCode, userId))
        created.warnings << qMakePair(QStringLiteral("Ao adicionar as etapas para este exame, ocorreu o seguinte erro: "),
                                      QSqlError(QString(), stages.lastErrorText(), QSqlError::StatementError,
                                                QString::number(stages.lastErrorNumber())));
    {
        // The responsible row runs in a scope of its own, committed or rolled back independently,
        // so its failure leaves the exam in place.
        TransactionScope step(db);
        step.begin();
        // ID_Responsável stays a NULL int unless the responsible name matches a Patologista row;
        // with duplicate names, the lowest ID is used.
        QVariant responsibleId(QMetaType::fromType<int>());
        const int responsibleAt = names.indexOf(columns.value(QStringLiteral("patologista_responsável")));
        if (responsibleAt >= 0 && !isEmptyValue(binds.at(responsibleAt))) {
            QSqlQuery find = prepared(db, QStringLiteral("SELECT ID_Patologista FROM Patologista WHERE Patologista_Nome = ? "
                                                         "ORDER BY ID_Patologista"),
                                      {binds.at(responsibleAt)});
            if (find.exec() && find.next())
                responsibleId = find.value(0).toInt();
            find.finish();
        }
        QSqlQuery responsible = prepared(db, QStringLiteral("INSERT INTO Exame_Responsável (Número_Exame, ID_Responsável) VALUES (?, ?)"),
                                         {number, responsibleId});
        if (responsible.exec()) {
            step.commit();
        } else {
            created.warnings << qMakePair(Messages::failedWhile(QStringLiteral("adicionar Exame_Responsável")), responsible.lastError());
            step.rollback();
        }
    }

    ExamPages pages(db, ExamPages::Context{number, userId, folders});
    // A page id of 0 or below aborts, reporting the connection's last error.
    const qint64 generalPage = pages.Retorna_Id_Pagina_Geral();
    if (generalPage <= 0)
        return fail(Messages::failedWhile(QStringLiteral("criar a página geral do exame")), db.lastError());

    // The drawings of type 3 and the type's reference images, as images of the
    // general page. Files copied here go again unless the rows commit.
    QStringList sources;
    // sources and overlays stay parallel: index i of each belongs to the same image, and an empty
    // overlay means none.
    QList<QString> overlays;
    if (typeCode == 3) {
        QSqlQuery drawings = prepared(db, QStringLiteral("SELECT Colposcópico_Vulva, Colposcópico_Vulva1, Colposcópico_Quadrante "
                                                         "FROM Exame_Tipo WHERE Código_Tipo = 3"),
                                      {});
        if (!drawings.exec())
            return fail(Messages::failedWhile(QStringLiteral("ler o tipo de exame")), drawings.lastError());
        if (drawings.next()) {
            const char *files[] = {"Vulva.jpg", "Vulva1.jpg", "Quadrante.jpg"};
            // Each non-zero flag among the three columns adds its drawing, in the order Vulva,
            // Vulva1, Quadrante.
            for (int i = 0; i < 3; ++i) {
                if (!drawings.value(i).isNull() && drawings.value(i).toInt() != 0) {
                    sources << folders.specialImages + QString::fromLatin1(files[i]);
                    overlays << QString();
                }
            }
        }
        drawings.finish();
    }
    QSqlQuery references = prepared(db, QStringLiteral("SELECT i.Imagem, a.ApliqueXML FROM Exame_Tipo_Imagem i "
                                                       "LEFT JOIN Aplique_Exame_Tipo_Imagem a ON a.ID_Exame_Tipo_Imagem = i.ID_Exame_Tipo_Imagem "
                                                       "WHERE i.ID_Exame_Tipo = ? AND i.InserirAoCriarExame = 1 "
                                                       "ORDER BY i.ID_Exame_Tipo_Imagem"),
                                    {typeCode});
    if (!references.exec())
        return fail(Messages::failedWhile(QStringLiteral("abrir a tabela de imagens especiais")), references.lastError());
    // Only the type's images marked InserirAoCriarExame are taken; the left join supplies an
    // overlay when one exists.
    while (references.next()) {
        const QString name = references.value(0).toString().trimmed();
        // A stored name is a plain file name in the folder, never a path or a pattern.
        if (!name.isEmpty() && QFileInfo(name).fileName() == name) {
            sources << folders.examTypeImages + name;
            overlays << references.value(1).toString();
        }
    }
    references.finish();

    QStringList copied;
    const auto removeCopies = [&copied] {
        for (const QString &file : copied)
            QFile::remove(file);
    };
    for (int i = 0; i < sources.size(); ++i) {
        // A missing source file is skipped and not counted.
        if (!QFileInfo::exists(sources.at(i)))
            continue;
        // An empty target name or a failed copy removes every file copied so far and aborts the
        // whole creation.
        const QString target = pages.Nome_Imagem_Laudo();
        if (target.isEmpty() || !QFile::copy(sources.at(i), target)) {
            removeCopies();
            return fail(QStringLiteral("Ao copiar a imagem '%1', ocorreu um erro.").arg(sources.at(i)), QSqlError());
        }
        copied << target;
        QSqlQuery image = prepared(db, QStringLiteral("INSERT INTO Exame_Imagem (ID_Página, Imagem_Path, Video, ID_Usuário) VALUES (?, ?, 0, ?)"),
                                   {generalPage, ExamPages::storedName(target), userId});
        if (!image.exec()) {
            removeCopies();
            return fail(Messages::failedWhile(QStringLiteral("adicionar a imagem ao exame")), image.lastError());
        }
        if (!overlays.at(i).isEmpty()) {
            // The new image's id is taken as the highest on the general page, then used for its
            // overlay row.
            QSqlQuery id = prepared(db, QStringLiteral("SELECT MAX(ID_Imagem) FROM Exame_Imagem WHERE ID_Página = ?"), {generalPage});
            if (!id.exec() || !id.next()) {
                removeCopies();
                return fail(Messages::failedWhile(QStringLiteral("adicionar a imagem ao exame")), id.lastError());
            }
            const QVariant imageId = id.value(0);
            id.finish();
            QSqlQuery overlay = prepared(db, QStringLiteral("INSERT INTO ApliqueXML (Id_Imagem, ApliqueXML) VALUES (?, ?)"),
                                         {imageId, overlays.at(i)});
            if (!overlay.exec()) {
                removeCopies();
                return fail(Messages::failedWhile(QStringLiteral("adicionar a imagem ao exame")), overlay.lastError());
            }
        }
        // Counts only images whose rows were all inserted.
        ++created.images;
    }
    // A failed commit removes the copied files, since their rows are not kept.
    if (!transaction.commit()) {
        removeCopies();
        return fail(QStringLiteral("Ao salvar o exame ocorreu o erro "), transaction.lastError());
    }
    created.ok = true;
    return created;
}

} // namespace NewExam
