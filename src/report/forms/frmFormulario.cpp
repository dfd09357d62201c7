/*
 * Shows the exam's weight, height and body-mass index beside three responsible lists, and stores
 * them. Iniciar fills every list with the clinic's physicians, then Exame_Etapa_Controles loads
 * the exam's figures and its Exame_Responsável row into the widgets. A chosen physician is written
 * at once by choose. Edited figures are only marked in m_changed and are written later by
 * Exame_Etapa_Salvar. m_shown keeps the entry each list last showed from the store, so a refused
 * or failed choice goes back to it.
 */
#include "report/forms/frmFormulario.h"

#include "app/exam/CurrentExam.h"
#include "app/MessageService.h"
#include "app/Session.h"
#include "components/datalibrary/ExamResponsible.h"
#include "report/forms/ExamFormValues.h"
#include "report/stages/StageContext.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

frmFormulario::frmFormulario(StageContext *context, QWidget *parent)
    : FormStageWindow(context, parent)
{
    setObjectName(QStringLiteral("frmFormulário"));
    // Digits and commas only; an empty text is also accepted.
    const QRegularExpression numeric(QStringLiteral("[0-9,]*"));
    auto *data = new QFormLayout;
    const QString captions[] = {QStringLiteral("Peso:"), QStringLiteral("Altura:"), QStringLiteral("Massa Corpórea:")};
    for (int i = 0; i < 3; ++i) {
        auto *box = new QLineEdit(this);
        box->setObjectName(QStringLiteral("txtDado%1").arg(i));
        box->setValidator(new QRegularExpressionValidator(numeric, box));
        box->setMaximumWidth(90);
        // The filter lets eventFilter select the box's text when it gains focus.
        box->installEventFilter(this);
        data->addRow(new QLabel(captions[i], this), box);
        m_data << box;
        // Each edit marks its own box and recomputes the index, which Calcula_Massa also marks.
        // Editing the weight, for example, sets m_changed to {true, false, true}.
        connect(box, &QLineEdit::textEdited, this, [this, i] {
            m_changed[i] = true;
            Calcula_Massa();
        });
    }
    auto *group = new QGroupBox(QStringLiteral("Responsáveis:"), this);
    auto *lists = new QFormLayout(group);
    const QString listCaptions[] = {QStringLiteral("Quem Assina:"), QStringLiteral("Estagiário:"), QStringLiteral("Assistente:")};
    for (int i = 0; i < 3; ++i) {
        auto *list = new QComboBox(group);
        list->setObjectName(QStringLiteral("dtcboResponsável%1").arg(i));
        lists->addRow(new QLabel(listCaptions[i], group), list);
        m_lists << list;
        // activated fires only for the user's choices, not for setCurrentIndex, so loading the
        // stored row does not write it back.
        connect(list, &QComboBox::activated, this, [this, i](int index) { choose(i, index); });
    }
    sidePanel()->addLayout(data);
    sidePanel()->addWidget(group);
    sidePanel()->addStretch();
}

bool frmFormulario::eventFilter(QObject *watched, QEvent *event)
{
    // A box entered selects its whole text, so typing replaces it.
    if (event->type() == QEvent::FocusIn)
        if (auto *box = qobject_cast<QLineEdit *>(watched); box && m_data.contains(box))
            QTimer::singleShot(0, box, &QLineEdit::selectAll);
    return FormStageWindow::eventFilter(watched, event);
}

void frmFormulario::fillLists()
{
    ResponsiblePhysicians physicians;
    // On failure a message is shown, and each list still gets its blank first entry.
    if (!physicians.load(Session::current().currentClinicId, false))
        Messages::show(Messages::errorText(QStringLiteral("Ao preencher a tabela de responsáveis, ocorreu o seguinte erro:"),
                                           physicians.lastErrorNumber(), physicians.lastErrorText()),
                       QStringLiteral("Atenção"));
    for (QComboBox *list : std::as_const(m_lists)) {
        list->clear();
        // Index 0 is the blank entry with a null id. selectId uses it for "no physician", and
        // choose refuses it.
        list->addItem(QString(), QVariant());
        for (const ResponsiblePhysicians::Physician &p : physicians.physicians())
            list->addItem(p.name, p.id);
    }
}

void frmFormulario::selectId(QComboBox *list, const QVariant &id)
{
    // A null id picks the blank entry. An id not in the list makes findData return -1, which qMax
    // also turns into 0.
    const int index = id.isNull() ? 0 : list->findData(id.toInt());
    list->setCurrentIndex(qMax(0, index));
}

bool frmFormulario::Iniciar()
{
    fillLists();
    Exame_Etapa_Controles();
    return true;
}

void frmFormulario::Exame_Etapa_Controles()
{
    const QString number = context()->Número_Exame();
    ExamFormValues values;
    if (!values.load(number))
        Messages::error(QStringLiteral("Ao executar a instrução SQl 'Select Peso, Altura, Massa_Corpórea From Exame Where "
                                       "Número_exame = ?', ocorreu o seguinte erro:"),
                        values.lastErrorNumber(), values.lastErrorText());
    // Only boxes the user has not changed are overwritten, so a reload keeps unsaved edits.
    const QString shown[] = {values.weight(), values.height(), values.bodyMassIndex()};
    for (int i = 0; i < 3; ++i)
        if (!m_changed.at(i))
            m_data.at(i)->setText(shown[i]);

    // If the row cannot be read, the error is shown and the lists keep their previous entries.
    ExamResponsible responsible;
    if (responsible.loadOrAdd(number)) {
        selectId(m_lists.at(Signer), responsible.responsibleId());
        selectId(m_lists.at(Trainee), responsible.traineeId());
        selectId(m_lists.at(Assistant), responsible.assistantId());
    } else {
        Messages::error(QStringLiteral("Ao executar a instrução SQl 'Select * From Exame_Responsável Where Número_exame = ?', "
                                       "ocorreu o seguinte erro:"),
                        responsible.lastErrorNumber(), responsible.lastErrorText());
    }
    // Records what each list now shows, as the state choose returns to.
    for (int i = 0; i < 3; ++i)
        m_shown[i] = m_lists.at(i)->currentIndex();
    FormStageWindow::Exame_Etapa_Controles();
}

void frmFormulario::applyLock(bool permitted)
{
    for (QLineEdit *box : std::as_const(m_data))
        box->setEnabled(permitted);
    for (QComboBox *list : std::as_const(m_lists))
        list->setEnabled(permitted);
}

bool frmFormulario::dataChanged() const
{
    // True when any of the three boxes has unsaved edits.
    return m_changed.contains(true);
}

void frmFormulario::Calcula_Massa()
{
    // The index is recomputed from the current box texts, not from the stored values.
    m_data.at(BodyMass)->setText(
        ExamFormValues::format(ExamFormValues::bodyMassIndex(m_data.at(Weight)->text(), m_data.at(Height)->text())));
    m_changed[BodyMass] = true;
}

void frmFormulario::choose(int list, int index)
{
    QComboBox *box = m_lists.value(list);
    // With an unknown list number, or without permission, it returns without writing anything.
    if (!box || !permitted())
        return;
    const QVariant id = box->itemData(index);
    // The blank entry carries a null id. Choosing it is refused and the list goes back to its
    // m_shown entry, for example index 3 if the third physician was showing.
    if (index < 0 || !id.isValid() || id.isNull()) {
        Messages::warn(QStringLiteral("Selecione um médico."));
        box->setCurrentIndex(m_shown.at(list));
        return;
    }
    // The wait cursor covers both database calls and is restored before any message box opens.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ExamResponsible responsible;
    const bool ok = responsible.loadOrAdd(context()->Número_Exame())
                    && responsible.setChosen(static_cast<ExamResponsible::Column>(list), id.toInt());
    QApplication::restoreOverrideCursor();
    if (!ok) {
        Messages::error(QStringLiteral("Ao executar a instrução SQL 'Update Exame_Responsável', ocorreu o seguinte erro:"),
                        responsible.lastErrorNumber(), responsible.lastErrorText());
        // What is shown stays what is stored.
        box->setCurrentIndex(m_shown.at(list));
        return;
    }
    box->setCurrentIndex(index);
    // m_shown moves only after a successful write.
    m_shown[list] = index;
}

bool frmFormulario::Exame_Etapa_Salvar()
{
    // When no box changed, the exam row is not written, but the base save still runs.
    if (dataChanged()) {
        const QString number = context()->Número_Exame();
        // The exam carries the physician who signs, the one stored as ID_Responsável.
        QComboBox *signer = m_lists.at(Signer);
        // The signer's displayed name is sent, or a null value when the blank entry is selected.
        const QVariant name = signer->currentData().isNull() || !signer->currentData().isValid()
                                  ? QVariant()
                                  : QVariant(signer->currentText());
        ExamFormValues values;
        if (!values.save(number, m_data.at(Weight)->text(), m_data.at(Height)->text(), m_data.at(BodyMass)->text(), name,
                         context()->Exame_Assinado())) {
            // SignedMeanwhile is shown as a warning with its own text, and any other error as a
            // save failure. In both cases the marks stay set.
            if (values.lastErrorNumber() == ExamFormValues::SignedMeanwhile)
                Messages::warn(values.lastErrorText());
            else
                Messages::error(Messages::failedWhile(QStringLiteral("salvar os dados do exame")), values.lastErrorNumber(),
                                values.lastErrorText());
            return false;
        }
        // Marks are cleared only after a successful save, so a failed save can be tried again.
        m_changed = {false, false, false};
        // The workspace's panel follows when it shows this exam.
        if (CurrentExam *exam = context()->currentExam(); exam && exam->isOpen() && exam->number() == number)
            exam->reload();
    }
    return FormStageWindow::Exame_Etapa_Salvar();
}
