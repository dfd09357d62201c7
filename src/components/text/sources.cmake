# Text encodings and the rich-text layer (paths relative to src/components).
list(APPEND COMPONENT_SOURCES
  text/Windows1252.cpp text/Windows1252.h
  text/RtfReader.cpp text/RtfReader.h
  text/RtfWriter.cpp text/RtfWriter.h
  text/RtfDocuments.cpp text/RtfDocuments.h)
