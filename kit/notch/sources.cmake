list(APPEND ORBLY_KIT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/app_hide_list.cpp
  ${CMAKE_CURRENT_LIST_DIR}/byte_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ear_strip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/full_screen_detector.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hover_intent.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hover_state_machine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hover_timing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/jiggle_detector.cpp
  ${CMAKE_CURRENT_LIST_DIR}/notch_geometry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/swipe_interpreter.cpp
)
