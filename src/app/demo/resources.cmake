# The shipped panel layouts, report templates and page layouts travel inside
# the program, so that the demo clinic can be prepared from an installed
# build. The resource file is made from whatever those folders hold.
set(DEMO_QRC "<RCC>\n")
foreach(kind panels reports layouts)
  file(GLOB_RECURSE DEMO_FILES CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/resources/${kind}
       ${CMAKE_SOURCE_DIR}/resources/${kind}/*)
  string(APPEND DEMO_QRC "  <qresource prefix=\"/demo/${kind}\">\n")
  foreach(f ${DEMO_FILES})
    string(APPEND DEMO_QRC "    <file alias=\"${f}\">${CMAKE_SOURCE_DIR}/resources/${kind}/${f}</file>\n")
  endforeach()
  string(APPEND DEMO_QRC "  </qresource>\n")
endforeach()
string(APPEND DEMO_QRC "</RCC>\n")
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/demo_panels.qrc CONTENT "${DEMO_QRC}" @ONLY)
qt_add_resources(DEMO_RESOURCES ${CMAKE_CURRENT_BINARY_DIR}/demo_panels.qrc)
