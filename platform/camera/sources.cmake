# The cameras: the interface's V4L2 backend (inotify, the /proc scan) and its fake.
list(APPEND ORBLY_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/fake_capture_devices.cpp)
list(APPEND ORBLY_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/v4l2_capture_devices.cpp)
