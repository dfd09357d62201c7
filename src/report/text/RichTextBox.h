#pragma once

#include <QTextEdit>

// A rich-text box of the stage windows: tells when it gains or loses the
// focus, so the formatting toolbar can follow the box it acts on.
class RichTextBox : public QTextEdit
{
    Q_OBJECT
public:
    explicit RichTextBox(QWidget *parent = nullptr);

    // Loads an RTF column and clears the changed mark.
    void setRtf(const QString &rtf);
    QString rtf() const;
    QString plainTwin() const;
    bool isChanged() const;
    void setChanged(bool changed);

Q_SIGNALS:
    void focusGained();
    void focusLost();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};
