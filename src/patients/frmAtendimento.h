#pragma once

#include "patients/Attendance.h"

#include <QDialog>
#include <QHash>
#include <QList>

#include <functional>

class QLabel;
class QPushButton;
class QTreeWidget;

// "Selecione o atendimento": the attendances of an integrated patient whose
// exam types the user's profile sees; the one chosen, once the patient window
// accepts it for a new exam, is IndexAtendimento (1-based), otherwise -1.
class frmAtendimento : public QDialog
{
    Q_OBJECT
public:
    explicit frmAtendimento(QWidget *parent = nullptr);

    // The patient window's check that an attendance may start an exam.
    void setValidator(std::function<bool(const Attendance &)> validator) { m_validator = std::move(validator); }

    void Iniciar(const QString &patientName, const QList<Attendance> &attendances);
    int IndexAtendimento() const { return m_index; }

    // The exam types the profile sees in the clinic, by code; false after the
    // message when they could not be read.
    bool visibleTypesLoaded() const { return m_typesLoaded; }

private:
    void loadVisibleTypes();
    void ok();

    std::function<bool(const Attendance &)> m_validator;
    QList<Attendance> m_attendances;
    QHash<int, QString> m_visibleTypes;
    bool m_typesLoaded = false;
    int m_index = -1;

    QLabel *lblMensagem = nullptr;
    QTreeWidget *lvwAtendimentos = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancelar = nullptr;
};
