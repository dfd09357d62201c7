# Automatic exam numbers and the cascade delete of an exam (paths relative to src/data).
list(APPEND DATA_SOURCES
  exams/ExamCounter.cpp exams/ExamCounter.h
  exams/ExamCascade.cpp exams/ExamCascade.h)
