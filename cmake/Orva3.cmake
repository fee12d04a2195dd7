# Shared build settings and helpers for every subsystem.

# Warnings for our own targets (third-party headers come in as system includes).
function(orva3_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
  target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS QT_NO_FOREACH QT_NO_CAST_TO_ASCII)
endfunction()

# orva3_library(NAME SOURCES ... [LIBS ...]) : a static library of one subsystem.
# Its public include root is src/, so code includes "base/inifile.h" and the like.
function(orva3_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/include)
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  orva3_target_defaults(${name})
endfunction()

# orva3_test(NAME LABEL SOURCES ... [LIBS ...] [GUI]) : one GoogleTest executable registered
# with CTest under the subsystem's label. GUI tests get a QApplication and run offscreen;
# every test process gets fresh HOME/XDG/ORVA3_HOME folders from tests/support.
function(orva3_test name)
  cmake_parse_arguments(ARG "GUI" "LABEL" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE orva3_test_gui_main)
  else()
    target_link_libraries(${name} PRIVATE orva3_test_main)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  orva3_target_defaults(${name})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABEL}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ORVA3_SOURCE_DIR=${PROJECT_SOURCE_DIR};ORVA3_BINARY_DIR=${PROJECT_BINARY_DIR}")
endfunction()
