list(APPEND ORBLY_KIT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/backup_exclusion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clipboard_codec.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clipboard_color.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clipboard_content.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clipboard_detector.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clipboard_filter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clipboard_history.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clipboard_image_store.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clipboard_intake.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clipboard_item.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clipboard_json.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clipboard_persistence.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clipboard_policy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clipboard_smart.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clipboard_text_util.cpp
  ${CMAKE_CURRENT_LIST_DIR}/secret_detector.cpp
)
