/*
 * Holds the arithmetic of the hormonal boxes and the checks behind the questionnaire's forward
 * button. Each box is parsed by number(), so a blank counts as 0 and a comma or a point marks
 * decimals. changed() refills the derived boxes and both sums after one box is edited. forward()
 * checks the answers of the current step and returns either the next step or a refusal with its
 * message and the control to focus.
 */
#include "report/bethesda/BethesdaSteps.h"

#include "app/StringTable.h"

#include <QLocale>

#include <cmath>

namespace BethesdaHormonal {

namespace {

std::optional<double> number(const QString &text)
{
    const QString t = text.trimmed();
    // A blank box counts as 0, so an untouched box passes isNumeric.
    if (t.isEmpty())
        return 0.0;
    bool ok = false;
    // Commas as the language types them, points as a keypad gives them.
    QString normalised = t;
    // Commas become points and the C locale parses, so "12,5" and "12.5" both give 12.5 whatever
    // the session's language.
    normalised.replace(QLatin1Char(','), QLatin1Char('.'));
    const double value = QLocale::c().toDouble(normalised, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString percent(int value)
{
    return QString::number(value) + QStringLiteral("%");
}

void maturation(Boxes &b)
{
    const int third = whole(b[Karyopyknotic]);
    b[Maturation3] = QString::number(third);
    const int sum = whole(b[Maturation1]) + third;
    // Example: Maturation1 "20" and karyopyknotic "30" give Maturation3 30 and Maturation2 50. A
    // sum of 0 or less sets Maturation2 to 100.
    b[Maturation2] = QString::number(sum <= 0 ? 100 : 100 - sum);
}

} // namespace

bool isNumeric(const QString &text)
{
    return number(text).has_value();
}

bool isNegative(const QString &text)
{
    const std::optional<double> value = number(text);
    return value && *value < 0;
}

int whole(const QString &text)
{
    const std::optional<double> value = number(text);
    // Truncates toward zero: "12,9" gives 12 and "-3.7" gives -3.
    return value ? int(std::trunc(*value)) : 0;
}

QString cellSum(const Boxes &b)
{
    return percent(whole(b[Cornified]) + whole(b[PreCornified]) + whole(b[Intermediate]) + whole(b[Deep]));
}

QString maturationSum(const Boxes &b)
{
    return percent(whole(b[Maturation1]) + whole(b[Maturation2]) + whole(b[Maturation3]));
}

Result changed(const Boxes &boxes, int box)
{
    Result r;
    r.boxes = boxes;
    if (!isNumeric(boxes.at(box))) {
        r.ok = false;
        // The karyopyknotic box has its own message. A refused entry returns the boxes unchanged,
        // with both sums.
        r.messageId = box == Karyopyknotic ? 2237 : 142;
        r.box = box;
        r.cellSum = cellSum(boxes);
        r.maturationSum = maturationSum(boxes);
        return r;
    }
    Boxes &b = r.boxes;
    if (box == Cornified || box == PreCornified || box == Intermediate) {
        // Example: cornified 10, pre-cornified 20 and intermediate 50 give karyopyknotic 30 and
        // deep 20.
        b[Karyopyknotic] = QString::number(whole(b[Cornified]) + whole(b[PreCornified]));
        const int cells = whole(b[Cornified]) + whole(b[PreCornified]) + whole(b[Intermediate]);
        b[Deep] = QString::number(cells <= 0 ? 100 : 100 - cells);
    }
    // Editing the karyopyknotic index or Maturation1 reaches here too, so the maturation parts
    // follow the typed values. The three derived boxes never start a recomputation.
    if (box != Deep && box != Maturation2 && box != Maturation3)
        maturation(b);
    r.cellSum = cellSum(b);
    r.maturationSum = maturationSum(b);
    return r;
}

} // namespace BethesdaHormonal

namespace BethesdaSteps {

namespace {

Outcome go(int step)
{
    Outcome o;
    o.next = step;
    return o;
}

Outcome refuse(const QString &message, Focus focus, int box = -1)
{
    Outcome o;
    o.message = message;
    o.focus = focus;
    o.box = box;
    return o;
}

// A reason list of step 0 and its text: an item is needed, and the text for "Outros".
Outcome reasonChecked(const BethesdaAnswers &a, Focus list, Focus text, int next)
{
    if (a.sampleReason.isEmpty())
        return refuse(st(2239), list);
    if (a.sampleReason.compare(st(2532), Qt::CaseInsensitive) == 0 && a.sampleReasonText.trimmed().isEmpty())
        return refuse(st(2240), text);
    return go(next);
}

} // namespace

Outcome forward(int step, const BethesdaAnswers &a, bool review)
{
    switch (step) {
    case 0: {
        const std::optional<int> evaluation = BethesdaAnswers::chosen(a.sampleEvaluation, 3);
        if (!evaluation)
            return review ? go(TextStep) : refuse(st(2242), Focus::EvaluationOptions);
        if (*evaluation == 0)
            return go(1);
        if (*evaluation == 1)
            return reasonChecked(a, Focus::LimitedList, Focus::LimitedText, 1);
        // An unsatisfactory sample skips every middle step and goes straight to the text.
        return reasonChecked(a, Focus::UnsatisfactoryList, Focus::UnsatisfactoryText, TextStep);
    }
    case 1:
        // A null impaired flag counts as not impaired, so the eight boxes are checked. The first
        // box that is not a number or is negative gets the focus.
        if (!a.hormonalImpaired.value_or(false)) {
            for (int i = 0; i < 8; ++i) {
                if (!BethesdaHormonal::isNumeric(a.hormonal[i]))
                    return refuse(st(142), Focus::HormonalBox, i);
                if (BethesdaHormonal::isNegative(a.hormonal[i]))
                    return refuse(QStringLiteral("Apenas são aceitos valores positivos."), Focus::HormonalBox, i);
            }
        }
        return go(2);
    case 2: {
        const std::optional<int> benign = BethesdaAnswers::chosen(a.benign, 2);
        // "Within normal limits" skips step 3. An unset benign answer falls through to step 3.
        if (benign == 0)
            return go(4);
        if (benign == 1) {
            bool any = false;
            for (bool finding : a.findings)
                any = any || finding;
            if (!any)
                return refuse(st(2243), Focus::BenignFindings);
        }
        return go(3);
    }
    case 3:
        if (a.squamousAbsent.value_or(false) || a.squamousHerpes || a.squamousPapilloma || !a.squamousChoice.isEmpty())
            return go(4);
        return refuse(st(2242), Focus::SquamousAbsent);
    case 4:
        if (!a.glandularAbsent.value_or(false) && !BethesdaAnswers::chosen(a.glandularOption, 3))
            return refuse(st(2242), Focus::GlandularAbsent);
        return go(5);
    case 5:
        return go(TextStep);
    default:
        // An unknown step gives a default Outcome: next -1 and no message.
        return {};
    }
}

} // namespace BethesdaSteps
