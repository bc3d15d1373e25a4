list(APPEND ORBLY_KIT_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/c_number.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/json.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_ops.cpp
  ${CMAKE_CURRENT_LIST_DIR}/atomic_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/app_paths.cpp
  ${CMAKE_CURRENT_LIST_DIR}/versioned_json_file.cpp
)
list(APPEND ORBLY_KIT_SOURCES
)
