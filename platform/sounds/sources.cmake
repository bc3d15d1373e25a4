# Event sounds: the interface, its fake and the libcanberra backend (the freedesktop sound
# theme's events through the desktop's sound server).
list(APPEND ORBLY_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/event_sounds.cpp)
list(APPEND ORBLY_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/canberra_event_sounds.cpp)

pkg_check_modules(ORBLY_CANBERRA REQUIRED IMPORTED_TARGET GLOBAL libcanberra)
list(APPEND ORBLY_PLATFORM_LIBS PkgConfig::ORBLY_CANBERRA)
