list(APPEND COMPONENT_SOURCES
  fieldpanel/FieldFormat.cpp fieldpanel/FieldFormat.h
  fieldpanel/PanelLayout.cpp fieldpanel/PanelLayout.h
  fieldpanel/FieldPanel.cpp fieldpanel/FieldPanel.h)
