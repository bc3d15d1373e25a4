# Timers, focus, reminders and notes: the services that own them.
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/timer_service.cpp)
# The timers tab: its timeline, the duration ruler, the countdown rows, the stopwatch and
# their views.
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/timers_timeline.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/duration_ruler_model.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/countdown_row_model.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/stopwatch_panel_model.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/timers_tab_model.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/timers_items.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/timers_setup.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/timers_tints.h)
list(APPEND ORBLY_APP_QML_FILES productivity/qml/TimersView.qml)
list(APPEND ORBLY_APP_QML_FILES productivity/qml/DurationRulerView.qml)
list(APPEND ORBLY_APP_QML_FILES productivity/qml/CountdownRow.qml)
list(APPEND ORBLY_APP_QML_FILES productivity/qml/StopwatchPanel.qml)
