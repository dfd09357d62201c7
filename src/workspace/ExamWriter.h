#pragma once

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
bool Update_Exame(Recordset *exam);

} // namespace ExamWriter
