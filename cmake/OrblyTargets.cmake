# A library from a source list gathered across areas; an empty list still gives a
# usable target so that links never depend on which areas have landed.
function(orbly_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS" ${ARGN})
  if(ARG_SOURCES)
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_PUBLIC_LIBS})
  endif()
endfunction()

# One test program per area and label. LABEL is kit, app or e2e; MAIN picks the
# test entry: core (plain GoogleTest), kit (QCoreApplication) or app (offscreen
# QApplication).
function(orbly_add_test name)
  cmake_parse_arguments(ARG "" "LABEL;MAIN" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_MAIN)
    set(ARG_MAIN kit)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ORBLY_TEST_BIN_DIR})
  target_link_libraries(${name} PRIVATE orbly_test_main_${ARG_MAIN} ${ARG_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS ${ARG_LABEL})
  if(ARG_MAIN STREQUAL "app")
    set_tests_properties(${name} PROPERTIES ENVIRONMENT
      "QT_QPA_PLATFORM=offscreen;QT_QUICK_BACKEND=software")
  endif()
endfunction()

# An end-to-end test written as a shell script; it gets the build tree as $1 and any
# further arguments after it.
function(orbly_add_script_test name script)
  add_test(NAME ${name} COMMAND bash ${script} ${CMAKE_BINARY_DIR} ${ARGN})
  set_tests_properties(${name} PROPERTIES LABELS e2e)
endfunction()

# For tests whose third-party leaks (tests/lsan.supp) are allocated deep inside libraries
# built without frame pointers (libpulse, Qt): only the slow unwinder reaches the frame the
# suppression names. Sanitizer trees only. Mesa's llvmpipe registers the frames of the code
# it compiles, and the slow unwinder then deadlocks in it (its unwinder lock is held across
# a malloc), so these tests draw GL with softpipe, which compiles nothing.
function(orbly_test_unwinds_fully name)
  if(ORBLY_SANITIZE)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT_MODIFICATION
      "ASAN_OPTIONS=string_append::fast_unwind_on_malloc=0;GALLIUM_DRIVER=set:softpipe")
  endif()
endfunction()

# A module of the app's own (lib/orbly/NAME.so), which the app opens when a feature is
# first used (platform/modules/feature_module.h), so that the system libraries it links stay
# out of an idle session. It exports only what ORBLY_MODULE_EXPORT marks, links nothing of
# the app's static libraries (everything it runs is in SOURCES, Qt and LIBS) and carries the
# app's version, which the loader checks. Tests' own modules name their OUTPUT_DIRECTORY
# (and are not installed) and may claim another VERSION.
function(orbly_add_module name)
  cmake_parse_arguments(ARG "" "OUTPUT_DIRECTORY;VERSION" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_VERSION)
    set(ARG_VERSION ${PROJECT_VERSION})
  endif()
  add_library(${name} MODULE ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/platform/modules/module_version.cpp)
  set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME ${name}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON UNITY_BUILD OFF)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE ORBLY_VERSION="${ARG_VERSION}")
  target_link_libraries(${name} PRIVATE Qt6::Core ${ARG_LIBS})
  target_link_options(${name} PRIVATE -Wl,--no-undefined -Wl,--as-needed)
  if(ARG_OUTPUT_DIRECTORY)
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${ARG_OUTPUT_DIRECTORY})
  else()
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${ORBLY_MODULE_DIR})
    install(TARGETS ${name} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/orbly)
  endif()
endfunction()
