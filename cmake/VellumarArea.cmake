# Each area of src/ is two static libraries: vellumar_<area>, its logic, which
# names no Qt Widgets and no window library, and vellumar_<area>_ui, its
# windows and widgets over that logic. Includes are written from src/
# ("app/Session.h"), the one include root every library exports.
#
#   vellumar_area(<area>
#     SOURCES ...     logic classes           DEPENDS ...     logic libraries
#     QT ...          Qt modules of the logic (never Widgets)
#     UI_SOURCES ...  windows and widgets     UI_DEPENDS ...  other _ui libraries
#     UI_QT ...       Qt modules of the windows besides Widgets)
#
# An area whose code has not landed yet is an interface library, so that
# dependants can already name it.
function(vellumar_area name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPENDS;QT;UI_SOURCES;UI_DEPENDS;UI_QT" ${ARGN})
  set(target vellumar_${name})
  if("Widgets" IN_LIST A_QT)
    message(FATAL_ERROR "${target}: a logic library links no Qt Widgets; windows go into UI_SOURCES")
  endif()
  if(A_SOURCES)
    add_library(${target} STATIC ${A_SOURCES})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${A_DEPENDS})
    foreach(q ${A_QT})
      target_link_libraries(${target} PUBLIC Qt6::${q})
    endforeach()
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${A_DEPENDS})
  endif()
  add_library(Vellumar::${name} ALIAS ${target})
  set_property(GLOBAL APPEND PROPERTY VELLUMAR_LOGIC_TARGETS ${target})

  if(A_UI_SOURCES)
    add_library(${target}_ui STATIC ${A_UI_SOURCES})
    target_link_libraries(${target}_ui PUBLIC ${target} ${A_UI_DEPENDS} Qt6::Widgets)
    foreach(q ${A_UI_QT})
      target_link_libraries(${target}_ui PUBLIC Qt6::${q})
    endforeach()
    add_library(Vellumar::${name}_ui ALIAS ${target}_ui)
  endif()
endfunction()

# The build refuses a logic library, or a target given here (the command-line
# tool), that reaches Qt Widgets or a window library through our own targets.
function(vellumar_check_logic_line)
  get_property(logic GLOBAL PROPERTY VELLUMAR_LOGIC_TARGETS)
  foreach(start ${logic} ${ARGN})
    set(queue ${start})
    set(seen)
    while(queue)
      list(POP_FRONT queue t)
      if(t IN_LIST seen)
        continue()
      endif()
      list(APPEND seen ${t})
      get_target_property(type ${t} TYPE)
      if(type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(libs ${t} INTERFACE_LINK_LIBRARIES)
      else()
        get_target_property(libs ${t} LINK_LIBRARIES)
      endif()
      foreach(l ${libs})
        if(l STREQUAL "Qt6::Widgets" OR l MATCHES "^vellumar_.*_ui$" OR l MATCHES "^Vellumar::.*_ui$")
          message(FATAL_ERROR "${start} reaches ${l} through ${t}: logic links no widgets")
        endif()
        if(TARGET ${l} AND l MATCHES "^vellumar_")
          list(APPEND queue ${l})
        endif()
      endforeach()
    endwhile()
  endforeach()
endfunction()

# One Qt Test executable per class under test, run headless by CTest.
function(vellumar_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test vellumar_testsupport ${T_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VELLUMAR_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
    TIMEOUT 300)
endfunction()
