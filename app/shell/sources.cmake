# One file per line, so that parallel changes merge cleanly.
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/menu_bar_item.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/unix_signal_watcher.cpp)
