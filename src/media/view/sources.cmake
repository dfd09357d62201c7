# The page canvas and the image strip, widgets over the page logic (paths
# relative to src/media).
list(APPEND MEDIA_VIEW_SOURCES
  view/ReportView.cpp view/ReportView.h
  view/StripSelection.cpp view/StripSelection.h
  view/ThumbnailLoader.cpp view/ThumbnailLoader.h
  view/ExamStripImages.cpp view/ExamStripImages.h
  view/frmBackUp.cpp view/frmBackUp.h
  view/PageSaving.cpp view/PageSaving.h
  view/ImageComment.cpp view/ImageComment.h
  view/ExamPageCanvas.cpp view/ExamPageCanvas.h)
