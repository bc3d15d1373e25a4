list(APPEND ORBLY_APP_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/menu_bar_item.cpp
  ${CMAKE_CURRENT_LIST_DIR}/unix_signal_watcher.cpp
)
