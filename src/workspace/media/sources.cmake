# The exam's media work area of the main window: the report tab, the image
# strip and the capture tab (paths relative to src/workspace).
list(APPEND WORKSPACE_MEDIA_SOURCES
  media/ExamPrintKind.cpp media/ExamPrintKind.h
  media/ExamStageGrid.cpp media/ExamStageGrid.h
  media/ExamMediaArea.cpp media/ExamMediaArea.h)
