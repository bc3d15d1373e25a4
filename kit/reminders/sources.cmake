# One file per line, so that parallel changes merge cleanly.
list(APPEND ORBLY_KIT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/quick_reminder_parser.cpp)
list(APPEND ORBLY_KIT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/reminder_agenda.cpp)
list(APPEND ORBLY_KIT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/reminder_soon.cpp)

