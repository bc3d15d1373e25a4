# Calls: the call detector (sound-server processes, the front app, the lock, a browser's page host).
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/call_detector.cpp)
