# Text in pictures: the wrapper that runs the recognition helper, and the helper itself.
list(APPEND ORBLY_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_recognition.cpp)
# Whatever builds the platform library builds the helper it runs.
add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/recognizer)
cmake_language(DEFER CALL add_dependencies orbly_platform orbly-text-recognizer)
