list(APPEND ORBLY_KIT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/activity_source.cpp
  ${CMAKE_CURRENT_LIST_DIR}/activity_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/battery_alert_kind.cpp
  ${CMAKE_CURRENT_LIST_DIR}/battery_alert_settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bluetooth_kind.cpp
  ${CMAKE_CURRENT_LIST_DIR}/custom_activity.cpp
  ${CMAKE_CURRENT_LIST_DIR}/download_activity.cpp
  ${CMAKE_CURRENT_LIST_DIR}/drive_activity.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ear_layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/live_activity.cpp
  ${CMAKE_CURRENT_LIST_DIR}/live_activity_board.cpp
)
