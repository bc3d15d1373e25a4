# Help and About: the About window from the tray's entry and the settings' Updates pane.
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/about_view_model.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/about_window.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/help_install.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/updates_settings_model.cpp)
# QML views, relative to app/: compiled in as qrc:/Orbly/App/help/qml/<file>.
list(APPEND ORBLY_APP_QML_FILES help/qml/CorvanaAboutView.qml)
list(APPEND ORBLY_APP_QML_FILES help/qml/UpdatesSettingsView.qml)
