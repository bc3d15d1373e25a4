list(APPEND ORBLY_KIT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/command_palette.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fuzzy_match.cpp
  ${CMAKE_CURRENT_LIST_DIR}/notch_command.cpp
  ${CMAKE_CURRENT_LIST_DIR}/notch_message.cpp
  ${CMAKE_CURRENT_LIST_DIR}/notch_tab.cpp
  ${CMAKE_CURRENT_LIST_DIR}/notch_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/notch_url.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shortcuts_catalog.cpp
)
