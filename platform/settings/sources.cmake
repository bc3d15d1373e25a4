list(APPEND ORBLY_PLATFORM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/file_settings_store.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings_json.cpp
)
