#pragma once

#include "report/bethesda/BethesdaAnswers.h"

#include <QString>

#include <array>

// The hormonal arithmetic of step 1: the eight boxes of the form, as typed.
namespace BethesdaHormonal {

enum Box {
    Cornified = 0,      // superficial cornified cells
    PreCornified = 1,   // superficial pre-cornified cells
    Intermediate = 2,
    Deep = 3,           // read-only: 100 - the three above
    Karyopyknotic = 4,  // cornified + pre-cornified, may be typed over
    Maturation1 = 5,
    Maturation2 = 6,    // read-only: 100 - (first + third)
    Maturation3 = 7,    // read-only: the karyopyknotic index
};

using Boxes = std::array<QString, 8>;

// A box holds a number (a blank counts as 0); a comma or a point may separate decimals.
bool isNumeric(const QString &text);
bool isNegative(const QString &text);
// Its whole part; 0 when it is not a number.
int whole(const QString &text);

struct Result
{
    bool ok = true;
    int messageId = 0;   // string-table message of a refused entry (142 or 2237)
    int box = -1;        // the box to give the focus back to
    Boxes boxes;
    QString cellSum;         // the four cell boxes added, with "%"
    QString maturationSum;   // the three maturation parts added, with "%"
};

// The boxes after the user changed `box`: the karyopyknotic index, the deep
// cells and the maturation parts that follow, and both sums. A box that
// holds no number is refused with its message; the boxes stay as they are.
Result changed(const Boxes &boxes, int box);
// The two sums of the boxes as they stand.
QString cellSum(const Boxes &boxes);
QString maturationSum(const Boxes &boxes);

} // namespace BethesdaHormonal

// The seven steps of the classic questionnaire and what "&Próximo" decides
// on each, from the answers the panels hold.
namespace BethesdaSteps {

constexpr int Count = 7;
constexpr int TextStep = 6;

// The control a refusal gives the focus to.
enum class Focus {
    None,
    EvaluationOptions,   // the first option of step 0
    LimitedList,
    LimitedText,
    UnsatisfactoryList,
    UnsatisfactoryText,
    HormonalBox,         // with `box`
    BenignFindings,      // the first finding of step 2
    SquamousAbsent,
    GlandularAbsent,
};

struct Outcome
{
    int next = -1;       // the step to go to; -1 when refused
    QString message;     // the refusal, in the session's language
    Focus focus = Focus::None;
    int box = -1;
};

// "&Próximo" on `step`. In review mode (the window opening on a stored
// text) a step 0 without an evaluation goes straight to the text.
Outcome forward(int step, const BethesdaAnswers &answers, bool review = false);

} // namespace BethesdaSteps
