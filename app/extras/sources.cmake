# Extras: the card under the notch, the colour picker and the clipboard operations the
# tools share.
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/extras_card.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/extras_card_model.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/extras_overlay.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/extras_pasteboard.cpp)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/extras_color_picker.cpp)
# QML views, relative to app/: compiled in as qrc:/Orbly/App/extras/qml/<file>.
list(APPEND ORBLY_APP_QML_FILES extras/qml/ExtrasCardView.qml)
list(APPEND ORBLY_APP_QML_FILES extras/qml/ColorCardView.qml)
list(APPEND ORBLY_APP_QML_FILES extras/qml/CardHeader.qml)
list(APPEND ORBLY_APP_QML_FILES extras/qml/CopyChip.qml)
list(APPEND ORBLY_APP_QML_FILES extras/qml/CompactLabel.qml)
list(APPEND ORBLY_APP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/extras_install.cpp)
