#pragma once

// What the files of FieldPanel share: the editors it makes and its field.

#include "components/fieldpanel/FieldPanel.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace FieldPanelInternal {

// A list that lets the panel fill it just before it opens.
class ListCombo : public QComboBox
{
public:
    using QComboBox::QComboBox;
    std::function<void()> beforePopup;
    void showPopup() override
    {
        if (beforePopup)
            beforePopup();
        QComboBox::showPopup();
    }
};

// A memo commits when it loses the focus, as a line edit does.
class MemoEdit : public QPlainTextEdit
{
public:
    using QPlainTextEdit::QPlainTextEdit;
    std::function<void()> focusLost;

protected:
    void focusOutEvent(QFocusEvent *event) override
    {
        QPlainTextEdit::focusOutEvent(event);
        if (focusLost)
            focusLost();
    }
};

} // namespace FieldPanelInternal

struct FieldPanel::Field
{
    PanelField def;
    QLabel *label = nullptr;
    QWidget *editor = nullptr;
    QLineEdit *line = nullptr;
    FieldPanelInternal::MemoEdit *memo = nullptr;
    QCheckBox *check = nullptr;
    FieldPanelInternal::ListCombo *combo = nullptr;
    QToolButton *button = nullptr;
    QVariant value;          // the panel's own value when nothing is bound
    bool unlocked = true;
    bool visible = true;
    bool editing = false;    // the user typed since the last commit or display
    bool invalid = false;
    QString filter;
    QVariantList filterValues;
    bool listFilled = false;
};
