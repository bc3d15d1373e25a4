# The shelf: its store (items, selection, pruning, drop intake), the thumbnailer and the
# helpers that open, reveal and copy shelf files.
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/shelf_store.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/shelf_intake.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/shelf_install.cpp)
