#pragma once

#include "workspace/ExamValue.h"

#include <QString>
#include <QVariant>

#include <functional>

class FieldPanel;
class Recordset;

// The exam value as a data panel shows it: the main window's and that of the
// window editing a signed exam, both bound to rsExame.
namespace ExamValuePanel {

struct Target
{
    FieldPanel *panel = nullptr;
    Recordset *exam = nullptr;
    // The window's own value-changed handler, told of a value computed
    // without saving (it enters editing).
    std::function<void(const QString &field, const QVariant &value)> valueChanged;
};

// Exame_Valor_NBPreferRecalcular: computes the value of the exam the panel
// shows by `kind`. With `save` the value goes into the panel and the row and
// the row is written; otherwise it goes into the panel and the window is told.
// False after a refusal, with the field at fault focused and in `faultField`.
bool recalculate(const Target &target, ExamValue::Kind kind, bool save, QString *faultField = nullptr,
                 bool proceduresJustShown = false);

// The value button beside Valor_Exame. `showProcedures` opens the exam's
// procedures window and returns when it closes.
void buttonClicked(const Target &target, const std::function<void()> &showProcedures);

} // namespace ExamValuePanel
