#pragma once

#include <QString>

// Refreshing an exam's patient from the external patient source: the local
// patient is asked for again by its record number and, when the source still
// knows it under the same external key, its fields are overwritten as the
// source settings mark. Messages are shown here.
namespace ExamPatientRefresh {

// What the window knows before anything is asked.
struct WindowState
{
    bool editing = false;
    bool hasExam = false;
    int patientId = 0;          // the exam's ID_Paciente
};

// The refusals of the window's state and the user's rights, with their
// message shown; true when the refresh may go on.
bool mayRefresh(const WindowState &state);

// The local patient refreshed (its id), or 0 after a message or when the
// user said no.
int refresh(int patientId, int userId);

} // namespace ExamPatientRefresh
