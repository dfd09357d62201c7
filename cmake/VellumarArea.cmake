# One static library per area of src/. An area whose code has not landed yet is
# an interface library, so that dependants can already name it.
function(vellumar_area name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPENDS;QT" ${ARGN})
  set(target vellumar_${name})
  if(A_SOURCES)
    add_library(${target} STATIC ${A_SOURCES})
    target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${A_DEPENDS})
    foreach(q ${A_QT})
      target_link_libraries(${target} PUBLIC Qt6::${q})
    endforeach()
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${A_DEPENDS})
  endif()
  add_library(Vellumar::${name} ALIAS ${target})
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
