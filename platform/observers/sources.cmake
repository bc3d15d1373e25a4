# System observers: sleep, wake and session; the front application and the window list;
# the app's menus; app identities. Interfaces, fakes and Linux backends.
list(APPEND ORBLY_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/app_identity.cpp)
list(APPEND ORBLY_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/app_icons.cpp)
list(APPEND ORBLY_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/desktop_entry.cpp)
list(APPEND ORBLY_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/menu_tracking.cpp)
list(APPEND ORBLY_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/system_events.cpp)
list(APPEND ORBLY_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/x11_workspace.cpp)
list(APPEND ORBLY_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/workspace.cpp)
list(APPEND ORBLY_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/clock_changes.cpp)
