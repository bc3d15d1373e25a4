# Giving freed memory back to the system after heavy work.
list(APPEND ORBLY_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/heap_trim.cpp)
