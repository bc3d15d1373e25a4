# Launch at login: the interface, its fake and the XDG autostart backend.
list(APPEND ORBLY_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/login_item.cpp)
