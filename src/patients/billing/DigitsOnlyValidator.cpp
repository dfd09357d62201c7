#include "patients/billing/DigitsOnlyValidator.h"

DigitsOnlyValidator::DigitsOnlyValidator(int maximum, QObject *parent)
    : QValidator(parent)
    , m_maximum(maximum)
{
}

QValidator::State DigitsOnlyValidator::validate(QString &input, int &pos) const
{
    // The box takes the text as changed here, so a paste with letters keeps
    // its digits instead of being refused as a whole.
    QString digits;
    int cursor = 0;
    for (int i = 0; i < input.size(); ++i) {
        const QChar c = input.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            continue;
        if (m_maximum > 0 && digits.size() >= m_maximum)
            break;
        digits += c;
        if (i < pos)
            ++cursor;
    }
    input = digits;
    pos = cursor;
    return Acceptable;
}

void DigitsOnlyValidator::fixup(QString &input) const
{
    int pos = int(input.size());
    validate(input, pos);
}
