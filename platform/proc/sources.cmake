# The processes holding a file or a folder open, read from /proc.
list(APPEND ORBLY_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/open_file_holders.cpp)
