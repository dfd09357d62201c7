// The main window's exam list: filling it from the criteria, its options,
// selecting and opening an exam, and leaving the one that is open.

#include "app/BasVellumar.h"
#include "app/MessageService.h"
#include "app/Session.h"
#include "app/SettingsStore.h"
#include "app/StringTable.h"
#include "components/datalibrary/ConnectionHolder.h"
#include "components/datalibrary/DataEnvironment.h"
#include "components/datalibrary/ExamStageSet.h"
#include "components/datalibrary/Recordset.h"
#include "components/fieldpanel/FieldPanel.h"
#include "data/Database.h"
#include "delivery/criteria/clsCriterio.h"
#include "delivery/criteria/frmCriterio.h"
#include "media/CaptureBoard.h"
#include "media/CaptureController.h"
#include "workspace/ExamListModel.h"
#include "workspace/ExamListQuery.h"
#include "workspace/frmPrincipal.h"
#include "workspace/mediaarea/ExamCaptureTab.h"
#include "workspace/mediaarea/ExamMediaArea.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>

namespace {

// Rebuilds the exam list from the stored criteria and keeps the list view, the exam combo and the
// open exam in step, with every change of exam going through leaveCurrentExam first. Selection
// moves made by the code run inside a Suppress scope on m_suppressList, so the view's handlers
// ignore them; those paths then call DBList_Exame_Click themselves with byProgram true.
// DBList_Exame_Click compares the selected number with the open one, stores it as the last exam
// and passes the row to openRow, which opens it, adds any missing stages and applies the type's
// fields. m_listUpdatePending and the signal picture mark new exams waiting until onSignalClicked
// requeries.
struct BusyPointer
{
    // Override cursors stack, so nested holders, as in Exames_com_Critérios calling
    // DBList_Exame_Click, each push and pop their own; early returns also restore the cursor.
    BusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyPointer() { QApplication::restoreOverrideCursor(); }
};

// Counts while the program itself moves the list, so its handlers stay quiet.
struct Suppress
{
    // A counter rather than a flag, so nested scopes keep the handlers quiet until the outermost
    // one ends.
    explicit Suppress(int &counter) : c(counter) { ++c; }
    ~Suppress() { --c; }
    int &c;
};

// Non-numeric text also converts to 0, so any value other than a non-zero number counts as false.
bool isNullOrFalse(const QVariant &value)
{
    return value.isNull() || value.toInt() == 0;
}

} // namespace

// Reads the criteria stored under section, builds the list query with the three display options
// and its binds, and reopens the shared list recordset. An empty result clears the exam area;
// otherwise, unless keepSelection is set, the first row is selected and opened.
void frmPrincipal::Exames_com_Critérios(const QString &section, bool keepSelection, const QString &extraExam)
{
    BusyPointer busy;
    SettingsStore store;
    clsCritério criteria;
    criteria.Lê_Critérios(store, section);
    // Only the main list's criteria drive chkHoje; the blocker stops its signals, so mirroring the
    // stored value is not taken as a user change.
    if (section.compare(clsCritério::MainListSection, Qt::CaseInsensitive) == 0) {
        const QSignalBlocker block(chkHoje);
        chkHoje->setChecked(criteria.isTodayOnly());
    }
    ExamListQuery::Options options;
    options.showPatient = chkPaciente_Exibir->isChecked();
    options.ordered = chkOrdenar->isChecked();
    options.limited = ExamListQuery::limitRows(store);
    QVariantList binds;
    const QSqlDatabase db = ConnectionHolder::database(DataEnvironment::instance().sharedConnectionName());
    const Session &session = Session::current();
    const QString sql = ExamListQuery::sql(criteria.Get_SQLWhere(session.currentProfileId, session.currentClinicId), options,
                                           Database::dialectOf(db), extraExam, session.currentProfileId,
                                           session.currentClinicId, &binds);
    {
        // The reopen and the model refresh move the current index, and the scope keeps
        // onListCurrentChanged from opening exams mid-rebuild; a failed reopen is reported, but
        // the model is still refreshed.
        Suppress quiet(m_suppressList);
        if (!DataEnvironment::instance().reopen(rsExame_Lista(), sql, binds))
            Messages::error(Messages::failedWhile(QStringLiteral("abrir a lista de exames")),
                            rsExame_Lista()->lastErrorNumber(), rsExame_Lista()->lastErrorText());
        m_listModel->setShowPatient(options.showPatient);
        m_listModel->refresh();
    }
    // An empty list returns here whatever keepSelection is.
    if (m_listModel->rowCount() == 0) {
        showEmptyExam();
        return;
    }
    // With keepSelection the caller picks the row afterwards, as onListOptionClicked does with the
    // number it remembered.
    if (!keepSelection) {
        selectRow(0);
        DBList_Exame_Click(true);
    }
}

void frmPrincipal::Escolher_Critérios()
{
    if (isEditing()) {
        Messages::show(st(Str::SaveBeforeLeavingRegistry), st(Str::Attention));
        return;
    }
    // New criteria may leave the open exam out of the list.
    if (!leaveCurrentExam())
        return;
    // A pending edit (the image comment) is committed before the list changes.
    if (QWidget *focus = QApplication::focusWidget(); focus && isAncestorOf(focus))
        focus->clearFocus();
    // The capture overlay is hidden while the modal window is up and shown again afterwards,
    // whether or not OK was chosen.
    CaptureController *capture = m_media && m_media->capture() ? m_media->capture()->controller() : nullptr;
    if (capture)
        capture->setOverlayShown(false);
    bool chosen = false;
    {
        // Scoped so the window is destroyed before the list reloads; only its OK result is kept.
        frmCritério window(this);
        window.setNome_Sessão(clsCritério::MainListSection);
        window.exec();
        chosen = window.OK();
    }
    if (capture)
        capture->setOverlayShown(true);
    if (chosen)
        Exames_com_Critérios(clsCritério::MainListSection);
}

// Works on the stored main-list criteria only; the list is not reloaded here.
void frmPrincipal::Zera_Critérios()
{
    clsCritério criteria;
    criteria.Lê_Critérios(clsCritério::MainListSection);
    criteria.Zera();
    criteria.Salva_Critérios(clsCritério::MainListSection);
}

// Rewrites only the today flag, keeping the other stored criteria.
void frmPrincipal::chkHoje_AlterarCritério(bool today)
{
    clsCritério criteria;
    criteria.Lê_Critérios(clsCritério::MainListSection);
    criteria.setTodayOnly(today);
    criteria.Salva_Critérios(clsCritério::MainListSection);
}

void frmPrincipal::requeryList()
{
    Suppress quiet(m_suppressList);
    BasVellumar::RequeryAndRebind(QStringLiteral("EXAME_LISTA"), rsExame_Lista());
}

QString frmPrincipal::selectedNumber() const
{
    return m_listModel->number(selectedRow());
}

// -1 when the view has no current index.
int frmPrincipal::selectedRow() const
{
    const QModelIndex current = DBList_Exame->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void frmPrincipal::selectRow(int row)
{
    Suppress quiet(m_suppressList);
    // Out-of-range rows, -1 included, clear the current index instead of selecting anything.
    if (row < 0 || row >= m_listModel->rowCount()) {
        DBList_Exame->setCurrentIndex(QModelIndex());
        return;
    }
    const QModelIndex index = m_listModel->index(row);
    DBList_Exame->setCurrentIndex(index);
    DBList_Exame->scrollTo(index);
}

bool frmPrincipal::selectNumber(const QString &number)
{
    // A negative row means the number is not in the list; nothing is selected and false is
    // returned.
    const int row = m_listModel->rowOf(number);
    if (row < 0)
        return false;
    selectRow(row);
    return true;
}

void frmPrincipal::showEmptyExam()
{
    m_exam->clear();
    DBCombo_Exame->setEditText(QString());
    Habilitar_Alteração_Exame(true);
    Botões_Enabled(true);
}

// False means the open exam must stay open; callers then keep or restore the selection.
bool frmPrincipal::leaveCurrentExam()
{
    // A still on its way lands in whatever exam is current, and pages that
    // were not saved would be lost: the exam stays open.
    if (m_media && m_exam->isOpen() && !m_media->leaveExam(addingNewExam()))
        return false;
    // Values the type rules put into a row being browsed are not the user's;
    // they go with the row.
    Recordset *rs = rsExame();
    // An edit the user started is kept for saving; only a row merely browsed in Edit mode is
    // cancelled.
    if (!isEditing() && rs && rs->editMode() == Recordset::EditMode::Edit)
        rs->cancelUpdate();
    return true;
}

// Stops if the open number is empty, no longer in the list, or the exam cannot be left; otherwise
// stores it as the last exam and opens it again.
void frmPrincipal::reopenCurrentExam()
{
    const QString number = m_exam->number();
    if (number.isEmpty() || !selectNumber(number) || !leaveCurrentExam())
        return;
    SettingsStore().setText(SettingKeys::LastExam, number);
    openRow(selectedRow());
}

void frmPrincipal::onListCurrentChanged()
{
    // A Suppress scope in effect means the program moved the index; only user moves open an exam.
    if (m_suppressList)
        return;
    DBList_Exame_Click(false);
}

void frmPrincipal::onListClicked()
{
    // A click on the row already current reaches only the shortcut.
    if (m_suppressList || selectedNumber() != m_exam->number())
        return;
    // The shortcut in DBList_Exame_Click only re-derives from Assinatura whether changes are
    // allowed.
    DBList_Exame_Click(false);
}

// If the current exam cannot be left, the list goes back to the open number. byProgram true always
// does a full open, even of the same exam.
void frmPrincipal::DBList_Exame_Click(bool byProgram)
{
    if (m_listModel->rowCount() == 0)
        return;
    BusyPointer busy;
    QString number = selectedNumber();
    if (number != m_exam->number() && !leaveCurrentExam()) {
        selectNumber(m_exam->number());
        return;
    }
    Recordset *exam = rsExame();

    QWidget *focus = QApplication::focusWidget();
    // A user click on the open, loaded exam while the window is visible only updates editability;
    // with focus on Novo, Cancelar or Remover the full open runs instead.
    if (!byProgram && !number.isEmpty() && m_exam->number() == number && exam->recordCount() > 0 && isVisible()
        && focus != Novo && focus != Cancelar && focus != Remover) {
        Habilitar_Alteração_Exame(isNullOrFalse(exam->value(QStringLiteral("Assinatura"))));
        return;
    }
    if (number.isEmpty()) {
        selectRow(0);
        number = selectedNumber();
    }
    // Stored before opening, so it is kept even when the open fails.
    SettingsStore().setText(SettingKeys::LastExam, number);
    openRow(selectedRow());
}

void frmPrincipal::openRow(int row)
{
    const QString number = m_listModel->number(row);
    // The media area and every other observer open the exam from this one read.
    if (!m_exam->open(number)) {
        if (m_exam->lastError().isValid()) {
            Messages::error(Messages::failedWhile(QStringLiteral("abrir o exame '%1'")).arg(number),
                            m_exam->lastError().nativeErrorCode().toLongLong(), m_exam->lastError().text());
            return;
        }
        examDisappeared(number, row);
        return;
    }

    // An exam without stages gets those of its type.
    const int type = m_exam->typeCode();
    ExamStageSet stages;
    // A query error in hasStages is reported through the same message as a failed addStages; the
    // stage grid is refreshed only after stages were added.
    if (!stages.hasStages(number)) {
        if (stages.hasError() || !stages.addStages(number, type, Session::current().currentUserId))
            Messages::error(QStringLiteral("Ao adicionar as etapas para este exame, ocorreu o seguinte erro: "),
                            stages.lastErrorNumber(), stages.lastErrorText());
        else if (m_media)
            m_media->refreshStageGrid();
    }

    ctlPreferidos1->setFieldEnabled(QStringLiteral("Número_Exame"), false);
    ctlPreferidos1->setFieldEnabled(QStringLiteral("Tipo_Exame"), false);
    Campos_Tipo_Exame_Aplicar(type);

    setListControlsEnabled(false);
    // Changes are allowed only for an unsigned exam.
    Habilitar_Alteração_Exame(!m_exam->isSigned());
    DBCombo_Exame->setEditText(number);
    setListControlsEnabled(true);
}

void frmPrincipal::examDisappeared(const QString &number, int row)
{
    Messages::show(st(Str::ExamQuoteStart) + number + st(Str::ExamNotFoundEnd), Messages::defaultTitle(), MessageService::Ok, MessageService::Icon::Information);
    requeryList();
    const int rows = m_listModel->rowCount();
    if (rows == 0) {
        showEmptyExam();
        return;
    }
    // The old row is clamped to the new range: row 7 with 5 rows left selects row 4, and -1
    // selects row 0.
    selectRow(qBound(0, row, rows - 1));
    DBList_Exame_Click(true);
}

void frmPrincipal::setListControlsEnabled(bool enabled)
{
    for (QWidget *w : std::initializer_list<QWidget *>{DBList_Exame, DBCombo_Exame, btnSair, chkOrdenar, chkPaciente_Exibir,
                                                       chkHoje, lblOrdenar, lblPaciente_Exibir, lblHoje})
        w->setEnabled(enabled);
}

void frmPrincipal::refreshBoundControls()
{
    const Recordset *exam = rsExame();
    // Without an open exam row the patient label is emptied instead of reading a value.
    const bool row = exam && exam->isOpen() && exam->recordCount() > 0;
    lblPaciente->setText(row ? exam->value(QStringLiteral("Paciente")).toString() : QString());
    refreshPublicationBoxes();
}

void frmPrincipal::onComboActivated(int index)
{
    // The editable combo also reports its own text when it loses the focus:
    // the exam already open is no change of exam.
    const QString number = m_listModel->number(index);
    if (number.isEmpty() || number == m_exam->number()) {
        DBCombo_Exame->setEditText(m_exam->number());
        return;
    }
    // While editing, the combo goes back to the open number and the list is not moved.
    if (isEditing()) {
        DBCombo_Exame->setEditText(m_exam->number());
        Messages::show(st(Str::SaveBeforeChangingExam), Messages::defaultTitle());
        return;
    }
    // The combo and the list share the model, so its index gives the number, and the open goes
    // through the usual leave checks.
    selectNumber(number);
    DBList_Exame_Click(true);
}

void frmPrincipal::onComboTyped()
{
    // Typed text is trimmed: " 123 " is looked up as "123".
    const QString number = DBCombo_Exame->currentText().trimmed();
    if (number.isEmpty() || number == m_exam->number()) {
        DBCombo_Exame->setEditText(m_exam->number());
        return;
    }
    if (isEditing()) {
        DBCombo_Exame->setEditText(m_exam->number());
        Messages::show(st(Str::SaveBeforeChangingExam), Messages::defaultTitle());
        return;
    }
    const int row = m_listModel->rowOf(number);
    if (row < 0) {
        // Not (or no longer) in the list: as an exam that disappeared.
        examDisappeared(number, selectedRow());
        return;
    }
    selectRow(row);
    DBList_Exame_Click(true);
}

void frmPrincipal::onListOptionClicked(QCheckBox *box)
{
    if (isEditing()) {
        // A refused change flips the box back with its signals blocked, leaving it as it was
        // before the click.
        const QSignalBlocker block(box);
        box->setChecked(!box->isChecked());
        Messages::show(st(Str::SaveBeforeLeavingRegistry), Messages::defaultTitle());
        return;
    }
    if (!leaveCurrentExam()) {
        const QSignalBlocker block(box);
        box->setChecked(!box->isChecked());
        return;
    }
    // Kept so the same exam is reselected after the reload; if it dropped out, the first row is
    // opened.
    const QString remembered = m_exam->number();
    if (box == chkHoje)
        chkHoje_AlterarCritério(chkHoje->isChecked());
    Exames_com_Critérios(clsCritério::MainListSection, true);
    fillCaptions();
    if (m_listModel->rowCount() > 0) {
        if (!selectNumber(remembered))
            selectRow(0);
        DBList_Exame_Click(true);
    }
    // Every box is saved as 1 or 0; any box other than chkHoje and chkOrdenar counts as the
    // show-patient option.
    const SettingKey &key = box == chkHoje ? SettingKeys::ExamListToday
                            : box == chkOrdenar ? SettingKeys::ExamListOrder
                                                : SettingKeys::ExamListShowPatient;
    SettingsStore().setNumber(key, box->isChecked() ? 1 : 0);
}

void frmPrincipal::setListUpdatePending()
{
    // Cleared only in onSignalClicked.
    m_listUpdatePending = true;
}

void frmPrincipal::newExamSignalled()
{
    setPicture(Picture_Sinal, QStringLiteral("Aviso_Vermelho.bmp"));
    setListUpdatePending();
}

void frmPrincipal::onSignalClicked()
{
    // Clicks with nothing pending do nothing.
    if (!m_listUpdatePending)
        return;
    if (isEditing()) {
        Messages::show(st(Str::SaveBeforeLeavingRegistry), st(Str::Attention));
        return;
    }
    const int before = m_listModel->rowCount();
    const QString current = m_exam->number();
    requeryList();
    // A grown list reselects the open exam, or the first row, and opens it; otherwise the
    // selection is repaired if lost, the exam reloaded or cleared, and the user is pointed to the
    // search criteria.
    if (m_listModel->rowCount() > before) {
        if (!selectNumber(current))
            selectRow(0);
        DBList_Exame_Click(true);
    } else {
        if (selectedRow() < 0 && !selectNumber(current))
            selectRow(0);
        if (m_listModel->rowCount() > 0)
            DBList_Exame_Click(true);
        else
            showEmptyExam();
        Messages::show(st(Str::CheckSearchCriteria), st(Str::Attention));
    }
    // Reached after either branch, so the signal turns green and the flag clears even when no row
    // was added.
    setPicture(Picture_Sinal, QStringLiteral("Aviso_Verde.bmp"));
    m_listUpdatePending = false;
}
