#pragma once

#include "report/coding/ExamCoding.h"
#include "report/stages/StageWindow.h"

class FormattingToolbar;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;
class QTableWidget;
class RichTextBox;

// The coding windows of stage kinds 2 (frmCID_10: ICD-10 codes, each on an
// organ of the exam type or none) and 4 (frmCID_O: ICD-O topography and
// morphology). Codes are attached and removed at once; the stage's report
// text is made from them when the stage is saved, never typed. Only the
// title is edited here, with the shared formatting toolbar.
class frmCID : public StageWindow
{
    Q_OBJECT
public:
    frmCID(ExamCoding::Kind kind, StageContext *context, QWidget *parent = nullptr);
    ~frmCID() override;

    // Stage-window contract. A failed save keeps the window open: the codes
    // are attached already and only the text would be lost.
    bool Iniciar() override;
    bool Exame_Etapa_Salvar() override;
    void Exame_Etapa_Controles() override;

    // What the user does.
    void searchByCode(const QString &text);
    void searchByText(const QString &text);
    void addSelected();
    void removeSelected();

    bool codesChanged() const { return m_codesChanged; }
    const ExamCoding &coding() const { return m_coding; }

    // The controls, for the stage window and the tests.
    RichTextBox *titleBox() const { return m_title; }
    FormattingToolbar *toolbar() const { return m_toolbar; }
    QLineEdit *codeBox() const { return m_codeBox; }
    QLineEdit *textBox() const { return m_textBox; }
    QTableWidget *searchGrid() const { return m_searchGrid; }
    QTableWidget *examGrid() const { return m_examGrid; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *removeButton() const { return m_remove; }
    // ICD-10 only.
    QComboBox *organBox() const { return m_organs; }
    // ICD-O only: "Topografia" and "Morfologia".
    QTabBar *tableTabs() const { return m_tabs; }

private:
    void buildWindow();
    bool isIcd10() const { return m_coding.kind() == ExamCoding::Kind::Icd10; }
    // ExamCodeRecord's table of the selected tab (ICD-O), CID10 otherwise.
    int currentTable() const;
    bool runSearch(bool byCode, const QString &text);
    void tabChanged();
    bool loadOrgans();
    bool loadExamCodes();
    void applyLock(bool permitted);

    ExamCoding m_coding;
    bool m_codesChanged = false;
    QList<ExamCoding::Code> m_found;
    QList<ExamCoding::Attached> m_attached;

    RichTextBox *m_title = nullptr;
    RichTextBox *m_duble = nullptr;
    FormattingToolbar *m_toolbar = nullptr;
    QLineEdit *m_codeBox = nullptr;
    QLineEdit *m_textBox = nullptr;
    QTableWidget *m_searchGrid = nullptr;
    QTableWidget *m_examGrid = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_remove = nullptr;
    QComboBox *m_organs = nullptr;
    QTabBar *m_tabs = nullptr;
};
