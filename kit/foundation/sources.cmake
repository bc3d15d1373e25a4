list(APPEND ORBLY_KIT_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/c_number.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/iso8601.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uuid.cpp
  ${CMAKE_CURRENT_LIST_DIR}/json.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_ops.cpp
  ${CMAKE_CURRENT_LIST_DIR}/atomic_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/app_paths.cpp
  ${CMAKE_CURRENT_LIST_DIR}/versioned_json_file.cpp
)
list(APPEND ORBLY_KIT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/l10n.cpp
  ${CMAKE_CURRENT_LIST_DIR}/printf_format.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings_store.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qstring_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/log.cpp
  ${CMAKE_CURRENT_LIST_DIR}/serial_queue.cpp
)
list(APPEND ORBLY_KIT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/main_thread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/log_categories.cpp
)
