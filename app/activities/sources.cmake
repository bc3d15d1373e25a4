# Live activities: the scripts-and-builds hub, its socket and the Activities settings.
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/activity_socket_listener.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/custom_activity_hub.cpp)
