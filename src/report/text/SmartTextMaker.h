#pragma once

#include "report/text/SmartTextStore.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;
class QToolButton;

// The smart-text builder ("Construtor de Texto Inteligente"): the smart texts
// of the exam type, each a name and an ordered list of phrases with their
// follow-up marker and format. Confirming answers the number of the smart text
// shown, which the template then carries as "@nnn".
class SmartTextMaker : public QDialog
{
    Q_OBJECT
public:
    // mayAlter: existing smart texts may be changed; mayRemove: removed.
    SmartTextMaker(QWidget *parent, const QString &connectionName, int clinicId, int examType, int profileId, bool mayAlter,
                   bool mayRemove);
    ~SmartTextMaker() override;

    // Modal: starts on smart text `number` (0: a new one); the number
    // confirmed, or empty when cancelled.
    std::optional<int> start(int number);

    // The steps of the dialog, for the buttons and the tests.
    void open(int number);
    bool save();
    bool confirm();
    bool removeSmartText();
    void addPhrase(const QString &text = {}, int followUp = 0);
    void removePhrase();
    void movePhrase(int delta);
    std::optional<int> result() const { return m_result; }

    int shownNumber() const { return m_text.number; }
    bool isEditable() const;
    QLineEdit *nameBox() const { return m_name; }
    QTableWidget *phraseTable() const { return m_table; }
    QListWidget *smartTextList() const { return m_list; }
    QCheckBox *boldBox() const { return m_bold; }

    void reject() override;

private:
    void fillList();
    void showPhrases();
    void phraseSelected();
    void formatEdited();
    void readTable();
    void applyEditable();

    QString m_connection;
    int m_clinicId;
    int m_examType;
    int m_profileId;
    bool m_mayAlter;
    bool m_mayRemove;
    SmartTextStore::SmartText m_text;
    bool m_dirty = false;
    bool m_filling = false;
    std::optional<int> m_result;

    QListWidget *m_list = nullptr;
    QPushButton *m_newButton = nullptr;
    QPushButton *m_removeButton = nullptr;
    QLineEdit *m_name = nullptr;
    QTableWidget *m_table = nullptr;
    QCheckBox *m_bold = nullptr;
    QCheckBox *m_italic = nullptr;
    QCheckBox *m_underline = nullptr;
    QComboBox *m_font = nullptr;
    QDoubleSpinBox *m_size = nullptr;
    QToolButton *m_color = nullptr;
    QToolButton *m_noColor = nullptr;
    QList<QPushButton *> m_phraseButtons;
};
