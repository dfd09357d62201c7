#pragma once

#include "patients/Attendance.h"
#include "patients/dicom/WorklistItem.h"
#include "patients/PatientRecord.h"
#include "patients/PatientSearch.h"

#include <QDialog>
#include <QList>
#include <QVariantList>

#include <functional>
#include <optional>

class FieldPanel;
class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QShortcut;
class QToolButton;
class QTreeWidget;

// The patient window: searches the local register (or the external source
// configured for the installation), registers and edits patients, and hands
// the chosen patient back to the new exam or to the change of an exam's
// patient, with the attendance or worklist step chosen for a new exam.
//
// States: 0 browsing, 1 editing the shown patient, 2 adding one. While 1 or 2
// the window cannot be left with OK or "Ca&ncelar".
class frmPaciente : public QDialog
{
    Q_OBJECT
public:
    enum State { Browsing = 0, Editing = 1, Adding = 2 };

    // Opens the registry window on a table; given once frmCadastro exists.
    // Arguments: parent, table, statement, layout (under PanelLayoutsFolder),
    // permission value.
    using RegistryOpener = std::function<void(QWidget *, const QString &, const QString &, const QString &, int)>;
    static void setRegistryOpener(RegistryOpener opener);

    explicit frmPaciente(QWidget *parent = nullptr);
    ~frmPaciente() override;

    // Set by the caller before showing the window.
    void setEAlteracao(bool changingExamPatient);
    void setExameTemAtendimento(bool fromIntegration) { m_exameTemAtendimento = fromIntegration; }
    // At the main window's left, 1125 twips (75 pixels) below its top.
    void placeBelow(const QWidget *mainWindow);

    // Fills the result list from a statement returning ID_Paciente and
    // Nome_Completo, its values bound; selects the first row. False after a
    // message when the statement failed.
    bool Paciente_Lista_Atualizar(const QString &statement, const QVariantList &bindValues = {});
    // Selects the patient in the result list (and shows it); false when not listed.
    bool selectPatient(int patientId);

    // Read by the caller after the window closed.
    int Form_ID_Paciente() const { return m_chosenPatient; }
    bool RegistroAlterado() const { return m_registroAlterado; }
    std::optional<Attendance> cmdatendimento() const { return m_chosenAttendance; }
    std::optional<WorklistItem> cmdDICOMAtendimentoPaciente() const { return m_chosenWorklistItem; }
    int VL_ID_Tipo_Exame() const { return m_examType; }

    State state() const { return m_state; }
    int shownPatientId() const;

    // "Ca&ncelar", Escape and the close box; refused while editing.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    bool bindPanels();
    void applyPermissions();
    void loadExternalSource();
    void restorePreferences();
    void savePreferences();
    void setState(State state);
    void updateExternalMode();
    void updateButtons();

    void search();
    void localSearch();
    void externalSearch();
    bool worklistSearch();
    void showExternalPatient(const QString &recordNumber);
    void showImportedPatient(int patientId);

    void fillListFromRecordset(const QString &rebindName);
    void onPatientSelected();
    void onWorklistSelected();
    void loadPatientIntoPanel(int patientId);
    void clearPatientPanel();

    void onFieldValueChanged(const QString &name, const QVariant &value);
    void onFieldButton(const QString &name, const QString &registry);
    void addOrSave();
    void add();
    bool save();
    void cancelEdit();
    void choose();
    void onModeChanged();

    bool validateAttendance(const Attendance &attendance);
    QString layoutsFolder() const;
    QString externalLayout() const;

    // Caller's settings and results.
    bool m_eAlteracao = false;
    bool m_exameTemAtendimento = false;
    int m_chosenPatient = 0;
    bool m_registroAlterado = false;
    std::optional<Attendance> m_chosenAttendance;
    std::optional<WorklistItem> m_chosenWorklistItem;
    int m_examType = 0;

    // Window state.
    State m_state = Browsing;
    PatientRecord m_record;
    int m_permChangePatient = 0;     // "AlterarPaciente"
    int m_permRegister = 0;          // "CadastrarPacientes"
    int m_permChangeName = 0;        // "alterarNomedoPaciente"
    bool m_externalEnabled = false;
    int m_externalType = 0;
    int m_worklistDaysBefore = 0;
    int m_worklistDaysAfter = 0;
    bool m_activated = false;
    bool m_suppress = false;         // the program moves the lists itself
    std::optional<Attendance> m_foundAttendance;
    QList<Attendance> m_recordAttendances;
    QList<WorklistItem> m_worklist;

    // Controls.
    QCheckBox *chkExterno = nullptr;
    QLabel *lblExterno = nullptr;
    QRadioButton *optIdentico = nullptr;
    QRadioButton *optSemelhante = nullptr;
    FieldPanel *pnlConsulta = nullptr;
    FieldPanel *pnlExterno = nullptr;
    QToolButton *cmdBuscar = nullptr;
    QShortcut *m_searchKey = nullptr;
    QLabel *lblResultado = nullptr;
    QListWidget *lstPacientes = nullptr;
    QTreeWidget *lvwWorklist = nullptr;
    FieldPanel *pnlPaciente = nullptr;
    QPushButton *cmdAdicionar = nullptr;
    QPushButton *cmdCancelar = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancelarJanela = nullptr;
};
