#pragma once

#include "report/bethesda/BethesdaAnswers.h"
#include "report/bethesda/BethesdaSteps.h"
#include "report/stages/StageWindow.h"

#include <QList>

#include <array>

class FormattingToolbar;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class RichTextBox;

// The classic Bethesda window of stage kind 5: a questionnaire of seven
// steps whose answers live in the exam's Bethesda row, and whose last step
// is the report text made from them by fixed rules. "&Anterior" goes back
// along the steps actually visited, "&Próximo" checks the step and goes on.
class frmBethesda : public StageWindow
{
    Q_OBJECT
public:
    explicit frmBethesda(StageContext *context, QWidget *parent = nullptr);

    // Stage-window contract.
    bool Iniciar() override;
    void Foco_Inicial() override;
    bool Exame_Etapa_Salvar() override;
    // The lock refresh after the ready mark or the signature changed.
    void Exame_Etapa_Controles() override;
    // Title and text from the stage, the lock, and the walk to the text when
    // the stage already has one.
    void Bethesda_Controles();

    // "&Próximo" and "&Anterior"; false when the step was refused.
    bool Proximo();
    void Anterior();

    int step() const { return m_step; }
    QList<int> visitedSteps() const { return m_visited; }
    bool Bethesda_Falta_Salvar() const { return m_changed; }
    // The answers as the panels hold them.
    BethesdaAnswers answers() const;

    // The controls, for the tests.
    QPushButton *previousButton() const { return m_previous; }
    QPushButton *nextButton() const { return m_next; }
    QLabel *panelTitle() const { return m_heading; }
    RichTextBox *titleBox() const { return m_title; }
    RichTextBox *textBox() const { return m_text; }
    FormattingToolbar *toolbar() const { return m_toolbar; }
    // Step 0.
    QRadioButton *evaluationOption(int index) const { return m_evaluation[index]; }
    QComboBox *limitedList() const { return m_limitedList; }
    QLineEdit *limitedText() const { return m_limitedText; }
    QComboBox *unsatisfactoryList() const { return m_unsatisfactoryList; }
    QLineEdit *unsatisfactoryText() const { return m_unsatisfactoryText; }
    // Step 1.
    QCheckBox *impairedBox() const { return m_impaired; }
    QComboBox *hormonalList() const { return m_hormonalList; }
    QLineEdit *hormonalText() const { return m_hormonalText; }
    QLineEdit *hormonalBox(int index) const { return m_hormonal[index]; }
    QLabel *cellSumLabel() const { return m_cellSum; }
    QLabel *maturationSumLabel() const { return m_maturationSum; }
    // Step 2.
    QCheckBox *normalBox() const { return m_normal; }
    QCheckBox *inflammatoryBox() const { return m_inflammatory; }
    QCheckBox *findingBox(int index) const { return m_findings[index]; }
    QLineEdit *findingsText() const { return m_findingsText; }
    // Step 3.
    QCheckBox *squamousAbsentBox() const { return m_squamousAbsent; }
    QCheckBox *herpesBox() const { return m_herpes; }
    QCheckBox *papillomaBox() const { return m_papilloma; }
    QComboBox *squamousList() const { return m_squamousList; }
    // Step 4: pairs of "Ausentes" (0) and "Presentes" (1).
    QRadioButton *endocervicalOption(int index) const { return m_endocervical[index]; }
    QRadioButton *endometrialOption(int index) const { return m_endometrial[index]; }
    QCheckBox *transitionBox(int index) const { return m_transition[index]; }
    QCheckBox *glandularAbsentBox() const { return m_glandularAbsent; }
    QRadioButton *glandularOption(int index) const { return m_glandular[index]; }
    // Step 5.
    QCheckBox *microbiologyBox(int index) const { return m_microbiology[index]; }
    QLineEdit *microbiologyText() const { return m_microbiologyText; }

private:
    void buildWindow();
    QWidget *buildEvaluation();
    QWidget *buildHormonal();
    QWidget *buildDescriptive();
    QWidget *buildSquamous();
    QWidget *buildCells();
    QWidget *buildMicrobiology();
    QWidget *buildText();

    void showAnswers(const BethesdaAnswers &answers);
    void setStep(int step);
    bool forward(bool review);
    // Stores the answers and regenerates the text; false keeps the flag.
    bool storeAndGenerate();
    void applyLock();
    void focus(BethesdaSteps::Focus focus, int box);
    void changed();

    // Rules inside the panels.
    void evaluationChosen(int index);
    void reasonListChanged(QComboBox *list, QLineEdit *text);
    void impairedToggled(bool on);
    void hormonalReasonChosen(int index);
    void hormonalEdited(int box);
    void showHormonalSums();
    void normalToggled(bool on);
    void inflammatoryToggled(bool on);
    void squamousAbsentToggled(bool on);
    void glandularAbsentToggled(bool on);
    void enteringCells();

    BethesdaRecord m_record;
    int m_step = 0;
    QList<int> m_visited;
    bool m_changed = false;     // Bethesda_Falta_Salvar
    bool m_filling = false;     // the program sets the controls
    bool m_permitted = false;

    QLabel *m_heading = nullptr;
    RichTextBox *m_title = nullptr;
    QStackedWidget *m_panels = nullptr;
    QList<QWidget *> m_pages;
    QPushButton *m_previous = nullptr;
    QPushButton *m_next = nullptr;

    std::array<QRadioButton *, 3> m_evaluation{};
    QButtonGroup *m_evaluationGroup = nullptr;
    QComboBox *m_limitedList = nullptr;
    QLineEdit *m_limitedText = nullptr;
    QComboBox *m_unsatisfactoryList = nullptr;
    QLineEdit *m_unsatisfactoryText = nullptr;

    QCheckBox *m_impaired = nullptr;
    QWidget *m_impairedPanel = nullptr;
    QWidget *m_cellsPanel = nullptr;
    QComboBox *m_hormonalList = nullptr;
    QLineEdit *m_hormonalText = nullptr;
    std::array<QLineEdit *, 8> m_hormonal{};
    QLabel *m_cellSum = nullptr;
    QLabel *m_maturationSum = nullptr;

    QCheckBox *m_normal = nullptr;
    QCheckBox *m_inflammatory = nullptr;
    std::array<QCheckBox *, 7> m_findings{};
    QLineEdit *m_findingsText = nullptr;

    QCheckBox *m_squamousAbsent = nullptr;
    QCheckBox *m_herpes = nullptr;
    QCheckBox *m_papilloma = nullptr;
    QComboBox *m_squamousList = nullptr;

    std::array<QRadioButton *, 2> m_endocervical{};
    std::array<QRadioButton *, 2> m_endometrial{};
    QButtonGroup *m_endocervicalGroup = nullptr;
    QButtonGroup *m_endometrialGroup = nullptr;
    std::array<QCheckBox *, 2> m_transition{};
    QCheckBox *m_glandularAbsent = nullptr;
    std::array<QRadioButton *, 3> m_glandular{};
    QButtonGroup *m_glandularGroup = nullptr;

    std::array<QCheckBox *, 9> m_microbiology{};
    QLineEdit *m_microbiologyText = nullptr;

    FormattingToolbar *m_toolbar = nullptr;
    RichTextBox *m_text = nullptr;
    RichTextBox *m_active = nullptr;
};
