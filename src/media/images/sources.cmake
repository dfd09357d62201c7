# Image operations of an exam and the sink that stores captured frames (paths relative to src/media).
list(APPEND MEDIA_IMAGE_SOURCES
  images/ImageFiles.cpp images/ImageFiles.h
  images/ExamImageOperations.cpp images/ExamImageOperations.h
  images/ExamFrameSink.cpp images/ExamFrameSink.h
  images/frmImagem.cpp images/frmImagem.h)
