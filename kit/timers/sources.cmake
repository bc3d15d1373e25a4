list(APPEND ORBLY_KIT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/timer_format.cpp
  ${CMAKE_CURRENT_LIST_DIR}/focus_phase.cpp
)
