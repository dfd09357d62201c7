#pragma once

#include "report/stages/StageWindow.h"
#include "report/text/SmartTextFill.h"
#include "report/text/TemplateRecord.h"

#include <QMap>

#include <functional>
#include <memory>
#include <optional>

class FormattingToolbar;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSplitter;
class QTabWidget;
class QToolButton;
class RichTextBox;

// The text window of stage kind 1: the stage's title and report text, the
// library of templates and reference texts of the configured stage, smart
// texts, the special fields of the exam and the formatting toolbar.
class frmTexto : public StageWindow
{
    Q_OBJECT
public:
    enum Tab { TabTemplates = 0, TabReport = 1, TabSpecial = 2 };
    enum ViewMode { MainAboveAuxiliary = 0, SideBySide = 1, AuxiliaryOnly = 2, MainOnly = 3 };

    explicit frmTexto(StageContext *context, QWidget *parent = nullptr);
    ~frmTexto() override;

    // Stage-window contract.
    bool Iniciar() override;
    void Foco_Inicial() override;
    bool Exame_Etapa_Salvar() override;
    void Exame_Etapa_Controles() override;
    bool prepareClose() override;
    bool handleFunctionKey(int key) override;
    QList<int> caretPositions() const override;
    void restoreCaretPositions(const QList<int> &positions) override;

    // The template library.
    void Modelo_Lista_Preencher(int templateId = 0);
    int Modelo_Tipo() const;
    bool Modelo_Control_Salvar();
    bool Modelo_StageExtraFieldsSalvar();
    void newTemplate();
    void renameTemplate();
    void removeTemplate();
    void togglePadlock();
    void insertSelectedTemplate();
    void insertByCode(const QString &code);
    // A template chosen in the list; `fromUser` offers to insert it on the "Laudo" tab.
    void selectTemplate(int row, bool fromUser);

    // Smart texts.
    void TI_Preencher();
    void Abre_Texto_Inteligente();
    // Tests answer in place of the viewer and the maker.
    void setSmartTextChooser(SmartTextChooser *chooser) { m_chooser = chooser; }
    using SmartTextMakerHook = std::function<std::optional<int>(int number)>;
    void setSmartTextMaker(SmartTextMakerHook maker) { m_maker = std::move(maker); }

    // The toolbar's action on the active box.
    void Formatar(const QString &key);
    void setActiveBox(RichTextBox *box);
    RichTextBox *activeBox() const { return m_active; }

    // View modes of the auxiliary text and the report tab's preference.
    int ProcedimentoVisualizaçãoObterPreferencia(int tab) const;
    void ProcedimentoVisualizaçãoSalvarPreferencia(int tab, int mode);
    void setViewMode(int mode);
    int viewMode(int tab) const;

    void setTab(int tab);
    int tab() const;

    static QString RetornarTexto(RichTextBox *box, int start, int length);

    // The controls, for the stage window and the tests.
    RichTextBox *titleBox() const { return m_title; }
    RichTextBox *templateBox() const { return m_template; }
    RichTextBox *auxiliaryBox() const { return m_auxiliary; }
    RichTextBox *reportBox() const { return m_report; }
    RichTextBox *reportAuxiliaryBox() const { return m_reportAuxiliary; }
    QListWidget *templateList() const { return m_list; }
    QLineEdit *searchBox() const { return m_search; }
    QCheckBox *allTemplatesBox() const { return m_all; }
    QRadioButton *referencesOption() const { return m_references; }
    QLineEdit *codeBox() const { return m_code; }
    QToolButton *padlock() const { return m_padlock; }
    int padlockDigit() const { return m_padlockDigit; }
    QPushButton *newButton() const { return m_new; }
    QPushButton *renameButton() const { return m_rename; }
    QPushButton *removeButton() const { return m_remove; }
    QPushButton *insertButton() const { return m_insert; }
    FormattingToolbar *toolbar() const { return m_toolbar; }
    QTabWidget *tabs() const { return m_tabs; }
    QLineEdit *specialField(const QString &column) const { return m_special.value(column); }
    int currentTemplateId() const { return m_current.id(); }
    bool templatesUnlocked() const { return m_unlocked; }
    bool newTemplateMark() const { return m_newMark; }

private:
    void buildWindow();
    void loadStageExtraFields();
    void applyTabControls();
    void applyPadlock();
    void leaveNewTemplateMode();
    void setTemplatesUnlocked(bool unlocked);
    // False when the template is gone (the list is refilled) or could not be read.
    bool loadCurrentTemplate(int templateId);
    void refillFromSearch();
    void insertIntoReport(const QString &rtf);
    void boxGainedFocus(RichTextBox *box);
    void boxLostFocus(RichTextBox *box);
    bool formattingAllowed(RichTextBox *box) const;
    void followSelection(RichTextBox *box);
    void templateSelectionChanged();
    void runCorrector();
    void showCodeBox(bool shown);
    bool templateListed() const;
    bool auxiliaryBlank() const;
    void refreshViewButtons();
    void applyView(int tab, int mode);
    void tabChanged(int tab);
    void addSpecialField(const QString &column, int captionId);

    TemplateRecord m_current;
    bool m_mayUseTemplates = false;
    bool m_mayAlterTemplates = false;
    bool m_newMark = false;
    bool m_unlocked = false;
    bool m_permitted = false;
    bool m_fillingList = false;
    bool m_searchTyping = false;
    bool m_startingMaker = false;
    bool m_changingTab = false;
    bool m_padlockHeld = false;   // disabled while a new template's title is asked
    int m_padlockDigit = 3;
    int m_viewModes[2] = {MainAboveAuxiliary, MainOnly};
    QMap<QString, bool> m_specialChanged;
    SmartTextChooser *m_chooser = nullptr;
    SmartTextMakerHook m_maker;

    RichTextBox *m_active = nullptr;
    RichTextBox *m_title = nullptr;
    RichTextBox *m_template = nullptr;
    RichTextBox *m_auxiliary = nullptr;
    RichTextBox *m_report = nullptr;
    RichTextBox *m_reportAuxiliary = nullptr;
    QSplitter *m_splits[2] = {nullptr, nullptr};
    // Per tab: the main box's pane and the auxiliary box's pane.
    QWidget *m_mainPanes[2] = {nullptr, nullptr};
    QWidget *m_auxiliaryPanes[2] = {nullptr, nullptr};
    QTabWidget *m_tabs = nullptr;
    QWidget *m_specialPage = nullptr;
    QRadioButton *m_templates = nullptr;
    QRadioButton *m_references = nullptr;
    QCheckBox *m_all = nullptr;
    QLineEdit *m_search = nullptr;
    QPushButton *m_clear = nullptr;
    QListWidget *m_list = nullptr;
    QPushButton *m_new = nullptr;
    QPushButton *m_rename = nullptr;
    QPushButton *m_remove = nullptr;
    QToolButton *m_padlock = nullptr;
    QLineEdit *m_code = nullptr;
    QPushButton *m_insert = nullptr;
    QLabel *m_insertLabel = nullptr;
    FormattingToolbar *m_toolbar = nullptr;
    QList<QToolButton *> m_viewButtons;
    QWidget *m_viewBar = nullptr;
    QMap<QString, QLineEdit *> m_special;
    QMap<QString, QLabel *> m_specialLabels;
};
