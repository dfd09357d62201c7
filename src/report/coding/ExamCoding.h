#pragma once

#include "report/coding/CodeLines.h"

#include <QList>
#include <QString>
#include <QVariantList>

#include <optional>

class SqlDialect;

// What the two coding windows do without their widgets: searching a code
// table by the beginning of a code or a text, the codes attached to an exam,
// attaching and removing them with the window's refusals, and the stage's
// report text made from them. ICD-10 codes (CID10) may carry an organ of the
// exam type; ICD-O codes come from the topography (CID_OT) and morphology
// (CID_OM) tables. Every failure is shown here with the window's sentence.
class ExamCoding
{
public:
    enum class Kind { Icd10, IcdO };
    enum class Outcome { Done, Refused, Failed };

    // A row of a code table.
    struct Code
    {
        int id = 0;
        QString code;
        QString text;
    };
    // A code attached to the exam.
    struct Attached
    {
        int examCodeId = 0;
        int codeId = 0;
        QString code;
        QString text;
        int organId = 0;
        QString organ;
    };
    struct Organ
    {
        int id = 0;
        QString name;
    };

    explicit ExamCoding(Kind kind, const QString &connectionName = {});

    Kind kind() const { return m_kind; }

    // The search statement and its one bound value: the folded beginning of
    // a code (`byCode`) or of a text, with % and _ matched literally. `table`
    // is ExamCodeRecord's table (ICD-O: topography or morphology).
    static QString searchStatement(const SqlDialect &dialect, Kind kind, int table, bool byCode);
    static QString prefixPattern(const QString &text);
    // The rows found; nothing after showing the failure.
    std::optional<QList<Code>> search(bool byCode, const QString &text, int table) const;

    // The organs offered for the exam type, by name.
    std::optional<QList<Organ>> organs(int examType) const;
    // The exam's codes in the order they were attached.
    std::optional<QList<Attached>> attached(const QString &examNumber) const;

    // ID_Orgão_Obrigatório_Configurar: the flag of the stage's settings,
    // false when it has none.
    void configureOrganRequired(int configurationId);
    bool organRequired() const { return m_organRequired; }
    void setOrganRequired(bool required) { m_organRequired = required; }

    // Attaches the code (with the organ, 0 for none, on ICD-10); refused on
    // a ready stage, a signed exam, a missing organ when one is required and
    // a combination already attached.
    Outcome add(const QString &examNumber, bool stageReady, bool examSigned, const std::optional<Code> &code, int table,
                int organId);
    // Asks, then removes the attachment; the same refusals of a ready stage
    // and a signed exam.
    Outcome remove(bool stageReady, bool examSigned, const std::optional<Attached> &row);

    // The stage's report text as RTF, laid out and formatted by the stage's
    // settings; nothing when the settings are missing (`settingsFound` then
    // false) or could not be read, or the codes could not be read (the
    // message shown).
    std::optional<QString> reportText(int configurationId, const QString &examNumber, bool *settingsFound = nullptr) const;
    // The codes as the report text lists them (ICD-10 grouped by organ).
    std::optional<QList<CodeLines::Code>> reportCodes(const QString &examNumber) const;

private:
    bool mayAlter(bool stageReady, bool examSigned) const;
    QString label() const;

    Kind m_kind;
    QString m_connection;
    bool m_organRequired = false;
};
