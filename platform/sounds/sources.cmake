# Event sounds: the interface, its fake and the libcanberra backend (the freedesktop sound
# theme's events through the desktop's sound server).
list(APPEND ORBLY_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/event_sounds.cpp)
list(APPEND ORBLY_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/canberra_event_sounds.cpp)

# Its header only (in /usr/include): the library is opened on the first sound (dlopen),
# so an idle session maps neither it nor its decoders.
pkg_check_modules(ORBLY_CANBERRA REQUIRED IMPORTED_TARGET GLOBAL libcanberra)
list(APPEND ORBLY_PLATFORM_LIBS ${CMAKE_DL_LIBS})
