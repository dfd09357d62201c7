#pragma once

#include "components/datalibrary/DataObject.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// The answers of the classic Bethesda questionnaire (stage kind 5), one
// member per column of the exam's Bethesda row. A null column is an empty
// optional (numbers, flags whose null matters) or a null QString (texts).
//
// An option index that nobody chose is stored as NoneChosen (100), never as
// 0: 0 is an answer ("satisfatória", "dentro dos limites da normalidade",
// "ausentes", "AGUS") and would print as one. Reading treats 100 and null
// alike: nothing chosen.
struct BethesdaAnswers
{
    static constexpr int NoneChosen = 100;

    // Avaliação_Amostra: 0 satisfactory, 1 satisfactory but limited, 2 unsatisfactory.
    std::optional<int> sampleEvaluation;
    QString sampleReason;        // Avaliação_Combo
    QString sampleReasonText;    // Avaliação_texto

    std::optional<bool> hormonalImpaired;  // Avaliação_Hormonal_Prejudicada
    QString hormonalReason;                // Avaliação_Hormonal_Combo
    QString hormonalReasonText;            // Avaliação_Hormonal_Texto
    // Avaliação_Hormonal0..7: cornified, pre-cornified, intermediate and deep
    // cells, karyopyknotic index, the three parts of the maturation index.
    std::array<QString, 8> hormonal;

    // Diagnóstico_Citológico0: 0 within normal limits, 1 inflammatory or reparative.
    std::optional<int> benign;
    // Diagnóstico_Citológico1..7: Inflamação, Metaplasia escamosa, Reparação,
    // Atrofia com inflamação, Radiação, Citólise, Outros.
    std::array<bool, 7> findings{};
    QString findingsText;        // Diagnóstico_Citológico_Texto

    std::optional<bool> squamousAbsent;  // Células_Escamosas0
    bool squamousHerpes = false;         // Células_Escamosas1
    bool squamousPapilloma = false;      // Células_Escamosas2
    QString squamousChoice;              // Células_Escamosas_Combo

    std::optional<int> endocervical;     // Células_Endocervicais: 0 absent, 1 present
    std::optional<int> endometrial;      // Células_Endometriais
    std::optional<int> transition;       // Células_Transição
    std::optional<bool> glandularAbsent; // Células_Glandulares0
    std::optional<int> glandularOption;  // Células_Glandulares1: 0 AGUS, 1 in situ, 2 adenocarcinoma

    // Bacilos, LactoBacilos, Sugestiva, Cocos, Candida, Trichomonas,
    // Actinomyces, Sugestivo, Outros.
    std::array<bool, 9> microbiology{};
    QString microbiologyText;    // Outros_Texto

    bool operator==(const BethesdaAnswers &other) const = default;

    // The value of an option index column: the index when it is one of
    // 0 .. count - 1, else nothing (null, 100 or out of range).
    static std::optional<int> chosen(const std::optional<int> &column, int count);
};

// The captions of the questionnaire's lists and options, in the session's
// language where the string table has them.
namespace BethesdaCaptions {

// Step 0: the lists of "Satisfatória mas limitada por:" and "Insatisfatória devido a:".
QStringList limitedReasons();
QStringList unsatisfactoryReasons();
// Step 1: the reasons of an impaired hormonal evaluation.
QStringList hormonalReasons();
// Step 2: the findings Diagnóstico_Citológico1..7.
QStringList findings();
// Step 3: the squamous abnormalities of the list, the two effects.
QStringList squamousChoices();
QString herpes();
QString papilloma();
// Step 4: the glandular options 0..2.
QStringList glandularOptions();
// Step 5: the nine microbiology findings, "Outros" last.
QStringList microbiology();
// "Outros" (2532), the last item of every reason list.
QString others();
// "amostra satisfatória mas limitada por:" (2531) of the hormonal list.
QString limitedSample();

} // namespace BethesdaCaptions

// The exam's Bethesda row. open() reads it and creates it on the first
// opening, with Conclusão the empty report document; update() writes every
// answer column.
class BethesdaRecord : public DataObject
{
public:
    explicit BethesdaRecord(const QString &connectionName = {});

    // Reads the exam's row, creating it when the exam has none. `created`
    // tells which happened.
    bool open(const QString &examNumber, bool *created = nullptr);
    // Reads the row only; `found` false when the exam has none.
    bool load(const QString &examNumber, bool *found);
    // Writes every answer column of the row read.
    bool update(const BethesdaAnswers &answers);

    QString examNumber() const { return m_examNumber; }
    const BethesdaAnswers &answers() const { return m_answers; }
    QString conclusion() const { return m_conclusion; }

private:
    QString m_connection;
    QString m_examNumber;
    BethesdaAnswers m_answers;
    QString m_conclusion;
};
