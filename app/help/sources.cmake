# Help and About: the About window from the tray's entry.
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/about_view_model.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/about_window.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/help_install.cpp)
# QML views, relative to app/: compiled in as qrc:/Orbly/App/help/qml/<file>.
list(APPEND ORBLY_APP_QML_FILES help/qml/CorvanaAboutView.qml)
