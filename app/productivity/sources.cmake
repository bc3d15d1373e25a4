# Timers, focus, reminders and notes: the services that own them.
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/timer_service.cpp)
# The focus panel, the timer alert and the focus settings: their models and views.
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/focus_panel_model.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/timer_alert_model.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/focus_settings_model.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/focus_alert_setup.cpp)
list(APPEND ORBLY_APP_QML_FILES productivity/qml/FocusPanel.qml)
list(APPEND ORBLY_APP_QML_FILES productivity/qml/TimerAlertView.qml)
list(APPEND ORBLY_APP_QML_FILES productivity/qml/FocusSettingsSection.qml)
list(APPEND ORBLY_APP_QML_FILES productivity/qml/SettingsStepper.qml)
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
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/scratchpad_store.cpp)
# Reminders: the service on the platform's task lists, the quick field and the rows.
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/reminder_service.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/productivity_install.cpp)
