# The cameras: the interface's V4L2 backend (inotify, the /proc scan) and its fake.
list(APPEND ORBLY_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/fake_capture_devices.cpp)
list(APPEND ORBLY_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/v4l2_capture_devices.cpp)
# The mirror's camera: access from the video nodes, the Qt Multimedia session, their fakes.
list(APPEND ORBLY_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/device_node_camera_access.cpp)
list(APPEND ORBLY_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/fake_camera_access.cpp)
list(APPEND ORBLY_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/camera_choice.cpp)
list(APPEND ORBLY_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/camera_start_watch.cpp)
list(APPEND ORBLY_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/qt_camera_session.cpp)
list(APPEND ORBLY_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/fake_camera_session.cpp)
list(APPEND ORBLY_PLATFORM_LIBS Qt6::Multimedia)
