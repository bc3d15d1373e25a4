# Keeping the display awake: the idle inhibitor (the screen saver's or logind's) and its fake.
list(APPEND ORBLY_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/idle_inhibitor.cpp)
