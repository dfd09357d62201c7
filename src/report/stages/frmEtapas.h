#pragma once

#include "report/stages/ExamStageRecord.h"
#include "report/stages/StageContext.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>

class CurrentExam;
struct ExamState;
class QCheckBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class StageWindow;

// The stage window: the checkable list of the exam's stages on the left and,
// beside it, the window of the selected stage's kind, made by StageKinds.
// Checking a stage marks it ready; a ready stage is read-only. The main
// window embeds it (or shows it on its own), calls Iniciar() and hides itself
// until left() arrives. The exam is a CurrentExam it observes: a signature
// given or withdrawn there relocks the open stage window.
class frmEtapas : public QWidget, public StageContext
{
    Q_OBJECT
public:
    explicit frmEtapas(QWidget *parent = nullptr);
    ~frmEtapas() override;

    // The main window asks before opening the stage window: area 6 of the
    // profile, or "Usuário não tem permissão para acessar a área de etapas.".
    static bool areaAllowed();

    // The current exam of the workspace (not owned); Iniciar uses it when it
    // holds the exam asked for. Taken at the next Iniciar.
    void setExam(CurrentExam *exam);
    // The exam the window works on: the one set, or its own read of the
    // exam when none is set or the one set holds another exam.
    CurrentExam *exam() const;

    // Starts on the exam, selecting the stage `initialStageId` when it is
    // listed (else the first); false when there is no stage to show, or
    // when the open stage window of a previous start cannot save.
    bool Iniciar(const QString &examNumber, int initialStageId = 0);

    // StageContext: the state the stage windows read.
    QString Número_Exame() const override;
    QDate Data_Exame() const override;
    int ID_Paciente() const override;
    int ID_Exame_Tipo() const override;
    int ID_Convênio() const override;
    int ID_Convenio_Plano() const override;
    bool Exame_Assinado() const override;
    ExamStageRecord &cmdExame_Etapa() override { return m_stage; }
    // Whether the selected stage may be altered (the five rules).
    bool Exame_Etapa_Permitir_Alterar() override;
    // The text window asks for its caret positions back.
    void ManterFoco(StageWindow *window) override;
    CurrentExam *currentExam() const override { return exam(); }

    bool Obedecer_Etapa_Ordem() const { return m_obeyOrder; }
    // Function keys of this window and of every stage window.
    void Form_KeyUp(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    // The open stage window, if any.
    StageWindow *stageWindow() const { return m_window; }
    // FormSalvar: saves the open stage window; false when its save failed.
    bool FormSalvar();
    // FormFechar: closes the open stage window (it saves itself); false when it refused.
    bool FormFechar();
    // FormControles: the open stage window reloads and locks again.
    void FormControles();

    // What the user does, also for the main window and the tests.
    void selectStage(int stageId);
    void setStageReady(int stageId, bool ready);
    void setPrint(bool print);
    void setHighlight(bool box);
    void previewPage(int page);
    // "&Sair": closes the stage window and hands back to the main window;
    // false when the stage window refused to close.
    bool Sair();

    // The listed stages in order (ids), and the check and selection shown.
    QList<int> listedStageIds() const;
    bool isListedReady(int stageId) const;
    int selectedStageId() const;
    QCheckBox *printBox() const { return m_print; }
    QCheckBox *highlightBox() const { return m_highlight; }
    QToolButton *audioIcon() const { return m_audio; }
    bool hasSoundFile() const { return m_hasSound; }
    // The page labels shown in the "Preview da página" strip.
    QStringList pageLabels() const;
    int dashCount() const;

Q_SIGNALS:
    void stageOpened(int stageId, int kind);
    void readyChanged(int stageId, bool ready);
    // The user picked page `page` to preview; the open stage window is saved.
    void pagePreviewRequested(const QString &examNumber, int page);
    // The stage window was left: the main window refills its stage grid and shows itself.
    void left();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // Closing the window is leaving it; refused while the stage window cannot save.
    void closeEvent(QCloseEvent *event) override;

private:
    bool mayChangeFlag(const char *permission);
    static void showSaveFailure(const QString &context, const DataObject &record);
    void fillList();
    void fillPages();
    void refreshCheckBoxes();
    void processClick(QListWidgetItem *item);
    void processCheck(QListWidgetItem *item);
    bool FormAbrir(int kind);
    void selectItem(QListWidgetItem *item);
    QListWidgetItem *itemOf(int stageId) const;
    void moveSelection(int delta);
    void firstFocus();
    const ExamState &examState() const;
    void follow(CurrentExam *exam);
    // The print and highlight boxes and the open window's lock after the signature.
    void applySignature();

    QPointer<CurrentExam> m_setExam;
    // Read here when no exam is set, or the one set holds another exam.
    std::unique_ptr<CurrentExam> m_ownExam;
    QPointer<CurrentExam> m_exam;
    bool m_obeyOrder = false;
    bool m_hasSound = false;

    ExamStageRecord m_stage;
    QPointer<StageWindow> m_window;
    // Caret positions of the text window, by the stage's position.
    QHash<int, QList<int>> m_carets;
    bool m_suppressList = false;
    bool m_suppressChecks = false;

    QListWidget *m_list = nullptr;
    QCheckBox *m_print = nullptr;
    QCheckBox *m_highlight = nullptr;
    QToolButton *m_audio = nullptr;
    QList<QLabel *> m_pages;
    QList<QLabel *> m_dashes;
    QPushButton *m_leave = nullptr;
    QWidget *m_host = nullptr;
    QVBoxLayout *m_hostLayout = nullptr;
};
