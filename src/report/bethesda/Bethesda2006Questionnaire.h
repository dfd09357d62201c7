#pragma once

#include "report/bethesda/Bethesda2006Answers.h"
#include "report/bethesda/Bethesda2006Store.h"

#include <QHash>
#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;

// The questionnaire of the 2006 nomenclature (the Bethesda2006Store
// component's window): pre-analytical evaluation, adequacy of the material,
// descriptive diagnosis (benign changes and atypias), microbiology and the
// conclusion, with the conclusion the answers lead to shown as they change.
// "&Concluir" stores the answers and the text made from them, then tells
// concluded(true); a failed store tells concluded(false) with the error
// kept; "&Cancelar" tells cancelled(). The stage window shows it in place of
// its text panel.
class Bethesda2006Questionnaire : public QWidget
{
    Q_OBJECT
public:
    explicit Bethesda2006Questionnaire(QWidget *parent = nullptr);

    // Starts on the exam's stored answers; false when they cannot be read
    // (lastError tells why), and nothing is shown.
    bool start(const QString &examNumber, const QString &connectionName, const Bethesda2006Layout &layout, int userId);
    bool isStarted() const { return !m_examNumber.isEmpty(); }
    // Whether the user changed an answer since the start.
    bool isChanged() const { return m_changed; }

    Bethesda2006Answers answers() const;
    void setAnswers(const Bethesda2006Answers &answers);

    // "&Concluir": a refusal shows its message and returns false without a
    // signal; otherwise the store is written and concluded() tells how it went.
    bool conclude();
    // "&Cancelar".
    void cancel();

    // The text of the last successful store.
    QString rtf() const { return m_store.rtf(); }
    QString text() const { return m_store.text(); }
    int lastErrorNumber() const { return m_store.lastErrorNumber(); }
    QString lastErrorText() const { return m_store.lastErrorText(); }

    // The controls, for the tests: an item's box by its list and code.
    QCheckBox *itemBox(Bethesda2006Catalog::List list, const QString &code) const;
    QLineEdit *itemText(Bethesda2006Catalog::List list, const QString &code) const;
    QRadioButton *acceptedOption() const { return m_accepted; }
    QRadioButton *rejectedOption() const { return m_rejectedOption; }
    QRadioButton *satisfactoryOption() const { return m_satisfactory; }
    QRadioButton *unsatisfactoryOption() const { return m_unsatisfactory; }
    QCheckBox *normalBox() const { return m_normal; }
    QCheckBox *endometrialBox() const { return m_endometrial; }
    QLineEdit *otherNeoplasiaText() const { return m_otherNeoplasia; }
    QLineEdit *conclusionNoteText() const { return m_note; }
    QLabel *conclusionLabel() const { return m_conclusion; }
    QPushButton *concludeButton() const { return m_concludeButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    // The section the last refusal pointed at (its JSON name).
    QString refusedSection() const { return m_refusedSection; }

Q_SIGNALS:
    void concluded(bool saved);
    void cancelled();

private:
    QGroupBox *section(const QString &title, const QString &name);
    void addItems(Bethesda2006Catalog::List list, QWidget *parent, class QGridLayout *layout, int row, int columns = 1);
    QStringList chosen(Bethesda2006Catalog::List list) const;
    QString typed(Bethesda2006Catalog::List list, const QString &code) const;
    void applyRules();
    void changed();

    Bethesda2006Store m_store;
    QString m_examNumber;
    Bethesda2006Layout m_layout;
    int m_userId = 0;
    bool m_changed = false;
    bool m_filling = false;
    QString m_refusedSection;

    QScrollArea *m_scroll = nullptr;
    QHash<QString, QGroupBox *> m_sections;
    QHash<QString, QCheckBox *> m_boxes;     // "list/code"
    QHash<QString, QLineEdit *> m_texts;     // "list/code" of the items described in words
    QRadioButton *m_accepted = nullptr;
    QRadioButton *m_rejectedOption = nullptr;
    QWidget *m_rejectionPanel = nullptr;
    class QButtonGroup *m_adequacyGroup = nullptr;
    QRadioButton *m_satisfactory = nullptr;
    QRadioButton *m_unsatisfactory = nullptr;
    QWidget *m_unsatisfactoryPanel = nullptr;
    QCheckBox *m_normal = nullptr;
    QLineEdit *m_otherNeoplasia = nullptr;
    QCheckBox *m_endometrial = nullptr;
    QLineEdit *m_note = nullptr;
    QLabel *m_conclusion = nullptr;
    QPushButton *m_concludeButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
};
