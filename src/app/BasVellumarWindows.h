#pragma once

#include "app/BasVellumar.h"

class FieldPanel;
class QWidget;

// The shared routines that act on windows and panels.
namespace BasVellumar {

// --- Windows --------------------------------------------------------------
void SetFocusIfPossible(QWidget *control);
bool IsWindowLoaded(const QString &name);
void CenterWindow(QWidget *window);
void SaveWindowPosition(int left, int top);
bool ReadWindowPosition(int *left, int *top);
bool BindFieldPanel(FieldPanel *panel, const QString &layoutPath, Recordset *dataSource,
                    const QString &dataMember, const QString &dataField, const QVariant &externalData = {});

// The health plan's plans as the choices of the panel's plan list.
void FilterConvenioPlans(FieldPanel *panel, const QString &name, bool reset);

} // namespace BasVellumar
