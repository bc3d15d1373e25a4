# The clipboard: the service on the desktop's clipboard, its image work and the paster.
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/clipboard_paster.cpp)
