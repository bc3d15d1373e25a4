# Calendars: the interface, its fake and the Evolution Data Server store (the source
# registry's enabled calendars through libecal).
list(APPEND ORBLY_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/calendar_store.cpp)
list(APPEND ORBLY_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/eds_calendar_store.cpp)
# Task lists: the interface, its fake and the Evolution Data Server store (the registry's
# enabled task lists, new tasks in its default one).
list(APPEND ORBLY_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/task_store.cpp)
list(APPEND ORBLY_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/eds_task_store.cpp)
list(APPEND ORBLY_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/eds_registry_reach.cpp)
list(APPEND ORBLY_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/eds_reachability.cpp)

# The stores' backends on libecal and libedataserver are a module of their own, opened on
# the first call to a store.
pkg_check_modules(ORBLY_ECAL REQUIRED IMPORTED_TARGET GLOBAL libecal-2.0 libedataserver-1.2)
orbly_add_module(orbly-calendar
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/eds_calendar_source.cpp ${CMAKE_CURRENT_LIST_DIR}/eds_task_source.cpp
          ${CMAKE_CURRENT_LIST_DIR}/eds_source_registry.cpp ${CMAKE_CURRENT_LIST_DIR}/eds_registry_reach.cpp
  LIBS Qt6::DBus PkgConfig::ORBLY_ECAL)
cmake_language(DEFER CALL add_dependencies orbly_platform orbly-calendar)
