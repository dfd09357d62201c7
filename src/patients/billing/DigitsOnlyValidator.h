#pragma once

#include <QValidator>

// A box that holds digits only: typed or pasted text keeps its digits and
// loses everything else ("12a34" gives "1234"), cut to `maximum` digits
// (0: no limit).
class DigitsOnlyValidator : public QValidator
{
    Q_OBJECT
public:
    explicit DigitsOnlyValidator(int maximum = 0, QObject *parent = nullptr);

    State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;

private:
    int m_maximum = 0;
};
