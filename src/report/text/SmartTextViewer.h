#pragma once

#include "report/text/SmartTextFill.h"
#include "report/text/SmartTextStore.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;

// The smart-text chooser ("Intellisense"): for one marker it shows the text
// around it and the phrases of the smart text, and answers with the phrase
// picked (or typed), its follow-up marker and its format. Docked at the stage
// window's top left corner or floating where the user left it, as the user's
// TextoInteligenteModo says.
class SmartTextViewer : public QDialog, public SmartTextChooser
{
    Q_OBJECT
public:
    // `anchor` is the stage window the docked viewer sits on.
    SmartTextViewer(QWidget *anchor, const QString &connectionName = {});
    ~SmartTextViewer() override;

    std::optional<SmartTextChoice> choose(const SmartTextRequest &request) override;

    // The steps of choose(), apart for the tests: show the marker's choices,
    // then read the answer after the dialog closed.
    void setRequest(const SmartTextRequest &request);
    std::optional<SmartTextChoice> result() const { return m_result; }

    bool isDocked() const { return m_docked; }
    QListWidget *phraseList() const { return m_phrases; }
    QLineEdit *textBox() const { return m_text; }
    QComboBox *smartTextBox() const { return m_smartTexts; }
    QLabel *contextLabel() const { return m_context; }

    void accept() override;
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void showSmartText(int number);
    void phraseChosen(int row);
    void place();
    void savePosition();

    QWidget *m_anchor;
    QString m_connection;
    bool m_docked = false;
    SmartTextRequest m_request;
    SmartTextStore::SmartText m_shown;
    std::optional<SmartTextChoice> m_result;
    QPoint m_dragFrom;

    QLabel *m_strip = nullptr;
    QLabel *m_context = nullptr;
    QComboBox *m_smartTexts = nullptr;
    QListWidget *m_phrases = nullptr;
    QLineEdit *m_text = nullptr;
};
