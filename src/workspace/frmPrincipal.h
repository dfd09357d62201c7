#pragma once

#include "workspace/ExamValuePanel.h"

#include "app/exam/CurrentExam.h"
#include "app/startup/ScreenLayout.h"
#include "workspace/ExamOrigin.h"

#include <QHash>
#include <QPoint>
#include <QPointer>
#include <QWidget>

class ExamAnnouncer;
class ExamMediaArea;
class ExamListModel;
class FieldPanel;
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;
class frmEtapas;
class QTabWidget;
class QTimer;
class QToolButton;
class Recordset;
struct WorkspaceAction;

// The main window: one current exam (CurrentExam over rsExame) picked from
// the exam list (rsExame_Lista) and shown in the exam data panel, the media
// area (report, strip, capture) and the stage window. Its features plug in
// through WorkspaceActions; its code is split by concern:
//   frmPrincipal.cpp              load, activation, states, the current exam
//   frmPrincipal_Chrome.cpp       controls, captions, pictures, keys, ways out
//   frmPrincipal_List.cpp         the exam list and opening an exam
//   frmPrincipal_Edit.cpp         the panel, new exams, saving and removing
//   frmPrincipal_Publication.cpp  the publication panel
//   frmPrincipal_Procedures.cpp   the exam's priced procedures window
class frmPrincipal : public QWidget
{
    Q_OBJECT
public:
    enum Tab { TabPadrao = 0, TabCadastro = 1, TabConsulta = 2, TabLaudo = 3, TabCaptura = 4 };
    // Browsing the list, or editing the exam shown (the caption of "Novo"
    // follows: entry 2062 while browsing, 2262 while editing).
    enum class Mode { Browsing, Editing };

    explicit frmPrincipal(QWidget *parent = nullptr);
    ~frmPrincipal() override;

    // The load, once per login: folders, captions, pictures, the recordsets,
    // the list options, the single-exam-type mode and the exam data panel.
    void Form_Load();
    // What the login does: the window at the login window's position, shown,
    // buttons for browsing, "Log Off " + login; then its activation.
    void showAfterLogin(const QPoint &position);
    // Runs when the window becomes active; after a login it fills the exam
    // list and opens the last exam (or the first of the list).
    void Form_Activate();

    Mode mode() const { return m_mode; }
    bool isEditing() const { return m_mode == Mode::Editing; }
    // The exam the window shows; every window of the exam observes it.
    CurrentExam *currentExam() const { return m_exam; }
    // Number of the opened exam; empty with no exam.
    QString currentExamNumber() const;
    // An exam row is shown (also a new one being added).
    bool hasExam() const;

    // Applies the browsing (true) or editing state to the buttons and the list.
    void Botões_Enabled(bool browsing);
    // Opens the exam selected in the list. `byProgram` skips the shortcut that
    // only refreshes the exam already open.
    void DBList_Exame_Click(bool byProgram = false);
    // The signed (false) or unsigned (true) state of the opened exam.
    void Habilitar_Alteração_Exame(bool notSigned);
    // A change in the panel while an exam is shown.
    void Exame_Edicao_Iniciar();
    // The patient becomes the shown exam's patient, copied into it; the
    // window enters editing. False after a message when it cannot be read.
    bool takePatient(int patientId);
    // The field rules of an exam type on the panel.
    void Campos_Tipo_Exame_Aplicar(int typeCode);
    // Validity of one panel field; a months-form age replaces the panel's Idade.
    bool FieldExameOK(const QString &field);
    // Fills the exam list from the saved criteria set `section`; `extraExam`
    // stays listed whatever the criteria say, when the profile sees it.
    // Without `keepSelection` the first row is opened; with no row the
    // empty exam is shown.
    void Exames_com_Critérios(const QString &section, bool keepSelection = false, const QString &extraExam = QString());
    // btnData: the criteria window on the set "Critério", then the list.
    void Escolher_Critérios();
    // The set "Critério" back to every exam the profile sees, for a new exam
    // the criteria hide; the ready, sent and number filters stay.
    void Zera_Critérios();
    // The set "Critério" on today only, or on every date.
    void chkHoje_AlterarCritério(bool today);
    // Another window wrote the exam `number`: the list and the exam are read
    // again and it is opened as if clicked.
    void Exame_Atual_Atualizar(const QString &number);

    // frmEtapasAbrir: the stage window in the main window's place, on the
    // current exam's stage `stageId` (0 for the first). False when it did not open.
    bool frmEtapasAbrir(int stageId = 0);
    // The embedded stage window while it is shown, else nullptr.
    frmEtapas *stageWindow() const;

    // Another workstation changed the exam list.
    void setListUpdatePending();
    // Another workstation created an exam: the signal turns red until the list is read again.
    void newExamSignalled();
    // The envelope that opens the messages window.
    QLabel *messageIcon() const { return picMSG; }
    bool isListUpdatePending() const { return m_listUpdatePending; }

    // Single-exam-type mode of the user (Padrão_Exame_Único) and its type.
    bool singleExamTypeMode() const { return m_singleTypeMode; }
    int singleExamType() const { return m_singleType; }

    FieldPanel *panel() const { return ctlPreferidos1; }
    // The value calculation's view of the exam panel and rsExame.
    ExamValuePanel::Target examValueTarget();
    // Opens the current exam's procedures window (frmOperadoraProcedimentoExibir):
    // the new exam being added, or the stored one.
    void frmOperadoraProcedimentoExibir();
    // The report tab, the image strip and the capture tab of the current exam.
    ExamMediaArea *mediaArea() const { return m_media; }
    // The button of a registered action; nullptr when none is placed.
    QToolButton *actionButton(const QString &name) const { return m_actionButtons.value(name); }
    // The publication panel (PicPortavia) shown or hidden.
    void showPublicationPanel(bool show);

    // Who tells the other workstations of a new exam; none by default.
    void setExamAnnouncer(ExamAnnouncer *announcer) { m_announcer = announcer; }

Q_SIGNALS:
    // Log-off: the login window is to be shown at `position`.
    void logOffRequested(const QPoint &position);
    // "Sim" in the exit window: the workstation was logged out.
    void exitRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // frmPrincipal_Chrome.cpp
    void buildControls();
    QHBoxLayout *buildTopBar();
    void buildExamTab();
    void buildPublicationPanel(QWidget *tab);
    void buildActionButtons(QHBoxLayout *row, int place);
    void runAction(const QString &name);
    void updateActionButtons();
    void fillCaptions();
    void loadPictures();
    void setPicture(QLabel *label, const QString &file);
    void setButtonPicture(QAbstractButton *button, const QString &file);
    void onTabChanged(int index);
    void onKeyRelease(int key);
    void onExitClicked();
    void onTimer1();
    void onLogOffClicked();
    void onSignalClicked();

    // frmPrincipal.cpp
    void setMode(Mode mode);
    void openPlaceholders();
    void readListOptions();
    void loadSingleExamType();
    void bindPanel();
    QString preferredLayoutPath(const QString &name) const;
    Recordset *rsExame() const;
    Recordset *rsExame_Lista() const;
    int permission(const QString &item) const;
    void buildMediaArea();
    void onExamChanged(ExamChanges changes);
    void onStillPending(bool pending);
    bool leaveStages();
    void onStagesLeft();

    // frmPrincipal_List.cpp
    // Leaving the current exam: values the program put into a row that is
    // not being edited are dropped before any switch.
    // False when the exam must stay open: a still on its way into it, or
    // pages that could not be saved (the reason was shown).
    bool leaveCurrentExam();
    // The program changed the current exam's row (saved, stages written):
    // it is left as any exam is and opened again.
    void reopenCurrentExam();
    QString selectedNumber() const;
    int selectedRow() const;
    void selectRow(int row);
    bool selectNumber(const QString &number);
    void showEmptyExam();
    void openRow(int row);
    void examDisappeared(const QString &number, int row);
    void refreshBoundControls();
    void setListControlsEnabled(bool enabled);
    void requeryList();
    void onListCurrentChanged();
    void onListClicked();
    void onComboActivated(int index);
    void onComboTyped();
    void onListOptionClicked(QCheckBox *box);

    // frmPrincipal_Edit.cpp
    void onCancelarClicked();
    void onNovoClicked();
    // "Novo" while browsing: the patient window, then a new row with its defaults.
    void startNewExam();
    void applyExamOrigin();
    // "Salvar" while editing, for a new exam and an existing one.
    void saveExam();
    void onTypeChosen(int typeCode);
    void onNumberTyped(const QString &typed);
    void cancelNewExam();
    void showRefusal(const QString &text, const QString &title, const QString &field);
    bool addingNewExam() const;
    void onRemoverClicked();
    void onFieldValueChanged(const QString &name, const QVariant &value);
    void onFieldUpdated(const QString &name, const QVariant &value);
    void onFieldButton(const QString &name, const QString &registry);
    void onListsAboutToOpen();
    void choosePatient();
    void setExamValue(const QString &field, const QVariant &value);

    // frmPrincipal_Publication.cpp
    void onPublicationBox(QCheckBox *box, const QString &column);
    void refreshPublicationBoxes();
    void enablePublicationBoxes(bool signedExam);

    ScreenLayout m_layout;
    Mode m_mode = Mode::Browsing;
    CurrentExam *m_exam = nullptr;
    QString m_examBeforeNew;
    // The attendance or worklist item the exam being added comes from.
    ExamOrigin m_newExamOrigin;
    bool m_activationDone = false;
    QString m_logOffTag;
    bool m_listUpdatePending = false;
    int m_suppressList = 0;
    bool m_tabGuard = false;
    int m_previousTab = TabCadastro;
    bool m_singleTypeMode = false;
    int m_singleType = -1;
    bool m_animating = false;
    bool m_unloading = false;   // log-off or exit: the window may close
    int m_frame = 0;
    int m_direction = 1;
    const QEvent *m_lastKey = nullptr;
    QPointer<QWidget> m_lastKeyWidget;

    QLabel *m_background = nullptr;
    QTabWidget *CtlTab1 = nullptr;
    QStackedWidget *m_stageArea = nullptr;
    QWidget *m_workspace = nullptr;
    frmEtapas *m_stages = nullptr;
    QCheckBox *chkPaciente_Exibir = nullptr;
    QCheckBox *chkHoje = nullptr;
    QCheckBox *chkOrdenar = nullptr;
    QLabel *lblPaciente_Exibir = nullptr;
    QLabel *lblHoje = nullptr;
    QLabel *lblOrdenar = nullptr;
    QListView *DBList_Exame = nullptr;
    ExamListModel *m_listModel = nullptr;
    QPushButton *Novo = nullptr;
    QPushButton *Cancelar = nullptr;
    QPushButton *Remover = nullptr;
    FieldPanel *ctlPreferidos1 = nullptr;
    QHash<QString, QToolButton *> m_actionButtons;
    QFrame *PicPortavia = nullptr;
    QCheckBox *chkPVProcedenciaEmailAvisar = nullptr;
    QCheckBox *chkPVProcedenciaPermitirVisualizar = nullptr;
    QCheckBox *chkPVRequisitanteEmailAvisar = nullptr;
    QCheckBox *chkPVRequisitantePermitirVisualizar = nullptr;
    QCheckBox *chkPVPacienteEmailAvisar = nullptr;
    QCheckBox *chkPVPacientePermitirVisualizar = nullptr;
    QToolButton *btnPVFechar = nullptr;
    QToolButton *btnPVRepublicar = nullptr;
    QComboBox *DBCombo_Exame = nullptr;
    QLabel *lblPaciente = nullptr;
    QLabel *picExameAssinado = nullptr;
    QLabel *lblLogOff = nullptr;
    QToolButton *btnSair = nullptr;
    QLabel *Picture_Sinal = nullptr;
    QLabel *picMSG = nullptr;
    QLabel *picFRMMover = nullptr;
    // The tab's embedded window while the main window moves.
    QPointer<QWidget> m_hiddenForMove;
    QToolButton *imgHelp = nullptr;
    QToolButton *BtnMinimizar = nullptr;
    ExamAnnouncer *m_announcer = nullptr;
    ExamMediaArea *m_media = nullptr;
    bool m_numberConfirmed = false;
    bool m_settingNumber = false;
    QTimer *Timer1 = nullptr;
};
