list(APPEND ORBLY_KIT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/system_permission.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dictation_error.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dictation_activity.cpp
)
