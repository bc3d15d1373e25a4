# The command palette: its window and view model, the runner of the user's shortcuts and the
# palette's settings section.
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/shortcut_runner.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/palette_install.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/palette_view_model.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/palette_controller.cpp)
list(APPEND ORBLY_APP_QML_FILES palette/qml/PaletteView.qml)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/palette_settings_model.cpp)
list(APPEND ORBLY_APP_QML_FILES palette/qml/PaletteSettingsSection.qml)
