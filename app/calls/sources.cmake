# Calls: the call detector (sound-server processes, the front app, the lock and a browser's
# page host as call signals).
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/call_detector.cpp)
