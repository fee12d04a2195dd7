# Shared build settings and helpers for every subsystem.

# Warnings for our own targets (third-party headers come in as system includes).
function(orva3_compile_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
  target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS QT_NO_FOREACH QT_NO_CAST_TO_ASCII)
endfunction()

# The warnings, and the src/ root, privately: code includes "base/inifile.h" and the like, and
# what a target may include is what it links (the `layers` test checks it). No target hands
# src/ on to the targets that link it.
function(orva3_target_defaults target)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  orva3_compile_defaults(${target})
endfunction()

# orva3_library(NAME SOURCES ... [LIBS ...]) : a static library of one subsystem. Its headers are
# among its SOURCES (that is how the `layers` test knows their owner), and src/CMakeLists.txt
# puts it in a layer. It passes on only include/, the plugin interface's public C headers.
function(orva3_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src PUBLIC ${PROJECT_SOURCE_DIR}/include)
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  orva3_target_defaults(${name})
  orva3_source_defaults(${name})
endfunction()

# The program's own code (not the tests) also never turns a char * into a QString silently: every
# text says how it is encoded (QStringLiteral, QLatin1String, QString::fromUtf8, …).
function(orva3_source_defaults target)
  target_compile_definitions(${target} PRIVATE QT_NO_CAST_FROM_ASCII)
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
  orva3_compile_defaults(${name}) # src/ comes with the test support library
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABEL}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ORVA3_SOURCE_DIR=${PROJECT_SOURCE_DIR};ORVA3_BINARY_DIR=${PROJECT_BINARY_DIR}")
endfunction()

# Adds every direct subfolder of the current source folder that has a CMakeLists.txt, in name
# order, except those named in EXCEPT. A subsystem joins by adding its folder.
function(orva3_add_subfolders)
  cmake_parse_arguments(ARG "" "" "EXCEPT" ${ARGN})
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(dir IN LISTS children)
    get_filename_component(name ${dir} NAME)
    if(NOT name IN_LIST ARG_EXCEPT AND EXISTS ${dir}/CMakeLists.txt)
      add_subdirectory(${name})
    endif()
  endforeach()
endfunction()

# orva3_own_module(TARGET OUTPUT_NAME NAME SOURCES ... [LIBS ...]) : one of our modules that the
# program loads on first use (base/ownmodule.h). It sits next to the orva3 executable of the
# build tree, where the loader looks first, is installed in lib/orva3/, exports only what its
# source marks visible, and takes everything it uses from its own libraries.
function(orva3_own_module target)
  cmake_parse_arguments(ARG "" "OUTPUT_NAME" "SOURCES;LIBS" ${ARGN})
  add_library(${target} MODULE ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS})
  if(NOT ORVA3_FUZZ) # sanitizer runtimes come with the executable, so they stay undefined here
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${ARG_OUTPUT_NAME}
    LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/src/app
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  orva3_target_defaults(${target})
  orva3_source_defaults(${target})
  install(TARGETS ${target} LIBRARY DESTINATION ${ORVA3_INSTALL_LIBDIR})
endfunction()

# orva3_module_loader(MODULE LOADER_TARGET LOADER_SOURCE DEFINE) : whatever links the loader gets
# the module built too, and the loader's source (in the calling folder) learns the module's place
# in the build tree as its last resort.
function(orva3_module_loader module loader source define)
  add_dependencies(${loader} ${module})
  if(ORVA3_BUILD_TREE_FALLBACKS)
    set_source_files_properties(${source} PROPERTIES
      COMPILE_DEFINITIONS "${define}=\"$<TARGET_FILE:${module}>\"")
  endif()
endfunction()
