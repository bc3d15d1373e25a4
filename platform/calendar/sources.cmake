# Calendars: the interface, its fake and the Evolution Data Server backend (the source
# registry's enabled calendars through libecal).
list(APPEND ORBLY_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/calendar_store.cpp)
list(APPEND ORBLY_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/eds_calendar_store.cpp)

pkg_check_modules(ORBLY_ECAL REQUIRED IMPORTED_TARGET GLOBAL libecal-2.0 libedataserver-1.2)
list(APPEND ORBLY_PLATFORM_LIBS PkgConfig::ORBLY_ECAL)
# GLib's headers must come before Qt's (a struct member of theirs is called "signals"),
# which a unity batch cannot promise.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/eds_calendar_store.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
# Task lists: the interface, its fake and the Evolution Data Server backend (the registry's
# enabled task lists, new tasks in its default one).
list(APPEND ORBLY_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/task_store.cpp)
list(APPEND ORBLY_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/eds_task_store.cpp)
list(APPEND ORBLY_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/eds_source_registry.cpp)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/eds_task_store.cpp ${CMAKE_CURRENT_LIST_DIR}/eds_source_registry.cpp
  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
list(APPEND ORBLY_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/eds_reachability.cpp)
