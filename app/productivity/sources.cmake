# Timers, focus, reminders and notes: the services that own them.
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/timer_service.cpp)
