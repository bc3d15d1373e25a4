# The clipboard: the service on the desktop's clipboard and its image work.
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/clipboard_service.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/clipboard_service_storage.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/clipboard_service_actions.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/clipboard_images.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/clipboard_images_recognition.cpp)

# Text recognition in copied images runs in a helper program (libtesseract with the English
# model); whatever builds the app builds the helper.
add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/text_recognizer)
cmake_language(DEFER CALL add_dependencies orbly_app_core orbly-text-recognizer)
# The clipboard tab, its cards and the settings rows: view models and their views.
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/clipboard_view_rules.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/clipboard_view_models.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/clipboard_card_models.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/clipboard_settings_rows_model.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/clipboard_accessible.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/clipboard_panel_setup.cpp)
# QML views, relative to app/: compiled in as qrc:/Orbly/App/clipboard/qml/<file>.
list(APPEND ORBLY_APP_QML_FILES clipboard/qml/ClipboardView.qml)
list(APPEND ORBLY_APP_QML_FILES clipboard/qml/ClipboardCard.qml)
list(APPEND ORBLY_APP_QML_FILES clipboard/qml/ClipboardSecretCard.qml)
list(APPEND ORBLY_APP_QML_FILES clipboard/qml/ClipboardSmartChip.qml)
list(APPEND ORBLY_APP_QML_FILES clipboard/qml/ClipboardSwatch.qml)
list(APPEND ORBLY_APP_QML_FILES clipboard/qml/ClipboardSettingsRows.qml)
list(APPEND ORBLY_APP_QML_FILES clipboard/qml/ClipboardCopiedBadge.qml)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/clipboard_install.cpp)
