# The hook path (linked by orbly-hook): standard C++ only.
list(APPEND ORBLY_KIT_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/secret_masker.cpp
)
