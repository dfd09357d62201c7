#pragma once

#include <QString>

#include <functional>

class Recordset;

// Writing the current exam's row (Update_Exame). The save that calls it stops
// when it returns false: nothing after the write may run on values that were
// not stored.
namespace ExamWriter {

// Writes the pending values of `exam` (rsExame). On failure shows the error
// and offers to try again; when the user declines, returns false with the
// values still pending, so the window stays in editing with what the user
// typed. An exam read unsigned and signed meanwhile by another workstation
// is not written: the user is told, and the values stay pending. After a
// successful write the recordset is re-queried and its
// controls rebound ("EXAME").
// `alongside` runs in the write's transaction after the row was written (an
// audit row, say); its failure undoes the write and is reported like one.
bool Update_Exame(Recordset *exam, const std::function<bool(QString *error)> &alongside = {});

} // namespace ExamWriter
