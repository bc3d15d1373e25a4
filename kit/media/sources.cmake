list(APPEND ORBLY_KIT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/adapter_command_line.cpp
  ${CMAKE_CURRENT_LIST_DIR}/adapter_payload.cpp
  ${CMAKE_CURRENT_LIST_DIR}/adapter_stream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/apple_script_now_playing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/automation_gate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/finite_double.cpp
  ${CMAKE_CURRENT_LIST_DIR}/line_buffer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/media_remote_now_playing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mpris_now_playing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/now_playing_info.cpp
  ${CMAKE_CURRENT_LIST_DIR}/now_playing_session_list.cpp
  ${CMAKE_CURRENT_LIST_DIR}/now_playing_settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/player_notification.cpp
  ${CMAKE_CURRENT_LIST_DIR}/private_media_path.cpp
  ${CMAKE_CURRENT_LIST_DIR}/restart_backoff.cpp
)
