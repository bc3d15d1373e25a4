list(APPEND ORBLY_KIT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/checklist.cpp
  ${CMAKE_CURRENT_LIST_DIR}/note.cpp
  ${CMAKE_CURRENT_LIST_DIR}/note_book.cpp
  ${CMAKE_CURRENT_LIST_DIR}/note_export.cpp
  ${CMAKE_CURRENT_LIST_DIR}/notes_persistence.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scratchpad.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scratchpad_persistence.cpp
)
