list(APPEND ORBLY_KIT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/timer_format.cpp
  ${CMAKE_CURRENT_LIST_DIR}/focus_phase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/calendar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/countdown_timer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/duration_ruler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/focus_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pomodoro_cycle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pomodoro_settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stopwatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/timer_board.cpp
  ${CMAKE_CURRENT_LIST_DIR}/timer_codec.cpp
  ${CMAKE_CURRENT_LIST_DIR}/timer_persistence.cpp
)
