# One file per line, so that parallel changes merge cleanly.
list(APPEND ORBLY_KIT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/system_permission.cpp)
list(APPEND ORBLY_KIT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/dictation_error.cpp)
list(APPEND ORBLY_KIT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/dictation_activity.cpp)
list(APPEND ORBLY_KIT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/dictation_trigger_key.cpp)
list(APPEND ORBLY_KIT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/modifier_hold_detector.cpp)
list(APPEND ORBLY_KIT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/dictation_segment.cpp)
list(APPEND ORBLY_KIT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/dictation_locale.cpp)
