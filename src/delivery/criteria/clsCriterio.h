#pragma once

#include <QDate>
#include <QString>
#include <QVariantList>

#include <functional>

class SettingsStore;

// The FROM and WHERE part of an exam list with its values, bound in order.
struct CriteriaSql
{
    QString text;
    QVariantList values;

    // The text and its values as one text: two lists show the same exams
    // exactly when their list texts are equal.
    QString listText() const;
    bool isEmpty() const { return text.isEmpty(); }
};

// A set of selection criteria for an exam list, kept in the per-user settings
// under a section of its own ("Critério" for the main window's list,
// "Assinatura" for the batch actions). The dates of the between option live
// in the section "Assinatura" whatever the set, so both sets share them.
//
// Tri-state filters: 0 only exams with the flag set, 1 only without it,
// 2 any; `Impressos` alone is 1 yes, 2 no, 3 any.
class clsCritério
{
public:
    enum DateKind { AllDates = 1, Between = 2, LastDays = 3 };
    enum DateField { ExamDate = 0, ExitDate = 1 };
    enum TriState { Yes = 0, No = 1, Any = 2 };
    enum Printed { PrintedYes = 1, PrintedNo = 2, PrintedAny = 3 };

    static const QString MainListSection;   // "Critério"
    static const QString SharedDatesSection; // "Assinatura"

    using Clock = std::function<QDate()>;
    // `today` gives the day the relative options count from; unset: the system date.
    explicit clsCritério(Clock today = {});

    int Exame_Tipo() const { return m_type; }
    void setExame_Tipo(int code) { m_type = code; }
    int Impressos() const { return m_printed; }
    void setImpressos(int value) { m_printed = value; }
    int Assinados() const { return m_signed; }
    void setAssinados(int value) { m_signed = value; }
    int Prontos() const { return m_ready; }
    void setProntos(int value) { m_ready = value; }
    int EnviadoFinanceiro() const { return m_sentFinancial; }
    void setEnviadoFinanceiro(int value) { m_sentFinancial = value; }
    int Publicados() const { return m_published; }
    void setPublicados(int value) { m_published = value; }
    int EnviadosProcedência() const { return m_sentSource; }
    void setEnviadosProcedência(int value) { m_sentSource = value; }
    int EnviadosRequisitante() const { return m_sentPhysician; }
    void setEnviadosRequisitante(int value) { m_sentPhysician = value; }
    int Imagens_Copiadas() const { return m_imagesCopied; }
    void setImagens_Copiadas(int value) { m_imagesCopied = value; }
    int Data_Tipo() const { return m_dateKind; }
    void setData_Tipo(int kind) { m_dateKind = kind; }
    // Null when the set covers every date.
    QDate Data_Início() const { return m_start; }
    void setData_Início(const QDate &date) { m_start = date; }
    QDate Data_Fim() const { return m_end; }
    void setData_Fim(const QDate &date) { m_end = date; }
    int Últimos_Dias() const { return m_lastDays; }
    void setÚltimos_Dias(int days) { m_lastDays = days; }
    int Data_Field() const { return m_dateField; }
    void setData_Field(int field) { m_dateField = field; }
    QString Procedência() const { return m_source; }
    void setProcedência(const QString &code) { m_source = code; }
    QString Requisitante() const { return m_physician; }
    void setRequisitante(const QString &name) { m_physician = name; }
    QString Exame_Início() const { return m_firstNumber; }
    void setExame_Início(const QString &number) { m_firstNumber = number; }
    QString Exame_Fim() const { return m_lastNumber; }
    void setExame_Fim(const QString &number) { m_lastNumber = number; }
    bool Sair_Impresso() const { return m_outPrint; }
    void setSair_Impresso(bool on) { m_outPrint = on; }
    bool Sair_Site() const { return m_outSite; }
    void setSair_Site(bool on) { m_outSite = on; }
    bool Sair_EmailProcedência() const { return m_outMailSource; }
    void setSair_EmailProcedência(bool on) { m_outMailSource = on; }
    bool Sair_EmailRequisitante() const { return m_outMailPhysician; }
    void setSair_EmailRequisitante(bool on) { m_outMailPhysician = on; }

    // Loads the set from `section` with the defaults of an absent key; a
    // stored value that is not a number, or out of its range, counts as the
    // default. Then the dates follow Data_Tipo (normaliseDates).
    bool Lê_Critérios(const QString &section);
    bool Lê_Critérios(const SettingsStore &store, const QString &section);
    // Writes every property back; dates as ISO text, in every language.
    bool Salva_Critérios(const QString &section) const;
    bool Salva_Critérios(SettingsStore &store, const QString &section) const;

    // The FROM and WHERE text of the set for the session's profile and
    // clinic, every value bound; the dates are first normalised.
    CriteriaSql Get_SQLWhere();
    CriteriaSql Get_SQLWhere(int profileId, int clinicId);
    // The same FROM and the profile, clinic and removed-type conditions for
    // the one exam `number`: an exam the list must show also passes them.
    static CriteriaSql visibleExam(const QString &number, int profileId, int clinicId);

    // All dates clears both dates; the last N days runs from today minus N to today.
    void normaliseDates();
    // What a new exam hidden by the list needs: type, dates, printed, signed,
    // published, source, physician and images back to "any". The ready and
    // sent filters, the number range, the planned deliveries, the date
    // column and the day count stay.
    void Zera();
    // Today only (between today and today), or every date.
    void setTodayOnly(bool todayOnly);
    bool isTodayOnly() const;
    QDate today() const;

    // A date as the user types and reads it: day first, month first in English.
    static QString displayDate(const QDate &date, int languageIndex);
    static QDate parseDisplayDate(const QString &text, int languageIndex);
    // A date stored in the settings: ISO text, or a day-first text written before.
    static QDate parseStoredDate(const QString &text);

private:
    Clock m_clock;
    int m_type = 0;
    int m_printed = PrintedAny;
    int m_signed = Any;
    int m_ready = Any;
    int m_sentFinancial = Any;
    int m_published = Any;
    int m_sentSource = Any;
    int m_sentPhysician = Any;
    int m_imagesCopied = No;
    int m_dateKind = AllDates;
    QDate m_start, m_end;
    int m_lastDays = 10;
    int m_dateField = ExamDate;
    QString m_source, m_physician;
    QString m_firstNumber, m_lastNumber;
    bool m_outPrint = false, m_outSite = false, m_outMailSource = false, m_outMailPhysician = false;
};
