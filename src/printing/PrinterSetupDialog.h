#pragma once

#include <QSqlDatabase>

class QWidget;

namespace PrinterSetupDialog {

// The printers of the user's image and descriptive layouts, chosen among the
// installed ones and stored at once; true when they were stored (a failure
// was shown).
bool run(QWidget *parent, const QSqlDatabase &db, int userId);

} // namespace PrinterSetupDialog
