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
