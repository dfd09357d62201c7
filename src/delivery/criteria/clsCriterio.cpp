/*
 * Holds one set of exam criteria, moves it to and from the settings store, and turns it into a
 * parameterised SQL statement over the exams the profile may see. Each set keeps its values in its
 * own section, while the start and end dates go to a section shared by every set. normaliseDates
 * recomputes the dates from the date kind after each read and before each statement, so a
 * last-days set always ends on today. A clock given at construction replaces the system date
 * wherever the class needs today.
 */
#include "delivery/criteria/clsCriterio.h"

#include "app/Session.h"
#include "app/SettingsStore.h"

#include <QDateTime>
#include <QStringList>

// SharedDatesSection holds Data_Início and Data_Fim for every set read or saved here, whatever
// section the other values use.
const QString clsCritério::MainListSection = QStringLiteral("Critério");
const QString clsCritério::SharedDatesSection = QStringLiteral("Assinatura");

namespace {

// Shared by Get_SQLWhere and visibleExam, so both see only the exam types linked to the profile.
const QString kFrom = QStringLiteral(" FROM Perfil_TipoExame ") + QStringLiteral(" INNER JOIN (Exame_Tipo ")
                      // The unary plus keeps the engines off the type index: a
                      // profile sees most of the clinic's exams, and walking the
                      // date index from the newest stops at the row limit, where
                      // the type index would read and sort every exam of those
                      // types. Integers on both sides: the same rows either way.
                      + QStringLiteral(" INNER JOIN Exame ON Exame_Tipo.Código_Tipo = +Exame.Tipo_Exame) ")
                      + QStringLiteral(" ON Perfil_TipoExame.Id_Tipo_Exame = Exame_Tipo.Código_Tipo ");

// Falls back when the text is not an integer or lies outside low to high; for example, Prontos
// stored as "7" reads as the fallback.
int storedNumber(const SettingsStore &store, const QString &section, const QString &key, int fallback, int low, int high)
{
    bool ok = false;
    const int n = store.value(section, key).trimmed().toInt(&ok);
    return ok && n >= low && n <= high ? n : fallback;
}

// True for "True" in any letter case or for any nonzero integer; "False", "0", empty or other text
// give false. The "True" and "False" that Salva_Critérios writes read back unchanged.
bool storedFlag(const SettingsStore &store, const QString &section, const QString &key)
{
    const QString text = store.value(section, key).trimmed();
    if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    bool ok = false;
    const int n = text.toInt(&ok);
    return ok && n != 0;
}

QString flagText(bool on)
{
    return on ? QStringLiteral("True") : QStringLiteral("False");
}

// " AND <column> = 1 " for yes, "= 0" for no, nothing for any.
QString triState(int value, const QString &yes, const QString &no)
{
    switch (value) {
    case clsCritério::Yes:
        return yes;
    case clsCritério::No:
        return no;
    // Any value other than Yes and No, out-of-range ones included, adds nothing.
    default:
        return QString();
    }
}

} // namespace

// Renders the statement followed by one line per bound value, written as its type name and value,
// in binding order.
QString CriteriaSql::listText() const
{
    QStringList parts;
    for (const QVariant &v : values)
        parts << QString::fromLatin1(v.typeName()) + QLatin1Char(':') + v.toString();
    return text + QLatin1Char('\n') + parts.join(QLatin1Char('\n'));
}

clsCritério::clsCritério(Clock today) : m_clock(std::move(today)) {}

QDate clsCritério::today() const
{
    return m_clock ? m_clock() : QDate::currentDate();
}

QString clsCritério::displayDate(const QDate &date, int languageIndex)
{
    // Language index 1 writes the month first; every other index writes the day first.
    return date.toString(languageIndex == 1 ? QStringLiteral("MM/dd/yyyy") : QStringLiteral("dd/MM/yyyy"));
}

QDate clsCritério::parseDisplayDate(const QString &text, int languageIndex)
{
    const QString t = text.trimmed();
    // The zero-padded form is tried first and then the unpadded one, so a day or month written
    // without its leading zero still parses; ISO is the last try.
    const QStringList formats = languageIndex == 1
                                    ? QStringList{QStringLiteral("MM/dd/yyyy"), QStringLiteral("M/d/yyyy")}
                                    : QStringList{QStringLiteral("dd/MM/yyyy"), QStringLiteral("d/M/yyyy")};
    for (const QString &format : formats) {
        const QDate d = QDate::fromString(t, format);
        if (d.isValid())
            return d;
    }
    return QDate::fromString(t, Qt::ISODate);
}

QDate clsCritério::parseStoredDate(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    const QDate iso = QDate::fromString(t, Qt::ISODate);
    // ISO is the form Salva_Critérios writes; otherwise the day-first display form is tried.
    return iso.isValid() ? iso : parseDisplayDate(t, 0);
}

bool clsCritério::Lê_Critérios(const QString &section)
{
    return Lê_Critérios(SettingsStore(), section);
}

bool clsCritério::Lê_Critérios(const SettingsStore &store, const QString &section)
{
    // Negative or unreadable types read as 0, which Get_SQLWhere treats as every type.
    m_type = storedNumber(store, section, QStringLiteral("Tipo_Exame"), 0, 0, INT_MAX);
    m_printed = storedNumber(store, section, QStringLiteral("Impressos"), PrintedAny, PrintedYes, PrintedAny);
    m_signed = storedNumber(store, section, QStringLiteral("Assinados"), Any, Yes, Any);
    m_ready = storedNumber(store, section, QStringLiteral("Prontos"), Any, Yes, Any);
    m_sentFinancial = storedNumber(store, section, QStringLiteral("EnviadoFinanceiro"), Any, Yes, Any);
    m_published = storedNumber(store, section, QStringLiteral("Publicados"), Any, Yes, Any);
    m_sentSource = storedNumber(store, section, QStringLiteral("EnviadosProcedência"), Any, Yes, Any);
    m_sentPhysician = storedNumber(store, section, QStringLiteral("EnviadosRequisitante"), Any, Yes, Any);
    // An absent or out-of-range value reads as No.
    m_imagesCopied = storedNumber(store, section, QStringLiteral("mvarImagens_Copiadas"), No, Yes, Any);
    m_dateKind = storedNumber(store, section, QStringLiteral("Option_Data"), AllDates, AllDates, LastDays);
    // An absent date is today; one stored empty or unreadable is none.
    const auto sharedDate = [&](const QString &key) {
        const SettingKey k{SharedDatesSection, key, {}};
        // store.contains tells an absent key apart from one stored empty.
        return store.contains(k) ? parseStoredDate(store.text(k)) : today();
    };
    m_start = sharedDate(QStringLiteral("Data_Início"));
    m_end = sharedDate(QStringLiteral("Data_Fim"));
    // Day counts outside 1 to 36500 read as 10.
    m_lastDays = storedNumber(store, section, QStringLiteral("N_Dias"), 10, 1, 36500);
    m_dateField = storedNumber(store, section, QStringLiteral("mvarData_Field"), ExamDate, ExamDate, ExitDate);
    m_source = store.value(section, QStringLiteral("mvarProcedência"));
    m_physician = store.value(section, QStringLiteral("mvarRequisitante"));
    m_firstNumber = store.value(section, QStringLiteral("mvarExame_Início"));
    m_lastNumber = store.value(section, QStringLiteral("mvarExame_Fim"));
    m_outPrint = storedFlag(store, section, QStringLiteral("mvarSair_Impresso"));
    m_outSite = storedFlag(store, section, QStringLiteral("mvarSair_Site"));
    m_outMailSource = storedFlag(store, section, QStringLiteral("mvarSair_EmailProcedência"));
    m_outMailPhysician = storedFlag(store, section, QStringLiteral("mvarSair_EmailRequisitante"));
    // A last-days set gets today's window and an all-dates set loses its dates; only Between keeps
    // the dates that were read.
    normaliseDates();
    // Always true, because unreadable values fall back instead of failing.
    return true;
}

bool clsCritério::Salva_Critérios(const QString &section) const
{
    SettingsStore store;
    return Salva_Critérios(store, section);
}

bool clsCritério::Salva_Critérios(SettingsStore &store, const QString &section) const
{
    // Numbers are written as decimal text, the form storedNumber reads back.
    const auto number = [&](const char *key, int value) {
        store.setValue(section, QString::fromUtf8(key), QString::number(value));
    };
    number("Tipo_Exame", m_type);
    number("Impressos", m_printed);
    number("Assinados", m_signed);
    number("Prontos", m_ready);
    number("EnviadoFinanceiro", m_sentFinancial);
    number("Publicados", m_published);
    number("EnviadosProcedência", m_sentSource);
    number("EnviadosRequisitante", m_sentPhysician);
    number("mvarImagens_Copiadas", m_imagesCopied);
    number("Option_Data", m_dateKind);
    // Dates go to the shared section as ISO text, or as empty text when invalid, which a later
    // read keeps as no date rather than today.
    store.setValue(SharedDatesSection, QStringLiteral("Data_Início"), m_start.isValid() ? m_start.toString(Qt::ISODate) : QString());
    store.setValue(SharedDatesSection, QStringLiteral("Data_Fim"), m_end.isValid() ? m_end.toString(Qt::ISODate) : QString());
    number("N_Dias", m_lastDays);
    number("mvarData_Field", m_dateField);
    store.setValue(section, QStringLiteral("mvarProcedência"), m_source);
    store.setValue(section, QStringLiteral("mvarRequisitante"), m_physician);
    store.setValue(section, QStringLiteral("mvarExame_Início"), m_firstNumber);
    store.setValue(section, QStringLiteral("mvarExame_Fim"), m_lastNumber);
    store.setValue(section, QStringLiteral("mvarSair_Impresso"), flagText(m_outPrint));
    store.setValue(section, QStringLiteral("mvarSair_Site"), flagText(m_outSite));
    store.setValue(section, QStringLiteral("mvarSair_EmailProcedência"), flagText(m_outMailSource));
    store.setValue(section, QStringLiteral("mvarSair_EmailRequisitante"), flagText(m_outMailPhysician));
    // Flushed before returning; the result is always true.
    store.sync();
    return true;
}

void clsCritério::normaliseDates()
{
    // Example: 10 days gives a start of today minus 10 and an end of today. With the exclusive
    // upper bound added in Get_SQLWhere, that covers 11 calendar days.
    if (m_dateKind == LastDays) {
        m_end = today();
        m_start = m_end.addDays(-m_lastDays);
    } else if (m_dateKind != Between) {
        m_start = m_end = QDate();
    }
}

void clsCritério::Zera()
{
    // Clears the type, dates, printed, signed, published and images values and both texts; the
    // ready and sent flags, number range, date field and outputs keep their values.
    m_type = 0;
    m_dateKind = AllDates;
    m_start = m_end = QDate();
    m_printed = PrintedAny;
    m_signed = Any;
    m_published = Any;
    m_physician.clear();
    m_source.clear();
    m_imagesCopied = Any;
}

void clsCritério::setTodayOnly(bool todayOnly)
{
    // Today only is stored as Between with both start and end set to today.
    m_dateKind = todayOnly ? Between : AllDates;
    m_start = m_end = todayOnly ? today() : QDate();
}

bool clsCritério::isTodayOnly() const
{
    // Compared with today() at call time, so a set made today-only reports false once the date
    // moves on.
    return m_dateKind == Between && m_start == today() && m_end == today();
}

CriteriaSql clsCritério::Get_SQLWhere()
{
    const Session &session = Session::current();
    return Get_SQLWhere(session.currentProfileId, session.currentClinicId);
}

CriteriaSql clsCritério::Get_SQLWhere(int profileId, int clinicId)
{
    // The dates are recomputed first, so a last-days window moves with today.
    normaliseDates();
    CriteriaSql sql;
    QString &t = sql.text;
    QVariantList &v = sql.values;
    // Values are appended in the order their ? marks appear in the text, so any new condition must
    // push its value at the same point.
    t = kFrom + QStringLiteral(" Where (Perfil_TipoExame.ID_Perfil = ") + QStringLiteral("?");
    v << profileId;
    // A printed filter out of its range would leave the profile's condition
    // open: it counts as any.
    switch (m_printed) {
    case PrintedYes:
        t += QStringLiteral(" ) And (Perfil_TipoExame.Exibir = 1)")
             + QStringLiteral(" And (Exame.imprimiu = 1) AND (Exame_Tipo.ID_Clinica = ");
        break;
    case PrintedNo:
        t += QStringLiteral(" ) And (Perfil_TipoExame.Exibir = 1)")
             + QStringLiteral(" And (Exame.imprimiu =  0) AND (Exame_Tipo.ID_Clinica = ");
        break;
    default:
        t += QStringLiteral(" ) And (Perfil_TipoExame.Exibir = 1) AND (Exame_Tipo.ID_Clinica = ");
        break;
    }
    // Removed exam types are always excluded.
    t += QStringLiteral("?") + QStringLiteral(") AND (Exame_Tipo.Removido = 0)") + QStringLiteral(" ");
    v << clinicId;

    // Both dates must be valid; a single valid date adds no condition.
    if (m_start.isValid() && m_end.isValid()) {
        // Example: Between with start and end on the same day binds that day and the next, so the
        // whole day matches.
        const QString field = m_dateField == ExitDate ? QStringLiteral("Data_Saída") : QStringLiteral("Data_Exame");
        // The last day counts until its end: up to the next day, exclusive.
        t += QStringLiteral(" AND Exame.") + field + QStringLiteral(" >= ") + QStringLiteral("?") + QStringLiteral(" ")
             + QStringLiteral("AND Exame.") + field + QStringLiteral(" < ") + QStringLiteral("?") + QStringLiteral("  ");
        // Each column compares with values of its own kind (SQLite compares
        // the texts it stores): a date, or a date and time.
        if (m_dateField == ExitDate)
            v << QDateTime(m_start, QTime(0, 0)) << QDateTime(m_end.addDays(1), QTime(0, 0));
        else
            v << m_start << m_end.addDays(1);
    }
    // A type of 0 or below adds no condition.
    if (m_type > 0) {
        t += QStringLiteral(" AND Exame.Tipo_Exame = ") + QStringLiteral("?") + QStringLiteral(" ");
        v << m_type;
    }
    // Both numbers give a closed range, one alone gives a one-sided bound, and none gives no
    // condition.
    if (!m_firstNumber.isEmpty() && !m_lastNumber.isEmpty()) {
        t += QStringLiteral(" And ((Exame.Número_Exame) >= ?") + QStringLiteral(" And ")
             + QStringLiteral(" (Exame.Número_Exame) <= ?") + QStringLiteral(") ");
        v << m_firstNumber << m_lastNumber;
    } else if (!m_firstNumber.isEmpty()) {
        t += QStringLiteral(" And Exame.Número_Exame >= ?") + QStringLiteral(" ");
        v << m_firstNumber;
    } else if (!m_lastNumber.isEmpty()) {
        t += QStringLiteral(" And Exame.Número_Exame <= ?") + QStringLiteral(" ");
        v << m_lastNumber;
    }
    t += triState(m_imagesCopied, QStringLiteral(" AND Exame.Copiar_Mover = 0 "), QStringLiteral(" AND (Exame.Copiar_Mover Is Null)"));
    t += triState(m_published, QStringLiteral(" And Exame.Publicado = ") + QStringLiteral("1"),
                  QStringLiteral(" And Exame.Publicado = ") + QStringLiteral("0"));
    // An empty source or physician, the "all" choice, adds no condition.
    if (!m_source.isEmpty()) {
        t += QStringLiteral(" AND Exame.Procedência = ?") + QStringLiteral(" ");
        v << m_source;
    }
    t += QStringLiteral(" ");
    if (!m_physician.isEmpty()) {
        t += QStringLiteral(" AND Exame.Paciente_Médico= ?") + QStringLiteral(" ");
        v << m_physician;
    }
    t += triState(m_signed, QStringLiteral(" AND Exame.Assinatura = 1 "), QStringLiteral(" AND Exame.Assinatura = 0 "));
    t += triState(m_ready, QStringLiteral(" AND Exame.Pronto = 1 "), QStringLiteral(" AND Exame.Pronto = 0 "));
    // Output flags filter only when set; an unset flag adds no condition at all, not "= 0".
    if (m_outPrint)
        t += QStringLiteral(" AND Exame.Sair_Impresso =  1");
    if (m_outSite)
        t += QStringLiteral(" AND Exame.Sair_Site = 1");
    if (m_outMailSource)
        t += QStringLiteral(" AND Exame.Sair_EmailProcedência = 1");
    if (m_outMailPhysician)
        t += QStringLiteral(" AND Exame.Sair_EmailRequisitante = 1");
    t += triState(m_sentSource, QStringLiteral(" And Exame.EnviadoProcedência = ") + QStringLiteral("1"),
                  QStringLiteral(" And Exame.EnviadoProcedência = ") + QStringLiteral("0"));
    t += triState(m_sentPhysician, QStringLiteral(" And Exame.EnviadoRequisitante = ") + QStringLiteral("1"),
                  QStringLiteral(" And Exame.EnviadoRequisitante = ") + QStringLiteral("0"));
    t += triState(m_sentFinancial, QStringLiteral(" AND Exame.EnviadoParaFinanceiro = 1 "),
                  QStringLiteral(" AND Exame.EnviadoParaFinanceiro = 0 "));
    // The text starts at FROM with no select list, so the caller supplies what it selects.
    return sql;
}

// Uses the same joins and visibility conditions as Get_SQLWhere with any printed state, narrowed
// to one exam number. The values bind profile, clinic and number in that order.
CriteriaSql clsCritério::visibleExam(const QString &number, int profileId, int clinicId)
{
    CriteriaSql sql;
    sql.text = kFrom
               + QStringLiteral(" Where (Perfil_TipoExame.ID_Perfil = ?) And (Perfil_TipoExame.Exibir = 1)"
                                " AND (Exame_Tipo.ID_Clinica = ?) AND (Exame_Tipo.Removido = 0)"
                                " AND Exame.Número_Exame = ? ");
    sql.values << profileId << clinicId << number;
    return sql;
}
