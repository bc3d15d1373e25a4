# Desktop notifications: the interface, its fake and the org.freedesktop.Notifications backend.
list(APPEND ORBLY_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/notification_center.cpp)
list(APPEND ORBLY_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/dbus_notification_center.cpp)
