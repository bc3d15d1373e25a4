# Live activities: the centre with its monitors' interfaces, peeks and actions, the activity
# gate, the scripts-and-builds hub, its socket and the Activities settings.
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/activity_actions.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/app_live_activity_center.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/app_live_activity_center_peeks.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/system_activity_gate.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/activity_socket_listener.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/custom_activity_hub.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/activities_settings_model.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/reveal_in_file_manager.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/upower_battery_monitor.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/upower_devices.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/keyboard_caps_lock_monitor.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/bluez_bluetooth_monitor.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/inotify_downloads_monitor.cpp)
# QML views, relative to app/: compiled in as qrc:/Orbly/App/activities/qml/<file>.
list(APPEND ORBLY_APP_QML_FILES activities/qml/ActivitiesSettingsView.qml)
list(APPEND ORBLY_APP_QML_FILES activities/qml/SettingsToggle.qml)
