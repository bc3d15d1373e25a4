# Reading other applications' elements: the interface with its fake, and the AT-SPI
# backend on QtDBus.
list(APPEND ORBLY_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/fake_accessibility_client.cpp)
list(APPEND ORBLY_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/atspi_accessibility_client.cpp)
# The text half: role names and the per-thread call time-out.
list(APPEND ORBLY_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/accessibility_text.cpp)
