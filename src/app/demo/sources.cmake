list(APPEND APP_SOURCES
  demo/DemoClinic.cpp demo/DemoClinic.h
  demo/DemoContent.cpp demo/DemoContent.h
  demo/DemoPictures.cpp demo/DemoPictures.h
  demo/DemoRtf.cpp demo/DemoRtf.h
  demo/DemoConfig.cpp demo/DemoConfig.h)

# The shipped panel layouts travel inside the program, so that the demo
# clinic can be prepared from an installed build. The resource file is made
# from whatever resources/panels holds.
file(GLOB_RECURSE DEMO_PANEL_FILES CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/resources/panels
     ${CMAKE_SOURCE_DIR}/resources/panels/*)
set(DEMO_PANELS_QRC "<RCC>\n  <qresource prefix=\"/demo/panels\">\n")
foreach(f ${DEMO_PANEL_FILES})
  string(APPEND DEMO_PANELS_QRC "    <file alias=\"${f}\">${CMAKE_SOURCE_DIR}/resources/panels/${f}</file>\n")
endforeach()
string(APPEND DEMO_PANELS_QRC "  </qresource>\n</RCC>\n")
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/demo_panels.qrc CONTENT "${DEMO_PANELS_QRC}" @ONLY)
qt_add_resources(APP_SOURCES ${CMAKE_CURRENT_BINARY_DIR}/demo_panels.qrc)
