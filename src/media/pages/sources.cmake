# Report pages and image layouts, logic without widgets (paths relative to src/media).
list(APPEND MEDIA_PAGE_SOURCES
  pages/PageLayout.cpp pages/PageLayout.h
  pages/ZazudUroduLayouts.cpp pages/ZazudUroduLayouts.h
  pages/clsLaudo.cpp pages/clsLaudo.h
  pages/ExamPages.cpp pages/ExamPages.h)
