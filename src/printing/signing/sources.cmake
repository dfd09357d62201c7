# Signing, the ready flag, the exit date and the digital signature of PDFs (paths relative to src/printing).
list(APPEND PRINTING_SIGNING_SOURCES
  signing/ExamStatus.cpp signing/ExamStatus.h
  signing/ExamSigning.cpp signing/ExamSigning.h
  signing/ReportDelivery.h)
